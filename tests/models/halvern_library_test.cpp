// Halvern_x64 driven through its real entry points, loaded with dlopen as a
// channel simulator loads it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/library_path.h"
#include "tests/support/model_library.h"
#include "tests/support/reference_bessel.h"

namespace {

using quillon_test::Instance;
using quillon_test::Prbs7Wave;

// Drives the Halvern_x64 library through Open, GetWave and Close on one ModelLibrary that is
// loaded once for the whole suite. The fixture's static helpers only forward to lib_, so every
// test shares that one loaded library. The tests check that a failed set-up reports itself in the
// message and on stderr, and that a failed instance still takes GetWave and Close. They compare
// the output sample by sample with an independent Reference model of the signal path. They also
// check the delay of an impulse, the settled level of a step, and that any Corner text leaves the
// output bit-identical.
class HalvernLibrary : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Loaded once per suite, so every helper below assumes lib_ is set before any test body
        // runs.
        lib_ = new quillon_test::ModelLibrary(quillon_test::LibraryPath("Halvern_x64"));
    }
    static void TearDownTestSuite() {
        delete lib_;
        // Reset after deletion so that a later use fails on a null pointer instead of a freed one.
        lib_ = nullptr;
    }
    static Instance Open(const std::string& parameters) { return lib_->Open(parameters); }
    static long GetWave(Instance& i, double* wave, long size, double* clock) {
        return lib_->GetWave(i, wave, size, clock);
    }
    static long Close(Instance& i) { return lib_->Close(i); }
    static std::vector<double> RunThrough(const std::string& parameters,
                                          const std::vector<double>& wave, size_t block) {
        return lib_->RunThrough(parameters, wave, block);
    }

    static quillon_test::ModelLibrary* lib_;
};

quillon_test::ModelLibrary* HalvernLibrary::lib_ = nullptr;

// ---------------------------------------------------------------- messages

TEST_F(HalvernLibrary, SampleRateNotPositiveFailsSetup) {
    // Both settings lead to a sample rate that is not positive, so both must be rejected in Setup
    // and not earlier.
    const char* cases[] = {"(Halvern (SamplesPerBit 0))", "(Halvern (BitRate -1e10))"};
    for (const char* parameters : cases) {
        SCOPED_TRACE(parameters);
        testing::internal::CaptureStderr();
        Instance i = Open(parameters);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(i.init_result, 0);
        // Set-up failed, yet the instance still gets a handle, and the calls below need it.
        ASSERT_NE(i.handle, nullptr);
        ASSERT_NE(i.msg, nullptr);
        const std::string msg(i.msg);
        const std::string setup = "Error occurred in Halvern::Setup(). ";
        ASSERT_GE(msg.size(), setup.size());
        EXPECT_EQ(msg.substr(msg.size() - setup.size()), setup);
        // The failure must be charged to Setup alone, with no mention of Initialize in the
        // message.
        EXPECT_EQ(msg.find("Initialize"), std::string::npos);
        EXPECT_NE(err.find("SampleRate must be >0\n"), std::string::npos) << err;

        // An instance whose set-up failed refuses to run, hands out the end
        // marker and still closes.
        double wave[4] = {1, 2, 3, 4};
        // The clock buffer has one slot more than the wave, and 7 marks the slots the library
        // leaves alone.
        double clock[5] = {7, 7, 7, 7, 7};
        EXPECT_EQ(GetWave(i, wave, 4, clock), 0);
        EXPECT_EQ(wave[0], 1.0);
        // Only the end marker -1 is written to clock[0], and clock[1] keeps its 7.
        EXPECT_EQ(clock[0], -1.0);
        EXPECT_EQ(clock[1], 7.0);
        EXPECT_EQ(Close(i), 1);
    }
}

// ------------------------------------------------------------ the network

