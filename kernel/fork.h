#pragma once

#include "kernel/circular_buffer.h"
#include "kernel/dfmodel.h"

namespace QuillonModelBuilder {

// Fan-out: every firing copies the current input item to the current item of
// each output port.  T is the port type (CircularBuffer<double>); the owner
// sizes the output bus and attaches its ports.
template <class T>
class Fork : public DFModel {
  public:
    T input;
    CircularBufferBusT<T> output;

    ~Fork() override {}

    bool Run() override {
        const size_t n = output.GetSize();
        for (size_t i = 0; i < n; ++i) output[i][0] = input[0];
        return true;
    }
};

}  // namespace QuillonModelBuilder
