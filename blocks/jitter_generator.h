#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "blocks/fir_kernel.h"
#include "kernel/RandomNumberGenerator.h"
#include "kernel/circular_buffer.h"
#include "kernel/dfmodel.h"

namespace QuillonModelBuilder {

// Adds timing jitter: the output is the input resampled, by linear
// interpolation inside a window of the last W = 2·Latency + 1 samples, at its
// nominal time Latency samples ago shifted by the jitter in force.
//
// The bit phase is tracked from strict sign changes of the input.  At mid-bit
// a new jitter value RJ·N(0,1) + U(−DJ/2, DJ/2) is drawn (Gaussian first) and
// clamped to ±(Latency − 1)·SampleInterval, inside the window.  The shift is
// tapered by the phase of the sample being output: full near the sign
// changes, about zero at mid-bit where the value changes.  With RJ = DJ = 0
// the block is a delay of Latency samples; Latency 0 passes the input
// straight through.
//
// Both generators are recreated with seed 5489 by every Initialize, so every
// run adds the same jitter.
class JitterGenerator : public DFModel {
  public:
    CircularBuffer<double> Input;
    CircularBuffer<double> Output;

    int SamplesPerBit = 16;         // at least 4
    double SampleInterval = 1e-10;  // seconds between samples
    int m_iWindowLength = 0;        // 2·Latency + 1, set by Setup
    int Latency = 8;                // samples; 0 to SamplesPerBit / 2
    double RJ = 0.0;                // seconds, standard deviation of the random part
    double DJ = 0.0;                // seconds, peak-to-peak span of the uniform part

    std::unique_ptr<CNormal> m_pNormal;
    std::unique_ptr<CUniform> m_pUniform;

    int64_t m_iSampleCount = 0;  // samples run since Initialize

    // The last W inputs with their nominal times (s), bit phases and the
    // jitter in force when each arrived.  The four windows are rings sharing
    // m_iWindowStart, the slot of the oldest item; WindowSlot maps a window
    // position (0 oldest, W − 1 newest) to its slot.  While block-wise runs
    // follow each other, the items live in the linear windows of those runs
    // instead; the next single-sample run, Initialize or SyncWindows puts
    // them back here.
    std::vector<double> m_SampleWindow;
    std::vector<double> m_TimeWindow;
    std::vector<int> m_PhaseWindow;
    std::vector<double> m_JitterWindow;
    int m_iWindowStart = 0;

    double m_dPreviousInput = 0.0;
    int m_iBitPhase = 0;     // samples since the last sign change, modulo SamplesPerBit
    double m_dJitter = 0.0;  // seconds, the value in force

    // Largest Latency accepted: the four windows hold 2·Latency + 1 items of
    // 28 bytes together, about 59 MB at this limit.
    static constexpr int kMaxLatency = 1 << 20;

    // Tests the parameters in a fixed order and stops at the first failure
    // (one PostError line, false); sets m_iWindowLength once Latency passed.
    // Beyond the range tests it refuses a finite SampleInterval above 1e280
    // (sample times would overflow), a Latency above kMaxLatency, and RJ or
    // DJ of +inf; a SampleInterval of +inf passes and Initialize refuses it.
    // Leaves the port rates alone.
    bool Setup() override;
    // Recreates the generators and refills the windows and counters.  A
    // window length that Setup did not derive from the current Latency, or
    // a SampleInterval that is not finite, fails.
    bool Initialize() override;
    // One firing: Generate on the current input item.
    bool Run() override;
    // The block's step, shared by Run and the models' block-wise paths:
    // `count` consecutive firings on x[0..count), outputs to y (which may be
    // x itself).  Draws exactly what `count` firings draw, in their order.
    void Generate(const double* x, double* y, size_t count);
    // Deletes the generators; the windows stay until destruction.
    bool Finalize() override;
    // Puts the window items back into the rings when block-wise runs left
    // them in the linear windows, for an owner that reads or writes the
    // rings between runs.
    void SyncWindows();

