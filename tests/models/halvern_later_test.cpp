// The later build of the full transmitter (kHalvernLater): its swing sets,
// its stage taps formed from each instance's enables, its output filter and
// jitter settings, checked in-process on the blocks the class sets up, and
// its library (Halvern_later_x64_test) driven through the entry points.
//
// The build adds random jitter, so its library output is only compared with
// itself or with the class run in-process; exact values are checked on the
// blocks' settings and on the connection in front of the jitter block.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "models/halvern/halvern.h"
#include "models/halvern_later/halvern_later_build.h"
#include "tests/support/library_path.h"
#include "tests/support/model_library.h"
#include "tests/support/model_rig.h"
#include "tests/support/reference_bessel.h"

namespace {

using Taps = std::array<double, 3>;
using TapTable = std::array<Taps, 16>;

uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Bit-for-bit, so that -0.0 and +0.0 differ.
void ExpectSameTaps(const Taps& got, const Taps& expected) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Bits(got[i]), Bits(expected[i]))
            << "c" << i << ": got " << got[i] << ", expected " << expected[i];
    }
}

// The six integer parameters in their reading order.
struct Settings {
    int pre = 0, de = 0, vod = 0, en_limit = 0, en_de = 0, en_pre = 0;
};

using HalvernRig = quillon_test::ModelRig<Halvern, &Halvern::dp1, &Halvern::dp2>;

// Writes the settings into the model, as AMI_Init's parameter reading does.
auto Configure(const Settings& s) {
    return [s](Halvern& h) {
        h.PRE = s.pre;
        h.DE = s.de;
        h.VOD = s.vod;
        h.EN_LIMIT = s.en_limit;
        h.EN_DE = s.en_de;
        h.EN_PRE = s.en_pre;
    };
}

// The taps stage k was handed: a {1, 3} matrix, c0 weighing the newest sample.
Taps StageTaps(Halvern& h, int k) {
    const auto& m = h.Subnetwork2.Stage(k)->Coefficients;
    EXPECT_EQ(m.NumDimensions(), 2u);
    EXPECT_EQ(m.Dimension(0), 1u);
    EXPECT_EQ(m.Dimension(1), 3u);
    EXPECT_EQ(m.NumElements(), 3u);
    if (m.NumElements() != 3) return {};
    const double* c = m.GetBuffer();
    return {c[0], c[1], c[2]};
}

TapTable AllStageTaps(Halvern& h) {
    TapTable t;
    for (int k = 0; k < 16; ++k) t[k] = StageTaps(h, k);
    return t;
}

// The value the selected stage passed on in the last Run, in front of the
// jitter block.
double BeforeJitter(const Halvern& h) {
    return *h.m_pBuffer_Subnetwork2_M9_output_To_Subnetwork2_J2_Input;
}

// The stage taps with EN_PRE, EN_DE and EN_LIMIT all 1, as the device's
// revised table lists them: c0 by PRE part (p mod 4), c1 1.1, c2 by DE part
// (p div 4).
const TapTable kAllEnabled = {{
    {-0.28, 1.1, -0.18},
    {-0.33, 1.1, -0.18},
    {-0.37, 1.1, -0.18},
    {-0.42, 1.1, -0.18},
    {-0.28, 1.1, -0.23},
    {-0.33, 1.1, -0.23},
    {-0.37, 1.1, -0.23},
    {-0.42, 1.1, -0.23},
    {-0.28, 1.1, -0.3},
    {-0.33, 1.1, -0.3},
    {-0.37, 1.1, -0.3},
    {-0.42, 1.1, -0.3},
    {-0.28, 1.1, -0.34},
    {-0.33, 1.1, -0.34},
    {-0.37, 1.1, -0.34},
    {-0.42, 1.1, -0.34},
}};

// Stage 0 whenever EN_LIMIT is not 1: the earlier build's stage 0.
const Taps kStage0Unlimited = {-0.278032800319572, 1.449042520424153, -0.171009720104581};

// The table for other enables: only c0 of PRE part 0 (stages 0, 4, 8, 12),
// c2 of DE part 0 (stages 0 to 3) and, without EN_LIMIT 1, stage 0 change.
TapTable ExpectedTable(double c0_pre_part0, double c2_de_part0, bool limit_enabled) {
    TapTable t = kAllEnabled;
    for (int k = 0; k < 16; k += 4) t[k][0] = c0_pre_part0;
    for (int k = 0; k < 4; ++k) t[k][2] = c2_de_part0;
    if (!limit_enabled) t[0] = kStage0Unlimited;
    return t;
}

// ------------------------------------------------------------ constants

