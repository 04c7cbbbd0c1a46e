#pragma once

#include <complex>
#include <string>
#include <vector>

#include "blocks/fir_kernel.h"
#include "blocks/sliding_line.h"
#include "kernel/circular_buffer.h"
#include "kernel/dfmodel.h"

namespace QuillonModelBuilder {

// Output low-pass filter of every model: an FIR filter whose taps sample the
// impulse response of a Bessel (Thomson) low-pass of order 1 to 6.
//
// Initialize designs the taps once: the response θn(0) / θn(iω) is sampled on
// an FFTSize-point grid whose frequency axis maps Bandwidth / 2 onto the
// order's normalised cut-off ω0, transformed back by the inverse FFT, and the
// NumTaps points around time 0 become the taps, tap NumTaps / 2 being time 0.
// No window and no gain normalisation: the taps sum to the truncated
// response's DC gain.  Run is y[n] = Σ m_FirTaps[k]·x[n − k], x = 0 before the
// first sample.
//
// The design maths (BesselPoly, the FFT routines, DesignTaps) are static and
// can be used without a block.
class BesselLPF : public DFModel {
  public:
    // Parameters, set by the owner before Setup.  The constructor zeroes them,
    // so a block whose owner forgot one fails Setup instead of reading garbage.
    double Bandwidth = 0.0;   // Hz; twice the frequency of the -3 dB point
    int BesselOrder = 0;      // 1 to 6
    int NumTaps = 0;          // at least 3 and below FFTSize
    double SampleRate = 0.0;  // samples per second
    int FFTSize = 0;          // at least 16, a power of two

    CircularBuffer<double> Input;
    CircularBuffer<double> Output;

    std::vector<double> m_FirTaps;  // NumTaps taps made by Initialize
    // The last NumTaps inputs, used as a ring, and the position of the newest
    // sample in it.  While block-wise runs follow each other the history
    // lives in the scratch line instead (see Filter); the next single-sample
    // run or Initialize puts it back here first.
    std::vector<double> m_History;
    int m_iHistoryIndex = 0;

    // Largest FFTSize accepted: the design holds two arrays of FFTSize
    // complex points (32 MiB at this size) and indexes the transform with
    // int.
    static constexpr int kMaxFFTSize = 1 << 20;

    // Checks the parameters in a fixed order and stops at the first failure
    // (one PostError line, false).  NumTaps above 256 only warns.  A Bandwidth
    // or SampleRate of +inf fails right after its range test.  An FFTSize
    // that is no power of two or above kMaxFFTSize is rejected last: the
    // transform cannot take it.  Parameters that pass are then designed once,
    // and taps that are not all finite fail with a line naming SampleRate and
    // Bandwidth.
    bool Setup() override;
    // Designs the taps and sizes the history (kept items stay, new ones are
    // 0).  Parameters that Setup would reject, or a design that is not
    // finite, fail here with Setup's message and leave the taps as they were.
    bool Initialize() override;
    // One firing: Filter on the current input item.
    bool Run() override;
    bool Finalize() override;

    // The filter's step, shared by Run and the models' block-wise paths:
    // `count` consecutive firings on x[0..count), outputs to y (which may be
    // x itself).  A short run goes sample by sample on the ring; a longer one
    // appends the samples to the scratch line behind the history and
    // computes sixteen outputs at a time (SpacedFir), each summed in the same
    // tap order.  The history stays in the scratch line from one block-wise
    // run to the next, so a run of a few dozen samples costs no more per
    // sample than a long one.
    void Filter(const double* x, double* y, size_t count);

    // Reverse Bessel polynomial of the given order at s; orders other than 1
    // to 5 evaluate order 6.
    static std::complex<double> BesselPoly(int iOrder, std::complex<double> s);

    // In-place radix-2 FFT of n complex points stored interleaved (re, im) in
    // 2n doubles.  isign 1: X[k] = Σ x[j]·e^(−2πi·jk/n); −1: the same with
    // +2πi.  Unscaled.  n must be a power of two; any other n leaves the data
    // untouched.
    static void fft_rif(double* pData, int n, int isign);
    // Transforms the first n elements of x in place through fft_rif and, when
    // isign is not 1, divides the result by n.  Does nothing when n is not a
    // power of two or exceeds x.size().
    static void fft_cx(std::vector<std::complex<double>>& x, int n, int isign);
    // Same as fft_cx; pass −1 for the scaled inverse.
    static void ifft_cx(std::vector<std::complex<double>>& x, int n, int isign);

    // Normalised -3 dB frequency of the Bessel response of the given order
    // (orders outside 1 to 6 take order 6's).
    static double CutoffOmega(int iOrder);
    // The tap design of Initialize, for parameters that pass Setup.
    static std::vector<double> DesignTaps(double dBandwidth, int iBesselOrder, int iNumTaps,
                                          double dSampleRate, int iFFTSize);

  private:
    // Outputs per pass of the unrolled path; the scratch line has room for
    // it from Initialize on, so Filter allocates nothing.
    static constexpr size_t kBlockChunk = 1024;
    static constexpr size_t kMinBlock = 16;
    // The block-wise path's samples; while m_bHistoryInScratch, its history
    // (the NumTaps - 1 inputs before the next one) is the filter's.
    SlidingLine m_Scratch;
    bool m_bHistoryInScratch = false;
    SimdLevel m_Simd = SimdLevel::kBaseline;

    // Moves the history from the scratch line back into the ring, the next
    // sample's slot at 0, when it lives there.
    void HistoryToRing();

    // First failing parameter check's message, or empty; posts the NumTaps
    // speed warning when bWarn is set.
    std::string CheckParameters(bool bWarn);
    std::string NotFiniteTapsText() const;
};

}  // namespace QuillonModelBuilder
