// Ostrel_x64 and Pemdry_x64 driven through their real entry points, loaded
// with dlopen as a channel simulator loads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/library_path.h"
#include "tests/support/model_library.h"
#include "tests/support/reference_bessel.h"

namespace {

using quillon_test::Instance;
using quillon_test::LibraryPath;
using quillon_test::ModelLibrary;
using quillon_test::Prbs7Wave;
using quillon_test::UnreadableSentence;

// Both libraries live in one process for the whole suite, loaded in this
// order, as a simulator running both models would hold them.
class BasicTransmitterLibraries : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ostrel_ = new ModelLibrary(LibraryPath("Ostrel_x64"));
        pemdry_ = new ModelLibrary(LibraryPath("Pemdry_x64"));
    }
    static void TearDownTestSuite() {
        delete pemdry_;
        delete ostrel_;
        pemdry_ = ostrel_ = nullptr;
    }
    static ModelLibrary* ostrel_;
    static ModelLibrary* pemdry_;
};

ModelLibrary* BasicTransmitterLibraries::ostrel_ = nullptr;
ModelLibrary* BasicTransmitterLibraries::pemdry_ = nullptr;

std::string AllSentencesBut(const char* model, const char* read) {
    std::string text;
    for (const char* p : {"VOD", "Corner", "BitRate", "SamplesPerBit"}) {
        if (std::strcmp(p, read) != 0) text += UnreadableSentence(model, p);
    }
    return text;
}

// ------------------------------------------------------------- parameters

TEST_F(BasicTransmitterLibraries, VodIsReadAsAnIntTruncatingTowardZero) {
    const std::vector<double> x = Prbs7Wave(1500, 100, 0.45);
    const std::vector<double> vod3 = ostrel_->RunThrough("(Ostrel (VOD 3))", x, 1500);
    const std::vector<double> vod0 = ostrel_->RunThrough("(Ostrel)", x, 1500);

    Instance i = ostrel_->Open("(Ostrel (VOD 3.9))");
    ASSERT_EQ(i.init_result, 1);
    ASSERT_NE(i.msg, nullptr);
    EXPECT_EQ(std::string(i.msg), AllSentencesBut("Ostrel", "VOD"));
    EXPECT_EQ(ostrel_->Close(i), 1);

    const std::vector<double> vod39 = ostrel_->RunThrough("(Ostrel (VOD 3.9))", x, 1500);
    EXPECT_EQ(std::memcmp(vod39.data(), vod3.data(), x.size() * sizeof(double)), 0);
    EXPECT_NE(std::memcmp(vod39.data(), vod0.data(), x.size() * sizeof(double)), 0);
}

TEST_F(BasicTransmitterLibraries, VodGivenAsTextKeepsTheDefaultWithItsSentence) {
    const std::vector<double> x = Prbs7Wave(1500, 100, 0.45);
    const std::vector<double> vod0 = ostrel_->RunThrough("(Ostrel)", x, 1500);

    Instance i = ostrel_->Open("(Ostrel (VOD \"2\") (Corner \"Typ\") (BitRate 1e10))");
    ASSERT_EQ(i.init_result, 1);
    ASSERT_NE(i.msg, nullptr);
    EXPECT_EQ(std::string(i.msg),
              UnreadableSentence("Ostrel", "VOD") + UnreadableSentence("Ostrel", "SamplesPerBit"));
    EXPECT_EQ(ostrel_->Close(i), 1);

    const std::vector<double> quoted = ostrel_->RunThrough("(Ostrel (VOD \"2\"))", x, 1500);
    EXPECT_EQ(std::memcmp(quoted.data(), vod0.data(), x.size() * sizeof(double)), 0);
}

