#include "blocks/jitter_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blocks/fir_kernel.h"
#include "tests/single_item_ports.h"

namespace {

using QuillonModelBuilder::CNormal;
using QuillonModelBuilder::CUniform;
using QuillonModelBuilder::JitterGenerator;
using QuillonModelBuilder::SimdLevel;

struct JitterParams {
    int samples_per_bit;
    double sample_interval_s;
    int latency;
    double rj_s;
    double dj_s;
};

void Configure(JitterGenerator& block, const JitterParams& p) {
    block.SamplesPerBit = p.samples_per_bit;
    block.SampleInterval = p.sample_interval_s;
    block.Latency = p.latency;
    block.RJ = p.rj_s;
    block.DJ = p.dj_s;
}

// A configured block wired to two single items, driven one sample at a time.
class Harness {
  public:
    explicit Harness(const JitterParams& p) { Configure(block, p); }
    bool Start() { return block.Setup() && block.Initialize(); }
    double Step(double x) { return ports.Step(x); }
    JitterGenerator block;
    quillon_test::SingleItemPorts<JitterGenerator> ports{block, block.Input, block.Output};
};

// NRZ bits of `samples_per_bit` samples with a little noise, so the sign
// changes fall at bit edges and the phase tracking has work to do.
std::vector<double> NrzSignal(size_t count, int samples_per_bit, unsigned seed) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution bit(0.5);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    std::vector<double> x(count);
    double level = 1.0;
    for (size_t n = 0; n < count; ++n) {
        if (n % static_cast<size_t>(samples_per_bit) == 0) level = bit(rng) ? 1.0 : -1.0;
        x[n] = level + noise(rng);
    }
    return x;
}

// --- Setup checks -------------------------------------------------------

struct SetupCase {
    const char* name;
    JitterParams params;
    bool ok;
    int window_length;  // m_iWindowLength afterwards; 0 = never set
    const char* stderr_text;
};

const char kLatencyText[] =
    "Latency must be lager than or equal to 0 and smaller than or equal to SamplesPerBit / 2.\n";
const double kNaN = std::numeric_limits<double>::quiet_NaN();

const SetupCase kSetupCases[] = {
    {"defaults", {16, 1e-10, 8, 0, 0}, true, 17, ""},
    {"spb_three_hides_bad_interval",
     {3, 0.0, 8, 0, 0},
     false,
     0,
     "SamplesPerBit must be larger than or equal to 4.\n"},
    {"spb_four_latency_two", {4, 1e-10, 2, 0, 0}, true, 5, ""},
    {"interval_zero_hides_bad_latency",
     {16, 0.0, 9, 0, 0},
     false,
     0,
     "SampleInterval must be a positive number.\n"},
    {"interval_negative",
     {16, -1e-12, 8, 0, 0},
     false,
     0,
     "SampleInterval must be a positive number.\n"},
    {"interval_nan", {16, kNaN, 8, 0, 0}, false, 0, "SampleInterval must be a positive number.\n"},
    {"latency_negative", {16, 1e-12, -1, 0, 0}, false, 0, kLatencyText},
    {"latency_zero", {16, 1e-12, 0, 0, 0}, true, 1, ""},
    {"spb_five_latency_two", {5, 1e-12, 2, 0, 0}, true, 5, ""},
    {"spb_five_latency_three", {5, 1e-12, 3, 0, 0}, false, 0, kLatencyText},
    {"latency_half_of_spb", {20, 1e-12, 10, 0, 0}, true, 21, ""},
    {"rj_and_dj_negative",
     {16, 1e-12, 8, -1e-12, -1e-12},
     false,
     17,
     "RJ must be larger than or equal to 0.\n"},
    {"rj_nan", {16, 1e-12, 8, kNaN, 0}, false, 17, "RJ must be larger than or equal to 0.\n"},
    {"dj_negative", {16, 1e-12, 3, 0, -1e-12}, false, 7, "DJ must be larger than or equal to 0.\n"},
    {"rj_and_dj_positive", {16, 1e-12, 8, 1e-12, 2e-12}, true, 17, ""},
};

class JitterSetupTest : public testing::TestWithParam<SetupCase> {};

