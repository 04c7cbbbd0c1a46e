#pragma once

#include <cstddef>

#include "kernel/circular_buffer.h"
#include "kernel/dfmodel.h"

namespace QuillonModelBuilder {

// Multiplies the current input item by m_Gain.  The owner sets m_Gain before
// the first firing; it starts at zero so that a forgotten assignment gives a
// defined output instead of an indeterminate one.
template <class T>
class Gain : public DFModel {
  public:
    T m_Gain{};
    CircularBuffer<T> input;
    CircularBuffer<T> output;

    ~Gain() override {}

    bool Run() override {
        output[0] = m_Gain * input[0];
        return true;
    }

    // `count` firings on x[0..count), outputs to y (which may be x itself).
    void Scale(const T* x, T* y, size_t count) const {
        for (size_t i = 0; i < count; ++i) y[i] = m_Gain * x[i];
    }
};

}  // namespace QuillonModelBuilder
