#pragma once

// An independent design of the Bessel output filter's FIR taps, for tests
// that check a model's output against its signal path.  It follows the
// filter's documented design (the normalised reverse Bessel polynomial
// sampled on the FFT grid, the Nyquist bin zeroed, an inverse transform,
// taps centred on time zero) but shares no code with the block: the
// polynomial comes from its coefficient table by Horner's rule and the
// inverse transform is a direct O(N^2) sum.  The two agree to rounding
// (about 1e-15 on taps of order 0.1), not bit for bit.

#include <cmath>
#include <complex>
#include <vector>

namespace quillon_test {

inline std::vector<double> ReferenceBesselTaps(double bandwidth_hz, int order, int num_taps,
                                               double sample_rate, int fft_size) {
    using cx = std::complex<double>;
    // Reverse Bessel polynomial coefficients, constant term first.
    static const double kCoefficients[6][7] = {
        {1, 1},
        {3, 3, 1},
        {15, 15, 6, 1},
        {105, 105, 45, 10, 1},
        {945, 945, 420, 105, 15, 1},
        {10395, 10395, 4725, 1260, 210, 21, 1},
    };
    // Frequency at which the normalised polynomial is evaluated for half the
    // bandwidth: the device's cut-off scaling per order.
    static const double kCutoff[6] = {1.0, 1.361, 1.765, 2.114, 2.427, 2.703};
    const double* c = kCoefficients[order - 1];
    auto poly = [&](cx s) {
        cx acc = 0.0;
        for (int k = order; k >= 0; --k) acc = acc * s + c[k];
        return acc;
    };
    const int n = fft_size;
    std::vector<cx> H(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        if (j == n / 2) continue;  // the Nyquist bin stays zero
        const int f = j < n / 2 ? j : j - n;
        const double w = (double(f) / n) * sample_rate / (0.5 * bandwidth_hz) * kCutoff[order - 1];
        H[j] = poly(0.0) / poly(cx(0.0, w));
    }
    auto impulse_at = [&](int t) {  // real part of the inverse DFT at time t
        cx acc = 0.0;
        for (int j = 0; j < n; ++j) acc += H[j] * std::polar(1.0, 2.0 * M_PI * j * t / n);
        return acc.real() / n;
    };
    std::vector<double> taps(static_cast<size_t>(num_taps));
    const int half = num_taps / 2;
    for (int k = 0; k < num_taps; ++k) taps[k] = impulse_at((k - half + n) % n);
    return taps;
}

// y[m] = sum over k <= m of taps[k] * x[m - k]: the filter from rest.
inline std::vector<double> Convolve(const std::vector<double>& taps, const std::vector<double>& x) {
    std::vector<double> y(x.size(), 0.0);
    for (size_t m = 0; m < x.size(); ++m) {
        double acc = 0.0;
        for (size_t k = 0; k < taps.size() && k <= m; ++k) acc += taps[k] * x[m - k];
        y[m] = acc;
    }
    return y;
}

}  // namespace quillon_test
