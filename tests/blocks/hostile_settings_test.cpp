// Values that pass a block's range tests as numbers but are not usable:
// inf, NaN, finite values whose products overflow, hex-float spellings of
// them, and sizes that would allocate gigabytes.  Each must fail with one
// line naming the value and a false result, never run on and output inf or
// NaN; the rows marked ok show that nearby values still work.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "blocks/bessel_lpf.h"
#include "blocks/blind_ffe.h"
#include "blocks/jitter_generator.h"
#include "blocks/sdomain_iir.h"
#include "tests/single_item_ports.h"

namespace {

using QuillonModelBuilder::BesselLPF;
using QuillonModelBuilder::BlindFFE;
using QuillonModelBuilder::JitterGenerator;
using QuillonModelBuilder::SDomainIIR;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kMaxDouble = std::numeric_limits<double>::max();
const double kHex1p1023 = 0x1p1023;  // 8.98847e+307, finite

// NRZ ±1 with a sign change every 5 samples (the jitter block tracks bits
// from them), 400 samples.
std::vector<double> TestSignal() {
    std::vector<double> x(400);
    for (size_t n = 0; n < x.size(); ++n) x[n] = (n / 5) % 2 == 0 ? 1.0 : -1.0;
    return x;
}

// A row of a table: a change to a block's valid base settings, whether
// Setup and Initialize together succeed, and every line they post.
template <typename Block>
struct Row {
    const char* name;
    void (*change)(Block&);
    bool ok;
    const char* stderr_text;
};

template <typename Block>
void PrintTo(const Row<Block>& row, std::ostream* os) {
    *os << row.name;
}

template <typename Block>
std::string RowName(const testing::TestParamInfo<Row<Block>>& info) {
    return info.param.name;
}

// Each rig holds one block with valid settings, wired to one input and one
// output item.  Start runs what the block's owner runs before the first
// sample: Setup (where the block has one), then Initialize if Setup passed.
class BesselRig {
  public:
    using Block = BesselLPF;
    BesselRig() {
        block.Bandwidth = 1e11;  // the receivers' filter
        block.BesselOrder = 4;
        block.NumTaps = 64;
        block.SampleRate = 1e12;
        block.FFTSize = 128;
    }
    bool Start() { return block.Setup() && block.Initialize(); }
    double Step(double x) { return ports_.Step(x); }
    BesselLPF block;

  private:
    quillon_test::SingleItemPorts<BesselLPF> ports_{block, block.Input, block.Output};
};

class JitterRig {
  public:
    using Block = JitterGenerator;
    JitterRig() {
        block.SamplesPerBit = 16;
        block.SampleInterval = 1e-12;
        block.Latency = 8;
        block.RJ = 1e-12;
        block.DJ = 1e-12;
    }
    bool Start() { return block.Setup() && block.Initialize(); }
    double Step(double x) { return ports_.Step(x); }
    JitterGenerator block;

  private:
    quillon_test::SingleItemPorts<JitterGenerator> ports_{block, block.Input, block.Output};
};

// The stage's defaults: fifth-order Butterworth at 1e6 samples/s.
class SDomainRig {
  public:
    using Block = SDomainIIR;
    bool Start() { return block.Initialize(); }
    double Step(double x) { return ports_.Step(x); }
    SDomainIIR block;

  private:
    quillon_test::SingleItemPorts<SDomainIIR> ports_{block, block.m_dInput, block.m_dOutput[0]};
};

class FFERig {
  public:
    using Block = BlindFFE;
    FFERig() {
        SetWeights(block, {-0.1, 0.8, -0.1});
        block.SamplesPerBit = 4;
    }
    static void SetWeights(BlindFFE& b, const std::vector<double>& w) {
        const size_t size[2] = {1, w.size()};
        b.Coefficients.ResizeMultidimensional(2, size);
        b.Coefficients.CopyFrom(w.data(), w.size());
    }
    bool Start() { return block.Initialize(); }
    double Step(double x) { return ports_.Step(x); }
    BlindFFE block;

