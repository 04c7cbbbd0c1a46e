/*
 * Tests the biquad cascade block through a subclass that owns the tap vector and wires one input
 * item and one item per output port. Initialize checks the tap count, divides each six-tap section
 * by its D0 (index 3) in place, checks the output count, and reports any failure as one stderr
 * line; Run then pushes one sample through every section. Expected outputs come from a direct form
 * II written out here or from the difference equation. Each test calls Initialize before Run, and
 * a second Initialize must reset the state without normalising the taps again.
 */
#include "blocks/biquad_cascade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/blocks/count_allocations.h"

namespace {

using QuillonModelBuilder::BiquadCascade;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Direct form II and the difference equation round differently.
constexpr double kFormTol = 1e-12;

// The cascade with its taps in the test's hands (the derived filter block
// normally owns them), driven through one input item and one item per
// output.
class Cascade : public BiquadCascade {
  public:
    // m_Taps points into taps_, which is never resized after this, so the normalisation Initialize
    // writes in place is visible through taps(); an empty vector gives a null pointer.
    explicit Cascade(std::vector<double> taps, size_t outputs = 1) : taps_(std::move(taps)) {
        m_Taps = taps_.empty() ? nullptr : taps_.data();
        m_iNumTaps = static_cast<int>(taps_.size());
        // The input port reads from in_ and each output port writes to its own element of out_,
        // one item per firing.
        m_dInput.SetBuffer(&in_, 1, 1, 0);
        m_dOutput.Initialize(outputs);
        out_.assign(outputs, 0.0);
        for (size_t k = 0; k < outputs; ++k) m_dOutput[k].SetBuffer(&out_[k], 1, 1, 0);
    }

    // Lets a case declare a count that differs from the vector's size, such as -6 with no taps.
    void SetNumTaps(int num_taps) { m_iNumTaps = num_taps; }
    const std::vector<double>& taps() const { return taps_; }

    // One sample in; the items of all outputs after it.
    std::vector<double> Step(double x) {
        // Each Step is one firing; the section states carry over from the previous Step.
        in_ = x;
        EXPECT_TRUE(Run());
        return out_;
    }

    // Final output (port 0) for each input sample.
    std::vector<double> Filter(const std::vector<double>& input) {
        std::vector<double> y;
        // Only port 0, the output after the last section, is kept.
        for (double x : input) y.push_back(Step(x)[0]);
        return y;
    }

