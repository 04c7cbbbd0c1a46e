#include "blocks/jitter_generator.h"

#include <algorithm>
#include <cmath>

#include "blocks/parameter_text.h"
#include "kernel/df_error_handler.h"

namespace QuillonModelBuilder {

namespace {

// Taper weight of step 4 in Run for bit phase d, latency L and S samples a
// bit: 1 near the sign changes, about 0 at mid-bit.
inline double TaperOf(int d, int L, int S) {
    const int h = L / 2;
    double g = 1.0;
    if (h <= d && d <= S - h) {
        // S − 2h + 1 in double: with h = 0 and S = INT_MAX the int sum would
        // overflow.  Every term is an exact integer, so the value is the same.
        const double q = static_cast<double>(d - h) / (static_cast<double>(S - 2 * h) + 1.0);
        g = std::fabs(1.0 + std::cos(q * 2.0 * 3.141592653589793)) * 0.5;
    }
    return g;
}

// Longest taper table made at Initialize (one double per bit phase); a
// longer bit evaluates the taper per sample.
constexpr int kMaxTaperTable = 1 << 16;

// Sample times are n × SampleInterval for a 64-bit sample count n, and the
// block takes differences of two of them: with the interval at most this, no
// time can overflow even after 2^64 samples.
constexpr double kMaxSampleInterval = 1e280;

// The window of one firing seen by position: 0 is the oldest item, W − 1 the
// newest.  RingView reads the block's rings as they stand after the shift
// of At(oldest slot, newest slot), LinearView the linear windows of the
// two-pass path from the firing's oldest item on.  Each also says how it
// finds the taper of the phase at a position.
class RingView {
  public:
    RingView(const JitterGenerator& j, bool bTable, int L, int S)
        : m_pX(j.m_SampleWindow.data()),
          m_pTime(j.m_TimeWindow.data()),
          m_pPhase(j.m_PhaseWindow.data()),
          m_pJitter(j.m_JitterWindow.data()),
          m_pTaper(j.m_Taper.data()),
          m_iW(static_cast<int>(j.m_SampleWindow.size())),
          m_bTable(bTable),
          m_iL(L),
          m_iS(S) {}
    RingView At(int iStart, int iNewest) const {
        RingView w = *this;
        w.m_iStart = iStart;
        w.m_iNewest = iNewest;
        return w;
    }
    double Sample(int p) const { return m_pX[Slot(p)]; }
    double Time(int p) const { return m_pTime[Slot(p)]; }
    double OldestTime() const { return m_pTime[m_iStart]; }
    double NewestTime() const { return m_pTime[m_iNewest]; }
    double Jitter(int p) const { return m_pJitter[Slot(p)]; }
    // A phase outside 0 .. S (SamplesPerBit changed after Initialize) or a
    // missing table takes the expression itself.
    double TaperAt(int p) const {
        const int d = m_pPhase[Slot(p)];
        return (m_bTable && d >= 0 && d <= m_iS) ? m_pTaper[d] : TaperOf(d, m_iL, m_iS);
    }

  private:
    int Slot(int p) const {
        const int j = m_iStart + p;
        return j >= m_iW ? j - m_iW : j;
    }
    const double* m_pX;
    const double* m_pTime;
    const int* m_pPhase;
    const double* m_pJitter;
    const double* m_pTaper;
    int m_iStart = 0;
    int m_iNewest = 0;
    int m_iW;
    bool m_bTable;
    int m_iL;
    int m_iS;
};

class LinearView {
  public:
    LinearView(const double* pX, const double* pTime, const int* pPhase, const double* pJitter,
               const double* pTaper, int W)
        : m_pX(pX),
          m_pTime(pTime),
          m_pPhase(pPhase),
          m_pJitter(pJitter),
          m_pTaper(pTaper),
          m_pNewestTime(pTime + (W - 1)) {}
    double Sample(int p) const { return m_pX[p]; }
    double Time(int p) const { return m_pTime[p]; }
    double OldestTime() const { return m_pTime[0]; }
    double NewestTime() const { return *m_pNewestTime; }
    double Jitter(int p) const { return m_pJitter[p]; }
    // The caller has checked that every phase is 0 .. S and the table fits.
    double TaperAt(int p) const { return m_pTaper[m_pPhase[p]]; }

