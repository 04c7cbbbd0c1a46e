// Per-sample Run of the waveform blocks must not allocate.  This executable
// replaces the global allocation functions with counting ones; the count is
// armed only around the Run loops, so gtest's own allocations do not matter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "blocks/bessel_lpf.h"
#include "blocks/blind_ffe.h"
#include "blocks/jitter_generator.h"

namespace {
bool g_bCounting = false;
size_t g_iAllocations = 0;

void* CountedAlloc(std::size_t size) {
    if (g_bCounting) ++g_iAllocations;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace QuillonModelBuilder;

// Runs `block` for `count` samples of a bipolar square wave and returns the
// number of allocations made inside the loop.
template <class Block, class Port>
size_t AllocationsDuringRun(Block& block, Port& in_port, Port& out_port, int count) {
    double in = 0.0;
    double out = 0.0;
    in_port.SetBuffer(&in, 1, 1, 0);
    out_port.SetBuffer(&out, 1, 1, 0);
    g_iAllocations = 0;
    g_bCounting = true;
    bool ok = true;
    for (int n = 0; n < count; ++n) {
        in = (n / 7) % 2 == 0 ? 1.0 : -1.0;
        ok = block.Run() && ok;
    }
    g_bCounting = false;
    EXPECT_TRUE(ok);
    return g_iAllocations;
}

TEST(WaveformAllocations, CounterSeesAnAllocation) {
    g_iAllocations = 0;
    g_bCounting = true;
    std::vector<double>* p = new std::vector<double>(4);
    g_bCounting = false;
    delete p;
    EXPECT_GE(g_iAllocations, 1u);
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
