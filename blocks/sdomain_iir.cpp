#include "blocks/sdomain_iir.h"

#include <cmath>
#include <complex>
#include <string>

#include "blocks/parameter_text.h"
#include "blocks/sdomain_design.h"
#include "kernel/df_error_handler.h"
#include "kernel/message_number.h"

namespace QuillonModelBuilder {

SDomainIIR::SDomainIIR()
    : SampleRate(1000000.0), m_dGain(1.1616128054708951e+29), m_FreqUnit(eRad) {
    const size_t onePole[] = {1, 1};
    m_RealPoles.ResizeMultidimensional(2, onePole);
    m_RealPoles.GetBuffer()[0] = -650148.0708064173;

    const size_t twoPairs[] = {1, 2};
    m_ComplexConjugatePoles.ResizeMultidimensional(2, twoPairs);
    m_ComplexConjugatePoles.GetBuffer()[0] = {-200906.8027392695, 618327.5592971661};
    m_ComplexConjugatePoles.GetBuffer()[1] = {-525980.8381424781, 382147.44782641466};

    m_dOutput.Initialize(1);
}

SDomainIIR::~SDomainIIR() { delete[] m_Taps; }

bool SDomainIIR::Initialize() {
    if (!(SampleRate > 0.0)) {
        DFErrorHandler::PostError(this, "SampleRate must be positive.");
        return false;
    }
    // +inf passes the test above and makes T = 0, so m and l are inf; named
    // here rather than left to the design check below.
    if (!std::isfinite(SampleRate)) {
        DFErrorHandler::PostError(this, ParameterText::NotFinite("SampleRate", SampleRate).c_str());
        return false;
    }

    const SDomainRoots roots = {
        m_RealPoles.GetBuffer(),
        m_RealPoles.NumElements(),
        m_ComplexConjugatePoles.GetBuffer(),
        m_ComplexConjugatePoles.NumElements(),
        m_RealZeros.GetBuffer(),
        m_RealZeros.NumElements(),
        m_ComplexConjugateZeros.GetBuffer(),
        m_ComplexConjugateZeros.NumElements(),
        m_FreqUnit == eHz ? 6.283185307179586 : 1.0,
    };
    const size_t n = SDomainNumSections(roots);

    // Design into a fresh array and install it only when every coefficient is
    // finite: a root at or above 2*SampleRate, a gain that is not a number or
    // an enormous SampleRate would otherwise leave a filter that silently
    // turns every sample into inf or NaN.
    double* pTaps = new double[6 * n];
    SDomainBilinearTaps(SampleRate, m_dGain, roots, pTaps);
    for (size_t i = 0; i < 6 * n; ++i) {
        if (!std::isfinite(pTaps[i])) {
            delete[] pTaps;
            std::string text = "The filter design ";
            if (m_pStageName != nullptr) text += std::string("of stage ") + m_pStageName + " ";
            text += "at SampleRate " + MessageNumber(SampleRate) +
                    " gives coefficients that are not finite numbers.";
            DFErrorHandler::PostError(this, text.c_str());
            return false;
        }
    }
    delete[] m_Taps;
    m_Taps = pTaps;
    m_iNumTaps = static_cast<int>(6 * n);

    return BiquadCascade::Initialize();
}

bool SDomainIIR::Run() {
    BiquadCascade::Run();
    if (m_dGain < 0.0 && m_dOutput.GetSize() > 0) m_dOutput[0][0] = -m_dOutput[0][0];
    return true;
}

void SDomainIIR::Filter(const double* x, double* y, size_t count) {
    BiquadCascade::Filter(x, y, count);
    if (m_dGain < 0.0 && m_iNumBiquads > 0) {
        for (size_t i = 0; i < count; ++i) y[i] = -y[i];
    }
}

bool SDomainIIR::Finalize() {
    delete[] m_Taps;
    m_Taps = nullptr;
    // With no taps there is nothing to run: keep Run off the freed array.
    m_iNumTaps = 0;
    m_iNumBiquads = 0;
    return BiquadCascade::Finalize();
}

}  // namespace QuillonModelBuilder
