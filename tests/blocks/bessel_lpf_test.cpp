#include "blocks/bessel_lpf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/single_item_ports.h"

namespace {

using QuillonModelBuilder::BesselLPF;
using cx = std::complex<double>;

constexpr double kPi = 3.141592653589793;

struct BesselParams {
    double bandwidth_hz;
    int order;
    int num_taps;
    double sample_rate_hz;
    int fft_size;
};

void Configure(BesselLPF& block, const BesselParams& p) {
    block.Bandwidth = p.bandwidth_hz;
    block.BesselOrder = p.order;
    block.NumTaps = p.num_taps;
    block.SampleRate = p.sample_rate_hz;
    block.FFTSize = p.fft_size;
}

// The receivers' filter: order 4, 64 taps, 128 points.
constexpr BesselParams kReceiver{1e11, 4, 64, 1e12, 128};

// --- Setup checks -------------------------------------------------------

struct SetupCase {
    const char* name;
    BesselParams params;
    bool ok;
    const char* stderr_text;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const SetupCase kSetupCases[] = {
    {"valid", kReceiver, true, ""},
    {"bandwidth_zero_hides_bad_order", {0.0, 7, 64, 1e12, 128}, false, "Bandwidth must be >0\n"},
    {"bandwidth_negative", {-1.0, 4, 64, 1e12, 128}, false, "Bandwidth must be >0\n"},
    {"bandwidth_nan", {kNaN, 4, 64, 1e12, 128}, false, "Bandwidth must be >0\n"},
    {"order_zero", {1e11, 0, 64, 1e12, 128}, false, "BesselOrder must be in [1,6]\n"},
    {"order_seven_hides_bad_rate",
     {1e11, 7, 64, 0.0, 128},
     false,
     "BesselOrder must be in [1,6]\n"},
    {"order_one", {1e11, 1, 64, 1e12, 128}, true, ""},
    {"order_six", {1e11, 6, 64, 1e12, 128}, true, ""},
    {"rate_zero_hides_bad_taps", {1e11, 4, 2, 0.0, 128}, false, "SampleRate must be >0\n"},
    {"taps_two_hides_bad_fft", {1e11, 4, 2, 1e12, 8}, false, "NumTaps must be >=3\n"},
    {"taps_three", {1e11, 4, 3, 1e12, 16}, true, ""},
    {"warning_goes_on_to_success",
     {1e11, 4, 300, 1e12, 512},
     true,
     "NumTaps is >256, simulation speed may be slow\n"},
    {"warning_then_error",
     {1e11, 4, 300, 1e12, 256},
     false,
     "NumTaps is >256, simulation speed may be slow\nNumTaps must be < FFTSize\n"},
    {"taps_256_no_warning", {1e11, 4, 256, 1e12, 512}, true, ""},
    {"fft_below_16", {1e11, 4, 3, 1e12, 8}, false, "FFTSize must be >=16\n"},
    {"taps_equal_fft", {1e11, 4, 128, 1e12, 128}, false, "NumTaps must be < FFTSize\n"},
    {"fft_not_power_of_two", {1e11, 4, 64, 1e12, 100}, false, "FFTSize must be a power of 2\n"},
};

class BesselSetupTest : public testing::TestWithParam<SetupCase> {};

TEST_P(BesselSetupTest, PostsMessagesInOrderAndSetsRatesOnlyOnSuccess) {
    const SetupCase& c = GetParam();
    BesselLPF block;
    Configure(block, c.params);
    block.Input.m_iRate = 7;  // a failed Setup must leave the rates alone
    block.Output.m_iRate = 7;

    testing::internal::CaptureStderr();
    const bool ok = block.Setup();
    const std::string text = testing::internal::GetCapturedStderr();

    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(text, c.stderr_text);
    const size_t expected_rate = c.ok ? 1 : 7;
    EXPECT_EQ(block.Input.m_iRate, expected_rate);
    EXPECT_EQ(block.Output.m_iRate, expected_rate);
}

INSTANTIATE_TEST_SUITE_P(Table, BesselSetupTest, testing::ValuesIn(kSetupCases),
                         [](const testing::TestParamInfo<SetupCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(BesselInitialize, RefusesParametersSetupWouldReject) {
    BesselLPF block;
    Configure(block, {1e11, 4, 200, 1e12, 128});  // taps past the FFT: would read out of bounds
    testing::internal::CaptureStderr();
    EXPECT_FALSE(block.Initialize());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "NumTaps must be < FFTSize\n");
    EXPECT_TRUE(block.m_FirTaps.empty());
}

// --- FFT routines -------------------------------------------------------

// Error of the 15-digit 2π constant and of log2(n) rounding stages.
constexpr double kFftTol = 1e-12;

std::vector<cx> NaiveDft(const std::vector<cx>& x, int sign) {
    const size_t n = x.size();
    std::vector<cx> out(n);
    for (size_t k = 0; k < n; ++k) {
        cx sum = 0.0;
        for (size_t j = 0; j < n; ++j) {
            const double angle = sign * -2.0 * kPi * static_cast<double>((j * k) % n) / n;
            sum += x[j] * cx(std::cos(angle), std::sin(angle));
        }
        out[k] = sum;
    }
    return out;
}

TEST(BesselFft, RifTransformsAnImpulseToOnesExactly) {
    double data[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    BesselLPF::fft_rif(data, 4, 1);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(data[2 * p], 1.0) << p;
        EXPECT_EQ(data[2 * p + 1], 0.0) << p;
    }
}

TEST(BesselFft, TwiddleComesFromThe15DigitConstant) {
    // x = (0, 1, 0, 0): bin 1 is the one twiddle factor of the last stage,
    // w = (wpr + 1, wpi) with θ = -6.28318530717959 / 4.  Its real part, about
    // 6e-17, moves by ~1e-15 with the full-precision 2π.
    for (int sign : {1, -1}) {
        double data[8] = {0, 0, 1, 0, 0, 0, 0, 0};
        BesselLPF::fft_rif(data, 4, sign);
        const double theta = -6.28318530717959 / (sign * 4);
        const double t = std::sin(0.5 * theta);
        const double wr = (-2.0 * t) * t + 1.0;
        const double wi = std::sin(theta);
        EXPECT_EQ(data[0], 1.0);
        EXPECT_EQ(data[2], wr) << sign;
        EXPECT_EQ(data[3], wi) << sign;
        EXPECT_EQ(data[4], -1.0);
        EXPECT_EQ(data[6], -wr) << sign;
        EXPECT_EQ(data[7], -wi) << sign;
    }
}

TEST(BesselFft, ScaledInverseOfConstantIsAnImpulse) {
    std::vector<cx> x(4, cx(4.0, 0.0));
    BesselLPF::fft_cx(x, 4, -1);
    // 4/4 at DC; the other bins cancel up to the 15-digit constant's error.
    EXPECT_NEAR(x[0].real(), 4.0, kFftTol);
    EXPECT_NEAR(x[0].imag(), 0.0, kFftTol);
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(std::abs(x[k]), 0.0, kFftTol) << k;
}

TEST(BesselFft, RifMatchesNaiveDftBothDirections) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (int n : {1, 2, 8, 64}) {
        for (int sign : {1, -1}) {
            std::vector<cx> x(n);
            for (cx& v : x) v = cx(dist(rng), dist(rng));
            std::vector<double> data(2 * n);
            for (int j = 0; j < n; ++j) {
                data[2 * j] = x[j].real();
                data[2 * j + 1] = x[j].imag();
            }
            BesselLPF::fft_rif(data.data(), n, sign);
            const std::vector<cx> expected = NaiveDft(x, sign);
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(data[2 * k], expected[k].real(), kFftTol) << n << " " << sign;
                EXPECT_NEAR(data[2 * k + 1], expected[k].imag(), kFftTol) << n << " " << sign;
            }
        }
    }
}

TEST(BesselFft, CxTransformsOnlyTheFirstNAndInverseScales) {
    std::vector<cx> x = {cx(1, 2), cx(-3, 0.5), cx(0.25, -1), cx(2, 2), cx(9, 9)};
    const std::vector<cx> original = x;
    BesselLPF::fft_cx(x, 4, 1);
    EXPECT_EQ(x[4], cx(9, 9));  // beyond n: untouched
    BesselLPF::ifft_cx(x, 4, -1);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(x[k].real(), original[k].real(), kFftTol) << k;
        EXPECT_NEAR(x[k].imag(), original[k].imag(), kFftTol) << k;
    }
}

