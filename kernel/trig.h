#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/circular_buffer.h"
#include "kernel/dfmodel.h"

namespace QuillonModelBuilder {

// Elementwise function blocks.  Each firing reads the current item of
// m_dInput and writes the current item of m_dOutput.  An input outside the
// range where a block computes its function posts one line through
// DFErrorHandler::PostError, writes the block's fixed substitute and returns
// false.  Every test is a strict comparison, so NaN passes them all and
// yields the formula's NaN with the result true.  No state: Initialize and
// Finalize do nothing, and a firing depends on its input item only.
//
// CTrig and TrigTanh live in trig_tanh.cpp (the swing stages of every
// transmitter need them); the other fifteen in trig_family.cpp.
class CTrig : public DFModel {
  public:
    CircularBuffer<double> m_dInput;
    CircularBuffer<double> m_dOutput;

    CTrig() {}
    bool Initialize() override;
    bool Finalize() override;
    ~CTrig() override;
};

class TrigSin : public CTrig {
  public:
    bool Run() override;
};
class TrigCos : public CTrig {
  public:
    bool Run() override;
};
// Reduces the angle into [0, pi] before evaluating; poles are tested there.
class TrigTan : public CTrig {
  public:
    bool Run() override;
};
// Reduces the angle into [0, pi] before evaluating; poles are tested there,
// and next to pi/2 the first-order value pi/2 - y is written.
class TrigCot : public CTrig {
  public:
    bool Run() override;
};
class TrigAsin : public CTrig {
  public:
    bool Run() override;
};
class TrigAcos : public CTrig {
  public:
    bool Run() override;
};
class TrigAtan : public CTrig {
  public:
    bool Run() override;
};
class TrigAcot : public CTrig {
  public:
    bool Run() override;
};
class TrigSinh : public CTrig {
  public:
    bool Run() override;
};
class TrigCosh : public CTrig {
  public:
    bool Run() override;
};
// Run and the models' block-wise paths share Evaluate.  An argument with
// the bits of the previous one takes the previous value: an NRZ input
// repeats its level for a whole bit.
class TrigTanh : public CTrig {
  public:
    bool Run() override;
    void Evaluate(const double* x, double* y, size_t count);

  private:
    uint64_t m_iLastArgumentBits = 0;
    double m_dLastValue = 0.0;  // tanh of the argument with m_iLastArgumentBits (tanh(+0) = +0)
};
class TrigCoth : public CTrig {
  public:
    bool Run() override;
};
class TrigAsinh : public CTrig {
  public:
    bool Run() override;
};
class TrigAcosh : public CTrig {
  public:
    bool Run() override;
};
class TrigAtanh : public CTrig {
  public:
    bool Run() override;
};
class TrigAcoth : public CTrig {
  public:
    bool Run() override;
};

}  // namespace QuillonModelBuilder