TEST(HalvernLaterBuild, LimitingAmplitudesHaveTheirExactBitPatterns) {
    // Hex forms worked out by hand from the scaled products; two of them sit
    // one unit in the last place off the doubles nearest their short decimals.
    const double expected[4] = {0x1.4005d6d99608fp-1, 0x1.180baf60ab3b8p-1, 0x1.d643a3c3bf070p-2,
                                0x1.9010b630a9154p-2};
    const double products[4] = {0.543517 * 1.15, 0.475621 * 1.15, 0.382702 * 1.2, 0.312551 * 1.25};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Bits(kHalvernLater.limitingSwing[k].amplitude), Bits(expected[k]));
        EXPECT_EQ(Bits(kHalvernLater.limitingSwing[k].amplitude), Bits(products[k]));
    }
    EXPECT_EQ(Bits(kHalvernLater.limitingSwing[2].amplitude), Bits(std::nextafter(0.4592424, 0.0)));
    EXPECT_EQ(Bits(kHalvernLater.limitingSwing[3].amplitude),
              Bits(std::nextafter(0.39068875, 1.0)));
}

TEST(HalvernLaterBuild, ExpressionsOfTheRevisedTableGiveItsShortDecimals) {
    // The revised table writes -0.1 - 0.18 as -0.28 and 0 - 0.18 as -0.18.
    const double en = 1.0;
    EXPECT_EQ(Bits(-0.1 - (0.18 * en)), Bits(-0.28));
    EXPECT_EQ(Bits(0.0 - (0.18 * en)), Bits(-0.18));
}

// ------------------------------------------------------------ stage taps

TEST(HalvernLaterTaps, EveryStageFollowsTheInstancesEnables) {
    struct Case {
        const char* name;
        int en_pre, en_de, en_limit;
        double c0_pre_part0, c2_de_part0;
    };
    const Case cases[] = {
        {"all enabled", 1, 1, 1, -0.1 - 0.18, 0.0 - 0.18},
        {"pre and de off", 0, 0, 1, -0.1, 0.0},
        {"pre off", 0, 1, 1, -0.1, -0.18},
        {"de off", 1, 0, 1, -0.28, 0.0},
        {"enables of two", 2, 2, 1, -0.1 - 0.36, 0.0 - 0.36},
        {"all off (the defaults)", 0, 0, 0, -0.1, 0.0},
        {"limit off", 1, 1, 0, -0.28, -0.18},
        {"limit 2", 1, 1, 2, -0.28, -0.18},
        {"limit -1", 0, 1, -1, -0.1, -0.18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.en_pre = c.en_pre;
        s.en_de = c.en_de;
        s.en_limit = c.en_limit;
        HalvernRig m(kHalvernLater, Configure(s));
        ASSERT_TRUE(m->Setup());
        const TapTable expected = ExpectedTable(c.c0_pre_part0, c.c2_de_part0, c.en_limit == 1);
        for (int k = 0; k < 16; ++k) {
            SCOPED_TRACE("stage " + std::to_string(k));
            ExpectSameTaps(StageTaps(*m, k), expected[k]);
            EXPECT_EQ(m->Subnetwork2.Stage(k)->SamplesPerBit, 69);
        }
    }
}

TEST(HalvernLaterTaps, DisabledDeEmphasisGivesPositiveZero) {
    Settings s;
    s.en_limit = 1;
    HalvernRig m(kHalvernLater, Configure(s));
    ASSERT_TRUE(m->Setup());
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(StageTaps(*m, k)[2], 0.0);
        EXPECT_FALSE(std::signbit(StageTaps(*m, k)[2]));
    }
}

