#include "blocks/jitter_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "blocks/jitter_nominal.h"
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
    double y;
    Interpolate(y, t, w.Time(o), w.Time(o + 1), w.Sample(o), w.Sample(o + 1));
    return y;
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
    m_bWindowsInLinear = false;
    m_iLinearBase = 0;
    m_QuietHistory.bValid = false;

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
        W > 1 && W <= kMaxLinearWindow ? static_cast<size_t>(W) + kBlockChunk : 0;
    m_LinearSample.assign(iLinear, 0.0);
    m_LinearTime.assign(iLinear, 0.0);
    m_LinearPhase.assign(iLinear, 0);
    m_LinearJitter.assign(iLinear, 0.0);
    m_Simd = SelectedSimdLevel();
    return true;
}

inline bool JitterGenerator::AdvanceBitPhase(const BitPhaseState& s, double x, int S, int L,
                                             double T) {
    // 1. Bit phase: reset by a strict sign change only; a sample of exactly 0
    //    never counts as one.
    if (s.dPrevious * x < 0.0) {
        s.iPhase = 0;
    } else if (++s.iPhase >= S) {
        s.iPhase = 0;
    }
    s.dPrevious = x;

    // 2. New jitter value at mid-bit, kept inside the window.  The two draws
    //    are separate statements: the Gaussian value must come first.
    if (s.iPhase == S / 2 && m_pNormal && m_pUniform) {
        const double dGauss = (*m_pNormal)();
        const double dUniform = (*m_pUniform)();
        double v = RJ * dGauss + dUniform;
        if (v > (L - 1) * T) {
            v = (L - 1) * T;
        } else if (v < (L - 1) * (-T)) {
            v = (L - 1) * (-T);
        }
        s.dJitter = v;
        return true;
    }
    return false;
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
                         m_LinearSample.size() == static_cast<size_t>(W) + kBlockChunk;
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
    const int64_t n0 = m_iSampleCount;

    // The last firing's window at [base, base + W) of the linear windows:
    // from the rings (oldest first), or left there by the previous pass and
    // slid back to the start when this pass would not fit behind it.
    if (!m_bWindowsInLinear) {
        for (int p = 0; p < W; ++p) {
            const int slot = WindowSlot(p);
            m_LinearSample[static_cast<size_t>(p)] = m_SampleWindow[slot];
            m_LinearTime[static_cast<size_t>(p)] = m_TimeWindow[slot];
            m_LinearPhase[static_cast<size_t>(p)] = m_PhaseWindow[slot];
            m_LinearJitter[static_cast<size_t>(p)] = m_JitterWindow[slot];
        }
        m_iLinearBase = 0;
        m_bWindowsInLinear = true;
    } else if (m_iLinearBase + static_cast<size_t>(W) + count > m_LinearSample.size()) {
        const size_t b = m_iLinearBase;
        const size_t n = static_cast<size_t>(W);
        std::memmove(m_LinearSample.data(), m_LinearSample.data() + b, n * sizeof(double));
        std::memmove(m_LinearTime.data(), m_LinearTime.data() + b, n * sizeof(double));
        std::memmove(m_LinearPhase.data(), m_LinearPhase.data() + b, n * sizeof(int));
        std::memmove(m_LinearJitter.data(), m_LinearJitter.data() + b, n * sizeof(double));
        m_iLinearBase = 0;
    }
    // Item p of the pass's windows is window position p + 1: the newest
    // W − 1 items, then the pass.
    double* pX = m_LinearSample.data() + m_iLinearBase + 1;
    double* pTime = m_LinearTime.data() + m_iLinearBase + 1;
    int* pPhase = m_LinearPhase.data() + m_iLinearBase + 1;
    double* pJitter = m_LinearJitter.data() + m_iLinearBase + 1;

    // The newest W − 1 items, item p from sample n0 − H + p.  Their phases
    // are 0 .. S (Initialize's are 1 .. S, a firing's 0 .. S − 1), which the
    // taper lookup of pass 2 relies on; a window that holds any other is
    // left to the ring path.  Pass 2 also wants to know the first item
    // whose jitter is not ±0, and whether every time is its sample's
    // number × T (not so once SampleInterval changed after Initialize).
    // The previous pass may already know the answers for the items it left:
    // none with a jitter other than ±0, every time nominal, every phase a
    // firing's, for this same SamplesPerBit, SampleInterval and first
    // sample.
    bool bPhasesInRange = true;
    size_t iFirstJitter = H + count;  // linear index; none yet
    bool bNominalTimes = T > 0.0 && T <= kMaxSampleInterval && n0 >= 0 &&
                         n0 + static_cast<int64_t>(count) <= kMaxNominalSample;
    const bool bKnownQuiet = m_QuietHistory.bValid && m_QuietHistory.iSamplesPerBit == S &&
                             m_QuietHistory.dSampleInterval == T &&
                             m_QuietHistory.iFirstSample == n0;
    m_QuietHistory.bValid = false;
    if (!bKnownQuiet) {
        double dSample = static_cast<double>(n0 - static_cast<int64_t>(H));  // exact when nominal
        for (size_t p = 0; p < H; ++p, dSample += 1.0) {
            bPhasesInRange &= pPhase[p] >= 0 && pPhase[p] <= S;
            if (pJitter[p] != 0.0 && iFirstJitter > p) iFirstJitter = p;
            bNominalTimes &= pTime[p] == dSample * T;
        }
    }
    if (!bPhasesInRange) {
        GenerateOnRings(px, py, count);
        return;
    }
    std::memcpy(pX + H, px, count * sizeof(double));
    double dPrevious = m_dPreviousInput;
    int iPhase = m_iBitPhase;
    double dJitter = m_dJitter;
    const BitPhaseState state{dPrevious, iPhase, dJitter};
    if (state.dJitter != 0.0 && iFirstJitter > H) iFirstJitter = H;

    // While every jitter is ±0 and the times are nominal, pass 2 comes
    // first: every output as if that stays so, and the sign changes pass 1
    // needs, in one sweep.  Should pass 1 draw a jitter that is not ±0,
    // the outputs that see it are done again below.
    const bool bCounting = iFirstJitter == H + count && bNominalTimes;
    if (bCounting) {
        if (m_dUpperOffsetT != T || m_iUpperOffsetL != L) {
            m_dUpperOffset = LeastOffsetReaching(L, T);
            m_dUpperOffsetT = T;
            m_iUpperOffsetL = L;
        }
        NominalOutputs(pX, py, count, static_cast<double>(n0 - 2 * L), L, T, m_dUpperOffset,
                       m_SignChange, m_Simd);
    }

    // Pass 1, in order: steps 1 and 2 of every firing; the linear windows
    // are its step 3.  Pass 2 reads a phase and a jitter only where the
    // jitter is not ±0, and the rings take the last W firings' items.  So
    // while counting, the firings without a sign change or a mid-bit are
    // counted a run at a time, as each of them only adds 1 to the phase
    // (S wrapping to 0), and only the last W firings' items are written.
    // The others are fired one by one.  Once a jitter is not ±0, every
    // firing is fired and its items written.
    const size_t iKeep = count > H ? count - H - 1 : 0;  // the rings' first pass index
    size_t i = 0;
    if (bCounting) {
        const int64_t M = S / 2;
        size_t iSign = 0;  // the first sign change from i on (firing j's is bit j + L)
        while (i < count) {
            // The firings from i on that only count, up to the next sign
            // change: phases p + 1 .. M − 1, or p + 1 .. S − 1 and then
            // 0 .. M − 1.  Firing 0 compares with the previous input held in
            // the state, and a phase of S or more (SamplesPerBit changed) is
            // left to the firing as written.
            const int64_t p = state.iPhase;
            const int64_t iQuiet = p < M ? M - 1 - p : (p < S ? S - 1 - p + M : 0);
            if (i > 0 && iQuiet > 0) {
                if (iSign < i) {
                    iSign = NextSignChange(m_SignChange, i + static_cast<size_t>(L),
                                           count + static_cast<size_t>(L)) -
                            static_cast<size_t>(L);
                }
                const size_t e = std::min(iSign, i + std::min(static_cast<size_t>(iQuiet), count));
                if (e > i) {
                    for (size_t k = std::max(i, iKeep); k < e; ++k) {
                        const int q = state.iPhase + static_cast<int>(k + 1 - i);
                        pPhase[H + k] = q < S ? q : q - S;
                        pJitter[H + k] = state.dJitter;
                    }
                    const int q = state.iPhase + static_cast<int>(e - i);
                    state.iPhase = q < S ? q : q - S;
                    state.dPrevious = pX[H + e - 1];
                    i = e;
                    if (i == count) break;
                }
            }
            // A sign change, a mid-bit or firing 0: fired as written.
            const bool bJitter = AdvanceBitPhase(state, pX[H + i], S, L, T) && state.dJitter != 0.0;
            if (i >= iKeep || bJitter) {
                pPhase[H + i] = state.iPhase;
                pJitter[H + i] = state.dJitter;
            }
            ++i;
            if (bJitter) {
                iFirstJitter = H + i - 1;
                break;
            }
        }
    }
    for (; i < count; ++i) {
        if (AdvanceBitPhase(state, pX[H + i], S, L, T) && state.dJitter != 0.0 &&
            iFirstJitter == H + count) {
            iFirstJitter = H + i;
        }
        pPhase[H + i] = state.iPhase;
        pJitter[H + i] = state.dJitter;
    }
    m_dPreviousInput = dPrevious;
    m_iBitPhase = iPhase;
    m_dJitter = dJitter;

    // Pass 2 for the firings that see a jitter other than ±0 (firing i
    // reads its jitter at item i + L) or a time that is not nominal: every
    // step, on the windows of items i .. i + W − 1.
    const size_t iNominal = bCounting ? std::min(count, iFirstJitter > static_cast<size_t>(L)
                                                            ? iFirstJitter - static_cast<size_t>(L)
                                                            : 0)
                                      : 0;
    // The times of the pass's items are their samples' nominal times, as the
    // rings would hold them: every one that pass 2 reads, and those of the
    // last firing's window, which stays for the next pass or SyncWindows.
    const size_t iFirstTime = std::max(H, std::min(iNominal, count - 1));
    for (size_t j = iFirstTime; j < H + count; ++j) {
        pTime[j] = static_cast<double>(n0 + static_cast<int64_t>(j - H)) * T;
    }
    if (iNominal < count) {
        const double* pTaper = m_Taper.data();
        for (size_t k = iNominal; k < count; ++k) {
            const LinearView w(pX + k, pTime + k, pPhase + k, pJitter + k, pTaper, W);
            py[k] = OutputAt(w, n0 + static_cast<int64_t>(k), L, W, T);
        }
    }

    // The last firing's window stays where it is, at [count − 1, H + count)
    // of the pass's windows, for the next pass or SyncWindows.
    m_iLinearBase += count;
    m_iSampleCount = n0 + static_cast<int64_t>(count);
    // What the next pass would find in the items left here, when it is all
    // quiet: their phases are firings' (0 .. S − 1) or were checked above,
    // their times nominal, and no jitter other than ±0 came in.
    if (bNominalTimes && iFirstJitter == H + count) {
        m_QuietHistory = {true, S, T, m_iSampleCount};
    }
}

