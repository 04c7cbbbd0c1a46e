#pragma once

#include <cstddef>

#include "kernel/circular_buffer.h"
#include "kernel/dfmodel.h"

namespace QuillonModelBuilder {

// Divides the six coefficients N0, N1, N2, D0, D1, D2 of one section by its
// D0 (which the caller has checked is usable) and sets D0 to 1.
inline void DivideSectionByD0(double* pSection) {
    const double d0 = pSection[3];
    pSection[0] = pSection[0] / d0;
    pSection[1] = pSection[1] / d0;
    pSection[2] = pSection[2] / d0;
    pSection[4] = pSection[4] / d0;
    pSection[5] = pSection[5] / d0;
    pSection[3] = 1.0;
}

// A cascade of second-order IIR sections in direct form II.  Section s has
// the six coefficients m_Taps[6s .. 6s+5] = N0, N1, N2, D0, D1, D2 and
// realises (N0 + N1 z^-1 + N2 z^-2) / (D0 + D1 z^-1 + D2 z^-2); Initialize
// divides each section by its D0, so every D0 is 1 afterwards.  Per sample
// and section, with w1 = w[k-1] and w2 = w[k-2] of that section:
//     w0 = (x - D1*w1) - D2*w2,   y = (N0*w0 + N1*w1) + N2*w2,
// and y is the next section's x.  The output bus taps the cascade from the
// end: bus port k carries the signal after section n-1-k, so port 0 is the
// final output.
//
// The derived block owns the tap array: it allocates m_Taps, sets
// m_iNumTaps before Initialize and frees it.  The owner attaches the item
// arrays of m_dInput and of the bus ports; none of them is owned here.
class BiquadCascade : public DFModel {
  public:
    BiquadCascade();
    ~BiquadCascade() override;

    BiquadCascade(const BiquadCascade&) = delete;
    BiquadCascade& operator=(const BiquadCascade&) = delete;

    // Checks the tap count, normalises each section by its D0, zeroes the
    // state and checks the number of outputs.  False after a posted error.
    bool Initialize() override;
    // Filters the current input item.  Only valid after a successful
    // Initialize, with the input and every bus port attached.
    bool Run() override;
    bool Finalize() override;

    // The cascade's step, shared by Run and the models' block-wise paths:
    // `count` consecutive firings on x[0..count), the final output to y
    // (which may be x itself; with no sections y is x).  Bus ports after 0
    // get the last firing's values, as that many firings of Run leave them;
    // port 0 is left to the caller.
    void Filter(const double* x, double* y, size_t count);

  protected:
    double* m_Taps;  // 6 per section, not owned by this class
    int m_iNumTaps;

  public:
    CircularBuffer<double> m_dInput;
    CircularBufferBusT<CircularBuffer<double>> m_dOutput;

  protected:
    double* m_pDelay1;  // w[k-1] of each section, owned
    double* m_pDelay2;  // w[k-2] of each section, owned
    // Sections in the state arrays.  Changed only together with them, so Run
    // never walks past the state even after a failed Initialize.
    size_t m_iNumBiquads;
};

}  // namespace QuillonModelBuilder
