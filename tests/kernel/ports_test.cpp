/*
 * Tests the ports that carry items between blocks, the bus that holds a row of them, and the error
 * handler that blocks post their messages through. A port is attached to an array the caller owns
 * with SetBuffer, then read and written through IndexAt and operator[] at offsets from its current
 * position, and copied ring to ring with Copy. The tests check that attaching, wrapping, zeroing,
 * copying and freeing change only what they are meant to. The bus tests check when Initialize
 * keeps its ports and when it replaces them, and the handler tests capture stderr to check that
 * each post writes exactly one line.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/circular_buffer.h"
#include "kernel/df_error_handler.h"
#include "kernel/dfmodel.h"

namespace {

using QuillonModelBuilder::CircularBuffer;
using QuillonModelBuilder::CircularBufferBase;
using QuillonModelBuilder::CircularBufferBusT;
using QuillonModelBuilder::DFErrorHandler;
using QuillonModelBuilder::DFModel;

using Port = CircularBuffer<double>;
using Bus = CircularBufferBusT<Port>;

// A port built by default points at no memory, has size zero, rate and history depth one, and
// reads as connected; m_iSizeOf is expected to hold the item's size in bytes.
TEST(CircularBuffer, FreshPortIsUnattached) {
    CircularBuffer<double> d;
    CircularBuffer<int> i;
    // Both ports are checked through the base class, so these defaults hold whatever the item
    // type.
    for (const CircularBufferBase* p :
         {static_cast<CircularBufferBase*>(&d), static_cast<CircularBufferBase*>(&i)}) {
        EXPECT_EQ(p->IndexAt(0), 0u);
        EXPECT_EQ(p->GetSize(), 0u);
        EXPECT_EQ(p->GetBufferMemory(), nullptr);
        EXPECT_EQ(p->m_iRate, 1u);
        EXPECT_EQ(p->m_iHistoryDepth, 1u);
        EXPECT_FALSE(p->m_bContiguousBuffer);
        EXPECT_TRUE(p->m_bIsConnected);
    }
    EXPECT_EQ(d.m_iSizeOf, 8u);
    EXPECT_EQ(i.m_iSizeOf, 4u);
}

// SetBuffer attaches the port to the given memory rather than copying it. Two ports on the same
// one-item array therefore see each other's writes, which is how a producer and a consumer share a
// connection.
TEST(CircularBuffer, TwoPortsOnOneItemShareIt) {
    double item = 0.0;
    Port producer;
    Port consumer;
    producer.SetBuffer(&item, 1, 1, 0);
    consumer.SetBuffer(&item, 1, 1, 0);
    producer[0] = 4.25;
    EXPECT_EQ(consumer[0], 4.25);
    consumer[0] = -1.5;
    EXPECT_EQ(producer[0], -1.5);
    EXPECT_EQ(item, -1.5);
}

// SetBuffer's arguments are memory, size, rate and current position. History depth is not among
// them, so the 7 set beforehand survives.
TEST(CircularBuffer, SetBufferSetsEverythingButHistoryDepth) {
    double items[4] = {};
    Port port;
    port.m_iHistoryDepth = 7;
    port.SetBuffer(items, 4, 2, 3);
    EXPECT_EQ(port.GetBufferMemory(), items);
    EXPECT_EQ(port.GetSize(), 4u);
    EXPECT_EQ(port.m_iRate, 2u);
    EXPECT_EQ(port.m_iCurrent, 3u);
    EXPECT_EQ(port.m_iHistoryDepth, 7u);
}

// SetRate stores the rate and lifts history depth to it only when the rate is larger, never
// lowering it. For example, depth 5 with rate 3 stays 5, while depth 5 with rate 8 becomes 8.
TEST(CircularBuffer, SetRateRaisesHistoryDepthOnly) {
    struct Case {
        size_t depth_before, rate, depth_after;
    };
    const Case cases[] = {{5, 3, 5}, {5, 8, 8}, {1, 1, 1}, {2, 2, 2}};
    for (const Case& c : cases) {
        Port port;
        port.m_iHistoryDepth = c.depth_before;
        port.SetRate(c.rate);
        EXPECT_EQ(port.m_iRate, c.rate);
        EXPECT_EQ(port.m_iHistoryDepth, c.depth_after)
            << "depth " << c.depth_before << " rate " << c.rate;
    }
}

// IndexAt(k) is (current + k) wrapped once by the size. With current 3 and size 4, offsets 0 to 3
// map to 3, 0, 1 and 2, and operator[] reads and writes those array slots.
TEST(CircularBuffer, IndexAtWrapsOnce) {
    double items[4] = {10, 11, 12, 13};
    Port port;
    port.SetBuffer(items, 4, 1, 3);
    EXPECT_EQ(port.IndexAt(0), 3u);
    EXPECT_EQ(port.IndexAt(1), 0u);
    EXPECT_EQ(port.IndexAt(2), 1u);
    EXPECT_EQ(port.IndexAt(3), 2u);
    EXPECT_EQ(port[0], 13);
    EXPECT_EQ(port[1], 10);
    port[2] = 99;
    EXPECT_EQ(items[1], 99);
}

// Zero(0, 2, nullptr) clears two items from the current position 3. It therefore clears slot 3,
// wraps to clear slot 0, and leaves slots 1 and 2 untouched.
TEST(CircularBuffer, ZeroWrapsAndLeavesTheRest) {
    double items[4] = {1, 2, 3, 4};
    Port port;
    port.SetBuffer(items, 4, 1, 3);
    EXPECT_TRUE(port.Zero(0, 2, nullptr));
    EXPECT_EQ(items[0], 0.0);
    EXPECT_EQ(items[1], 2.0);
    EXPECT_EQ(items[2], 3.0);
    EXPECT_EQ(items[3], 0.0);
}

// This Copy moves count items between plain arrays of the port's type. The untouched 42 shows that
// no more than three are written.
TEST(CircularBuffer, RawCopyCopiesItemsOfItsType) {
    const int source[3] = {7, -8, 9};
    int destination[4] = {0, 0, 0, 42};
    CircularBuffer<int> port;
    port.Copy(const_cast<int*>(source), destination, 3);
    EXPECT_EQ(destination[0], 7);
    EXPECT_EQ(destination[1], -8);
    EXPECT_EQ(destination[2], 9);
    EXPECT_EQ(destination[3], 42);
}

// Ring-to-ring copy against a naive modular loop.
struct RingCopyCase {
    // Source ring size, current position and offset of the first item to copy.
    size_t src_size, src_current, from;
    // The same three values for the destination ring.
    size_t dst_size, dst_current, to;
    size_t count;
};

class RingCopy : public testing::TestWithParam<RingCopyCase> {};

// The reference loop writes expected[(dst_current + to + k) % dst_size] from src[(src_current +
// from + k) % src_size]. Copy must produce the same array and leave both current positions where
// they were.
TEST_P(RingCopy, MatchesModularReference) {
    const RingCopyCase& c = GetParam();
    std::vector<double> src(c.src_size);
    for (size_t k = 0; k < src.size(); ++k) src[k] = 100.0 + static_cast<double>(k);
    std::vector<double> dst(c.dst_size, -1.0);
    std::vector<double> expected = dst;
    for (size_t k = 0; k < c.count; ++k) {
        expected[(c.dst_current + c.to + k) % c.dst_size] =
            src[(c.src_current + c.from + k) % c.src_size];
    }
    Port source;
    Port destination;
    source.SetBuffer(src.data(), src.size(), 1, c.src_current);
    destination.SetBuffer(dst.data(), dst.size(), 1, c.dst_current);
    source.Copy(c.from, &destination, c.to, c.count);
    EXPECT_EQ(dst, expected);
    EXPECT_EQ(source.m_iCurrent, c.src_current);
    EXPECT_EQ(destination.m_iCurrent, c.dst_current);
}

// In the case of count 11, the count exceeds both rings, so later items overwrite earlier ones in
// the 3-item destination. Copy must follow the reference's order so that the last write wins.
INSTANTIATE_TEST_SUITE_P(
    Kernel, RingCopy,
    testing::Values(
        // Both rings wrap: destination positions 6, 7, 0, 1, 2 from source 2, 3, 0, 1, 2.
        RingCopyCase{4, 2, 0, 8, 6, 0, 5},
        RingCopyCase{1, 0, 0, 1, 0, 0, 1},    // the one path the models take
        RingCopyCase{4, 3, 0, 4, 1, 0, 1},    // single item at offsets
        RingCopyCase{4, 1, 2, 8, 5, 2, 1},    // single item, both offsets wrap
        RingCopyCase{4, 2, 0, 8, 6, 0, 0},    // nothing
        RingCopyCase{5, 1, 3, 3, 2, 2, 11},   // longer than both rings
        RingCopyCase{8, 0, 0, 8, 0, 0, 8}));  // one whole ring, one chunk

// One port has no memory at all. Copying several items either into it or out of it must write
// nothing and must leave it unattached.
TEST(CircularBuffer, RingCopyOfSeveralItemsWithAnEmptyRingCopiesNothing) {
    double items[4] = {1, 2, 3, 4};
    Port attached;
    attached.SetBuffer(items, 4, 1, 0);
    Port empty;
    attached.Copy(0, &empty, 0, 3);  // into an empty ring
    empty.Copy(0, &attached, 0, 3);  // out of an empty ring
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[3], 4);
    EXPECT_EQ(empty.GetBufferMemory(), nullptr);
}

// Both start offsets lie beyond one wrap: 1 + 5 = 6 on a 2-item ring, and 0 + 9 = 9 on a 4-item
// ring. The test expects Copy to write nothing rather than wrap a second time.
TEST(CircularBuffer, RingCopyOfSeveralItemsFromOutsideTheRingCopiesNothing) {
    double src[2] = {1, 2};
    double dst[4] = {0, 0, 0, 0};
    Port source;
    Port destination;
    source.SetBuffer(src, 2, 1, 1);
    destination.SetBuffer(dst, 4, 1, 0);
    source.Copy(5, &destination, 0, 3);  // 1 + 5 lies past one wrap of a 2-item ring
    destination.Copy(9, &source, 0, 2);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(src[0], 1);
    EXPECT_EQ(src[1], 2);
}

// Given nullptr, DeallocateMemory frees the array the port is attached to and then resets its
// memory, size and current position.
TEST(CircularBuffer, DeallocateNullFreesAttachedArrayAndDetaches) {
    Port port;
    void* items = port.AllocateMemory(3);
    ASSERT_NE(items, nullptr);
    port.SetBuffer(items, 3, 1, 2);
    port[0] = 5.0;
    port.DeallocateMemory(nullptr);  // a leak or double free shows under the sanitizers
    EXPECT_EQ(port.GetBufferMemory(), nullptr);
    EXPECT_EQ(port.GetSize(), 0u);
    EXPECT_EQ(port.m_iCurrent, 0u);
}

// Given an array, DeallocateMemory frees only that array and leaves the port attached to its own
// memory.
TEST(CircularBuffer, DeallocateArrayLeavesPortAlone) {
    double items[1] = {3.0};
    Port port;
    port.SetBuffer(items, 1, 1, 0);
    port.DeallocateMemory(port.AllocateMemory(5));
    EXPECT_EQ(port.GetBufferMemory(), items);
    EXPECT_EQ(port.GetSize(), 1u);
}

// When Initialize is called with the bus's current size, it keeps each port with its attachment,
// rate and depth. Any other size replaces every port with a fresh default one, and size zero
// leaves no port array at all. The items the ports pointed at are never written.
TEST(CircularBufferBus, SameSizeKeepsPortsOtherSizeReplacesThem) {
    double a = 1.0;
    double b = 2.0;
    Bus bus;
    EXPECT_EQ(bus.GetSize(), 0u);
    EXPECT_EQ(bus.m_pCirBufBus, nullptr);

    bus.Initialize(4);
    ASSERT_EQ(bus.GetSize(), 4u);
    bus[0].SetBuffer(&a, 1, 1, 0);
    bus[3].SetBuffer(&b, 1, 1, 0);
    bus[3].SetRate(2);
    EXPECT_EQ(bus.Get(3), &bus[3]);

    bus.Initialize(4);
    EXPECT_EQ(bus[0].GetBufferMemory(), &a);
    EXPECT_EQ(bus[3].GetBufferMemory(), &b);
    EXPECT_EQ(bus[3].m_iRate, 2u);
    EXPECT_EQ(bus[3].m_iHistoryDepth, 2u);

    bus.Initialize(16);
    ASSERT_EQ(bus.GetSize(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(bus[i].GetBufferMemory(), nullptr) << i;
        EXPECT_EQ(bus[i].GetSize(), 0u) << i;
        EXPECT_EQ(bus[i].m_iRate, 1u) << i;
        EXPECT_EQ(bus[i].m_iHistoryDepth, 1u) << i;
    }

    bus.Initialize(0);
    EXPECT_EQ(bus.GetSize(), 0u);
    EXPECT_EQ(bus.m_pCirBufBus, nullptr);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 2.0);
}

// Neither ports nor the bus own the arrays attached to them. The write of 7.5 through port 1,
// whose current position is 1, lands in items[1], and that value is still readable after the bus
// and the port are gone.
TEST(CircularBufferBus, DestroyingBusOrPortLeavesArraysAlive) {
    // Heap arrays so that a wrongful free by a port or the bus is caught by
    // the sanitizers as a double free.
    auto items = std::make_unique<double[]>(2);
    items[0] = 6.5;
    items[1] = -2.0;
    Port other;
    other.SetBuffer(items.get(), 2, 1, 0);
    {
        auto bus = std::make_unique<Bus>();
        bus->Initialize(2);
        (*bus)[0].SetBuffer(items.get(), 2, 1, 0);
        (*bus)[1].SetBuffer(items.get(), 2, 1, 1);
        (*bus)[1][0] = 7.5;
        auto port = std::make_unique<Port>();
        port->SetBuffer(items.get(), 2, 1, 0);
    }
    EXPECT_EQ(other[0], 6.5);
    EXPECT_EQ(other[1], 7.5);
}

// --- DFErrorHandler -------------------------------------------------------

using PostFn = void (*)(DFModel*, const char*);

// Each of the five posts writes its text followed by one newline to stderr, keeping blanks as they
// are, whether or not a block is given.
TEST(DFErrorHandler, EveryPostWritesTheTextAsOneLine) {
    const std::pair<const char*, PostFn> posts[] = {
        {"PostError", &DFErrorHandler::PostError},
        {"PostWarning", &DFErrorHandler::PostWarning},
        {"PostInfo", &DFErrorHandler::PostInfo},
        {"PostLog", &DFErrorHandler::PostLog},
        {"PostProgress", &DFErrorHandler::PostProgress},
    };
    DFModel block;
    for (const auto& post : posts) {
        testing::internal::CaptureStderr();
        post.second(&block, "abc");
        post.second(nullptr, "  two blanks  ");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "abc\n  two blanks  \n") << post.first;
    }
}

// Null text still produces a line, but an empty one.
TEST(DFErrorHandler, NullTextWritesAnEmptyLine) {
    testing::internal::CaptureStderr();
    DFErrorHandler::PostError(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n");
}

// ClearProgress writes nothing to stderr, and StopRequested reports false.
TEST(DFErrorHandler, ProgressAndStopAreSilent) {
    testing::internal::CaptureStderr();
    DFErrorHandler::ClearProgress(nullptr);
    EXPECT_FALSE(DFErrorHandler::StopRequested());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