    // The taper of step 4 for every bit phase 0 .. SamplesPerBit, made by
    // Initialize from the same expression Run would evaluate; used only while
    // SamplesPerBit and the window length are the ones it was made for.
    std::vector<double> m_Taper;
    int m_iTaperSamplesPerBit = -1;
    int m_iTaperWindowLength = -1;

    int WindowSlot(int iPosition) const {
        const int j = m_iWindowStart + iPosition;
        const int w = static_cast<int>(m_SampleWindow.size());
        return j >= w ? j - w : j;
    }

  private:
    // Samples per pass of the two-pass path, shortest run that takes it and
    // longest window it takes; its four linear windows (the W items of the
    // last firing's window, then the pass) are sized by Initialize.  While
    // m_bWindowsInLinear, the window items are at [m_iLinearBase,
    // m_iLinearBase + W) of the linear windows, not in the rings, and a
    // pass appends behind them; they slide back to the start when a pass
    // would not fit.
    static constexpr size_t kBlockChunk = 1024;
    static constexpr size_t kMinBlock = 16;
    static constexpr int kMaxLinearWindow = 4096;
    std::vector<double> m_LinearSample;
    std::vector<double> m_LinearTime;
    std::vector<int> m_LinearPhase;
    std::vector<double> m_LinearJitter;
    size_t m_iLinearBase = 0;
    bool m_bWindowsInLinear = false;
    // Set by a pass whose items left in the linear windows hold no jitter
    // other than ±0 and only nominal times and firings' phases, for the
    // SamplesPerBit and SampleInterval it ran with and the first sample of
    // the next pass; the next pass then skips its checks of those items.
    struct QuietHistory {
        bool bValid = false;
        int iSamplesPerBit = 0;
        double dSampleInterval = 0.0;
        int64_t iFirstSample = 0;
    };
    QuietHistory m_QuietHistory;
    // For passes without jitter (see GenerateInPasses): the instruction set
    // of their outputs, taken at Initialize; the strict sign changes of a
    // pass, a bit a firing; and the least offset that takes the interval
    // right of position L (LeastOffsetReaching), for the SampleInterval and
    // Latency it was found for.
    SimdLevel m_Simd = SimdLevel::kBaseline;
    uint64_t m_SignChange[(kBlockChunk + kMaxLinearWindow / 2 + 63) / 64];
    double m_dUpperOffset = 0.0;
    double m_dUpperOffsetT = 0.0;
    int m_iUpperOffsetL = -1;

    // What steps 1 and 2 carry from one firing to the next: m_dPreviousInput,
    // m_iBitPhase and m_dJitter themselves (the ring path), or locals that
    // a pass copies them to, so that its loops keep them in registers.
    struct BitPhaseState {
        double& dPrevious;
        int& iPhase;
        double& dJitter;
    };

    // Steps 1 and 2 of a firing on input x: the bit phase, and at mid-bit a
    // new jitter value drawn and kept inside the window of half-width L;
    // true when it drew.  Both paths below fire every firing through it,
    // except the firings of a pass without jitter that have no sign change
    // and no mid-bit: for those the pass adds up what this would do to the
    // phase, 1 a firing (see GenerateInPasses).
    inline bool AdvanceBitPhase(const BitPhaseState& s, double x, int S, int L, double T);

    // Firings one at a time on the rings: Run's own sequence of steps.
    void GenerateOnRings(const double* x, double* y, size_t count);
    // The same firings in two passes over linear windows: first the bit
    // phases, draws and window items of every sample in order (the only
    // part that depends on the previous sample), then each output from its
    // own window, independent of the others.  Needs W > 1 and the taper
    // table.
    //
    // While no window holds a jitter other than ±0 and every time is its
    // sample's number × SampleInterval (every receiver: RJ = DJ = 0), the
    // outputs are the interpolation at the nominal times (NominalOutputs,
    // same bits, many at once), computed first; pass 1 then fires only the
    // firings with a sign change or a mid-bit, and counts the others a run
    // at a time, as each of them only adds 1 to the phase (modulo
    // SamplesPerBit).  A jitter other than ±0 drawn on the way sends the
    // outputs that see it, and every firing after it, through every step.
    void GenerateInPasses(const double* x, double* y, size_t count);
};

}  // namespace QuillonModelBuilder
