#pragma once

// A block's input and output port attached to one item each, the way the
// models connect their blocks, so that a test can drive the block one sample
// at a time.

#include <gtest/gtest.h>

namespace quillon_test {

// The two items live in this object and the ports point at them: it must
// outlive every firing of the block, and it cannot be copied or moved.
template <class Block>
class SingleItemPorts {
  public:
    // `output_sentinel` is the output item's value before the first firing;
    // pick one the block never writes to catch a firing that writes nothing.
    template <class InPort, class OutPort>
    SingleItemPorts(Block& block, InPort& input, OutPort& output, double output_sentinel = 0.0)
        : out(output_sentinel), block_(block) {
        input.SetBuffer(&in, 1, 1, 0);
        output.SetBuffer(&out, 1, 1, 0);
    }
    SingleItemPorts(const SingleItemPorts&) = delete;
    SingleItemPorts& operator=(const SingleItemPorts&) = delete;

    // Writes x into the input item and fires the block once; its result.
    // Calls nothing of gtest, so it can run inside an allocation count.
    bool Fire(double x) {
        in = x;
        return block_.Run();
    }

    // A firing that must succeed; the output item after it.
    double Step(double x) {
        EXPECT_TRUE(Fire(x));
        return out;
    }

    double in = 0.0;
    double out;

  private:
    Block& block_;
};

}  // namespace quillon_test