// An independent model of the Halvern signal path with jitter off:
// s = A tanh(S x) two samples late, a three-tap FFE at spacing 69, eight
// samples of jitter latency, and the Bessel output filter's taps.
struct Reference {
    // scale multiplies the input inside tanh, and amplitude is the swing that multiplies the
    // result.
    double scale, amplitude;
    double c0, c1, c2;
    double sample_rate;

    static std::vector<double> BesselTaps(double sample_rate) {
        // Only the sample rate varies between cases, so a change of SamplesPerBit alters nothing
        // but these filter taps.
        return quillon_test::ReferenceBesselTaps(9.2067e9, 1, 64, sample_rate, 128);
    }

    std::vector<double> Apply(const std::vector<double>& x) const {
        const size_t n = x.size();
        const int kSpacing = 69, kLatency = 8;
        std::vector<double> u(n, 0.0), ffe(n, 0.0), jit(n, 0.0), y(n, 0.0);
        // u stays zero for its first two samples, which models the schedule delay: x[0] first
        // appears in u[2].
        for (size_t m = 2; m < n; ++m) u[m] = amplitude * std::tanh(scale * x[m - 2]);
        for (size_t m = 0; m < n; ++m) {
            double acc = c0 * u[m];
            // Taps that would reach before the start are skipped, so the history counts as zero:
            // at m = 100, c1 uses u[31] and c2 does not start until m = 138.
            if (m >= size_t(kSpacing)) acc += c1 * u[m - kSpacing];
            if (m >= size_t(2 * kSpacing)) acc += c2 * u[m - 2 * kSpacing];
            ffe[m] = acc;
        }
        // Here ffe[m] appears in jit[m + 8], and the first eight samples stay zero.
        for (size_t m = kLatency; m < n; ++m) jit[m] = ffe[m - kLatency];
        const std::vector<double> h = BesselTaps(sample_rate);
        for (size_t m = 0; m < n; ++m) {
            double acc = 0.0;
            // The causal convolution is cut off at m, so the early outputs use only the taps that
            // fit.
            for (size_t k = 0; k < h.size() && k <= m; ++k) acc += h[k] * jit[m - k];
            y[m] = acc;
        }
        return y;
    }
};

TEST_F(HalvernLibrary, OutputMatchesAnIndependentModelOfTheSignalPath) {
    // Swing pairs and taps as the data sheet of the device lists them.
    const double s0c0 = -0.278032800319572, s0c1 = 1.449042520424153, s0c2 = -0.171009720104581;
    struct Case {
        const char* parameters;
        Reference ref;
    };
    const Case cases[] = {
        {"(Halvern)", {4.30978, 0.52058, s0c0, s0c1, s0c2, 5e11}},
        {"(Halvern (VOD 2))", {3.25214, 0.786989, s0c0, s0c1, s0c2, 5e11}},
        {"(Halvern (VOD 2) (EN_LIMIT 1))", {162.093, 0.475621, s0c0, s0c1, s0c2, 5e11}},
        {"(Halvern (VOD 3) (EN_LIMIT 2) (EN_PRE 0) (PRE 3))",  // EN_LIMIT 2: linear set, stage 0
         {3.12612, 0.852814, s0c0, s0c1, s0c2, 5e11}},
        {"(Halvern (EN_LIMIT 1) (EN_PRE 1) (PRE 1) (EN_DE 1) (DE 1))",  // stage 5
         {171.63, 0.312551, -0.37013815473799627, 1.0, -0.31094093388434296, 5e11}},
        {"(Halvern (EN_LIMIT 1) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3) (VOD 1))",  // stage 15
         {167.899, 0.382702, -0.5543488635748449, 1.0, -0.590803361443867, 5e11}},
        {"(Halvern (EN_LIMIT 1) (EN_PRE 1) (PRE 4))",  // setting 4 is stage 4
         {171.63, 0.312551, -0.278032800319572, 1.278032800319572, -0.31094093388434296, 5e11}},
        {"(Halvern (SamplesPerBit 50))",  // only the output filter follows it
         {4.30978, 0.52058, s0c0, s0c1, s0c2, 2.5e11}},
    };
    // The library takes this wave in blocks of 1000, so its state must carry across GetWave calls
    // to match a reference computed in one pass.
    const std::vector<double> x = Prbs7Wave(3000, 100, 0.4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        const std::vector<double> expected = c.ref.Apply(x);
        const std::vector<double> got = RunThrough(c.parameters, x, 1000);
        constexpr double kOrderTol = 1e-13;  // same formula, summation order may differ
        for (size_t n = 0; n < x.size(); ++n) {
            ASSERT_NEAR(got[n], expected[n], kOrderTol) << "sample " << n;
        }
    }
}