TEST_F(BasicTransmitterLibraries, SampleRateNotPositiveFailsInitWithTheSetupSentence) {
    struct Case {
        ModelLibrary* lib;
        const char* model;
        const char* parameters;
    };
    const Case cases[] = {
        {ostrel_, "Ostrel", "(Ostrel (BitRate 0))"},
        {ostrel_, "Ostrel", "(Ostrel (SamplesPerBit 0))"},
        {pemdry_, "Pemdry", "(Pemdry (BitRate -1e10))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        testing::internal::CaptureStderr();
        Instance i = c.lib->Open(c.parameters);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(i.init_result, 0);
        ASSERT_NE(i.msg, nullptr);
        const std::string setup = std::string("Error occurred in ") + c.model + "::Setup(). ";
        const std::string msg(i.msg);
        ASSERT_GE(msg.size(), setup.size());
        EXPECT_EQ(msg.substr(msg.size() - setup.size()), setup);
        EXPECT_EQ(msg.find("Initialize"), std::string::npos);
        EXPECT_NE(err.find("SampleRate must be >0\n"), std::string::npos) << err;
        EXPECT_EQ(c.lib->Close(i), 1);
    }
}

TEST_F(BasicTransmitterLibraries, CornerTextOfAnyLengthChangesNothing) {
    const std::vector<double> x = Prbs7Wave(1500, 100, 0.3);
    const std::string corners[] = {"\"Fast\"", "\"\"", "S", "\"" + std::string(5000, 'x') + "\""};
    for (auto [lib, model] : {std::pair{ostrel_, "Ostrel"}, std::pair{pemdry_, "Pemdry"}}) {
        const std::string root = std::string("(") + model + " (VOD 1)";
        const std::vector<double> base = lib->RunThrough(root + ")", x, 1500);
        for (const std::string& corner : corners) {
            SCOPED_TRACE(model + std::string(" ") + corner.substr(0, 10));
            const std::vector<double> y =
                lib->RunThrough(root + " (Corner " + corner + "))", x, 1500);
            EXPECT_EQ(std::memcmp(y.data(), base.data(), x.size() * sizeof(double)), 0);
        }
    }
}

TEST_F(BasicTransmitterLibraries, NothingIsWrittenOnStandardOutput) {
    for (auto [lib, model] : {std::pair{ostrel_, "Ostrel"}, std::pair{pemdry_, "Pemdry"}}) {
        SCOPED_TRACE(model);
        testing::internal::CaptureStdout();
        Instance i = lib->Open("");
        std::vector<double> wave = Prbs7Wave(300, 100, 0.5);
        std::vector<double> clock(301);
        EXPECT_EQ(lib->GetWave(i, wave.data(), 300, clock.data()), 1);
        EXPECT_EQ(lib->Close(i), 1);
        testing::internal::CaptureStderr();  // the failing Setup's block line
        Instance failing = lib->Open(std::string("(") + model + " (BitRate 0))");
        testing::internal::GetCapturedStderr();
        lib->Close(failing);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

// ------------------------------------------------------------ the network

// An independent model of the basic transmitter's signal path for a build
// without jitter: s = gain tanh(arg x) two samples late, a three-tap FFE at
// the given spacing, eight samples of jitter latency and the Bessel output
// filter's taps.
struct Reference {
    double arg, gain;
    double c0, c1, c2;
    size_t spacing;
    double band_width;
    double sample_rate;

    std::vector<double> BesselTaps() const {
        return quillon_test::ReferenceBesselTaps(band_width, 1, 64, sample_rate, 128);
    }

    std::vector<double> Apply(const std::vector<double>& x) const {
        const size_t n = x.size();
        const size_t kLatency = 8;
        std::vector<double> u(n, 0.0), ffe(n, 0.0), jit(n, 0.0), y(n, 0.0);
        for (size_t m = 2; m < n; ++m) u[m] = gain * std::tanh(arg * x[m - 2]);
        for (size_t m = 0; m < n; ++m) {
            double acc = c0 * u[m];
            if (m >= spacing) acc += c1 * u[m - spacing];
            if (m >= 2 * spacing) acc += c2 * u[m - 2 * spacing];
            ffe[m] = acc;
        }
        for (size_t m = kLatency; m < n; ++m) jit[m] = ffe[m - kLatency];
        const std::vector<double> h = BesselTaps();
        for (size_t m = 0; m < n; ++m) {
            double acc = 0.0;
            for (size_t k = 0; k < h.size() && k <= m; ++k) acc += h[k] * jit[m - k];
            y[m] = acc;
        }
        return y;
    }
};

TEST_F(BasicTransmitterLibraries, PemdryOutputMatchesAnIndependentModelOfTheSignalPath) {
    // Swing pairs as the device's data sheet lists them for this build.
    const double kBand = 8.73882e9;
    struct Case {
        const char* parameters;
        Reference ref;
    };
    const Case cases[] = {
        {"(Pemdry)", {3.35253, -0.650401, 0, 1, 0, 75, kBand, 5e11}},
        {"(Pemdry (VOD 1))", {3.07015, -0.778072, 0, 1, 0, 75, kBand, 5e11}},
        {"(Pemdry (VOD 2))", {2.92899, -0.864227, 0, 1, 0, 75, kBand, 5e11}},
        {"(Pemdry (VOD 3))", {2.92145, -0.898338, 0, 1, 0, 75, kBand, 5e11}},
        {"(Pemdry (VOD 3) (SamplesPerBit 50))",  // only the output filter follows it
         {2.92145, -0.898338, 0, 1, 0, 75, kBand, 2.5e11}},
        {"(Pemdry (BitRate 2e10))", {3.35253, -0.650401, 0, 1, 0, 75, kBand, 1e12}},
    };
    // Ostrel_x64 is set up first in this process: Pemdry must still run with
    // its own pre-emphasis weights.
    ostrel_->RunThrough("(Ostrel)", std::vector<double>(10, 0.5), 10);
    const std::vector<double> x = Prbs7Wave(3000, 100, 0.4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        const std::vector<double> expected = c.ref.Apply(x);
        const std::vector<double> got = pemdry_->RunThrough(c.parameters, x, 1000);
        // Same formula; the summation order and the jitter block's
        // interpolation may differ in the last bits.
        constexpr double kOrderTol = 1e-13;
        for (size_t n = 0; n < x.size(); ++n) {
            ASSERT_NEAR(got[n], expected[n], kOrderTol) << "sample " << n;
        }
    }
}

TEST_F(BasicTransmitterLibraries, OstrelStepSettlesToSwingTimesTapSumTimesFilterGain) {
    // The held level passes the jitter unchanged: every sample it could
    // interpolate between has the same value.
    struct Case {
        const char* parameters;
        double arg, gain;
    };
    const Case cases[] = {
        {"(Ostrel (VOD 0))", 3.1304460000000005, 0.7136064000000001},
        {"(Ostrel (VOD 1))", 2.9852350000000003, 0.7200441000000001},
        {"(Ostrel (VOD 2))", 3.037452, 0.6705108000000001},
        {"(Ostrel (VOD 3))", 3.380894, 0.5568111},
    };
    const std::vector<double> h = quillon_test::ReferenceBesselTaps(6.87939e9, 1, 64, 5e11, 128);
    double dc = 0.0;
    for (double t : h) dc += t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        const std::vector<double> y =
            ostrel_->RunThrough(c.parameters, std::vector<double>(1000, 1.0), 1000);
        constexpr double kSettleTol = 1e-12;  // exact once the longest path has filled
        EXPECT_NEAR(y.back(), c.gain * std::tanh(c.arg) * 1.025 * dc, kSettleTol);
    }
}

TEST_F(BasicTransmitterLibraries, OstrelOutputCarriesRandomJitter) {
    // The same path without jitter, as for Pemdry but with Ostrel's numbers:
    // the library's output must leave it near the bit edges, by far less
    // than the swing itself.
    const Reference ref = {
        3.1304460000000005, 0.7136064000000001, -0.025, 1.05, -0.0, 50, 6.87939e9, 5e11};
    const std::vector<double> x = Prbs7Wave(3000, 100, 0.4);
    const std::vector<double> expected = ref.Apply(x);
    const std::vector<double> got = ostrel_->RunThrough("(Ostrel)", x, 3000);
    double largest = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
        largest = std::max(largest, std::fabs(got[n] - expected[n]));
    constexpr double kOrderTol = 1e-13;  // what agreement without jitter would look like
    EXPECT_GT(largest, 1000 * kOrderTol);
    EXPECT_LT(largest, 0.5);
}

}  // namespace