  private:
    const double* m_pX;
    const double* m_pTime;
    const int* m_pPhase;
    const double* m_pJitter;
    const double* m_pTaper;
    const double* m_pNewestTime;
};

// Steps 4 to 7 of the firing that took sample n, on its window of W = 2L + 1
// items (W > 1): the output, the window resampled at the nominal time of the
// sample L firings old shifted by its tapered jitter.
template <class View>
inline double OutputAt(const View& w, int64_t n, int L, int W, double T) {
    // 4. Taper by the phase of the sample L firings old (position W − 1 − L):
    //    1 near the sign changes, about 0 at mid-bit.
    const int c = W - 1 - L;
    const double g = w.TaperAt(c);

    // 5. Sampling time, kept inside the window.
    const double dTimeOldest = w.OldestTime();
    const double dTimeNewest = w.NewestTime();
    double t = g * w.Jitter(c) + static_cast<double>(n - L) * T;
    if (t < dTimeOldest) t = dTimeOldest;
    if (t > dTimeNewest) t = dTimeNewest;

    // 6. Interval [o, o + 1] holding t.  The comparison also catches a NaN
    //    time before it reaches the integer conversion.
    const double dOffset = (t - dTimeOldest) / T;
    const int o = (dOffset < static_cast<double>(W - 1)) ? static_cast<int>(dOffset) : W - 2;

    // 7. Linear interpolation.
    const double x0 = w.Sample(o);
    const double t0 = w.Time(o);
    return ((t - t0) * (w.Sample(o + 1) - x0)) / (w.Time(o + 1) - t0) + x0;
}

}  // namespace

bool JitterGenerator::Setup() {
    if (SamplesPerBit < 4) {
        DFErrorHandler::PostError(this, "SamplesPerBit must be larger than or equal to 4.");
        return false;
    }
    // Written as !(x > 0) so that a NaN fails too.
    if (!(SampleInterval > 0.0)) {
        DFErrorHandler::PostError(this, "SampleInterval must be a positive number.");
        return false;
    }
    // +inf passes here on purpose: a receiver's SampleRate of 0 hands this
    // block an infinite interval, and that model reports the rate through its
    // output filter's line alone.  Initialize refuses it, so no run can start.
    if (std::isfinite(SampleInterval) && SampleInterval > kMaxSampleInterval) {
        DFErrorHandler::PostError(
            this,
            ParameterText::AtMost("SampleInterval", kMaxSampleInterval, SampleInterval).c_str());
        return false;
    }
    if (Latency < 0 || Latency > SamplesPerBit / 2) {
        DFErrorHandler::PostError(this,
                                  "Latency must be lager than or equal to 0 and smaller than or "
                                  "equal to SamplesPerBit / 2.");
        return false;
    }
    if (Latency > kMaxLatency) {
        DFErrorHandler::PostError(this,
                                  ParameterText::AtMost("Latency", kMaxLatency, Latency).c_str());
        return false;
    }
    m_iWindowLength = 2 * Latency + 1;
    // Written as !(x >= 0) so that a NaN fails too.  +inf passes those tests
    // and makes the drawn values inf or NaN, so it fails right after.
    if (!(RJ >= 0.0)) {
        DFErrorHandler::PostError(this, "RJ must be larger than or equal to 0.");
        return false;
    }
    if (!std::isfinite(RJ)) {
        DFErrorHandler::PostError(this, ParameterText::NotFinite("RJ", RJ).c_str());
        return false;
    }
    if (!(DJ >= 0.0)) {
        DFErrorHandler::PostError(this, "DJ must be larger than or equal to 0.");
        return false;
    }
    if (!std::isfinite(DJ)) {
        DFErrorHandler::PostError(this, ParameterText::NotFinite("DJ", DJ).c_str());
        return false;
    }
    return true;
}

bool JitterGenerator::Initialize() {
    // Guards the window arithmetic below (modulo SamplesPerBit, window
    // positions derived from Latency) and the window allocation against a
    // block Setup never accepted.
    if (SamplesPerBit < 1 || Latency < 0 || Latency > kMaxLatency ||
        m_iWindowLength != 2 * Latency + 1) {
        DFErrorHandler::PostError(this, "Setup must succeed before Initialize.");
        return false;
    }
    // The one unusable interval Setup lets through (+inf, see Setup) would
    // make every sample time inf or NaN; it is named here.  One changed
    // after Setup fails like any other parameter Setup never accepted.
    if (!std::isfinite(SampleInterval)) {
        DFErrorHandler::PostError(
            this, ParameterText::NotFinite("SampleInterval", SampleInterval).c_str());
        return false;
    }
    if (!(SampleInterval > 0.0) || SampleInterval > kMaxSampleInterval) {
        DFErrorHandler::PostError(this, "Setup must succeed before Initialize.");
        return false;
    }
    m_pNormal.reset();
    m_pNormal.reset(new CNormal(0.0, 1.0, 5489));
    m_pUniform.reset();
    m_pUniform.reset(new CUniform(DJ * -0.5, 0.5 * DJ, 5489));

    // The zero samples continue the time axis backwards from the first input
    // (item W − 1 is time −T) and carry the phases of a signal that had been
    // running since the bit started, so the first Latency outputs are 0.
    const int W = m_iWindowLength;
    const int S = SamplesPerBit;
    m_SampleWindow.assign(W, 0.0);
    m_TimeWindow.assign(W, 0.0);
    m_PhaseWindow.assign(W, 0);
    m_JitterWindow.assign(W, 0.0);
    for (int i = 0; i < W; ++i) {
        m_TimeWindow[i] = static_cast<double>(i - W) * SampleInterval;
        m_PhaseWindow[i] = S - ((W - i) % S);
    }
    m_iWindowStart = 0;

    m_iSampleCount = 0;
    m_dPreviousInput = 0.0;
    m_iBitPhase = 0;
    m_dJitter = 0.0;

    m_Taper.clear();
    m_iTaperSamplesPerBit = -1;
    m_iTaperWindowLength = -1;
    if (S <= kMaxTaperTable) {
        const int L = (W - 1) / 2;
        m_Taper.resize(static_cast<size_t>(S) + 1);
        for (int d = 0; d <= S; ++d) m_Taper[static_cast<size_t>(d)] = TaperOf(d, L, S);
        m_iTaperSamplesPerBit = S;
        m_iTaperWindowLength = W;
    }
    const size_t iLinear =
        W > 1 && W <= kMaxLinearWindow ? static_cast<size_t>(W) - 1 + kBlockChunk : 0;
    m_LinearSample.assign(iLinear, 0.0);
    m_LinearTime.assign(iLinear, 0.0);
    m_LinearPhase.assign(iLinear, 0);
    m_LinearJitter.assign(iLinear, 0.0);
    return true;
}

inline void JitterGenerator::AdvanceBitPhase(double x, int L) {
    const int S = SamplesPerBit;
    const double T = SampleInterval;
    // 1. Bit phase: reset by a strict sign change only; a sample of exactly 0
    //    never counts as one.
    if (m_dPreviousInput * x < 0.0) {
        m_iBitPhase = 0;
    } else if (++m_iBitPhase >= S) {
        m_iBitPhase = 0;
    }
    m_dPreviousInput = x;

    // 2. New jitter value at mid-bit, kept inside the window.  The two draws
    //    are separate statements: the Gaussian value must come first.
    if (m_iBitPhase == S / 2 && m_pNormal && m_pUniform) {
        const double dGauss = (*m_pNormal)();
        const double dUniform = (*m_pUniform)();
        double v = RJ * dGauss + dUniform;
        if (v > (L - 1) * T) {
            v = (L - 1) * T;
        } else if (v < (L - 1) * (-T)) {
            v = (L - 1) * (-T);
        }
        m_dJitter = v;
    }
}

bool JitterGenerator::Run() {
    const double x = Input[0];
    double y = 0.0;
    Generate(&x, &y, 1);
    Output[0] = y;
    return true;
}

void JitterGenerator::Generate(const double* px, double* py, size_t count) {
    // Window geometry comes from the windows themselves, so a parameter
    // changed after Initialize cannot move a read out of them.
    const int W = static_cast<int>(m_SampleWindow.size());
    if (W == 0) {  // not initialised
        for (size_t i = 0; i < count; ++i) py[i] = 0.0;
        return;
    }
    const bool bPasses = count >= kMinBlock && W > 1 && m_iTaperSamplesPerBit == SamplesPerBit &&
                         m_iTaperWindowLength == W &&
                         m_LinearSample.size() == static_cast<size_t>(W) - 1 + kBlockChunk;
    if (!bPasses) {
        GenerateOnRings(px, py, count);
        return;
    }
    while (count > 0) {
        const size_t c = std::min(count, kBlockChunk);
        GenerateInPasses(px, py, c);
        px += c;
        py += c;
        count -= c;
    }
}

void JitterGenerator::GenerateInPasses(const double* px, double* py, size_t count) {
    const int W = static_cast<int>(m_SampleWindow.size());
    const int L = (W - 1) / 2;
    const int S = SamplesPerBit;
    const double T = SampleInterval;
    const size_t H = static_cast<size_t>(W) - 1;  // items kept from before the pass
    double* pX = m_LinearSample.data();
    double* pTime = m_LinearTime.data();
    int* pPhase = m_LinearPhase.data();
    double* pJitter = m_LinearJitter.data();

    // The newest W − 1 items of the rings in front (oldest first).  Their
    // phases are 0 .. S (Initialize's are 1 .. S, a firing's 0 .. S − 1),
    // which the taper lookup of pass 2 relies on; a window that holds any
    // other is left to the ring path.
    bool bPhasesInRange = true;
    for (size_t p = 0; p < H; ++p) {
        const int slot = WindowSlot(static_cast<int>(p) + 1);
        pX[p] = m_SampleWindow[slot];
        pTime[p] = m_TimeWindow[slot];
        pPhase[p] = m_PhaseWindow[slot];
        pJitter[p] = m_JitterWindow[slot];
        bPhasesInRange = bPhasesInRange && pPhase[p] >= 0 && pPhase[p] <= S;
    }
    if (!bPhasesInRange) {
        GenerateOnRings(px, py, count);
        return;
    }

    // Pass 1, in order: steps 1 to 3 of every firing.
    const int64_t n0 = m_iSampleCount;
    for (size_t i = 0; i < count; ++i) {
        const double x = px[i];
        AdvanceBitPhase(x, L);
        pX[H + i] = x;
        pTime[H + i] = static_cast<double>(n0 + static_cast<int64_t>(i)) * T;
        pPhase[H + i] = m_iBitPhase;
        pJitter[H + i] = m_dJitter;
    }

    // Pass 2: steps 4 to 7 of firing i read its window, items i .. i + W − 1.
    const double* pTaper = m_Taper.data();
    for (size_t i = 0; i < count; ++i) {
        const LinearView w(pX + i, pTime + i, pPhase + i, pJitter + i, pTaper, W);
        py[i] = OutputAt(w, n0 + static_cast<int64_t>(i), L, W, T);
    }

    // The rings again, oldest at slot 0: the last firing's window.
    m_iWindowStart = 0;
    for (int p = 0; p < W; ++p) {
        const size_t j = count - 1 + static_cast<size_t>(p);
        m_SampleWindow[p] = pX[j];
        m_TimeWindow[p] = pTime[j];
        m_PhaseWindow[p] = pPhase[j];
        m_JitterWindow[p] = pJitter[j];
    }
    m_iSampleCount = n0 + static_cast<int64_t>(count);
}

void JitterGenerator::GenerateOnRings(const double* px, double* py, size_t count) {
    const int W = static_cast<int>(m_SampleWindow.size());
    const int L = (W - 1) / 2;
    const int S = SamplesPerBit;
    const double T = SampleInterval;
    const bool bTable = m_iTaperSamplesPerBit == S && m_iTaperWindowLength == W;
    const RingView ring(*this, bTable, L, S);
    for (size_t iSample = 0; iSample < count; ++iSample) {
        const double x = px[iSample];
        const int64_t n = m_iSampleCount;
        // 1. and 2.
        AdvanceBitPhase(x, L);

        // 3. Window shift: the newest item takes the oldest item's slot.
        const int iNewest = m_iWindowStart;
        m_SampleWindow[iNewest] = x;
        m_TimeWindow[iNewest] = static_cast<double>(n) * T;
        m_PhaseWindow[iNewest] = m_iBitPhase;
        m_JitterWindow[iNewest] = m_dJitter;
        m_iWindowStart = (iNewest + 1 == W) ? 0 : iNewest + 1;

        if (W == 1) {  // Latency 0: no second point to interpolate with
            py[iSample] = x;
            ++m_iSampleCount;
            continue;
        }

        // 4. to 7.
        py[iSample] = OutputAt(ring.At(m_iWindowStart, iNewest), n, L, W, T);

        // 8.
        ++m_iSampleCount;
    }
}

bool JitterGenerator::Finalize() {
    m_pNormal.reset();
    m_pUniform.reset();
    return true;
}

}  // namespace QuillonModelBuilder