// The settings of the device's examples: the stage they select, its taps
// and the swing branch, checked on the blocks and on a waveform in front of
// the jitter block against a reference loop written here.
TEST(HalvernLaterNetwork, SettingsSelectTheirStageAndSwing) {
    struct Case {
        const char* name;
        Settings s;
        int stage;
        Taps taps;
        double scale, amplitude;
    };
    const Case cases[] = {
        {"defaults", {}, 0, kStage0Unlimited, 3.12612, 0.852814},
        {"all enabled, VOD 3",
         {0, 0, 3, 1, 1, 1},
         0,
         {-0.28, 1.1, -0.18},
         171.63,
         0.39068875000000003},
        {"limit only", {0, 0, 0, 1, 0, 0}, 0, {-0.1, 1.1, 0.0}, 157.326, 0.62504455},
        {"PRE 3, DE 3", {3, 3, 0, 1, 1, 1}, 15, {-0.42, 1.1, -0.34}, 157.326, 0.62504455},
        {"pre off, PRE 2, DE 1", {2, 1, 1, 1, 1, 0}, 4, {-0.1, 1.1, -0.23}, 162.093, 0.54696415},
        {"VOD 2 linear", {0, 0, 2, 0, 0, 0}, 0, kStage0Unlimited, 3.53136, 0.684309},
        {"VOD 2 limiting", {0, 0, 2, 1, 0, 0}, 0, {-0.1, 1.1, 0.0}, 167.899, 0.45924239999999994},
        {"limit 2: linear set, setting 2 x 3",
         {3, 0, 1, 2, 0, 1},
         6,
         {-0.37, 1.1, -0.23},
         3.25214,
         0.786989},
        {"PRE 1, DE 2", {1, 2, 3, 1, 1, 1}, 9, {-0.33, 1.1, -0.3}, 171.63, 0.39068875000000003},
    };
    const std::vector<double> x = quillon_test::Prbs7Wave(700, 100, 0.4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HalvernRig m(kHalvernLater, Configure(c.s));
        ASSERT_TRUE(m.Start());
        EXPECT_EQ(m->Subnetwork2.PreEmphasis_setting, c.stage);
        EXPECT_EQ(m->Subnetwork2.C9.Value, static_cast<double>(c.stage));
        ExpectSameTaps(StageTaps(*m, c.stage), c.taps);

        QuillonModelBuilder::Gain<double>* scales[4] = {&m->Subnetwork1.GI0, &m->Subnetwork1.GI1,
                                                        &m->Subnetwork1.GI2, &m->Subnetwork1.GI3};
        QuillonModelBuilder::Gain<double>* amps[4] = {&m->Subnetwork1.GF0, &m->Subnetwork1.GF1,
                                                      &m->Subnetwork1.GF2, &m->Subnetwork1.GF3};
        EXPECT_EQ(Bits(scales[c.s.vod]->m_Gain), Bits(c.scale));
        EXPECT_EQ(Bits(amps[c.s.vod]->m_Gain), Bits(c.amplitude));

        // u[n] = A tanh(S x[n - 2]) (two samples of schedule delay, zeros
        // before), then c0 u[n] + c1 u[n - 69] + c2 u[n - 138] summed in
        // that order, as the stage sums.
        std::vector<double> u(x.size(), 0.0);
        for (size_t n = 2; n < x.size(); ++n) u[n] = c.amplitude * std::tanh(c.scale * x[n - 2]);
        for (size_t n = 0; n < x.size(); ++n) {
            m.Step(x[n]);
            double expected = 0.0 + u[n] * c.taps[0];
            expected = expected + (n >= 69 ? u[n - 69] : 0.0) * c.taps[1];
            expected = expected + (n >= 138 ? u[n - 138] : 0.0) * c.taps[2];
            ASSERT_EQ(Bits(BeforeJitter(*m)), Bits(expected)) << "sample " << n;
        }
        EXPECT_TRUE(m->Finalize());
    }
}

TEST(HalvernLaterNetwork, OutputFilterAndJitterUseTheLaterSettings) {
    HalvernRig m(kHalvernLater, Configure(Settings{}));
    ASSERT_TRUE(m.Start());
    EXPECT_EQ(m->Band_width, 7723570000.0);
    EXPECT_EQ(m->B2.Bandwidth, 7723570000.0);
    EXPECT_EQ(m->B2.BesselOrder, 1);
    EXPECT_EQ(m->B2.NumTaps, 64);
    EXPECT_EQ(m->B2.FFTSize, 128);
    EXPECT_EQ(m->B2.SampleRate, 5e11);

    const std::vector<double> reference =
        quillon_test::ReferenceBesselTaps(7.72357e9, 1, 64, 5e11, 128);
    ASSERT_EQ(m->B2.m_FirTaps.size(), reference.size());
    // The reference is a direct inverse DFT: each tap right to about 1e-16.
    constexpr double kReferenceTapTol = 1e-15;
    for (size_t k = 0; k < reference.size(); ++k) {
        EXPECT_NEAR(m->B2.m_FirTaps[k], reference[k], kReferenceTapTol) << k;
    }

    const QuillonModelBuilder::JitterGenerator& j2 = m->Subnetwork2.J2;
    EXPECT_EQ(j2.RJ, 1e-13);
    EXPECT_EQ(j2.DJ, 0.0);
    EXPECT_EQ(j2.SamplesPerBit, 100);
    EXPECT_EQ(j2.SampleInterval, 1e-12);
    EXPECT_EQ(j2.Latency, 8);
    EXPECT_TRUE(m->Finalize());
}