TEST(BesselFft, SizesTheTransformCannotTakeLeaveDataUntouched) {
    double data[6] = {1, 2, 3, 4, 5, 6};
    BesselLPF::fft_rif(data, 3, 1);
    BesselLPF::fft_rif(data, 0, 1);
    BesselLPF::fft_rif(data, -4, 1);
    EXPECT_EQ(std::vector<double>(data, data + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    std::vector<cx> x(3, cx(1, 1));
    BesselLPF::fft_cx(x, 3, 1);  // not a power of two
    BesselLPF::fft_cx(x, 4, 1);  // longer than the sequence
    EXPECT_EQ(x, std::vector<cx>(3, cx(1, 1)));
}

// --- Bessel polynomials -------------------------------------------------

// Reverse Bessel polynomial from its coefficients, highest power first.
// With bAbs, Σ |c_i|·|s|^i instead: the scale of the rounding error.
cx HornerBessel(int order, cx s, bool bAbs = false) {
    static const std::vector<std::vector<double>> kCoefficients = {
        {},
        {1, 1},
        {1, 3, 3},
        {1, 6, 15, 15},
        {1, 10, 45, 105, 105},
        {1, 15, 105, 420, 945, 945},
        {1, 21, 210, 1260, 4725, 10395, 10395},
    };
    cx value = 0.0;
    for (double c : kCoefficients[order]) value = bAbs ? value * std::abs(s) + c : value * s + c;
    return value;
}

// Different evaluation order than Horner's: a few ulps of the largest term.
constexpr double kPolyRelTol = 1e-13;

TEST(BesselPolynomial, ValuesAtZero) {
    EXPECT_EQ(BesselLPF::BesselPoly(1, 0.0), cx(1.0, 0.0));
    EXPECT_EQ(BesselLPF::BesselPoly(4, 0.0), cx(105.0, 0.0));
    EXPECT_EQ(BesselLPF::BesselPoly(6, 0.0), cx(10395.0, 0.0));
}

TEST(BesselPolynomial, MatchesCoefficientsForEveryOrder) {
    const cx points[] = {cx(0.3, 0.0), cx(0.0, 2.114), cx(-1.5, 0.7), cx(2.0, -3.0)};
    for (int order = 1; order <= 6; ++order) {
        for (cx s : points) {
            const cx expected = HornerBessel(order, s);
            const cx got = BesselLPF::BesselPoly(order, s);
            const double scale = HornerBessel(order, s, true).real();
            EXPECT_NEAR(got.real(), expected.real(), kPolyRelTol * scale) << order << " " << s;
            EXPECT_NEAR(got.imag(), expected.imag(), kPolyRelTol * scale) << order << " " << s;
        }
    }
}

TEST(BesselPolynomial, OrdersOutsideOneToSixEvaluateOrderSix) {
    for (cx s : {cx(0.0, 0.0), cx(0.5, -1.25), cx(0.0, 3.0)}) {
        EXPECT_EQ(BesselLPF::BesselPoly(0, s), BesselLPF::BesselPoly(6, s));
        EXPECT_EQ(BesselLPF::BesselPoly(7, s), BesselLPF::BesselPoly(6, s));
        EXPECT_EQ(BesselLPF::BesselPoly(-1, s), BesselLPF::BesselPoly(6, s));
    }
}

// --- Tap design ---------------------------------------------------------

// Normalised -3 dB frequency of each order, as the design uses it (order 3
// is 1.765, not the textbook 1.756).
const double kCutoffOmega[] = {0, 1.0, 1.361, 1.765, 2.114, 2.427, 2.703};

// The tap design worked out here without the block: the response
// θn(0)/θn(iω) from the polynomial's coefficients, sampled on the
// FFTSize-point grid (Bandwidth / 2 falls on ω0, the Nyquist bin is zero,
// negative frequencies fill the upper half), and a direct inverse DFT
// evaluated at the tap times only, tap NumTaps / 2 being time 0.
std::vector<double> IndependentTaps(const BesselParams& p) {
    const int n = p.fft_size;
    const cx dc = HornerBessel(p.order, 0.0);
    std::vector<cx> spectrum(static_cast<size_t>(n), 0.0);
    for (int j = 0; j < n; ++j) {
        if (j == n / 2) continue;
        const double f_hz = static_cast<double>(j < n / 2 ? j : j - n) * p.sample_rate_hz / n;
        const double w = f_hz / (p.bandwidth_hz / 2.0) * kCutoffOmega[p.order];
        spectrum[j] = dc / HornerBessel(p.order, cx(0.0, w));
    }
    std::vector<double> taps(static_cast<size_t>(p.num_taps));
    for (int k = 0; k < p.num_taps; ++k) {
        const int t = k - p.num_taps / 2;
        cx sum = 0.0;
        for (int j = 0; j < n; ++j) {
            const int phase = ((j * t) % n + n) % n;  // exact: e^(2πi·jt/n) has period n
            sum += spectrum[j] * std::polar(1.0, 2.0 * kPi * phase / n);
        }
        taps[k] = sum.real() / n;
    }
    return taps;
}

// The block's FFT (15-digit 2π, twiddle recurrence, butterfly order) against
// a direct sum with the full-precision constant: a few ulps of taps below
// 0.3 (under 2e-16 seen), while a wrong grid or cut-off moves taps by 1e-4.
constexpr double kDesignTol = 1e-14;

struct DesignCase {
    const char* name;
    BesselParams params;
};

const DesignCase kDesignCases[] = {
    {"receiver", kReceiver},
    {"transmitter", {9.2067e9, 1, 64, 5e11, 128}},
    {"order_1", {1e11, 1, 64, 1e12, 128}},
    {"order_2", {1e11, 2, 64, 1e12, 128}},
    {"order_3", {1e11, 3, 64, 1e12, 128}},
    {"order_5", {1e11, 5, 64, 1e12, 128}},
    {"order_6", {1e11, 6, 64, 1e12, 128}},
    {"odd_tap_count", {1e11, 4, 65, 1e12, 128}},
    {"fewest_taps", {1e11, 4, 3, 1e12, 16}},
    {"long_filter", {2.5e10, 2, 300, 1e12, 512}},
};

void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.name; }

class BesselDesignTable : public testing::TestWithParam<DesignCase> {};

TEST_P(BesselDesignTable, InitializeMatchesTheIndependentDesign) {
    const BesselParams& p = GetParam().params;
    BesselLPF block;
    Configure(block, p);
    testing::internal::CaptureStderr();  // the long filter warns
    ASSERT_TRUE(block.Setup());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(block.Initialize());
    const std::vector<double> expected = IndependentTaps(p);
    const std::vector<double> designed =
        BesselLPF::DesignTaps(p.bandwidth_hz, p.order, p.num_taps, p.sample_rate_hz, p.fft_size);
    ASSERT_EQ(block.m_FirTaps.size(), expected.size());
    ASSERT_EQ(designed.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(block.m_FirTaps[k], expected[k], kDesignTol) << "tap " << k;
        EXPECT_NEAR(designed[k], expected[k], kDesignTol) << "tap " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BesselDesignTable, testing::ValuesIn(kDesignCases),
                         [](const testing::TestParamInfo<DesignCase>& info) {
                             return std::string(info.param.name);
                         });

double Sum(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

TEST(BesselDesign, TapSumsOfTheModelFilters) {
    // The tap sums of the transmitters' and the receivers' filters, known to
    // the digits checked here.
    const std::vector<double> tx = BesselLPF::DesignTaps(9.2067e9, 1, 64, 5e11, 128);
    const std::vector<double> rx = BesselLPF::DesignTaps(1e11, 4, 64, 1e12, 128);
    ASSERT_EQ(tx.size(), 64u);
    ASSERT_EQ(rx.size(), 64u);
    EXPECT_NEAR(Sum(tx), 0.842, 5e-4);  // order 1 loses its tail to the truncation
    EXPECT_NEAR(Sum(rx), 1.0001, 5e-5);
}

TEST(BesselDesign, OddTapCountPutsTimeZeroAtHalf) {
    // With an odd count the extra tap goes to positive time: tap 32 of 65 is
    // time 0 and tap 64 is time 32.  Compare with the 64-tap design, whose
    // first 64 taps cover the same times -32..31.
    const std::vector<double> even = BesselLPF::DesignTaps(1e11, 4, 64, 1e12, 128);
    const std::vector<double> odd = BesselLPF::DesignTaps(1e11, 4, 65, 1e12, 128);
    ASSERT_EQ(odd.size(), 65u);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(odd[k], even[k]) << k;
}

// Frequency response of the taps, evaluated directly (no FFT).
cx TapResponse(const std::vector<double>& taps, double f_hz, double fs_hz) {
    cx sum = 0.0;
    for (size_t k = 0; k < taps.size(); ++k)
        sum += taps[k] * std::polar(1.0, -2.0 * kPi * f_hz / fs_hz * static_cast<double>(k));
    return sum;
}

// The 64-tap window and the sampled spectrum move the FIR's response from
// the analogue one by well under 1 %.
constexpr double kResponseTol = 0.01;
// Group delay of the truncated taps against the analogue delay, in samples:
// small enough to tell 1.765 from 1.756 for order 3.
constexpr double kDelayTolSamples = 0.01;

class BesselResponseTest : public testing::TestWithParam<int> {};

TEST_P(BesselResponseTest, BehavesLikeABesselLowPassOfTheOrder) {
    const int order = GetParam();
    const double fs = 1e12;
    const double bw = 1e11;
    const std::vector<double> taps = BesselLPF::DesignTaps(bw, order, 64, fs, 128);

    // Unit gain at DC, -3 dB at half the bandwidth.
    EXPECT_NEAR(std::abs(TapResponse(taps, 0.0, fs)), 1.0, kResponseTol);
    EXPECT_NEAR(std::abs(TapResponse(taps, bw / 2, fs)), 1.0 / std::sqrt(2.0), kResponseTol);

    // The reverse Bessel polynomial θn(0)/θn(s) has unit group delay at DC in
    // normalised time; with ω = f / (bw/2) · ω0 that is ω0 / (π·bw) seconds,
    // on top of the 32 samples by which tap 32 is time 0.
    double moment = 0.0;
    for (size_t k = 0; k < taps.size(); ++k) moment += static_cast<double>(k) * taps[k];
    const double delay_samples = moment / Sum(taps) - 32.0;
    EXPECT_NEAR(delay_samples, kCutoffOmega[order] * fs / (kPi * bw), kDelayTolSamples);
}

INSTANTIATE_TEST_SUITE_P(Orders, BesselResponseTest, testing::Range(1, 7));

// --- Run ----------------------------------------------------------------

class BesselRunTest : public testing::Test {
  protected:
    void SetUp() override {
        Configure(block, kReceiver);
        ASSERT_TRUE(block.Setup());
        ASSERT_TRUE(block.Initialize());
    }
    double Step(double x) { return ports.Step(x); }
    BesselLPF block;
    quillon_test::SingleItemPorts<BesselLPF> ports{block, block.Input, block.Output};
};

TEST_F(BesselRunTest, ImpulseResponseIsTheDesignedFilter) {
    const std::vector<double> taps = IndependentTaps(kReceiver);
    ASSERT_EQ(taps.size(), 64u);
    EXPECT_NEAR(Step(1.0), taps[0], kDesignTol);
    for (size_t k = 1; k < taps.size(); ++k) EXPECT_NEAR(Step(0.0), taps[k], kDesignTol) << k;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(Step(0.0), 0.0);
}

// A deliberate bit-exact re-computation of Run: y[n] = Σ taps[k]·x[n − k]
// summed from k = 0 up, the block's order, so any slip in the ring indexing
// shows as a changed bit.  It convolves with the block's own m_FirTaps,
// which BesselDesignTable checks against the independent design.
double BitExactConvolution(const std::vector<double>& taps, const std::vector<double>& x,
                           size_t n) {
    double y = 0.0;
    for (size_t k = 0; k < taps.size(); ++k) y = y + taps[k] * (k <= n ? x[n - k] : 0.0);
    return y;
}

TEST_F(BesselRunTest, MatchesDirectConvolutionBitExactly) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(300);
    for (double& v : x) v = dist(rng);
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ(Step(x[n]), BitExactConvolution(block.m_FirTaps, x, n)) << n;
}

TEST_F(BesselRunTest, SecondInitializeKeepsHistoryAndRestartsTheRing) {
    for (int n = 0; n < 5; ++n) Step(1.0 + n);
    const std::vector<double> history = block.m_History;
    ASSERT_TRUE(block.Initialize());
    EXPECT_EQ(block.m_History, history);
    EXPECT_EQ(block.m_iHistoryIndex, 0);

    // A longer filter keeps the old items and adds zeros.
    block.NumTaps = 100;
    ASSERT_TRUE(block.Initialize());
    ASSERT_EQ(block.m_History.size(), 100u);
    for (size_t k = 0; k < 64; ++k) EXPECT_EQ(block.m_History[k], history[k]) << k;
    for (size_t k = 64; k < 100; ++k) EXPECT_EQ(block.m_History[k], 0.0) << k;
}

// After block-wise runs the history lives outside the ring; a second
// Initialize takes it back, and the filter goes on as if nothing happened.
TEST_F(BesselRunTest, SecondInitializeAfterBlockWiseRunsChangesNothing) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(400);
    for (double& v : x) v = dist(rng);
    std::vector<double> y(x.size());
    block.Filter(x.data(), y.data(), 150);
    block.Filter(x.data() + 150, y.data() + 150, 40);
    ASSERT_TRUE(block.Initialize());
    for (size_t n = 0; n < 190; ++n)
        ASSERT_EQ(y[n], BitExactConvolution(block.m_FirTaps, x, n)) << n;
    for (size_t n = 190; n < x.size(); ++n)
        ASSERT_EQ(Step(x[n]), BitExactConvolution(block.m_FirTaps, x, n)) << n;
}

TEST(BesselRunUninitialised, OutputsZeroWithoutTaps) {
    BesselLPF block;
    quillon_test::SingleItemPorts<BesselLPF> ports(block, block.Input, block.Output, 1.0);
    EXPECT_EQ(ports.Step(5.0), 0.0);
}

}  // namespace
