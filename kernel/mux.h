#pragma once

#include <string>

#include "kernel/circular_buffer.h"
#include "kernel/df_error_handler.h"
#include "kernel/dfmodel.h"

namespace QuillonModelBuilder {

// Passes the input port selected by `control` to the output.  T is the port
// type (CircularBuffer<double>).  The owner sizes the input bus before Setup
// and writes `control` before each firing.  A control outside the inputs
// fails the firing with one line on standard error and leaves the output
// item as it was.
template <class T>
class Mux : public DFModel {
  public:
    CircularBufferBusT<T> input;
    T output;
    // Starts outside every input range, so a multiplexer whose owner never
    // wrote the control fails loudly rather than passing input 0.
    int control = -1;
    int BlockSize = 1;

    ~Mux() override {}

    bool Setup() override {
        if (BlockSize < 1) {
            DFErrorHandler::PostError(this, "BlockSize must be >= 1");
            return false;
        }
        const size_t iRate = static_cast<size_t>(BlockSize);
        output.SetRate(iRate);
        for (size_t i = 0; i < input.GetSize(); ++i) input[i].SetRate(iRate);
        return true;
    }

    bool Run() override {
        const size_t n = input.GetSize();
        if (control >= 0 && static_cast<size_t>(control) < n) {
            input[static_cast<size_t>(control)].Copy(0, &output, 0, static_cast<size_t>(BlockSize));
            return true;
        }
        PostControlRangeError(n);
        return false;
    }

  private:
    // Failing path only.  The upper bound is n - 1 in signed arithmetic, so a
    // multiplexer without inputs shows the empty range [0,-1] instead of a
    // wrapped unsigned value.
    void PostControlRangeError(size_t n) {
        const bool bPlural = n >= 2;
        std::string sMessage = "Control input signal value is equal to ";
        sMessage += std::to_string(control);
        sMessage += ".  There ";
        sMessage += bPlural ? "are " : "is ";
        sMessage += std::to_string(n);
        sMessage += bPlural ? " inputs" : " input";
        sMessage += " connected.  The valid control input range is [0,";
        sMessage += n == 0 ? std::string("-1") : std::to_string(n - 1);
        sMessage += "].";
        DFErrorHandler::PostError(this, sMessage.c_str());
    }
};

}  // namespace QuillonModelBuilder
