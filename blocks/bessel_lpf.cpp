#include "blocks/bessel_lpf.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "blocks/parameter_text.h"
#include "kernel/df_error_handler.h"
#include "kernel/message_number.h"

namespace QuillonModelBuilder {

namespace {

bool s_IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

bool s_AllFinite(const std::vector<double>& values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

std::string BesselLPF::CheckParameters(bool bWarn) {
    // Written as !(x > 0) so that a NaN fails too.  +inf passes those tests
    // and would put inf or NaN into every frequency point of the design, so
    // it is refused right after its range test.
    if (!(Bandwidth > 0.0)) return "Bandwidth must be >0";
    if (!std::isfinite(Bandwidth)) return ParameterText::NotFinite("Bandwidth", Bandwidth);
    if (BesselOrder < 1 || BesselOrder > 6) return "BesselOrder must be in [1,6]";
    if (!(SampleRate > 0.0)) return "SampleRate must be >0";
    if (!std::isfinite(SampleRate)) return ParameterText::NotFinite("SampleRate", SampleRate);
    if (NumTaps < 3) return "NumTaps must be >=3";
    if (bWarn && NumTaps > 256)
        DFErrorHandler::PostWarning(this, "NumTaps is >256, simulation speed may be slow");
    if (FFTSize < 16) return "FFTSize must be >=16";
    if (FFTSize <= NumTaps) return "NumTaps must be < FFTSize";
    if (!s_IsPowerOfTwo(FFTSize)) return "FFTSize must be a power of 2";
    if (FFTSize > kMaxFFTSize) return ParameterText::AtMost("FFTSize", kMaxFFTSize, FFTSize);
    return std::string();
}

std::string BesselLPF::NotFiniteTapsText() const {
    return "SampleRate " + MessageNumber(SampleRate) + " and Bandwidth " +
           MessageNumber(Bandwidth) + " give filter taps that are not finite numbers";
}

bool BesselLPF::Setup() {
    std::string error = CheckParameters(true);
    // Finite parameters can still overflow the design: the frequency of a
    // point grows with SampleRate / Bandwidth and the polynomial with its
    // order-th power, so a very large ratio (or a subnormal Bandwidth whose
    // half is 0) gives inf or NaN taps for some orders.  The design is cheap
    // next to a simulation, so it is tried here once.
    if (error.empty() &&
        !s_AllFinite(DesignTaps(Bandwidth, BesselOrder, NumTaps, SampleRate, FFTSize)))
        error = NotFiniteTapsText();
    if (!error.empty()) {
        DFErrorHandler::PostError(this, error.c_str());
        return false;
    }
    Input.SetRate(1);
    Output.SetRate(1);
    return true;
}

bool BesselLPF::Initialize() {
    const std::string error = CheckParameters(false);
    if (!error.empty()) {
        DFErrorHandler::PostError(this, error.c_str());
        return false;
    }
    std::vector<double> taps = DesignTaps(Bandwidth, BesselOrder, NumTaps, SampleRate, FFTSize);
    if (!s_AllFinite(taps)) {
        DFErrorHandler::PostError(this, NotFiniteTapsText().c_str());
        return false;
    }
    HistoryToRing();
    m_FirTaps = std::move(taps);
    m_History.resize(static_cast<size_t>(NumTaps), 0.0);
    m_iHistoryIndex = 0;
    m_Scratch.Assign(m_FirTaps.size() - 1, kBlockChunk);
    m_Simd = SelectedSimdLevel();
    return true;
}

bool BesselLPF::Run() {
    const double x = Input[0];
    double y = 0.0;
    Filter(&x, &y, 1);
    Output[0] = y;
    return true;
}

void BesselLPF::Filter(const double* x, double* y, size_t count) {
    // The tap count comes from the taps themselves, so Filter stays in
    // bounds even if NumTaps is changed after Initialize.
    const size_t n = m_FirTaps.size();
    if (n == 0) {  // not initialised: an empty filter
        for (size_t i = 0; i < count; ++i) y[i] = 0.0;
        return;
    }
    const double* pTaps = m_FirTaps.data();
    if (count < kMinBlock || m_History.size() != n || m_Scratch.History() != n - 1) {
        HistoryToRing();
        for (size_t i = 0; i < count; ++i) {
            const size_t iNewest = static_cast<size_t>(m_iHistoryIndex);
            m_History[iNewest] = x[i];
            // Tap k weights the history item (iNewest + k) mod n; the ring is
            // walked in two straight runs instead of taking a modulo per tap.
            const double* pHistory = m_History.data();
            const size_t iFirstRun = n - iNewest;
            double sum = 0.0;
            for (size_t k = 0; k < iFirstRun; ++k) sum = sum + pTaps[k] * pHistory[iNewest + k];
            for (size_t k = iFirstRun; k < n; ++k) sum = sum + pTaps[k] * pHistory[k - iFirstRun];
            y[i] = sum;
            // The next sample lands one place lower, so the sample k firings
            // old sits k places above the newest.
            m_iHistoryIndex = static_cast<int>((iNewest + n - 1) % n);
        }
        return;
    }
    // Unrolled: the n - 1 samples before the chunk stand in front of it, so
    // input i - k of the chunk is pChunk[i - k].
    if (!m_bHistoryInScratch) {
        double* pEnd = m_Scratch.Restart();
        const size_t iNext = static_cast<size_t>(m_iHistoryIndex);
        for (size_t j = 1; j < n; ++j) {
            size_t slot = iNext + j;
            if (slot >= n) slot -= n;
            pEnd[-static_cast<ptrdiff_t>(j)] = m_History[slot];  // j firings older than the next
        }
        m_bHistoryInScratch = true;
    }
    while (count > 0) {
        const size_t c = std::min(count, kBlockChunk);
        SpacedFir(pTaps, n, 1, m_Scratch.Append(x, c), y, c, m_Simd);
        x += c;
        y += c;
        count -= c;
    }
}

void BesselLPF::HistoryToRing() {
    if (!m_bHistoryInScratch) return;
    m_bHistoryInScratch = false;
    // Slot j holds the sample j firings older than the next one, whose slot
    // is 0 and holds, until then, the sample n firings older (a block-wise
    // run appended at least one sample, so it stands in front of the
    // history).
    const size_t n = m_History.size();
    const double* pEnd = m_Scratch.End();
    m_iHistoryIndex = 0;
    for (size_t j = 1; j < n; ++j) m_History[j] = pEnd[-static_cast<ptrdiff_t>(j)];
    m_History[0] = pEnd[-static_cast<ptrdiff_t>(n)];
}

bool BesselLPF::Finalize() { return true; }

std::complex<double> BesselLPF::BesselPoly(int iOrder, std::complex<double> s) {
    using cx = std::complex<double>;
    const cx s1(s.real() + 1.0, s.imag());  // s + 1
    const cx s2 = s * s;
    switch (iOrder) {
        case 1:
            return s1;
        case 2:
            return s1 * 3.0 + s2;
        case 3:
            return s1 * 15.0 + s2 * (s + 6.0);
        case 4:
            return s1 * 105.0 + s2 * (10.0 * s + s2 + 45.0);
        case 5: {
            const cx s3 = s * s2;
            return s1 * 945.0 + s2 * (s3 + 15.0 * s2 + 105.0 * s + 420.0);
        }
        default: {
            const cx s3 = s * s2;
            const cx s4 = s * s3;
            return s1 * 10395.0 + s2 * (21.0 * s3 + 210.0 * s2 + 1260.0 * s + s4 + 4725.0);
        }
    }
}

void BesselLPF::fft_rif(double* pData, int n, int isign) {
    if (n <= 0 || !s_IsPowerOfTwo(n)) return;

    // Bit-reversal permutation: point p trades places with point rev(p), each
    // pair once (only when rev(p) > p).
    int iBits = 0;
    while ((1 << iBits) < n) ++iBits;
    for (int p = 0; p < n; ++p) {
        int r = 0;
        for (int b = 0; b < iBits; ++b) r |= ((p >> b) & 1) << (iBits - 1 - b);
        if (r > p) {
            std::swap(pData[2 * p], pData[2 * r]);
            std::swap(pData[2 * p + 1], pData[2 * r + 1]);
        }
    }

    // Butterflies over half-lengths 1, 2, 4, ...  The twiddle factor advances
    // by the recurrence w' = w·e^(iθ) written as w + w·(wpr + i·wpi), and the
    // 15-digit constant for 2π is part of the result's last bits.
    for (int h = 1; 2 * h <= n; h *= 2) {
        const double theta = -6.28318530717959 / static_cast<double>(isign * 2 * h);
        const double t = std::sin(0.5 * theta);
        const double wpr = (-2.0 * t) * t;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (int k = 0; k < h; ++k) {
            for (int g = k; g < n; g += 2 * h) {
                double* a = pData + 2 * g;
                double* b = pData + 2 * (g + h);
                const double ur = wr * b[0] - wi * b[1];
                const double ui = wr * b[1] + wi * b[0];
                b[0] = a[0] - ur;
                b[1] = a[1] - ui;
                a[0] = ur + a[0];
                a[1] = ui + a[1];
            }
            const double wrOld = wr;
            wr = (wr * wpr - wi * wpi) + wr;
            wi = wi + (wrOld * wpi + wi * wpr);
        }
    }
}

void BesselLPF::fft_cx(std::vector<std::complex<double>>& x, int n, int isign) {
    if (!s_IsPowerOfTwo(n) || static_cast<size_t>(n) > x.size()) return;
    std::vector<double> data(2 * static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        data[2 * j] = x[j].real();
        data[2 * j + 1] = x[j].imag();
    }
    fft_rif(data.data(), n, isign);
    if (isign != 1) {
        const double dn = static_cast<double>(n);
        for (double& v : data) v = v / dn;
    }
    for (int j = 0; j < n; ++j) x[j] = std::complex<double>(data[2 * j], data[2 * j + 1]);
}

void BesselLPF::ifft_cx(std::vector<std::complex<double>>& x, int n, int isign) {
    fft_cx(x, n, isign);
}

double BesselLPF::CutoffOmega(int iOrder) {
    // Used exactly as listed (order 3 is 1.765).
    switch (iOrder) {
        case 1:
            return 1.0;
        case 2:
            return 1.361;
        case 3:
            return 1.765;
        case 4:
            return 2.114;
        case 5:
            return 2.427;
        default:
            return 2.703;
    }
}

std::vector<double> BesselLPF::DesignTaps(double dBandwidth, int iBesselOrder, int iNumTaps,
                                          double dSampleRate, int iFFTSize) {
    const double w0 = CutoffOmega(iBesselOrder);
    const int N = iFFTSize;
    const std::complex<double> num = BesselPoly(iBesselOrder, 0.0);
    auto response = [&](int j) {
        const double w = ((static_cast<double>(j) / static_cast<double>(N)) * dSampleRate) /
                         (0.5 * dBandwidth) * w0;
        return num / BesselPoly(iBesselOrder, std::complex<double>(0.0, w));
    };

    std::vector<std::complex<double>> H(static_cast<size_t>(N));
    for (int j = 0; j < N / 2; ++j) H[j] = response(j);
    H[N / 2] = 0.0;
    for (int j = N / 2 + 1; j < N; ++j) H[j] = response(j - N);  // negative frequencies

    // Impulse response, time 0 at H[0] and negative times at the end.
    ifft_cx(H, N, -1);

    std::vector<double> taps(static_cast<size_t>(iNumTaps));
    const int half = iNumTaps / 2;
    for (int k = 0; k < half; ++k) taps[k] = H[N - half + k].real();
    for (int k = 0; k < iNumTaps - half; ++k) taps[half + k] = H[k].real();
    return taps;
}

}  // namespace QuillonModelBuilder
