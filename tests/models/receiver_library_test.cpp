// The receiver libraries (Calvane, Wexmoor, Lindquay and the test builds of
// the Windows-only tables) driven through their real entry points, loaded
// with dlopen as a channel simulator loads them: parameters and their
// messages, the latency rule, and the output against an independent model of
// the signal path.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/calvane/builds/calvane_later.h"
#include "models/calvane/builds/calvane_x64.h"
#include "models/calvane/builds/lindquay_x64.h"
#include "models/calvane/builds/wexmoor_w2.h"
#include "models/calvane/builds/wexmoor_x64.h"
#include "tests/support/library_path.h"
#include "tests/support/model_library.h"
#include "tests/support/reference_bessel.h"

namespace {

using quillon_test::Instance;
using quillon_test::LibraryPath;
using quillon_test::ModelLibrary;
using quillon_test::Prbs7Wave;
using quillon_test::UnreadableSentence;
using ReceiverConstants::StageRow;

struct ReceiverCase {
    const char* library;
    const char* model;
    const ReceiverBuild* build;  // the stage table the library carries
    // J1's delay in samples as the device documents it: with Corner "Typ"
    // and with any other Corner.
    int latency_typ;
    int latency_other;
};

const ReceiverCase kReceivers[] = {
    {"Calvane_x64", "Calvane", &kCalvaneX64, 10, 8},
    {"Calvane_later_x64_test", "Calvane", &kCalvaneLater, 10, 8},
    {"Wexmoor_x64", "Wexmoor", &kWexmoorX64, 8, 8},
    {"Wexmoor_w2_x64_test", "Wexmoor", &kWexmoorW2, 8, 8},
    {"Lindquay_x64", "Lindquay", &kLindquayX64, 8, 8},
};

const char* const kLatencyLine =
    "Latency must be lager than or equal to 0 and smaller than or equal to SamplesPerBit / 2.\n";

// ------------------------------------------------- independent signal path

// One equaliser stage, H(s) = K (s - z) / ((s - p1)(s - p2)(s - p3)), by the
// bilinear transform s = m (1 - w) / (1 + w), m = 2 fs, w = z^-1, without
// pre-warping.  Each root factor becomes (s - r) = ((m - r) - (m + r) w) /
// (1 + w); with one zero over three poles two (1 + w) factors are left over:
//     H = K ((m - z) - (m + z) w) (1 + w)^2 / prod((m - p) - (m + p) w).
// Run as three first-order sections: the zero with p1, then (1 + w) over
// each of p2 and p3.
std::vector<double> StageReference(const StageRow& row, double fs, const std::vector<double>& x) {
    const double m = 2.0 * fs;
    struct FirstOrder {
        double b0, b1, a0, a1;  // (b0 + b1 w) / (a0 + a1 w)
    };
    const FirstOrder sections[3] = {
        {row.gain * (m - row.zero), -row.gain * (m + row.zero), m - row.poles[0],
         -(m + row.poles[0])},
        {1.0, 1.0, m - row.poles[1], -(m + row.poles[1])},
        {1.0, 1.0, m - row.poles[2], -(m + row.poles[2])},
    };
    std::vector<double> y = x;
    for (const FirstOrder& s : sections) {
        double x1 = 0.0, y1 = 0.0;
        for (double& v : y) {
            const double out = (s.b0 * v + s.b1 * x1 - s.a1 * y1) / s.a0;
            x1 = v;
            y1 = out;
            v = out;
        }
    }
    return y;
}

// The whole receiver with jitter off: stage EQ, a delay of `latency`
// samples (zeros first), then the fourth-order Bessel output filter.
std::vector<double> ReceiverReference(const StageRow& row, double fs, int latency,
                                      const std::vector<double>& x) {
    const std::vector<double> stage = StageReference(row, fs, x);
    std::vector<double> delayed(x.size(), 0.0);
    for (size_t n = static_cast<size_t>(latency); n < x.size(); ++n)
        delayed[n] = stage[n - latency];
    return quillon_test::Convolve(quillon_test::ReferenceBesselTaps(1e11, 4, 64, fs, 128), delayed);
}

double StageDcGain(const StageRow& r) {
    return r.gain * std::fabs(r.zero) /
           (std::fabs(r.poles[0]) * std::fabs(r.poles[1]) * std::fabs(r.poles[2]));
}

// ------------------------------------------------------------------ fixture

class ReceiverLibrary : public testing::TestWithParam<ReceiverCase> {
  protected:
    void SetUp() override {
        const std::string path = LibraryPath(GetParam().library);
        ASSERT_FALSE(path.empty()) << GetParam().library << " is not built";
        lib_ = std::make_unique<ModelLibrary>(path);
        ASSERT_TRUE(lib_->loaded());
    }
    // "(Model <leaves>)"
    std::string Params(const std::string& leaves) const {
        return std::string("(") + GetParam().model + (leaves.empty() ? "" : " ") + leaves + ")";
    }
    const StageRow& Row(int eq) const { return GetParam().build->stages[eq]; }