TEST_F(HalvernLibrary, ImpulseFirstShowsThroughTapC0AfterTheScheduleDelay) {
    std::vector<double> x(400, 0.0);
    x[0] = 1.0;
    const std::vector<double> y = RunThrough("(Halvern)", x, 400);
    const std::vector<double> h = Reference::BesselTaps(5e11);
    // Two samples of schedule delay, eight of jitter latency, then the filter.
    const size_t first = 2 + 8;
    for (size_t n = 0; n < first; ++n) EXPECT_EQ(y[n], 0.0) << n;
    const double s = 0.52058 * std::tanh(4.30978);
    // The reference taps come from a direct inverse DFT of order-one terms:
    // each is right to about 1e-16 absolute, however small the tap.
    constexpr double kReferenceTapTol = 1e-15;
    EXPECT_NEAR(y[first], h[0] * (-0.278032800319572 * s), kReferenceTapTol);
}

// Here tap_sum is 1.171009720104581 − 0.171009720104581 = 1, so the settled level is A tanh(S)
// times the filter's DC gain.
TEST_F(HalvernLibrary, StepSettlesToSwingTimesTapSumTimesFilterGain) {
    struct Case {
        const char* parameters;
        double scale, amplitude;
    };
    const Case cases[] = {
        {"(Halvern (VOD 0))", 4.30978, 0.52058},
        {"(Halvern (VOD 1))", 3.53136, 0.684309},
        {"(Halvern (VOD 2))", 3.25214, 0.786989},
        {"(Halvern (VOD 3))", 3.12612, 0.852814},
        {"(Halvern (VOD 0) (EN_LIMIT 1))", 171.63, 0.312551},
        {"(Halvern (VOD 3) (EN_LIMIT 1))", 157.326, 0.543517},
    };
    const std::vector<double> h = Reference::BesselTaps(5e11);
    double dc = 0.0;
    // The DC gain of the filter is the sum of its taps.
    for (double t : h) dc += t;
    const double tap_sum = -0.278032800319572 + 1.449042520424153 + -0.171009720104581;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        const std::vector<double> y =
            RunThrough(c.parameters, std::vector<double>(1000, 1.0), 1000);
        constexpr double kSettleTol = 1e-12;  // exact once the longest path has filled
        EXPECT_NEAR(y.back(), c.amplitude * std::tanh(c.scale) * tap_sum * dc, kSettleTol);
    }
}

TEST_F(HalvernLibrary, CornerTextOfAnyLengthChangesNothing) {
    const std::vector<double> x = Prbs7Wave(1500, 100, 0.3);
    const std::vector<double> base = RunThrough("(Halvern (VOD 1))", x, 1500);
    // The cases are a quoted name, an empty quoted string, unquoted text and a 5000-character
    // string.
    const std::string corners[] = {"\"Fast\"", "\"\"", "S", "\"" + std::string(5000, 'x') + "\""};
    for (const std::string& corner : corners) {
        SCOPED_TRACE(corner.substr(0, 10));
        const std::vector<double> y =
            RunThrough("(Halvern (VOD 1) (Corner " + corner + "))", x, 1500);
        // A bytewise comparison, stricter than a tolerance: Corner must not change even the last
        // bit.
        EXPECT_EQ(std::memcmp(y.data(), base.data(), x.size() * sizeof(double)), 0);
    }
}

}  // namespace
