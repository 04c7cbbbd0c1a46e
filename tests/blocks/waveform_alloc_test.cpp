// Per-sample Run of the waveform blocks must not allocate.  This executable
// links the counting allocation functions of count_allocations.cpp; the
// count is read just before and after the Run loops, which call nothing of
// gtest, so gtest's own allocations do not matter.

#include <gtest/gtest.h>

#include <vector>

#include "blocks/bessel_lpf.h"
#include "blocks/blind_ffe.h"
#include "blocks/jitter_generator.h"
#include "tests/blocks/count_allocations.h"
#include "tests/single_item_ports.h"

namespace {

using namespace QuillonModelBuilder;

// Runs `block` for `count` samples of a bipolar square wave and returns the
// number of allocations made inside the loop.
template <class Block, class Port>
size_t AllocationsDuringRun(Block& block, Port& in_port, Port& out_port, int count) {
    quillon_test::SingleItemPorts<Block> ports(block, in_port, out_port);
    bool ok = true;
    const size_t before = AllocationCount();
    for (int n = 0; n < count; ++n) ok = ports.Fire((n / 7) % 2 == 0 ? 1.0 : -1.0) && ok;
    const size_t allocations = AllocationCount() - before;
    EXPECT_TRUE(ok);
    return allocations;
}

// The counter itself: without this, a counter that never counts would pass
// every test below and those of the equaliser blocks.
TEST(AllocationCounter, SeesAnAllocation) {
    // Through a volatile pointer, so the compiler cannot drop the new/delete
    // pair as unobserved.
    static std::vector<double>* volatile sink = nullptr;
    const size_t before = AllocationCount();
    sink = new std::vector<double>(4);
    const size_t after = AllocationCount();
    delete sink;
    EXPECT_GE(after - before, 2u);  // the vector object and its four items
}

TEST(WaveformAllocations, BlindFFERunAllocatesNothing) {
    BlindFFE block;
    const double weights[3] = {-0.1, 0.8, -0.1};
    const size_t size[2] = {1, 3};
    block.Coefficients.ResizeMultidimensional(2, size);
    block.Coefficients.CopyFrom(weights, 3);
    block.SamplesPerBit = 69;
    ASSERT_TRUE(block.Initialize());
    EXPECT_EQ(AllocationsDuringRun(block, block.input, block.output, 5000), 0u);
}

TEST(WaveformAllocations, BesselLPFRunAllocatesNothing) {
    BesselLPF block;
    block.Bandwidth = 1e11;
    block.BesselOrder = 4;
    block.NumTaps = 64;
    block.SampleRate = 1e12;
    block.FFTSize = 128;
    ASSERT_TRUE(block.Setup());
    ASSERT_TRUE(block.Initialize());
    EXPECT_EQ(AllocationsDuringRun(block, block.Input, block.Output, 5000), 0u);
}

TEST(WaveformAllocations, JitterGeneratorRunAllocatesNothing) {
    JitterGenerator block;
    block.SamplesPerBit = 16;
    block.SampleInterval = 1e-12;
    block.Latency = 8;
    block.RJ = 2e-12;
    block.DJ = 3e-12;
    ASSERT_TRUE(block.Setup());
    ASSERT_TRUE(block.Initialize());
    EXPECT_EQ(AllocationsDuringRun(block, block.Input, block.Output, 5000), 0u);
}

}  // namespace