    // Opens an instance, capturing what its AMI_Init writes to stderr.
    Instance OpenCapturing(const std::string& parameters, std::string& err) const {
        testing::internal::CaptureStderr();
        Instance i = lib_->Open(parameters);
        err = testing::internal::GetCapturedStderr();
        return i;
    }

    std::unique_ptr<ModelLibrary> lib_;
};

// ------------------------------------------------------------- parameters

TEST_P(ReceiverLibrary, EmptyStringGivesFourSentencesAndTheDefaults) {
    const std::string model = GetParam().model;
    std::string err;
    Instance i = OpenCapturing("", err);
    EXPECT_EQ(i.init_result, 1);
    EXPECT_EQ(err, "");
    ASSERT_NE(i.msg, nullptr);
    EXPECT_EQ(std::string(i.msg),
              UnreadableSentence(model, "SampleRate") + UnreadableSentence(model, "EQ") +
                  UnreadableSentence(model, "SamplesPerBit") + UnreadableSentence(model, "Corner"));
    EXPECT_EQ(lib_->Close(i), 1);

    // The defaults in force are SampleRate 1e12, EQ 0, SamplesPerBit 100 and
    // Corner "Typ".
    const std::vector<double> x = Prbs7Wave(1500, 100, 0.5);
    const std::vector<double> defaults = lib_->RunThrough("", x, x.size());
    const std::vector<double> spelled_out = lib_->RunThrough(
        Params("(SampleRate 1e12) (EQ 0) (SamplesPerBit 100) (Corner \"Typ\")"), x, x.size());
    EXPECT_EQ(std::memcmp(defaults.data(), spelled_out.data(), x.size() * sizeof(double)), 0);
}

TEST_P(ReceiverLibrary, SetupChecksPostTheBlockLines) {
    const int typ = GetParam().latency_typ, other = GetParam().latency_other;
    const std::string corner30 = "\"" + std::string(30, 'c') + "\"";
    struct Case {
        std::string leaves;
        std::string stderr_lines;  // empty: Setup and Initialize succeed
    };
    // Latency L needs SamplesPerBit of at least 2 L.
    auto spb = [](int n) { return "(SamplesPerBit " + std::to_string(n) + ")"; };
    const Case cases[] = {
        {spb(2 * typ - 1), kLatencyLine},
        {spb(2 * typ), ""},
        {spb(2 * typ - 1) + " (Corner \"Typ\")", kLatencyLine},
        {spb(2 * other - 1) + " (Corner \"Weak\")", kLatencyLine},
        {spb(2 * other) + " (Corner \"Weak\")", ""},
        {spb(2 * other - 1) + " (Corner \"typ\")", kLatencyLine},
        {spb(2 * other) + " (Corner \"typ\")", ""},
        {spb(2 * other - 1) + " (Corner " + corner30 + ")", kLatencyLine},
        {spb(2 * other) + " (Corner " + corner30 + ")", ""},
        {spb(16), typ > 8 ? kLatencyLine : ""},
        {spb(3), "SamplesPerBit must be larger than or equal to 4.\n"},
        {"(SampleRate 0)", "SampleRate must be >0\n"},
        {"(SampleRate -1e12)",
         "SampleInterval must be a positive number.\nSampleRate must be >0\n"},
    };
    const std::string setup = std::string("Error occurred in ") + GetParam().model + "::Setup(). ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaves);
        std::string err;
        Instance i = OpenCapturing(Params(c.leaves), err);
        EXPECT_EQ(err, c.stderr_lines);
        ASSERT_NE(i.msg, nullptr);  // some parameter is always left unread
        const std::string msg(i.msg);
        if (c.stderr_lines.empty()) {
            EXPECT_EQ(i.init_result, 1);
            EXPECT_EQ(msg.find("Error"), std::string::npos) << msg;
        } else {
            EXPECT_EQ(i.init_result, 0);
            ASSERT_GE(msg.size(), setup.size());
            EXPECT_EQ(msg.substr(msg.size() - setup.size()), setup);
            EXPECT_EQ(msg.find("Initialize"), std::string::npos);
        }
        EXPECT_EQ(lib_->Close(i), 1);
    }
}

// A rate at which no stage can be designed fails Initialize with one line
// per stage, each naming its stage and the rate.
TEST_P(ReceiverLibrary, RateNoStageCanBeDesignedAtNamesEveryStage) {
    std::string expected;
    for (int k = 0; k < 16; ++k) {
        expected += "The filter design of stage S" + std::to_string(k) +
                    " at SampleRate 1e+300 gives coefficients that are not finite numbers.\n";
    }
    std::string err;
    Instance i = OpenCapturing(Params("(SampleRate 1e300)"), err);
    EXPECT_EQ(i.init_result, 0);
    EXPECT_EQ(err, expected);
    ASSERT_NE(i.msg, nullptr);
    const std::string initialize =
        std::string("Error occurred in ") + GetParam().model + "::Initialize(). ";
    const std::string msg(i.msg);
    ASSERT_GE(msg.size(), initialize.size());
    EXPECT_EQ(msg.substr(msg.size() - initialize.size()), initialize);
    EXPECT_EQ(lib_->Close(i), 1);
}