TEST_P(JitterSetupTest, PostsOneLineAndSetsTheWindowAfterTheLatencyTest) {
    const SetupCase& c = GetParam();
    JitterGenerator block;
    Configure(block, c.params);
    block.Input.m_iRate = 7;  // Setup leaves the port rates alone
    block.Output.m_iRate = 7;

    testing::internal::CaptureStderr();
    const bool ok = block.Setup();
    const std::string text = testing::internal::GetCapturedStderr();

    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(text, c.stderr_text);
    EXPECT_EQ(block.m_iWindowLength, c.window_length);
    EXPECT_EQ(block.Input.m_iRate, 7u);
    EXPECT_EQ(block.Output.m_iRate, 7u);
}

INSTANTIATE_TEST_SUITE_P(Table, JitterSetupTest, testing::ValuesIn(kSetupCases),
                         [](const testing::TestParamInfo<SetupCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(JitterInitialize, FailsWithoutSetup) {
    JitterGenerator block;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(block.Initialize());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Setup must succeed before Initialize.\n");

    // Latency changed after Setup: the window no longer fits it.
    ASSERT_TRUE(block.Setup());
    block.Latency = 4;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(block.Initialize());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Setup must succeed before Initialize.\n");
}

TEST(JitterInitialize, FillsTheWindowsAndFinalizeDropsTheGenerators) {
    Harness h({16, 1e-12, 2, 1e-12, 1e-12});
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.block.m_SampleWindow.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const int slot = h.block.WindowSlot(i);
        EXPECT_EQ(h.block.m_SampleWindow[slot], 0.0) << i;
        EXPECT_EQ(h.block.m_TimeWindow[slot], (i - 5) * 1e-12) << i;
        EXPECT_EQ(h.block.m_PhaseWindow[slot], 16 - (5 - i)) << i;  // 11..15
        EXPECT_EQ(h.block.m_JitterWindow[slot], 0.0) << i;
    }
    ASSERT_NE(h.block.m_pNormal, nullptr);
    ASSERT_NE(h.block.m_pUniform, nullptr);
    EXPECT_TRUE(h.block.Finalize());
    EXPECT_EQ(h.block.m_pNormal, nullptr);
    EXPECT_EQ(h.block.m_pUniform, nullptr);
    EXPECT_EQ(h.block.m_SampleWindow.size(), 5u);

    // Firings after Finalize go on without drawing: the jitter in force stays,
    // where a block that was not finalised draws a new one at mid-bit.
    Harness live({16, 1e-12, 2, 1e-12, 1e-12});
    ASSERT_TRUE(live.Start());
    const double jitter = h.block.m_dJitter;
    for (int n = 0; n < 40; ++n) {  // past two mid-bit phases
        h.Step(1.0);
        live.Step(1.0);
    }
    EXPECT_EQ(h.block.m_dJitter, jitter);
    EXPECT_NE(live.block.m_dJitter, jitter);
}

// --- Delay without jitter -----------------------------------------------

// With no jitter the sampling time is the nominal time of the sample L
// firings old; the interpolation may land on either end of its interval,
// and from the far end rounds (Δt·Δx)/Δt + x0 to within an ulp or so.
constexpr double kInterpTol = 1e-15;

class JitterDelayTest : public testing::TestWithParam<int> {};

TEST_P(JitterDelayTest, NoJitterIsADelayOfLatencySamples) {
    const int latency = GetParam();
    Harness h({20, 1e-12, latency, 0, 0});
    ASSERT_TRUE(h.Start());
    const std::vector<double> x = NrzSignal(400, 20, 5);
    for (size_t n = 0; n < x.size(); ++n) {
        const double y = h.Step(x[n]);
        if (n < static_cast<size_t>(latency)) {
            ASSERT_EQ(y, 0.0) << n;  // zero samples placed by Initialize
        } else {
            ASSERT_NEAR(y, x[n - latency], kInterpTol) << n;
        }
    }
    EXPECT_EQ(h.block.m_dJitter, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Latencies, JitterDelayTest, testing::Values(1, 2, 8, 10));

TEST(JitterDelay, LatencyZeroOutputsTheCurrentSample) {
    Harness h({16, 1e-12, 0, 5e-12, 5e-12});
    ASSERT_TRUE(h.Start());
    for (double x : NrzSignal(100, 16, 6)) ASSERT_EQ(h.Step(x), x);
}

TEST(JitterDelay, LatencyOneIgnoresTheJitter) {
    // Every draw is clamped to ±0·T, so the jittered block must match the
    // jitter-free one bit for bit.
    Harness jittered({16, 1e-12, 1, 3e-12, 4e-12});
    Harness plain({16, 1e-12, 1, 0, 0});
    ASSERT_TRUE(jittered.Start());
    ASSERT_TRUE(plain.Start());
    const std::vector<double> x = NrzSignal(300, 16, 7);
    for (size_t n = 0; n < x.size(); ++n) {
        const double y = jittered.Step(x[n]);
        ASSERT_EQ(y, plain.Step(x[n])) << n;
        ASSERT_EQ(jittered.block.m_dJitter, 0.0) << n;
        if (n > 0) {
            ASSERT_NEAR(y, x[n - 1], kInterpTol) << n;
        }
    }
}

// --- Bit phase and draws ------------------------------------------------

TEST(JitterPhase, OnlyAStrictSignChangeResetsThePhase) {
    struct Case {
        std::vector<double> inputs;
        std::vector<int> phases;
    };
    const Case cases[] = {
        {{1.0, -1.0, -2.0, 3.0}, {1, 0, 1, 0}},
        {{1.0, 0.0, -1.0, 0.0, 1.0}, {1, 2, 3, 4, 5}},  // through exact zeros
        {{-0.5, -0.5, 0.5}, {1, 2, 0}},
        {{0.0, 0.0, 0.0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Harness h({16, 1e-12, 2, 0, 0});
        ASSERT_TRUE(h.Start());
        for (size_t n = 0; n < c.inputs.size(); ++n) {
            h.Step(c.inputs[n]);
            EXPECT_EQ(h.block.m_iBitPhase, c.phases[n]) << n;
        }
    }
}

TEST(JitterPhase, WrapsAtSamplesPerBit) {
    Harness h({4, 1e-12, 2, 0, 0});
    ASSERT_TRUE(h.Start());
    const int expected[] = {1, 2, 3, 0, 1, 2, 3, 0};
    for (int p : expected) {
        h.Step(1.0);
        EXPECT_EQ(h.block.m_iBitPhase, p);
    }
}

TEST(JitterDraw, FirstDrawAtMidBitThenOncePerBit) {
    // RJ only, small enough never to be clamped: each draw is RJ times the
    // next value of a fresh CNormal(0, 1, 5489).
    const double rj = 1e-13;
    Harness h({100, 1e-12, 8, rj, 0});
    ASSERT_TRUE(h.Start());
    CNormal normal(0.0, 1.0, 5489);
    double expected = 0.0;
    for (int n = 1; n <= 400; ++n) {
        h.Step(1.0);  // no sign change: the phase is n mod 100
        if (n % 100 == 50) expected = rj * normal() + 0.0;
        ASSERT_EQ(h.block.m_dJitter, expected) << n;
    }
    EXPECT_NE(expected, 0.0);
}

struct ClampCase {
    const char* name;
    double rj_s;
    double dj_s;
    bool clamped;
    double clamped_s;  // jitter in force after the first draw, when clamped
};

// Latency 8 and T = 1e-12: the window allows ±7e-12.  The first Gaussian
// value for seed 5489 is about -0.2932, the first uniform about 0.8147.
const ClampCase kClampCases[] = {
    {"positive_clamped", 0.0, 1e-10, true, 7e-12},    // 0.3147e-10 > 7e-12
    {"negative_clamped", 1e-10, 0.0, true, -7e-12},   // -2.93e-11 < -7e-12
    {"inside_unchanged", 1e-11, 0.0, false, 0.0},     // -2.93e-12
    {"both_parts_inside", 1e-11, 1e-11, false, 0.0},  // -2.93e-12 + 3.15e-12
};

class JitterClampTest : public testing::TestWithParam<ClampCase> {};

TEST_P(JitterClampTest, DrawIsClampedToTheWindow) {
    const ClampCase& c = GetParam();
    Harness h({16, 1e-12, 8, c.rj_s, c.dj_s});
    ASSERT_TRUE(h.Start());
    for (int n = 0; n < 8; ++n) h.Step(1.0);  // the 8th sample is at phase 16 / 2

    if (c.clamped) {
        EXPECT_DOUBLE_EQ(h.block.m_dJitter, c.clamped_s);  // 7·1e-12 vs 7e-12: an ulp
    } else {
        CNormal normal(0.0, 1.0, 5489);
        CUniform uniform(c.dj_s * -0.5, 0.5 * c.dj_s, 5489);
        const double gauss = normal();
        const double expected = c.rj_s * gauss + uniform();
        ASSERT_LT(std::fabs(expected), 7e-12);
        EXPECT_EQ(h.block.m_dJitter, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, JitterClampTest, testing::ValuesIn(kClampCases),
                         [](const testing::TestParamInfo<ClampCase>& info) {
                             return std::string(info.param.name);
                         });

// --- Against the algorithm as written -----------------------------------

// A deliberate bit-exact re-computation: the block's algorithm with four
// plain arrays shifted down by one item per sample, oldest at item 0, and the
// same operations in the same order.  The block keeps rings instead, and it
// is the ring indexing this catches; the numbers must be the same to the last
// bit.  The draws and their clamp are checked on their own above.
class BitExactShiftingReference {
  public:
    explicit BitExactShiftingReference(const JitterParams& p)
        : S(p.samples_per_bit),
          L(p.latency),
          W(2 * p.latency + 1),
          T(p.sample_interval_s),
          RJ(p.rj_s),
          normal(0.0, 1.0, 5489),
          uniform(p.dj_s * -0.5, 0.5 * p.dj_s, 5489),
          samples(W, 0.0),
          times(W),
          phases(W),
          jitters(W, 0.0) {
        for (int i = 0; i < W; ++i) {
            times[i] = static_cast<double>(i - W) * T;
            phases[i] = S - ((W - i) % S);
        }
    }

    double Step(double x) {
        if (previous * x < 0.0) {
            phase = 0;
        } else {
            ++phase;
            if (phase == S) phase = 0;
        }
        previous = x;
        if (phase == S / 2) {
            const double a = normal();
            const double b = uniform();
            double v = RJ * a + b;
            if (v > (L - 1) * T) {
                v = (L - 1) * T;
            } else if (v < (L - 1) * (-T)) {
                v = (L - 1) * (-T);
            }
            jitter = v;
        }
        for (int k = 0; k + 1 < W; ++k) {
            samples[k] = samples[k + 1];
            times[k] = times[k + 1];
            phases[k] = phases[k + 1];
            jitters[k] = jitters[k + 1];
        }
        samples[W - 1] = x;
        times[W - 1] = static_cast<double>(n) * T;
        phases[W - 1] = phase;
        jitters[W - 1] = jitter;

        const int c = W - 1 - L;
        const int d = phases[c];
        const int h = L / 2;
        double g = 1.0;
        if (h <= d && d <= S - h)
            g = std::fabs(1.0 + std::cos(static_cast<double>(d - h) / (S - 2 * h + 1) * 2.0 *
                                         3.141592653589793)) *
                0.5;
        double t = g * jitters[c] + static_cast<double>(n - L) * T;
        if (t < times[0]) t = times[0];
        if (t > times[W - 1]) t = times[W - 1];
        int o = static_cast<int>((t - times[0]) / T);
        if (o == W - 1) o = W - 2;
        const int i = o + 1;
        const double y =
            ((t - times[i - 1]) * (samples[i] - samples[i - 1])) / (times[i] - times[i - 1]) +
            samples[i - 1];
        ++n;
        return y;
    }

  private:
    int S, L, W;
    double T, RJ;
    CNormal normal;
    CUniform uniform;
    std::vector<double> samples, times;
    std::vector<int> phases;
    std::vector<double> jitters;
    int64_t n = 0;
    double previous = 0.0;
    int phase = 0;
    double jitter = 0.0;
};

const JitterParams kJitteredConfigs[] = {
    {16, 1e-12, 8, 2e-12, 3e-12},   // transmitter-like
    {20, 1e-12, 10, 1e-12, 1e-12},  // receiver-like latency
    {21, 1e-12, 3, 4e-13, 0.0},     // odd bit length
    {100, 1e-12, 8, 3e-12, 5e-12},  // draws often clamped
    {4, 2.5e-11, 2, 1e-11, 2e-11},  // shortest bit
};

class JitterReferenceTest : public testing::TestWithParam<JitterParams> {};

TEST_P(JitterReferenceTest, MatchesShiftingWindowsBitExactly) {
    const JitterParams& p = GetParam();
    Harness h(p);
    ASSERT_TRUE(h.Start());
    BitExactShiftingReference ref(p);
    const std::vector<double> x = NrzSignal(3000, p.samples_per_bit, 8);
    bool moved = false;  // the jitter must actually shift some output
    for (size_t n = 0; n < x.size(); ++n) {
        const double y = h.Step(x[n]);
        ASSERT_EQ(y, ref.Step(x[n])) << n;
        if (n >= static_cast<size_t>(p.latency) && std::fabs(y - x[n - p.latency]) > 1e-3)
            moved = true;
    }
    EXPECT_TRUE(moved);
}

INSTANTIATE_TEST_SUITE_P(Configs, JitterReferenceTest, testing::ValuesIn(kJitteredConfigs));

TEST(JitterRepeatability, IdenticalBlocksAndReinitializeRepeatTheOutput) {
    const JitterParams p{16, 1e-12, 8, 2e-12, 3e-12};
    Harness a(p);
    Harness b(p);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    const std::vector<double> x = NrzSignal(1000, 16, 9);
    std::vector<double> first(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        first[n] = a.Step(x[n]);
        ASSERT_EQ(b.Step(x[n]), first[n]) << n;
    }
    ASSERT_TRUE(a.block.Initialize());
    for (size_t n = 0; n < x.size(); ++n) ASSERT_EQ(a.Step(x[n]), first[n]) << n;
}

TEST(JitterRun, UninitialisedBlockOutputsZero) {
    Harness h({16, 1e-12, 8, 0, 0});
    ASSERT_TRUE(h.block.Setup());
    h.ports.out = -9.5;  // the firing must overwrite it
    EXPECT_EQ(h.Step(1.0), 0.0);
}

// --- The block-wise step against Run -------------------------------------

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An output to the bit, the sign of a zero included, except that any NaN
// equals any other: which of two NaNs an operation carries on depends on the
// order in which the compiler takes its operands (the entry-point fuzzers
// compare the same way).
bool SameSample(double a, double b) { return (std::isnan(a) && std::isnan(b)) || SameBits(a, b); }

double NaNWithPayload(uint64_t payload, bool negative) {
    const uint64_t bits = (negative ? 0xFFF8000000000000u : 0x7FF8000000000000u) | payload;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// NRZ bits with noise in which about one sample in twelve is replaced by a
// hostile value, alone or in a short run, so that every kind reaches every
// window position, sign changes and mid-bits included.  The pairs of tiny
// values of opposite signs have a product that underflows to -0: no sign
// change.
std::vector<double> HostileSignal(size_t count, int samples_per_bit, unsigned seed) {
    const double kInf = std::numeric_limits<double>::infinity();
    const double kHostile[] = {
        0.0,
        -0.0,
        kInf,
        -kInf,
        NaNWithPayload(0x12345, false),
        NaNWithPayload(1, true),
        4.9e-324,
        -3e-320,
        1e308,
        -1e308,
        DBL_MAX,
        -DBL_MIN,
        1e-200,
        -1e-200,
        0.0,
        -0.0,
    };
    constexpr size_t kKinds = sizeof kHostile / sizeof kHostile[0];
    std::vector<double> x = NrzSignal(count, samples_per_bit, seed);
    std::mt19937 rng(seed);
    for (size_t n = 0; n < count; ++n) {
        if (rng() % 12 != 0) continue;
        const size_t run = 1 + rng() % 3;
        const size_t kind = rng() % kKinds;
        for (size_t k = 0; k < run && n + k < count; ++k) x[n + k] = kHostile[(kind + k) % kKinds];
        n += run;
    }
    return x;
}

// The whole state Run leaves, generators included; the windows as the
// rings hold them (a block-wise run leaves them in its linear windows until
// SyncWindows).
void ExpectSameState(JitterGenerator& a, JitterGenerator& b) {
    a.SyncWindows();
    b.SyncWindows();
    EXPECT_EQ(a.m_iSampleCount, b.m_iSampleCount);
    EXPECT_EQ(a.m_iBitPhase, b.m_iBitPhase);
    EXPECT_TRUE(SameBits(a.m_dPreviousInput, b.m_dPreviousInput));
    EXPECT_TRUE(SameBits(a.m_dJitter, b.m_dJitter));
    ASSERT_EQ(a.m_SampleWindow.size(), b.m_SampleWindow.size());
    for (int p = 0; p < static_cast<int>(a.m_SampleWindow.size()); ++p) {
        const int i = a.WindowSlot(p);
        const int j = b.WindowSlot(p);
        EXPECT_TRUE(SameBits(a.m_SampleWindow[i], b.m_SampleWindow[j])) << "position " << p;
        EXPECT_TRUE(SameBits(a.m_TimeWindow[i], b.m_TimeWindow[j])) << "position " << p;
        EXPECT_EQ(a.m_PhaseWindow[i], b.m_PhaseWindow[j]) << "position " << p;
        EXPECT_TRUE(SameBits(a.m_JitterWindow[i], b.m_JitterWindow[j])) << "position " << p;
    }
    ASSERT_EQ(a.m_pNormal == nullptr, b.m_pNormal == nullptr);
    ASSERT_EQ(a.m_pUniform == nullptr, b.m_pUniform == nullptr);
    if (a.m_pNormal != nullptr) {
        EXPECT_TRUE(a.m_pNormal->m_Uniform.m_Uniform01.m_Engine ==
                    b.m_pNormal->m_Uniform.m_Uniform01.m_Engine);
        EXPECT_EQ(a.m_pNormal->m_bHasCached, b.m_pNormal->m_bHasCached);
        EXPECT_TRUE(SameBits(a.m_pNormal->m_dCached, b.m_pNormal->m_dCached));
    }
    if (a.m_pUniform != nullptr) {
        EXPECT_TRUE(a.m_pUniform->m_Uniform01.m_Engine == b.m_pUniform->m_Uniform01.m_Engine);
    }
}

// What happens to both blocks between two samples of a run: at sample
// `at`, set RJ, SampleInterval or nothing (NaN keeps a value).
struct ChangeAt {
    size_t at;
    double rj_s;
    double sample_interval_s;
    int64_t samples_skipped = 0;  // added to m_iSampleCount, as an owner may
};
constexpr double kKeep = std::numeric_limits<double>::quiet_NaN();

struct BlockStepCase {
    const char* name;
    JitterParams params;
    bool hostile;          // HostileSignal, else NrzSignal
    int64_t first_sample;  // > 0: both blocks start there, their windows made to match
    std::vector<ChangeAt> changes;
};

const BlockStepCase kBlockStepCases[] = {
    // Without jitter, as every receiver runs, at several latencies and
    // intervals: the block-wise step counts and interpolates at the nominal
    // times.
    {"latency0", {100, 1e-12, 0, 0, 0}, true, 0, {}},
    {"latency1", {100, 1e-12, 1, 0, 0}, true, 0, {}},
    {"latency2", {100, 1e-12, 2, 0, 0}, true, 0, {}},
    {"latency3_odd_bit", {21, 1e-12, 3, 0, 0}, true, 0, {}},
    {"latency8", {100, 1e-12, 8, 0, 0}, true, 0, {}},
    {"latency10", {100, 1e-12, 10, 0, 0}, true, 0, {}},
    {"latency50", {100, 1e-12, 50, 0, 0}, true, 0, {}},
    {"window_longer_than_a_pass", {3000, 1e-12, 1500, 0, 0}, true, 0, {}},
    {"shortest_bit", {4, 2.5e-11, 2, 0, 0}, true, 0, {}},
    {"interval_third", {100, 1.0 / 3e11, 8, 0, 0}, true, 0, {}},
    {"interval_subnormal", {100, 4.9e-324, 8, 0, 0}, true, 0, {}},
    {"interval_odd_subnormal", {100, 3e-320, 10, 0, 0}, true, 0, {}},
    {"interval_largest", {100, 1e280, 10, 0, 0}, true, 0, {}},
    {"clean_nrz", {100, 1e-12, 8, 0, 0}, false, 0, {}},
    // Sample numbers close to where the nominal times stop being used, past
    // it within the run.
    {"near_largest_nominal_sample", {100, 1e-12, 8, 0, 0}, true, (int64_t{1} << 50) - 2500, {}},
    {"past_exact_sample_numbers", {100, 1.0 / 3e11, 10, 0, 0}, true, (int64_t{1} << 53) - 2500, {}},
    {"near_largest_nominal_sample_t3",
     {100, 1.0 / 3e11, 10, 0, 0},
     true,
     (int64_t{1} << 50) - 2500,
     {}},
    // With jitter every step is taken; a jitter appearing, or going back to
    // zero, in the middle of a pass; an interval changed after Initialize,
    // so that the windows hold times of two intervals.
    {"jittered", {100, 1e-12, 8, 2e-12, 3e-12}, true, 0, {}},
    // Latency 1 clamps every draw to +0 or -0: no jitter, signed zeros in
    // the windows.
    {"latency1_clamped_draws", {100, 1e-12, 1, 3e-12, 4e-12}, true, 0, {}},
    {"jitter_appears_and_goes",
     {100, 1e-12, 8, 0, 0},
     true,
     0,
     {{1500, 2e-12, kKeep}, {3300, 0.0, kKeep}}},
    {"interval_changed", {100, 1e-12, 8, 0, 0}, true, 0, {{2000, kKeep, 1.1e-12}}},
    // The owner moves the sample count between blocks: the times in the
    // windows are no longer their samples' nominal times.
    {"sample_count_moved", {100, 1e-12, 8, 0, 0}, true, 0, {{2000, kKeep, kKeep, 777}}},
};

void PrintTo(const BlockStepCase& c, std::ostream* os) { *os << c.name; }

// Block sizes of the block-wise instance, repeated: single samples and short
// blocks (the ring path), blocks around the shortest pass, and blocks
// longer than one pass.
const size_t kStepSplits[] = {1, 5, 16, 17, 700, 1024, 1500, 3, 31, 2100, 64, 15};
constexpr size_t kStepSamples = 6000;
constexpr size_t kTailFirings = 300;  // Run on both afterwards

void Start(JitterGenerator& block, const BlockStepCase& c) {
    Configure(block, c.params);
    ASSERT_TRUE(block.Setup());
    ASSERT_TRUE(block.Initialize());
    if (c.first_sample > 0) {
        block.m_iSampleCount = c.first_sample;
        const int W = block.m_iWindowLength;
        for (int p = 0; p < W; ++p) {
            block.m_TimeWindow[block.WindowSlot(p)] =
                static_cast<double>(c.first_sample - W + p) * block.SampleInterval;
        }
    }
}

void Apply(JitterGenerator& block, const ChangeAt& change) {
    if (!std::isnan(change.rj_s)) block.RJ = change.rj_s;
    if (!std::isnan(change.sample_interval_s)) block.SampleInterval = change.sample_interval_s;
    block.m_iSampleCount += change.samples_skipped;
}

class JitterBlockStepTest : public testing::TestWithParam<BlockStepCase> {};

TEST_P(JitterBlockStepTest, WholeAndSplitRunsGiveTheBitsAndStateOfRun) {
    const BlockStepCase& c = GetParam();
    const int spb = c.params.samples_per_bit;
    const std::vector<double> x = c.hostile ? HostileSignal(kStepSamples + kTailFirings, spb, 11)
                                            : NrzSignal(kStepSamples + kTailFirings, spb, 11);

    // Run, one firing at a time.
    Harness reference(c.params);
    Start(reference.block, c);
    std::vector<double> expected(x.size());
    size_t next_change = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        if (next_change < c.changes.size() && c.changes[next_change].at == n) {
            Apply(reference.block, c.changes[next_change++]);
        }
        expected[n] = reference.Step(x[n]);
    }
    // The plain cases against the algorithm as written, too (which needs a
    // second point to interpolate with).
    if (c.first_sample == 0 && c.changes.empty() && c.params.latency > 0) {
        BitExactShiftingReference shifting(c.params);
        for (size_t n = 0; n < x.size(); ++n) {
            ASSERT_TRUE(SameSample(shifting.Step(x[n]), expected[n])) << "sample " << n;
        }
    }

    for (SimdLevel level : {SimdLevel::kBaseline, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
        if (static_cast<int>(level) > static_cast<int>(QuillonModelBuilder::HighestSimdLevel())) {
            continue;
        }
        for (bool whole : {true, false}) {
            SCOPED_TRACE(std::string(QuillonModelBuilder::SimdLevelName(level)) +
                         (whole ? " whole" : " split"));
            QuillonModelBuilder::CapSimdLevel(level);
            Harness per_sample(c.params);
            Harness blockwise(c.params);
            Start(per_sample.block, c);
            Start(blockwise.block, c);
            QuillonModelBuilder::CapSimdLevel(SimdLevel::kAvx512);

            // Blocks in place, as the models call the step, cut where a
            // parameter changes; Run alongside on the same samples.
            std::vector<double> actual(x.begin(), x.begin() + kStepSamples);
            size_t first = 0;
            size_t split = 0;
            size_t change = 0;
            while (first < kStepSamples) {
                if (change < c.changes.size() && c.changes[change].at == first) {
                    Apply(blockwise.block, c.changes[change]);
                    Apply(per_sample.block, c.changes[change++]);
                }
                size_t length =
                    whole ? kStepSamples : kStepSplits[split++ % std::size(kStepSplits)];
                length = std::min(length, kStepSamples - first);
                if (change < c.changes.size()) {
                    length = std::min(length, c.changes[change].at - first);
                }
                blockwise.block.Generate(actual.data() + first, actual.data() + first, length);
                for (size_t n = first; n < first + length; ++n) per_sample.Step(x[n]);
                first += length;
            }
            for (size_t n = 0; n < kStepSamples; ++n) {
                ASSERT_TRUE(SameSample(actual[n], expected[n]))
                    << "sample " << n << ": Run " << expected[n] << ", step " << actual[n];
            }
            ExpectSameState(per_sample.block, blockwise.block);

            // Both go on alike, and alike again after Finalize (no draws)
            // and after a second Initialize.
            for (size_t n = kStepSamples; n < x.size(); ++n) {
                per_sample.Step(x[n]);
                ASSERT_TRUE(SameSample(blockwise.Step(x[n]), expected[n])) << "sample " << n;
            }
            ASSERT_TRUE(per_sample.block.Finalize());
            ASSERT_TRUE(blockwise.block.Finalize());
            std::vector<double> after(x.begin(), x.begin() + 2000);
            blockwise.block.Generate(after.data(), after.data(), after.size());
            for (size_t n = 0; n < after.size(); ++n) {
                ASSERT_TRUE(SameSample(after[n], per_sample.Step(x[n]))) << "after Finalize " << n;
            }
            ExpectSameState(per_sample.block, blockwise.block);
            ASSERT_TRUE(per_sample.block.Initialize());
            ASSERT_TRUE(blockwise.block.Initialize());
            std::vector<double> again(x.begin(), x.begin() + 2000);
            blockwise.block.Generate(again.data(), again.data(), again.size());
            for (size_t n = 0; n < again.size(); ++n) {
                ASSERT_TRUE(SameSample(again[n], per_sample.Step(x[n])))
                    << "after Initialize " << n;
            }
            ExpectSameState(per_sample.block, blockwise.block);
        }
    }
}

// A pass must take every step for the firings that see a jitter other than
// ±0 when that jitter is only in the windows (the jitter in force just went
// back to zero) or only in force (an owner set m_dJitter between calls).
TEST(JitterBlockStep, PassesSeeJitterLeftInTheWindowsOrSetInForce) {
    const JitterParams p{100, 1e-12, 8, 2e-12, 0};
    const std::vector<double> x = HostileSignal(4000, 100, 13);
    for (bool in_windows : {true, false}) {
        SCOPED_TRACE(in_windows ? "left in the windows" : "set in force");
        Harness per_sample(p);
        Harness blockwise(p);
        for (Harness* h : {&per_sample, &blockwise}) {
            h->block.RJ = in_windows ? p.rj_s : 0.0;
            ASSERT_TRUE(h->Start());
        }
        size_t n = 0;
        auto step_both = [&] {
            per_sample.Step(x[n]);
            blockwise.Step(x[n]);
            ++n;
        };
        if (in_windows) {
            while (per_sample.block.m_dJitter == 0.0) step_both();
            for (Harness* h : {&per_sample, &blockwise}) h->block.RJ = 0.0;
            while (per_sample.block.m_dJitter != 0.0) step_both();  // the next draw is +0
            ASSERT_NE(per_sample.block.m_JitterWindow[per_sample.block.WindowSlot(0)], 0.0);
        } else {
            for (int k = 0; k < 300; ++k) step_both();
            for (Harness* h : {&per_sample, &blockwise}) h->block.m_dJitter = 3e-12;
        }
        // Without any jitter, for comparison: some output must differ.
        BitExactShiftingReference no_jitter(
            {p.samples_per_bit, p.sample_interval_s, p.latency, 0, 0});
        for (size_t k = 0; k < n; ++k) no_jitter.Step(x[k]);

        std::vector<double> y(x.begin() + n, x.begin() + n + 1024);
        blockwise.block.Generate(y.data(), y.data(), y.size());
        bool moved = false;
        for (size_t k = 0; k < y.size(); ++k) {
            const double expected = per_sample.Step(x[n + k]);
            ASSERT_TRUE(SameSample(y[k], expected)) << "output " << k;
            moved = moved || !SameSample(expected, no_jitter.Step(x[n + k]));
        }
        EXPECT_TRUE(moved);
        ExpectSameState(per_sample.block, blockwise.block);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JitterBlockStepTest, testing::ValuesIn(kBlockStepCases),
                         [](const testing::TestParamInfo<BlockStepCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
