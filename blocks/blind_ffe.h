#pragma once

#include <cstddef>
#include <vector>

#include "blocks/fir_kernel.h"
#include "blocks/matrix.h"
#include "blocks/sliding_line.h"
#include "kernel/circular_buffer.h"
#include "kernel/dfmodel.h"

namespace QuillonModelBuilder {

// Feed-forward equaliser with fixed weights on a tapped delay line whose taps
// lie SamplesPerBit samples apart:
//   y[n] = Σ_k Coefficients[k] · x[n − k·SamplesPerBit],  summed in increasing k,
// so weight 0 multiplies the newest sample.  No normalisation.  The owner
// sets the weights and the spacing, then calls Initialize (there is no Setup
// of its own).
class BlindFFE : public DFModel {
  public:
    CircularBuffer<double> input;
    CircularBuffer<double> output;

    Matrix<double> Coefficients;  // tap weights in storage order; 1 x 1 holding 1.0
    int SamplesPerBit = 16;       // tap spacing in samples

    // The delay line: item j (the sample j firings old) lives in slot
    // (m_iDelayLinePos + j) mod m_iDelayLineLength, a ring instead of a block
    // move per sample.  While block-wise runs follow each other the line
    // lives in the scratch line instead (see Filter); the next single-sample
    // run or Initialize puts it back here first.
    std::vector<double> m_DelayLine;
    size_t m_iDelayLineLength = 0;

    // Longest delay line accepted (32 MiB of samples).
    static constexpr size_t kMaxDelayLineLength = size_t{1} << 22;

    BlindFFE();

    // Sizes the line to SamplesPerBit × the number of weights.  A second call
    // keeps the samples that still fit (item j stays the sample j firings old)
    // and adds zeros.  Fails for a spacing below 1, no weights, a line longer
    // than kMaxDelayLineLength or a weight that is inf or NaN.
    bool Initialize() override;
    // One firing: Filter on the current input item.
    bool Run() override;
    bool Finalize() override;

    // The equaliser's step, shared by Run and the models' block-wise paths:
    // `count` consecutive firings on x[0..count), outputs to y (which may be
    // x itself).  A short run goes sample by sample on the ring; a longer one
    // appends the samples to the scratch line behind the delay line and
    // computes sixteen outputs at a time (SpacedFir), with the same sums in
    // the same order.  The delay line stays in the scratch line from one
    // block-wise run to the next, so a run of a few dozen samples costs no
    // more per sample than a long one.
    void Filter(const double* x, double* y, size_t count);

  private:
    // Outputs per pass of the unrolled path; the scratch line has room for
    // it from Initialize on, so Filter allocates nothing.
    static constexpr size_t kBlockChunk = 1024;
    static constexpr size_t kMinBlock = 16;
    // Longest line the unrolled path takes: it copies the line to the start
    // of the scratch line every kBlockChunk samples or so, which for a
    // longer line costs more than the ring walk saves.
    static constexpr size_t kMaxUnrolledLine = 4 * kBlockChunk;
    // The block-wise path's samples; while m_bLineInScratch, its history is
    // the delay line (item 0 the newest sample).
    SlidingLine m_Scratch;
    bool m_bLineInScratch = false;
    SimdLevel m_Simd = SimdLevel::kBaseline;

    // Moves the delay line from the scratch line back into the ring, item 0
    // at slot 0, when it lives there.
    void LineToRing();

    size_t m_iDelayLinePos = 0;  // slot of item 0, the newest sample
    size_t m_iTapSpacing = 0;    // SamplesPerBit at Initialize
    size_t m_iNumTaps = 0;       // weights at Initialize
};

}  // namespace QuillonModelBuilder
