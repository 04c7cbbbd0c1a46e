#include "blocks/biquad_cascade.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "kernel/df_error_handler.h"

namespace QuillonModelBuilder {

BiquadCascade::BiquadCascade()
    : m_Taps(nullptr), m_iNumTaps(0), m_pDelay1(nullptr), m_pDelay2(nullptr), m_iNumBiquads(0) {}

BiquadCascade::~BiquadCascade() {
    delete[] m_pDelay1;
    delete[] m_pDelay2;
    // The bus frees its own ports (never their item arrays).
}

bool BiquadCascade::Initialize() {
    if (m_iNumTaps < 1 || m_iNumTaps % 6 != 0) {
        const std::string text = std::string("The number of parameter taps must not be zero ") +
                                 "and must be a multiple of " + std::to_string(6) + " taps. " +
                                 "There are currently " + std::to_string(m_iNumTaps) + " taps.";
        DFErrorHandler::PostError(this, text.c_str());
        return false;
    }
    const size_t n = static_cast<size_t>(m_iNumTaps) / 6;

    // A zero or subnormal D0 cannot be divided out.  Sections before the
    // failing one are left normalised; that is harmless, as normalising is
    // idempotent.
    for (size_t s = 0; s < n; ++s) {
        double* t = m_Taps + 6 * s;
        const double d0 = t[3];
        if (std::fabs(d0) < DBL_MIN) {
            const std::string text = "The D0 coefficient for biquad number " +
                                     std::to_string(s + 1) + " cannot be zero. ";
            DFErrorHandler::PostError(this, text.c_str());
            return false;
        }
        DivideSectionByD0(t);
    }

    double* pDelay1 = new double[n]();
    double* pDelay2 = new double[n]();
    delete[] m_pDelay1;
    delete[] m_pDelay2;
    m_pDelay1 = pDelay1;
    m_pDelay2 = pDelay2;
    m_iNumBiquads = n;

    const size_t nOutputs = m_dOutput.GetSize();
    if (nOutputs > n) {
        const std::string text =
            std::string("The number of outputs must be less than or equal to the ") +
            "number of biquads in the cascade.  Currently, there are " + std::to_string(nOutputs) +
            " outputs and " + std::to_string(n) + " biquads.";
        DFErrorHandler::PostError(this, text.c_str());
        return false;
    }
    return true;
}

bool BiquadCascade::Run() {
    const double x = m_dInput[0];
    double y = x;
    Filter(&x, &y, 1);
    if (m_iNumBiquads > 0 && m_dOutput.GetSize() > 0) m_dOutput[0][0] = y;
    return true;
}

namespace {

// One section on one sample: x in, the section's output back, its state
// (w1 = w[k-1], w2 = w[k-2]) advanced.  Every path of the cascade runs its
// sections through this.
inline double SectionStep(const double* t, double& w1, double& w2, double x) {
    const double w0 = (x - t[4] * w1) - t[5] * w2;
    const double y = (t[0] * w0 + t[1] * w1) + t[2] * w2;
    w2 = w1;
    w1 = w0;
    return y;
}

// The cascade of N sections over `count` samples with taps and state in
// locals, so that the recursion through w1 does not pass through memory on
// every sample; the operations are those of the loop in Filter.
template <size_t N>
void FilterInRegisters(const double* pTaps, double* pDelay1, double* pDelay2, const double* px,
                       double* py, size_t count) {
    double t[6 * N];
    double d1[N];
    double d2[N];
    for (size_t k = 0; k < 6 * N; ++k) t[k] = pTaps[k];
    for (size_t s = 0; s < N; ++s) {
        d1[s] = pDelay1[s];
        d2[s] = pDelay2[s];
    }
    for (size_t i = 0; i < count; ++i) {
        double x = px[i];
        for (size_t s = 0; s < N; ++s) x = SectionStep(t + 6 * s, d1[s], d2[s], x);
        py[i] = x;
    }
    for (size_t s = 0; s < N; ++s) {
        pDelay1[s] = d1[s];
        pDelay2[s] = d2[s];
    }
}

}  // namespace

void BiquadCascade::Filter(const double* px, double* py, size_t count) {
    const size_t n = m_iNumBiquads;
    const size_t nOutputs = m_dOutput.GetSize();
    // All firings but the last in registers where the section count allows;
    // the last one below, which also leaves its section outputs on the bus.
    size_t i = 0;
    if (count > 1 && (n == 1 || n == 2 || n == 3)) {
        const size_t head = count - 1;
        if (n == 1) FilterInRegisters<1>(m_Taps, m_pDelay1, m_pDelay2, px, py, head);
        if (n == 2) FilterInRegisters<2>(m_Taps, m_pDelay1, m_pDelay2, px, py, head);
        if (n == 3) FilterInRegisters<3>(m_Taps, m_pDelay1, m_pDelay2, px, py, head);
        i = head;
    }
    for (; i < count; ++i) {
        // Only the last firing's section outputs stay on the bus ports.
        const bool bLast = i + 1 == count;
        double x = px[i];
        for (size_t s = 0; s < n; ++s) {
            x = SectionStep(m_Taps + 6 * s, m_pDelay1[s], m_pDelay2[s], x);
            const size_t k = n - 1 - s;
            if (bLast && k != 0 && k < nOutputs) m_dOutput[k][0] = x;
        }
        py[i] = x;
    }
}

bool BiquadCascade::Finalize() { return true; }

}  // namespace QuillonModelBuilder