  private:
    quillon_test::SingleItemPorts<BlindFFE> ports_{block, block.input, block.output};
};

template <typename Rig>
void CheckRow(const Row<typename Rig::Block>& row) {
    Rig rig;
    row.change(rig.block);
    CaptureStderr();
    const bool ok = rig.Start();
    const std::string text = GetCapturedStderr();
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(text, row.stderr_text);
    if (!ok) return;
    const std::vector<double> x = TestSignal();
    for (size_t n = 0; n < x.size(); ++n) {
        const double y = rig.Step(x[n]);
        ASSERT_TRUE(std::isfinite(y)) << "sample " << n << " is " << y;
    }
}

// --- Bessel low-pass filter (Setup, then Initialize) ----------------------

const char kBesselRateInf[] = "SampleRate must be a finite number, not inf\n";

const Row<BesselLPF> kBesselRows[] = {
    {"valid", [](BesselLPF&) {}, true, ""},
    {"bandwidth_inf", [](BesselLPF& b) { b.Bandwidth = kInf; }, false,
     "Bandwidth must be a finite number, not inf\n"},
    // Named before the order is tested, as the range test of Bandwidth is.
    {"bandwidth_inf_hides_bad_order",
     [](BesselLPF& b) {
         b.Bandwidth = kInf;
         b.BesselOrder = 7;
     },
     false, "Bandwidth must be a finite number, not inf\n"},
    {"bandwidth_minus_inf", [](BesselLPF& b) { b.Bandwidth = -kInf; }, false,
     "Bandwidth must be >0\n"},
    {"bandwidth_nan", [](BesselLPF& b) { b.Bandwidth = kNaN; }, false, "Bandwidth must be >0\n"},
    {"rate_inf", [](BesselLPF& b) { b.SampleRate = kInf; }, false, kBesselRateInf},
    {"rate_inf_hides_bad_taps",
     [](BesselLPF& b) {
         b.SampleRate = kInf;
         b.NumTaps = 2;
     },
     false, kBesselRateInf},
    {"rate_minus_inf", [](BesselLPF& b) { b.SampleRate = -kInf; }, false,
     "SampleRate must be >0\n"},
    {"rate_nan", [](BesselLPF& b) { b.SampleRate = kNaN; }, false, "SampleRate must be >0\n"},
    {"rate_zero", [](BesselLPF& b) { b.SampleRate = 0.0; }, false, "SampleRate must be >0\n"},
    // Finite, but the response overflows: at the highest frequency points
    // the sixth- and third-order polynomials reach inf·0 terms, and half of
    // the smallest subnormal Bandwidth is 0, a division by zero.
    {"rate_1e300_order_6",
     [](BesselLPF& b) {
         b.BesselOrder = 6;
         b.SampleRate = 1e300;
     },
     false, "SampleRate 1e+300 and Bandwidth 1e+11 give filter taps that are not finite numbers\n"},
    {"rate_hex_1p1023_order_6",
     [](BesselLPF& b) {
         b.BesselOrder = 6;
         b.SampleRate = kHex1p1023;
     },
     false,
     "SampleRate 8.98847e+307 and Bandwidth 1e+11 give filter taps that are not finite "
     "numbers\n"},
    {"bandwidth_tiny_order_3",
     [](BesselLPF& b) {
         b.BesselOrder = 3;
         b.Bandwidth = 1e-300;
     },
     false, "SampleRate 1e+12 and Bandwidth 1e-300 give filter taps that are not finite numbers\n"},
    {"bandwidth_subnormal_order_1",
     [](BesselLPF& b) {
         b.BesselOrder = 1;
         b.Bandwidth = std::numeric_limits<double>::denorm_min();
     },
     false,
     "SampleRate 1e+12 and Bandwidth 4.94066e-324 give filter taps that are not finite "
     "numbers\n"},
    // The same ratios stay finite for order 4: every point but DC falls to 0
    // (see BesselHostileDesign below).
    {"rate_1e300_order_4", [](BesselLPF& b) { b.SampleRate = 1e300; }, true, ""},
    {"bandwidth_tiny_order_4", [](BesselLPF& b) { b.Bandwidth = 1e-300; }, true, ""},
    // Halvern's filter (order 1, 5e11 samples/s) and its extremes: a
    // first-order response stays finite for every finite frequency.
    {"halvern_filter",
     [](BesselLPF& b) {
         b.Bandwidth = 9.2067e9;
         b.BesselOrder = 1;
         b.SampleRate = 5e11;
     },
     true, ""},
    {"order_1_rate_max_double",
     [](BesselLPF& b) {
         b.Bandwidth = 9.2067e9;
         b.BesselOrder = 1;
         b.SampleRate = kMaxDouble;
     },
     true, ""},
    {"order_1_rate_hex_1p1023",
     [](BesselLPF& b) {
         b.Bandwidth = 9.2067e9;
         b.BesselOrder = 1;
         b.SampleRate = kHex1p1023;
     },
     true, ""},
    {"rate_tiny", [](BesselLPF& b) { b.SampleRate = 1e-300; }, true, ""},
    {"bandwidth_1e300", [](BesselLPF& b) { b.Bandwidth = 1e300; }, true, ""},
    // The transform's two arrays of FFTSize points: 32 MiB at the limit.
    {"fft_at_limit", [](BesselLPF& b) { b.FFTSize = 1 << 20; }, true, ""},
    {"fft_above_limit", [](BesselLPF& b) { b.FFTSize = 1 << 21; }, false,
     "FFTSize must be at most 1048576, not 2097152\n"},
    // 2^30 points would need 32 GiB and overflow the transform's int
    // indexes.
    {"fft_largest_int_power_of_two", [](BesselLPF& b) { b.FFTSize = 1 << 30; }, false,
     "FFTSize must be at most 1048576, not 1073741824\n"},
};

class BesselHostile : public testing::TestWithParam<Row<BesselLPF>> {};
TEST_P(BesselHostile, FailsWithOneLineOrRunsFinite) { CheckRow<BesselRig>(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, BesselHostile, testing::ValuesIn(kBesselRows), RowName<BesselLPF>);

// A ratio SampleRate / Bandwidth so large that every frequency point but DC
// lies beyond the response leaves H = [1, 0, ..., 0], whose inverse
// transform is 1/FFTSize at every time: a filter that keeps the mean.
TEST(BesselHostileDesign, ExtremeRatioKeepsOnlyTheDCPoint) {
    const std::vector<double> taps = BesselLPF::DesignTaps(1e11, 4, 64, 1e300, 128);
    ASSERT_EQ(taps.size(), 64u);
    for (size_t k = 0; k < taps.size(); ++k) EXPECT_DOUBLE_EQ(taps[k], 1.0 / 128.0) << k;
}

// Initialize repeats the tests for an owner that skipped Setup, and a design
// that is not finite leaves the previous taps in place.
TEST(BesselHostileInitialize, KeepsTheTapsOfTheLastGoodDesign) {
    BesselRig rig;
    ASSERT_TRUE(rig.Start());
    const std::vector<double> taps = rig.block.m_FirTaps;
    rig.block.BesselOrder = 6;
    rig.block.SampleRate = 1e300;
    CaptureStderr();
    EXPECT_FALSE(rig.block.Initialize());
    EXPECT_EQ(GetCapturedStderr(),
              "SampleRate 1e+300 and Bandwidth 1e+11 give filter taps that are not finite "
              "numbers\n");
    EXPECT_EQ(rig.block.m_FirTaps, taps);
    rig.block.SampleRate = kInf;
    CaptureStderr();
    EXPECT_FALSE(rig.block.Initialize());
    EXPECT_EQ(GetCapturedStderr(), kBesselRateInf);
    EXPECT_EQ(rig.block.m_FirTaps, taps);
}

// --- Jitter generator (Setup, then Initialize) ----------------------------

const char kIntervalPositive[] = "SampleInterval must be a positive number.\n";

const Row<JitterGenerator> kJitterRows[] = {
    {"valid", [](JitterGenerator&) {}, true, ""},
    // +inf passes Setup (a receiver's SampleRate 0 gives it, and that model
    // reports the rate through its output filter alone) and fails here.
    {"interval_inf", [](JitterGenerator& b) { b.SampleInterval = kInf; }, false,
     "SampleInterval must be a finite number, not inf\n"},
    {"interval_minus_inf", [](JitterGenerator& b) { b.SampleInterval = -kInf; }, false,
     kIntervalPositive},
    {"interval_nan", [](JitterGenerator& b) { b.SampleInterval = kNaN; }, false, kIntervalPositive},
    // (i − W)·T of the initial window already overflows for these.
    {"interval_1e300", [](JitterGenerator& b) { b.SampleInterval = 1e300; }, false,
     "SampleInterval must be at most 1e+280, not 1e+300\n"},
    {"interval_hex_1p1023", [](JitterGenerator& b) { b.SampleInterval = kHex1p1023; }, false,
     "SampleInterval must be at most 1e+280, not 8.98847e+307\n"},
    {"interval_1e300_hides_bad_latency",
     [](JitterGenerator& b) {
         b.SampleInterval = 1e300;
         b.Latency = 9;
     },
     false, "SampleInterval must be at most 1e+280, not 1e+300\n"},
    {"interval_at_limit", [](JitterGenerator& b) { b.SampleInterval = 1e280; }, true, ""},
    {"interval_tiny", [](JitterGenerator& b) { b.SampleInterval = 1e-300; }, true, ""},
    {"rj_inf", [](JitterGenerator& b) { b.RJ = kInf; }, false,
     "RJ must be a finite number, not inf\n"},
    {"rj_inf_hides_bad_dj",
     [](JitterGenerator& b) {
         b.RJ = kInf;
         b.DJ = -1.0;
     },
     false, "RJ must be a finite number, not inf\n"},
    {"rj_minus_inf", [](JitterGenerator& b) { b.RJ = -kInf; }, false,
     "RJ must be larger than or equal to 0.\n"},
    {"dj_inf", [](JitterGenerator& b) { b.DJ = kInf; }, false,
     "DJ must be a finite number, not inf\n"},
    {"dj_nan", [](JitterGenerator& b) { b.DJ = kNaN; }, false,
     "DJ must be larger than or equal to 0.\n"},
    // Huge finite jitter is clamped to the window, whatever its size; the
    // uniform span of the largest DJ is still finite.
    {"rj_1e308", [](JitterGenerator& b) { b.RJ = 1e308; }, true, ""},
    {"dj_max_double", [](JitterGenerator& b) { b.DJ = kMaxDouble; }, true, ""},
    {"rj_and_dj_hex_1p1023",
     [](JitterGenerator& b) {
         b.RJ = kHex1p1023;
         b.DJ = kHex1p1023;
     },
     true, ""},
    // The windows hold 2·Latency + 1 items: at the limit about 59 MB.
    {"spb_int_max", [](JitterGenerator& b) { b.SamplesPerBit = INT_MAX; }, true, ""},
    {"latency_at_limit",
     [](JitterGenerator& b) {
         b.SamplesPerBit = INT_MAX;
         b.Latency = 1 << 20;
     },
     true, ""},
    {"latency_above_limit",
     [](JitterGenerator& b) {
         b.SamplesPerBit = INT_MAX;
         b.Latency = (1 << 20) + 1;
     },
     false, "Latency must be at most 1048576, not 1048577\n"},
    // The largest Latency the range test allows: 60 GB of windows.
    {"latency_half_of_int_max",
     [](JitterGenerator& b) {
         b.SamplesPerBit = INT_MAX;
         b.Latency = INT_MAX / 2;
     },
     false, "Latency must be at most 1048576, not 1073741823\n"},
};

class JitterHostile : public testing::TestWithParam<Row<JitterGenerator>> {};
TEST_P(JitterHostile, FailsWithOneLineOrRunsFinite) { CheckRow<JitterRig>(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, JitterHostile, testing::ValuesIn(kJitterRows),
                         RowName<JitterGenerator>);

TEST(JitterHostileSetup, InfiniteIntervalPassesSetupSilentlyAndFailsInitialize) {
    JitterRig rig;
    rig.block.SampleInterval = kInf;
    CaptureStderr();
    EXPECT_TRUE(rig.block.Setup());
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(rig.block.m_iWindowLength, 17);
    CaptureStderr();
    EXPECT_FALSE(rig.block.Initialize());
    EXPECT_EQ(GetCapturedStderr(), "SampleInterval must be a finite number, not inf\n");
}

// An interval made unusable after a good Setup cannot reach the windows.
TEST(JitterHostileSetup, InitializeRefusesAnIntervalChangedAfterSetup) {
    JitterRig rig;
    ASSERT_TRUE(rig.block.Setup());
    rig.block.SampleInterval = 1e300;
    CaptureStderr();
    EXPECT_FALSE(rig.block.Initialize());
    EXPECT_EQ(GetCapturedStderr(), "Setup must succeed before Initialize.\n");
}

// With Latency 1 the taper's half-width is 0, so its divisor is
// SamplesPerBit + 1: for INT_MAX that must not wrap.  No jitter: the block is
// a one-sample delay.
TEST(JitterHostileRun, LargestSamplesPerBitWithLatencyOneIsADelay) {
    JitterRig rig;
    rig.block.SamplesPerBit = INT_MAX;
    rig.block.Latency = 1;
    rig.block.RJ = 0.0;
    rig.block.DJ = 0.0;
    ASSERT_TRUE(rig.Start());
    const std::vector<double> x = TestSignal();
    double previous = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
        ASSERT_EQ(rig.Step(x[n]), previous) << n;
        previous = x[n];
    }
}

// --- S-domain IIR filter (Initialize) -------------------------------------

// The design check's line names the rate: the block's default, 1e6, where
// the row keeps it.
const char kDesignNotFinite[] =
    "The filter design at SampleRate 1e+06 gives coefficients that are not finite numbers.\n";
const char kRatePositive[] = "SampleRate must be positive.\n";

void SetOneRealPole(SDomainIIR& b, double pole) {
    const size_t size[2] = {1, 1};
    b.m_RealPoles.ResizeMultidimensional(2, size);
    b.m_RealPoles.GetBuffer()[0] = pole;
}

void SetOneRealZero(SDomainIIR& b, double zero) {
    const size_t size[2] = {1, 1};
    b.m_RealZeros.ResizeMultidimensional(2, size);
    b.m_RealZeros.GetBuffer()[0] = zero;
}

const Row<SDomainIIR> kSDomainRows[] = {
    {"defaults", [](SDomainIIR&) {}, true, ""},
    {"rate_inf", [](SDomainIIR& b) { b.SampleRate = kInf; }, false,
     "SampleRate must be a finite number, not inf\n"},
    {"rate_minus_inf", [](SDomainIIR& b) { b.SampleRate = -kInf; }, false, kRatePositive},
    {"rate_nan", [](SDomainIIR& b) { b.SampleRate = kNaN; }, false, kRatePositive},
    // 4/(T·T) overflows.
    {"rate_1e308", [](SDomainIIR& b) { b.SampleRate = 1e308; }, false,
     "The filter design at SampleRate 1e+308 gives coefficients that are not finite numbers.\n"},
    {"rate_hex_1p1023", [](SDomainIIR& b) { b.SampleRate = kHex1p1023; }, false,
     "The filter design at SampleRate 8.98847e+307 gives coefficients that are not finite "
     "numbers.\n"},
    // A stage its owner has named says which one failed.
    {"named_stage",
     [](SDomainIIR& b) {
         b.m_dGain = kNaN;
         b.m_pStageName = "S7";
     },
     false,
     "The filter design of stage S7 at SampleRate 1e+06 gives coefficients that are not finite "
     "numbers.\n"},
    {"rate_1e12", [](SDomainIIR& b) { b.SampleRate = 1e12; }, true, ""},
    {"gain_inf", [](SDomainIIR& b) { b.m_dGain = kInf; }, false, kDesignNotFinite},
    {"gain_minus_inf", [](SDomainIIR& b) { b.m_dGain = -kInf; }, false, kDesignNotFinite},
    {"gain_nan", [](SDomainIIR& b) { b.m_dGain = kNaN; }, false, kDesignNotFinite},
    {"pole_minus_inf", [](SDomainIIR& b) { SetOneRealPole(b, -kInf); }, false, kDesignNotFinite},
    {"pole_nan", [](SDomainIIR& b) { SetOneRealPole(b, kNaN); }, false, kDesignNotFinite},
    {"complex_pole_minus_inf",
     [](SDomainIIR& b) {
         b.m_ComplexConjugatePoles.GetBuffer()[0] = {-kInf, 1.0};
     },
     false, kDesignNotFinite},
    {"zero_inf", [](SDomainIIR& b) { SetOneRealZero(b, kInf); }, false, kDesignNotFinite},
    // A zero gain would turn an infinite product into 0·inf.
    {"zero_minus_inf_gain_zero",
     [](SDomainIIR& b) {
         SetOneRealZero(b, -kInf);
         b.m_dGain = 0.0;
     },
     false, kDesignNotFinite},
    {"complex_zero_imaginary_inf",
     [](SDomainIIR& b) {
         const size_t size[2] = {1, 1};
         b.m_ComplexConjugateZeros.ResizeMultidimensional(2, size);
         b.m_ComplexConjugateZeros.GetBuffer()[0] = {-1.0, kInf};
     },
     false, kDesignNotFinite},
};

class SDomainHostile : public testing::TestWithParam<Row<SDomainIIR>> {};
TEST_P(SDomainHostile, FailsWithOneLineOrRunsFinite) { CheckRow<SDomainRig>(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, SDomainHostile, testing::ValuesIn(kSDomainRows),
                         RowName<SDomainIIR>);

// --- Blind FFE (Initialize) -----------------------------------------------

const Row<BlindFFE> kFFERows[] = {
    {"valid", [](BlindFFE&) {}, true, ""},
    // 2147483647 × 3 weights would be 51 GB of delay line.
    {"spacing_int_max", [](BlindFFE& b) { b.SamplesPerBit = INT_MAX; }, false,
     "SamplesPerBit 2147483647 with 3 weights makes a delay line longer than 4194304 samples\n"},
    // 4194304 / 3 = 1398101: the longest spacing for three weights.
    {"spacing_at_limit", [](BlindFFE& b) { b.SamplesPerBit = 1398101; }, true, ""},
    {"spacing_above_limit", [](BlindFFE& b) { b.SamplesPerBit = 1398102; }, false,
     "SamplesPerBit 1398102 with 3 weights makes a delay line longer than 4194304 samples\n"},
    {"one_weight_longest_spacing",
     [](BlindFFE& b) {
         FFERig::SetWeights(b, {1.0});
         b.SamplesPerBit = 1 << 22;
     },
     true, ""},
    {"weight_inf",
     [](BlindFFE& b) {
         FFERig::SetWeights(b, {0.1, kInf, 0.1});
     },
     false, "Every weight of Coefficients must be a finite number, not inf\n"},
    {"weight_minus_inf",
     [](BlindFFE& b) {
         FFERig::SetWeights(b, {-kInf, 0.8, -0.1});
     },
     false, "Every weight of Coefficients must be a finite number, not -inf\n"},
    {"weight_nan",
     [](BlindFFE& b) {
         FFERig::SetWeights(b, {-0.1, 0.8, kNaN});
     },
     false, "Every weight of Coefficients must be a finite number, not nan\n"},
    {"weight_hex_1p1023",
     [](BlindFFE& b) {
         FFERig::SetWeights(b, {kHex1p1023, 0.0, 0.0});
     },
     true, ""},
};

class FFEHostile : public testing::TestWithParam<Row<BlindFFE>> {};
TEST_P(FFEHostile, FailsWithOneLineOrRunsFinite) { CheckRow<FFERig>(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, FFEHostile, testing::ValuesIn(kFFERows), RowName<BlindFFE>);

}  // namespace