// ------------------------------------------------------------ the network

TEST_P(ReceiverLibrary, OutputMatchesAnIndependentModelOfTheSignalPath) {
    struct Case {
        std::string leaves;
        int eq;
        double fs;
        bool typ;
    };
    const Case cases[] = {
        {"", 0, 1e12, true},
        {"(EQ 1)", 1, 1e12, true},
        {"(EQ 6) (Corner \"Weak\")", 6, 1e12, false},
        {"(EQ 11)", 11, 1e12, true},
        {"(EQ 15)", 15, 1e12, true},
        {"(EQ 15) (Corner \"typ\")", 15, 1e12, false},
        // The stages and B2 follow the SampleRate parameter, J1 SamplesPerBit.
        {"(EQ 9) (SampleRate 5e11) (SamplesPerBit 50)", 9, 5e11, true},
    };
    const std::vector<double> x = Prbs7Wave(3000, 100, 0.4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaves);
        const int latency = c.typ ? GetParam().latency_typ : GetParam().latency_other;
        const std::vector<double> expected = ReceiverReference(Row(c.eq), c.fs, latency, x);
        const std::vector<double> got = lib_->RunThrough(Params(c.leaves), x, 1000);
        // Other section order and normalisation in the stage, the jitter
        // block's interpolation and the DFT-designed taps: each rounds at
        // about 1e-15 on outputs of order 1.
        constexpr double kReferenceTol = 1e-12;
        for (size_t n = 0; n < x.size(); ++n) {
            ASSERT_NEAR(got[n], expected[n], kReferenceTol) << "sample " << n;
        }
    }
}

TEST_P(ReceiverLibrary, StepSettlesToStageDcGainTimesFilterDcGain) {
    const std::vector<double> taps = quillon_test::ReferenceBesselTaps(1e11, 4, 64, 1e12, 128);
    double filter_dc = 0.0;
    for (double t : taps) filter_dc += t;
    for (int eq : {0, 3, 8, 12, 15}) {
        SCOPED_TRACE(eq);
        const std::vector<double> y = lib_->RunThrough(Params("(EQ " + std::to_string(eq) + ")"),
                                                       std::vector<double>(3000, 1.0), 3000);
        // The bilinear transform keeps the DC gain exactly and the poles map
        // inside |z| < 0.97, so after 3000 samples only rounding is left.
        constexpr double kSettleTol = 1e-12;
        EXPECT_NEAR(y.back(), StageDcGain(Row(eq)) * filter_dc, kSettleTol);
    }
}

TEST_P(ReceiverLibrary, CornerActsOnlyThroughTheLatency) {
    const std::vector<double> x = Prbs7Wave(1500, 100, 0.3);
    const std::string corners[] = {"\"Typ\"", "\"typ\"", "\"Weak\"", "\"\"",
                                   "\"" + std::string(30, 'c') + "\""};
    // Outputs of corners with the same latency are identical, bit for bit.
    std::vector<double> typ_out, other_out;
    for (const std::string& corner : corners) {
        SCOPED_TRACE(corner);
        const bool typ = corner == "\"Typ\"";
        const int latency = typ ? GetParam().latency_typ : GetParam().latency_other;
        const std::vector<double> y =
            lib_->RunThrough(Params("(EQ 5) (Corner " + corner + ")"), x, x.size());
        std::vector<double>& first = latency == GetParam().latency_typ ? typ_out : other_out;
        if (first.empty()) {
            first = y;
        } else {
            EXPECT_EQ(std::memcmp(y.data(), first.data(), x.size() * sizeof(double)), 0);
        }
    }
    if (GetParam().latency_typ != GetParam().latency_other) {
        EXPECT_NE(std::memcmp(typ_out.data(), other_out.data(), x.size() * sizeof(double)), 0);
    }
}

TEST_P(ReceiverLibrary, SampleIntervalAndBitTimeChangeNoSample) {
    const std::vector<double> x = Prbs7Wave(1500, 100, 0.5);
    const std::string parameters = Params("(EQ 10)");
    const std::vector<double> base = lib_->RunThrough(parameters, x, x.size(), 1e-12, 1e-10);
    const double arguments[][2] = {{2e-12, 1e-10}, {1e-12, 3.3e-11}, {5e-13, 1e-9}, {1e-11, 1e-11}};
    for (const auto& a : arguments) {
        SCOPED_TRACE(a[0]);
        SCOPED_TRACE(a[1]);
        const std::vector<double> y = lib_->RunThrough(parameters, x, 700, a[0], a[1]);
        EXPECT_EQ(std::memcmp(y.data(), base.data(), x.size() * sizeof(double)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Receivers, ReceiverLibrary, testing::ValuesIn(kReceivers),
                         [](const testing::TestParamInfo<ReceiverCase>& info) {
                             return std::string(info.param.library);
                         });

}  // namespace