void JitterGenerator::SyncWindows() {
    if (!m_bWindowsInLinear) return;
    m_bWindowsInLinear = false;
    m_QuietHistory.bValid = false;
    const size_t b = m_iLinearBase;
    const int W = static_cast<int>(m_SampleWindow.size());
    for (int p = 0; p < W; ++p) {
        const size_t j = b + static_cast<size_t>(p);
        m_SampleWindow[p] = m_LinearSample[j];
        m_TimeWindow[p] = m_LinearTime[j];
        m_PhaseWindow[p] = m_LinearPhase[j];
        m_JitterWindow[p] = m_LinearJitter[j];
    }
    m_iWindowStart = 0;
}

void JitterGenerator::GenerateOnRings(const double* px, double* py, size_t count) {
    SyncWindows();
    const int W = static_cast<int>(m_SampleWindow.size());
    const int L = (W - 1) / 2;
    const int S = SamplesPerBit;
    const double T = SampleInterval;
    const bool bTable = m_iTaperSamplesPerBit == S && m_iTaperWindowLength == W;
    const RingView ring(*this, bTable, L, S);
    const BitPhaseState state{m_dPreviousInput, m_iBitPhase, m_dJitter};
    for (size_t iSample = 0; iSample < count; ++iSample) {
        const double x = px[iSample];
        const int64_t n = m_iSampleCount;
        // 1. and 2.
        AdvanceBitPhase(state, x, S, L, T);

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
    SyncWindows();
    m_pNormal.reset();
    m_pUniform.reset();
    return true;
}

}  // namespace QuillonModelBuilder
