/*
 * Tests the BlindFFE block, a feed-forward filter whose weights come from the Coefficients array
 * and are spaced SamplesPerBit samples apart, so output n is Σ w[k]·x[n − k·spacing]. Initialize
 * checks the spacing and the weight count and sizes a delay line of weights × spacing items (3
 * weights at spacing 4 give 12); a later Initialize keeps the most recent samples that fit. Run
 * goes through SingleItemPorts one sample per Step, while Filter processes a block at once.
 * Outputs are checked bit for bit against a direct sum written from the weights alone.
 */
#include "blocks/blind_ffe.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/single_item_ports.h"

namespace {

using QuillonModelBuilder::BlindFFE;

// Coefficients is shaped as a 1×N array; N = 0 leaves it empty, which the no_weights case relies
// on.
void SetWeights(BlindFFE& block, const std::vector<double>& weights) {
    const size_t size[2] = {1, weights.size()};
    block.Coefficients.ResizeMultidimensional(2, size);
    block.Coefficients.CopyFrom(weights.data(), weights.size());
}

// y[n] = Σ_k w[k]·x[n − k·spacing], x = 0 before the start: the plain sum,
// written here from the weights and spacing alone.  It deliberately adds the
// products in the block's order (increasing k, left to right), so the block
// must match it bit for bit.
double BitExactDirectSum(const std::vector<double>& x, size_t n, const std::vector<double>& w,
                         int spacing) {
    double sum = 0.0;
    for (size_t k = 0; k < w.size(); ++k) {
        // A tap reaching back before sample 0 reads zero, as for a freshly initialised line.
        const size_t back = k * static_cast<size_t>(spacing);
        sum = sum + (back <= n ? x[n - back] : 0.0) * w[k];
    }
    return sum;
}

// The fixed seed makes each run reproducible, and each test uses its own seed.
std::vector<double> RandomSignal(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(count);
    for (double& v : x) v = dist(rng);
    return x;
}

class BlindFFETest : public testing::Test {
  protected:
    double Step(double x) { return ports.Step(x); }
    BlindFFE block;
    // Step writes one input item, fires the block once and returns the output item.
    quillon_test::SingleItemPorts<BlindFFE> ports{block, block.input, block.output};
};

TEST_F(BlindFFETest, DefaultsPassTheInputThrough) {
    ASSERT_EQ(block.Coefficients.NumElements(), 1u);
    EXPECT_EQ(block.Coefficients.GetBuffer()[0], 1.0);
    EXPECT_EQ(block.SamplesPerBit, 16);
    ASSERT_TRUE(block.Initialize());
    // One default weight times a spacing of 16 gives 16 items.
    EXPECT_EQ(block.m_iDelayLineLength, 16u);
    for (double x : RandomSignal(50, 1)) EXPECT_EQ(Step(x), x);
}

TEST_F(BlindFFETest, ThreeTapImpulseResponse) {
    SetWeights(block, {-0.1, 0.8, -0.1});
    block.SamplesPerBit = 4;
    ASSERT_TRUE(block.Initialize());
    EXPECT_EQ(block.m_iDelayLineLength, 12u);
    for (int n = 0; n < 20; ++n) {
        // Weight k appears k·4 samples after the impulse: -0.1 at 0, 0.8 at 4 and -0.1 at 8.
        const double expected = n == 0 ? -0.1 : n == 4 ? 0.8 : n == 8 ? -0.1 : 0.0;
        EXPECT_EQ(Step(n == 0 ? 1.0 : 0.0), expected) << n;
    }
}

TEST_F(BlindFFETest, SingleItemLine) {
    block.SamplesPerBit = 1;
    ASSERT_TRUE(block.Initialize());
    EXPECT_EQ(block.m_iDelayLineLength, 1u);
    for (double x : {0.5, -2.0, 3.25}) EXPECT_EQ(Step(x), x);
}

TEST_F(BlindFFETest, MatchesDirectSumBitExactly) {
    const std::vector<double> w = {0.3, -1.7, 0.45, 0.125};
    SetWeights(block, w);
    // Four weights at spacing 69 give a 276-item line, so 1000 samples wrap the ring more than
    // three times.
    block.SamplesPerBit = 69;
    ASSERT_TRUE(block.Initialize());
    const std::vector<double> x = RandomSignal(1000, 2);
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ(Step(x[n]), BitExactDirectSum(x, n, w, 69)) << n;
}

// The first 20 samples go in sample by sample, or in one block-wise run,
// after which the line lives outside the ring until Initialize takes it back.
class BlindFFESecondInitialize : public BlindFFETest, public testing::WithParamInterface<bool> {};

TEST_P(BlindFFESecondInitialize, KeepsTheSamplesThatFit) {
    const bool block_wise = GetParam();
    const std::vector<double> w = {0.5, -0.25, 0.125};
    SetWeights(block, w);
    block.SamplesPerBit = 4;  // line of 12
    ASSERT_TRUE(block.Initialize());
    const std::vector<double> x = RandomSignal(60, 3);
    size_t n = 0;
    if (block_wise) {
        std::vector<double> y(20);
        block.Filter(x.data(), y.data(), y.size());
        for (; n < 20; ++n) ASSERT_EQ(y[n], BitExactDirectSum(x, n, w, 4)) << n;
    } else {
        for (; n < 20; ++n) Step(x[n]);
    }

    // Shorter line (6): taps now reach back 4 samples, all still held.
    block.SamplesPerBit = 2;
    ASSERT_TRUE(block.Initialize());
    EXPECT_EQ(block.m_iDelayLineLength, 6u);
    for (; n < 30; ++n) ASSERT_EQ(Step(x[n]), BitExactDirectSum(x, n, w, 2)) << n;

    // Longer line (24): the 6 samples held survive, older ones read as 0.
    block.SamplesPerBit = 8;
    ASSERT_TRUE(block.Initialize());
    EXPECT_EQ(block.m_iDelayLineLength, 24u);
    std::vector<double> held = x;
    for (size_t k = 0; k < 30 - 6; ++k) held[k] = 0.0;
    for (; n < x.size(); ++n) ASSERT_EQ(Step(x[n]), BitExactDirectSum(held, n, w, 8)) << n;
}

INSTANTIATE_TEST_SUITE_P(FirstSamples, BlindFFESecondInitialize, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "block_wise" : "per_sample";
                         });