// Two instances in one process, set up in either order, each run the taps of
// their own enables: no instance inherits another's.
TEST(HalvernLaterInstances, EachInstanceFormsItsOwnTapsInEitherCreationOrder) {
    const Settings defaults{};
    const Settings enabled{0, 0, 0, 1, 1, 1};
    const TapTable defaults_table = ExpectedTable(-0.1, 0.0, false);
    const TapTable enabled_table = kAllEnabled;
    for (bool defaults_first : {true, false}) {
        SCOPED_TRACE(defaults_first ? "defaults first" : "enabled first");
        HalvernRig a(kHalvernLater, Configure(defaults));
        HalvernRig b(kHalvernLater, Configure(enabled));
        if (defaults_first) {
            ASSERT_TRUE(a->Setup());
            ASSERT_TRUE(b->Setup());
        } else {
            ASSERT_TRUE(b->Setup());
            ASSERT_TRUE(a->Setup());
        }
        // Both select stage 0, which differs between them.
        EXPECT_EQ(a->Subnetwork2.PreEmphasis_setting, 0);
        EXPECT_EQ(b->Subnetwork2.PreEmphasis_setting, 0);
        const TapTable ta = AllStageTaps(*a), tb = AllStageTaps(*b);
        for (int k = 0; k < 16; ++k) {
            SCOPED_TRACE("stage " + std::to_string(k));
            ExpectSameTaps(ta[k], defaults_table[k]);
            ExpectSameTaps(tb[k], enabled_table[k]);
        }
        EXPECT_EQ(Bits(b->Subnetwork1.GF0.m_Gain), Bits(0.62504455));  // limiting set
        EXPECT_EQ(Bits(a->Subnetwork1.GF0.m_Gain), Bits(0.852814));    // linear set
    }
}

// ------------------------------------------------------------ the library

// The class's output for `x`, one Run per sample as AMI_GetWave drives it.
std::vector<double> RunInProcess(const Settings& s, const std::vector<double>& x) {
    HalvernRig m(kHalvernLater, Configure(s));
    EXPECT_TRUE(m.Start());
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) y[n] = m.Step(x[n]);
    EXPECT_TRUE(m->Finalize());
    return y;
}

bool SameSamples(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class HalvernLaterLibrary : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        lib_ = new quillon_test::ModelLibrary(quillon_test::LibraryPath("Halvern_later_x64_test"));
    }
    static void TearDownTestSuite() {
        delete lib_;
        lib_ = nullptr;
    }
    static quillon_test::ModelLibrary* lib_;
};

quillon_test::ModelLibrary* HalvernLaterLibrary::lib_ = nullptr;

// The library is the class with the later build behind the entry points: the
// same jittered samples, bit for bit (the jitter is seeded alike).
TEST_F(HalvernLaterLibrary, RunsTheLaterBuildOfTheClass) {
    const std::vector<double> x = quillon_test::Prbs7Wave(1500, 100, 0.4);
    const char* parameters = "(Halvern (VOD 2) (EN_LIMIT 1) (EN_PRE 0) (PRE 2) (EN_DE 1) (DE 1))";
    const std::vector<double> library = lib_->RunThrough(parameters, x, 500);
    EXPECT_TRUE(SameSamples(library, RunInProcess({2, 1, 2, 1, 1, 0}, x)));
}

// Two instances with different enables, opened in either order and run side
// by side, each give the output of their own settings.
TEST_F(HalvernLaterLibrary, EachInstanceRunsItsOwnTapsInEitherCreationOrder) {
    struct Config {
        const char* parameters;
        Settings s;
    };
    const Config configs[2] = {{"(Halvern)", {}},
                               {"(Halvern (EN_LIMIT 1) (EN_PRE 1) (EN_DE 1))", {0, 0, 0, 1, 1, 1}}};
    const size_t n = 1200, block = 200;
    const std::vector<double> x = quillon_test::Prbs7Wave(n, 100, 0.4);
    // References from the class, set up in the opposite order to the
    // library's first opening: taps kept per process would then differ
    // between the two copies of the code and show.
    std::vector<double> reference[2];
    reference[1] = RunInProcess(configs[1].s, x);
    reference[0] = RunInProcess(configs[0].s, x);
    ASSERT_FALSE(SameSamples(reference[0], reference[1]));

    for (int first : {0, 1}) {
        SCOPED_TRACE(configs[first].parameters);
        const int second = 1 - first;
        quillon_test::Instance i1 = lib_->Open(configs[first].parameters);
        quillon_test::Instance i2 = lib_->Open(configs[second].parameters);
        ASSERT_EQ(i1.init_result, 1);
        ASSERT_EQ(i2.init_result, 1);
        std::vector<double> w1 = x, w2 = x, clock(block + 1);
        for (size_t start = 0; start < n; start += block) {
            ASSERT_EQ(lib_->GetWave(i1, w1.data() + start, block, clock.data()), 1);
            ASSERT_EQ(lib_->GetWave(i2, w2.data() + start, block, clock.data()), 1);
        }
        EXPECT_TRUE(SameSamples(w1, reference[first]));
        EXPECT_TRUE(SameSamples(w2, reference[second]));
        EXPECT_EQ(lib_->Close(i1), 1);
        EXPECT_EQ(lib_->Close(i2), 1);
    }
}

}  // namespace
