#pragma once

#include <cstddef>

#include "kernel/circular_buffer.h"
#include "kernel/df_error_handler.h"
#include "kernel/dfmodel.h"

namespace QuillonModelBuilder {

// Source of a constant: after Initialize, the first m_iInitialDelay firings
// write zero, every later firing writes Value.
template <class ParamType, class PortType>
class ConstUnTimedBase : public DFModel {
  public:
    PortType output;
    ParamType Value = ParamType(0);
    int m_iInitialDelay = 0;  // must not be negative
    size_t iSampleCount = 0;  // firings since Initialize

    bool Initialize() override {
        iSampleCount = 0;
        return UpdateDynamicParameters();
    }

    // The delay is compared as an unsigned size: a negative delay that was
    // rejected by Initialize reads as a huge one, so the block keeps writing
    // zeros rather than the constant.
    bool Run() override {
        if (iSampleCount < static_cast<size_t>(m_iInitialDelay)) {
            SetOutputToZero();
        } else {
            output[0] = Value;
        }
        ++iSampleCount;
        return true;
    }

    bool UpdateDynamicParameters() override {
        if (m_iInitialDelay < 0) {
            DFErrorHandler::PostError(this, "InitialDelay must be >= 0");
            return false;
        }
        return true;
    }

    ~ConstUnTimedBase() override {}
    virtual void SetOutputToZero() = 0;
};

template <class T>
class ConstUnTimed : public ConstUnTimedBase<T, CircularBuffer<T>> {
  public:
    ~ConstUnTimed() override {}
    void SetOutputToZero() override { this->output[0] = T(0); }
};

}  // namespace QuillonModelBuilder