  private:
    std::vector<double> taps_;
    double in_ = 0.0;
    std::vector<double> out_;
};

// Naive direct form II of one normalised section, written out here.
std::vector<double> ReferenceDF2(const double* t, const std::vector<double>& input) {
    // Both delay states start at zero, as in a freshly initialised block; t[3] is taken to be 1
    // and is never read. The parentheses fix the order of the additions, so results can be
    // compared with EXPECT_EQ.
    double w1 = 0.0, w2 = 0.0;
    std::vector<double> y;
    for (double x : input) {
        const double w0 = (x - t[4] * w1) - t[5] * w2;
        y.push_back((t[0] * w0 + t[1] * w1) + t[2] * w2);
        w2 = w1;
        w1 = w0;
    }
    return y;
}

// Mixed signs and runs of zeros let the recursive tail show between inputs.
const std::vector<double> kInput = {1.0, -0.5, 0.25, 2.0, 0.0, 0.0, -1.0, 3.0, 0.5, 0.0};

struct BadConfig {
    const char* name;
    std::vector<double> taps;
    int num_taps;
    size_t outputs;
    std::string message;
};

void PrintTo(const BadConfig& c, std::ostream* os) { *os << c.name; }

// Section numbers in the messages count from 1; a subnormal D0 such as 1e-310 is rejected like
// zero, and two outputs need at least two sections.
const BadConfig kBadConfigs[] = {
    {"no_taps",
     {},
     0,
     1,
     "The number of parameter taps must not be zero and must be a multiple of 6 taps. "
     "There are currently 0 taps."},
    {"seven_taps",
     {1, 0, 0, 1, 0, 0, 1},
     7,
     1,
     "The number of parameter taps must not be zero and must be a multiple of 6 taps. "
     "There are currently 7 taps."},
    {"negative_count",
     {},
     -6,
     1,
     "The number of parameter taps must not be zero and must be a multiple of 6 taps. "
     "There are currently -6 taps."},
    {"second_d0_zero",
     {2, 4, 6, 2, 1, 0.5, 1, 0, 0, 0, 0, 0},
     12,
     1,
     "The D0 coefficient for biquad number 2 cannot be zero. "},
    {"subnormal_d0",
     {1, 0, 0, 1e-310, 0, 0},
     6,
     1,
     "The D0 coefficient for biquad number 1 cannot be zero. "},
    {"more_outputs_than_sections",
     {1, 0, 0, 1, 0, 0},
     6,
     2,
     "The number of outputs must be less than or equal to the number of biquads in the "
     "cascade.  Currently, there are 2 outputs and 1 biquads."},
};

class BiquadBadConfig : public testing::TestWithParam<BadConfig> {};

TEST_P(BiquadBadConfig, FailsWithItsMessage) {
    const BadConfig& c = GetParam();
    Cascade cascade(c.taps, c.outputs);
    cascade.SetNumTaps(c.num_taps);
    CaptureStderr();
    EXPECT_FALSE(cascade.Initialize());
    // The block ends each message with a newline, which the table leaves out.
    EXPECT_EQ(GetCapturedStderr(), c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, BiquadBadConfig, testing::ValuesIn(kBadConfigs),
                         [](const testing::TestParamInfo<BadConfig>& info) {
                             return std::string(info.param.name);
                         });

// The first section, {2,4,6,2,1,0.5} divided by its D0 of 2, gives {1,2,3,1,0.5,0.25}: sections
// are normalised one by one before the zero D0 in section 2 stops Initialize, and the failure does
// not undo that.
TEST(BiquadCascadeTest, SectionsBeforeAZeroD0AreAlreadyNormalised) {
    Cascade cascade({2, 4, 6, 2, 1, 0.5, 1, 0, 0, 0, 0, 0});
    CaptureStderr();
    EXPECT_FALSE(cascade.Initialize());
    GetCapturedStderr();
    const std::vector<double> first = {1, 2, 3, 1, 0.5, 0.25};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(cascade.taps()[i], first[i]) << "tap " << i;
}

// Any D0 that is a normal double divides its section out.
TEST(BiquadCascadeTest, NonUnitD0IsDividedOut) {
    // Exact equality with raw[i] / d0 requires each tap to come from that single division, e.g.
    // 0.3 / 0.5 = 0.6.
    for (double d0 : {0.5, -3.0}) {
        SCOPED_TRACE(d0);
        const double raw[] = {0.3, -0.2, 0.1, d0, 0.4, -0.15};
        Cascade cascade(std::vector<double>(raw, raw + 6));
        CaptureStderr();
        ASSERT_TRUE(cascade.Initialize());
        EXPECT_EQ(GetCapturedStderr(), "");
        const double* t = cascade.taps().data();
        EXPECT_EQ(t[3], 1.0);
        for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(t[i], raw[i] / d0) << "tap " << i;

        // The filter now behaves as the section divided by D0.
        const std::vector<double> y = cascade.Filter(kInput);
        // Exact comparison: the block must add the products in the same order as ReferenceDF2.
        EXPECT_EQ(y, ReferenceDF2(t, kInput));
    }
}

// One section against y[k] = b0 x[k] + b1 x[k-1] + b2 x[k-2] - a1 y[k-1] - a2 y[k-2].
TEST(BiquadCascadeTest, OneSectionFollowsTheDifferenceEquation) {
    const double b0 = 0.2, b1 = 0.5, b2 = -0.3, a1 = -0.6, a2 = 0.25;
    Cascade cascade({b0, b1, b2, 1.0, a1, a2});
    ASSERT_TRUE(cascade.Initialize());
    const std::vector<double> y = cascade.Filter(kInput);

    // With zero state the first output is exactly b0 times the first input.
    EXPECT_EQ(y[0], b0 * kInput[0]);
    std::vector<double> x_hist(2, 0.0), y_hist(2, 0.0);
    for (size_t k = 0; k < kInput.size(); ++k) {
        const double expected =
            b0 * kInput[k] + b1 * x_hist[0] + b2 * x_hist[1] - a1 * y_hist[0] - a2 * y_hist[1];
        EXPECT_NEAR(y[k], expected, kFormTol * (1.0 + std::fabs(expected))) << "sample " << k;
        // Index 0 holds the previous sample and index 1 the one before; the history is fed with
        // expected values, not y, so errors do not compound.
        x_hist = {kInput[k], x_hist[0]};
        y_hist = {expected, y_hist[0]};
    }
}

// Port 1 taps the cascade after the first section, port 0 after the second.
TEST(BiquadCascadeTest, TwoSectionsTwoOutputs) {
    const std::vector<double> taps = {0.2, 0.5,  -0.3, 1.0, -0.6, 0.25,
                                      1.5, -1.0, 0.5,  1.0, 0.3,  0.1};
    Cascade cascade(taps, 2);
    ASSERT_TRUE(cascade.Initialize());
    // The second section's reference is driven by the first section's output.
    const std::vector<double> first = ReferenceDF2(&taps[0], kInput);
    const std::vector<double> second = ReferenceDF2(&taps[6], first);
    for (size_t k = 0; k < kInput.size(); ++k) {
        const std::vector<double> out = cascade.Step(kInput[k]);
        EXPECT_EQ(out[1], first[k]) << "sample " << k;
        EXPECT_EQ(out[0], second[k]) << "sample " << k;
    }
}

TEST(BiquadCascadeTest, SecondInitializeRestoresZeroStateAndKeepsTaps) {
    // The first section's D0 of 2 makes the normalised taps differ from the raw ones, so dividing
    // again on the second Initialize would change them.
    Cascade cascade({0.4, 0.8, 0.4, 2.0, -0.5, 0.3, 1.0, 1.0, 0.0, 1.0, -0.2, 0.0});
    ASSERT_TRUE(cascade.Initialize());
    const std::vector<double> normalised = cascade.taps();
    const std::vector<double> first = cascade.Filter(kInput);
    ASSERT_TRUE(cascade.Initialize());
    EXPECT_EQ(cascade.taps(), normalised);
    EXPECT_EQ(cascade.Filter(kInput), first);
}

TEST(BiquadCascadeTest, RunAllocatesNothing) {
    Cascade cascade({0.2, 0.5, -0.3, 1.0, -0.6, 0.25, 1.5, -1.0, 0.5, 1.0, 0.3, 0.1}, 2);
    ASSERT_TRUE(cascade.Initialize());
    const size_t before = AllocationCount();
    // Run is fired directly with an unchanged input; the count from count_allocations.h must not
    // grow during any firing.
    for (int k = 0; k < 1000; ++k) cascade.Run();
    EXPECT_EQ(AllocationCount(), before);
}

}  // namespace
