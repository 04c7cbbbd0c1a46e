/*
 * Tests the basic blocks: a fork that copies one input to every branch, a gain, a multiplexer that
 * picks one input by a control value, a constant source with an initial delay, and a double-to-int
 * converter. Each test attaches the block's ports to local variables with SetBuffer, sets its
 * parameters, and then calls Setup or Initialize and Run in the order a model would. It checks
 * both the items written and the text sent to stderr. Refused parameters or control values are
 * expected to return false and write one line.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernel/circular_buffer.h"
#include "kernel/const_untimed.h"
#include "kernel/fork.h"
#include "kernel/gain.h"
#include "kernel/mux.h"
#include "kernel/type_converter.h"

namespace {

using QuillonModelBuilder::CircularBuffer;
using QuillonModelBuilder::ConstUnTimed;
using QuillonModelBuilder::DFModel;
using QuillonModelBuilder::Fork;
using QuillonModelBuilder::Gain;
using QuillonModelBuilder::Mux;
using QuillonModelBuilder::RoundToClosestInteger;
using QuillonModelBuilder::ScalarToScalar;
using QuillonModelBuilder::TypeConverterRound;

using Port = CircularBuffer<double>;
using DoubleToInt =
    ScalarToScalar<CircularBuffer<double>, CircularBuffer<int>, TypeConverterRound, DFModel>;

// Fires a block with stderr captured; returns what it wrote there.
template <class Block>
std::string RunCaptured(Block& block, bool& result) {
    // Capture has to start before Run, because GetCapturedStderr ends it. Run's result comes back
    // through the reference so that callers can check the text and the result together.
    testing::internal::CaptureStderr();
    result = block.Run();
    return testing::internal::GetCapturedStderr();
}

// The rows: no branch, one, four.  The input item is only read.
TEST(Fork, WritesTheInputToEveryBranch) {
    // With zero branches, Run must still succeed, having nothing to write.
    for (size_t branches : {0u, 1u, 4u}) {
        Fork<Port> fork;
        double in = 2.75;
        std::vector<double> out(branches, -1.0);
        fork.input.SetBuffer(&in, 1, 1, 0);
        fork.output.Initialize(branches);
        for (size_t i = 0; i < branches; ++i) fork.output[i].SetBuffer(&out[i], 1, 1, 0);
        EXPECT_TRUE(fork.Run()) << branches;
        EXPECT_EQ(out, std::vector<double>(branches, 2.75)) << branches;
        EXPECT_EQ(in, 2.75) << branches;
    }
}

// Gain overrides Run only.  The operations it inherits from DFModel succeed
// without touching the ports, the items or the factor, and a firing through
// the base class reaches its Run.
TEST(Gain, MultipliesByTheFactorThroughTheWholeLifecycle) {
    // The output starts at 7, so any write made before the first Run would show.
    Gain<double> gain;
    double in = 2.0;
    double out = 7.0;
    gain.input.SetBuffer(&in, 1, 1, 0);
    gain.output.SetBuffer(&out, 1, 1, 0);
    gain.m_Gain = -0.5;
    // Calling through a DFModel reference checks that the calls reach Gain's overrides.
    DFModel& block = gain;
    EXPECT_TRUE(block.Setup());
    EXPECT_TRUE(block.Initialize());
    EXPECT_TRUE(block.UpdateDynamicParameters());
    EXPECT_EQ(out, 7.0);
    EXPECT_EQ(gain.input.m_iRate, 1u);
    EXPECT_EQ(gain.output.m_iRate, 1u);
    EXPECT_EQ(gain.m_Gain, -0.5);

    // Run multiplies the input by the factor: -0.5 × 2 gives -1, and after the input changes, -0.5
    // × -3 gives 1.5.
    EXPECT_TRUE(block.Run());
    EXPECT_EQ(out, -1.0);
    in = -3.0;
    EXPECT_TRUE(block.Run());
    EXPECT_EQ(out, 1.5);

    EXPECT_TRUE(block.Finalize());
    EXPECT_EQ(out, 1.5);
    EXPECT_EQ(in, -3.0);
    EXPECT_EQ(gain.output.GetBufferMemory(), &out);
}

// A multiplexer wired to single-item connections, as the models wire it.
class MuxFixture : public testing::Test {
  protected:
    // Input i holds 10 + i, so the output value tells which input was passed. Calling Wire again
    // re-initializes the bus to the new count.
    void Wire(size_t inputs) {
        in_.assign(inputs, 0.0);
        for (size_t i = 0; i < inputs; ++i) in_[i] = 10.0 + static_cast<double>(i);
        mux_.input.Initialize(inputs);
        for (size_t i = 0; i < inputs; ++i) mux_.input[i].SetBuffer(&in_[i], 1, 1, 0);
        mux_.output.SetBuffer(&out_, 1, 1, 0);
    }
    Mux<Port> mux_;
    std::vector<double> in_;
    double out_ = -7.0;
};

TEST_F(MuxFixture, PassesTheSelectedInput) {
    Wire(16);
    ASSERT_TRUE(mux_.Setup());
    // Controls 0, 7 and 15 cover the first, a middle and the last of 16 inputs.
    for (int c : {0, 7, 15}) {
        mux_.control = c;
        bool ok = false;
        EXPECT_EQ(RunCaptured(mux_, ok), "");
        EXPECT_TRUE(ok);
        EXPECT_EQ(out_, 10.0 + c);
    }
}

struct ControlRangeCase {
    // The number of inputs wired.
    size_t inputs;
    int control;
    // The exact stderr line Run must write for this control value.
    const char* line;
};

// The upper bound for a multiplexer without inputs is written as -1 (the
// empty range), not as a wrapped unsigned value.
const ControlRangeCase kControlRangeCases[] = {
    {16, 16,
     "Control input signal value is equal to 16.  There are 16 inputs connected.  The valid "
     "control input range is [0,15].\n"},
    {1, -1,
     "Control input signal value is equal to -1.  There is 1 input connected.  The valid "
     "control input range is [0,0].\n"},
    {4, 4,
     "Control input signal value is equal to 4.  There are 4 inputs connected.  The valid "
     "control input range is [0,3].\n"},
    {2, INT_MIN,
     "Control input signal value is equal to -2147483648.  There are 2 inputs connected.  The "
     "valid control input range is [0,1].\n"},
    {0, 0,
     "Control input signal value is equal to 0.  There is 0 input connected.  The valid "
     "control input range is [0,-1].\n"},
};

// Each case rewires the block and resets the output, so nothing carries over from the case before.
TEST_F(MuxFixture, ControlOutOfRangeFailsWithOneLineAndKeepsOutput) {
    for (const ControlRangeCase& c : kControlRangeCases) {
        Wire(c.inputs);
        ASSERT_TRUE(mux_.Setup());
        out_ = -7.0;
        mux_.control = c.control;
        // Each failing firing writes its line again, and the output keeps its -7.
        for (int firing = 0; firing < 2; ++firing) {  // one line per failing firing
            bool ok = true;
            EXPECT_EQ(RunCaptured(mux_, ok), c.line);
            EXPECT_FALSE(ok);
            EXPECT_EQ(out_, -7.0);
        }
    }
}

// A control that was never set is reported as -1.
TEST_F(MuxFixture, UnsetControlFails) {
    Wire(4);
    ASSERT_TRUE(mux_.Setup());
    bool ok = true;
    EXPECT_EQ(RunCaptured(mux_, ok),
              "Control input signal value is equal to -1.  There are 4 inputs connected.  The "
              "valid control input range is [0,3].\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(out_, -7.0);
}

// A BlockSize of zero or below fails Setup with one line and leaves every rate at 1.
TEST_F(MuxFixture, BadBlockSizeFailsSetupAndLeavesRates) {
    for (int size : {0, -3}) {
        Wire(2);
        mux_.BlockSize = size;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(mux_.Setup());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "BlockSize must be >= 1\n");
        EXPECT_EQ(mux_.output.m_iRate, 1u);
        EXPECT_EQ(mux_.input[0].m_iRate, 1u);
        EXPECT_EQ(mux_.input[1].m_iRate, 1u);
    }
}

// BlockSize 2 sets rate and history depth 2 on the output and on every input. Run then copies two
// items of the chosen input, starting at its current position, into the output from the output's
// current position.
TEST(Mux, BlockSizeSetsRatesAndCopiesThatManyItems) {
    Mux<Port> mux;
    double in0[3] = {1, 2, 3};
    double in1[3] = {4, 5, 6};
    double out[3] = {0, 0, 0};
    mux.input.Initialize(2);
    mux.input[0].SetBuffer(in0, 3, 1, 0);
    mux.input[1].SetBuffer(in1, 3, 1, 2);
    mux.output.SetBuffer(out, 3, 1, 1);
    mux.BlockSize = 2;
    ASSERT_TRUE(mux.Setup());
    EXPECT_EQ(mux.output.m_iRate, 2u);
    EXPECT_EQ(mux.output.m_iHistoryDepth, 2u);
    EXPECT_EQ(mux.input[0].m_iRate, 2u);
    EXPECT_EQ(mux.input[1].m_iHistoryDepth, 2u);
    mux.control = 1;
    EXPECT_TRUE(mux.Run());
    // Input 1 from its current item 2 (6, then 4) into output positions 1 and 2.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 4);
}

// --- ConstUnTimed ---------------------------------------------------------

TEST(ConstUnTimed, InitialDelayGivesZerosAndInitializeRestartsThem) {
    // With a delay of 2, the first two firings write 0 and later ones write Value. Initialize
    // restarts the count, so the second pass repeats the same five items.
    ConstUnTimed<double> source;
    double out = -1.0;
    source.output.SetBuffer(&out, 1, 1, 0);
    source.Value = 3.0;
    source.m_iInitialDelay = 2;
    const double expected[] = {0, 0, 3, 3, 3};
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(source.Initialize());
        for (double e : expected) {
            EXPECT_TRUE(source.Run());
            EXPECT_EQ(out, e) << "pass " << pass;
        }
    }
}

// Value defaults to 0, and without a delay the first firing already writes it.
TEST(ConstUnTimed, NoDelayWritesValueFromTheFirstFiring) {
    ConstUnTimed<double> source;
    double out = -1.0;
    source.output.SetBuffer(&out, 1, 1, 0);
    EXPECT_EQ(source.Value, 0.0);
    source.Value = 9.0;
    ASSERT_TRUE(source.Initialize());
    EXPECT_TRUE(source.Run());
    EXPECT_EQ(out, 9.0);
}

// Each call given a negative delay is refused with its own line. iSampleCount stays at 0, and Run
// still succeeds.
TEST(ConstUnTimed, NegativeDelayFailsInitializeAndThenOutputsZeros) {
    ConstUnTimed<double> source;
    double out = -1.0;
    source.output.SetBuffer(&out, 1, 1, 0);
    source.Value = 3.0;
    source.m_iInitialDelay = -1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(source.Initialize());
    EXPECT_FALSE(source.UpdateDynamicParameters());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "InitialDelay must be >= 0\nInitialDelay must be >= 0\n");
    EXPECT_EQ(source.iSampleCount, 0u);
    // A firing after the failure is still defined: the delay reads as huge.
    EXPECT_TRUE(source.Run());
    EXPECT_EQ(out, 0.0);
}

// --- Double to int --------------------------------------------------------

struct RoundCase {
    // The double to convert.
    double input;
    // The int it should become.
    int expected;
};

// Halves away from zero, saturation at the int range, NaN to the lowest int.
const RoundCase kRoundCases[] = {
    {0.5, 1},
    {-0.5, -1},
    {1.49, 1},
    {2.5, 3},
    {-2.5, -3},
    {0.0, 0},
    {-0.0, 0},
    {15.0, 15},
    {3.0e9, INT_MAX},
    {-3.0e9, INT_MIN},
    {2147483647.4, INT_MAX},
    {2147483647.5, INT_MAX},  // rounds to 2^31, one past the range
    {-2147483648.4, INT_MIN},
    {-2147483648.5, INT_MIN},  // rounds to -2^31 - 1
    {std::numeric_limits<double>::infinity(), INT_MAX},
    {-std::numeric_limits<double>::infinity(), INT_MIN},
    {std::numeric_limits<double>::quiet_NaN(), INT_MIN},
};

// The free function and the converter block are both checked against every row, so the block must
// round exactly as the function does. Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes
// -3.
TEST(RoundToClosestInteger, Table) {
    DoubleToInt converter;
    double in = 0.0;
    int out = 12345;
    converter.input.SetBuffer(&in, 1, 1, 0);
    converter.output.SetBuffer(&out, 1, 1, 0);
    for (const RoundCase& c : kRoundCases) {
        EXPECT_EQ(RoundToClosestInteger<double>(c.input), c.expected) << c.input;
        in = c.input;
        EXPECT_TRUE(converter.Run());
        EXPECT_EQ(out, c.expected) << "converter block, " << c.input;
    }
}

}  // namespace