TEST_F(BlindFFETest, FinalizeKeepsTheLine) {
    SetWeights(block, {0.0, 1.0});
    block.SamplesPerBit = 3;
    ASSERT_TRUE(block.Initialize());
    // With weights {0, 1} at spacing 3 the output is the input three firings earlier, so the 7
    // comes out on the third Step after Finalize only if Finalize leaves the line intact.
    Step(7.0);
    EXPECT_TRUE(block.Finalize());
    EXPECT_EQ(Step(0.0), 0.0);
    EXPECT_EQ(Step(0.0), 0.0);
    EXPECT_EQ(Step(0.0), 7.0);  // the sample three firings old
}

struct BadConfig {
    const char* name;
    int spacing;
    size_t num_weights;
    const char* stderr_text;
};

// The spacing is checked first: with no weights as well, only the spacing message appears.
const BadConfig kBadConfigs[] = {
    {"spacing_zero", 0, 3, "SamplesPerBit must be a positive number.\n"},
    {"spacing_negative", -4, 3, "SamplesPerBit must be a positive number.\n"},
    {"spacing_zero_and_no_weights", 0, 0, "SamplesPerBit must be a positive number.\n"},
    {"no_weights", 4, 0, "Coefficients must hold at least one weight.\n"},
};

class BlindFFEBadConfigTest : public testing::TestWithParam<BadConfig> {};

TEST_P(BlindFFEBadConfigTest, InitializeFailsWithOneLine) {
    const BadConfig& c = GetParam();
    BlindFFE block;
    SetWeights(block, std::vector<double>(c.num_weights, 0.5));
    block.SamplesPerBit = c.spacing;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(block.Initialize());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
    // A failed Initialize leaves the line length at its initial 0.
    EXPECT_EQ(block.m_iDelayLineLength, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, BlindFFEBadConfigTest, testing::ValuesIn(kBadConfigs),
                         [](const testing::TestParamInfo<BadConfig>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BlindFFETest, RunBeforeInitializeOutputsZero) {
    ports.out = -9.5;  // the firing must overwrite it
    EXPECT_EQ(Step(3.0), 0.0);
}

TEST_F(BlindFFETest, WeightsAddedAfterInitializeAreIgnored) {
    SetWeights(block, {1.0, 1.0});
    block.SamplesPerBit = 2;
    ASSERT_TRUE(block.Initialize());
    // Initialize takes the weights in effect at the time; the output keeps following the
    // two-weight sum.
    SetWeights(block, {1.0, 1.0, 1.0, 1.0});  // would reach past the line of 4
    const std::vector<double> x = RandomSignal(20, 4);
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ(Step(x[n]), BitExactDirectSum(x, n, {1.0, 1.0}, 2)) << n;
}

}  // namespace
