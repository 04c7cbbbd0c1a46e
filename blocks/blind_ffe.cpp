#include "blocks/blind_ffe.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "blocks/parameter_text.h"
#include "kernel/df_error_handler.h"
#include "kernel/message_number.h"

namespace QuillonModelBuilder {

BlindFFE::BlindFFE() {
    const size_t size[2] = {1, 1};
    Coefficients.ResizeMultidimensional(2, size);
    Coefficients.GetBuffer()[0] = 1.0;
}

bool BlindFFE::Initialize() {
    if (SamplesPerBit <= 0) {
        DFErrorHandler::PostError(this, "SamplesPerBit must be a positive number.");
        return false;
    }
    const size_t iNumTaps = Coefficients.NumElements();
    if (iNumTaps == 0) {  // an empty line would have no slot for the input
        DFErrorHandler::PostError(this, "Coefficients must hold at least one weight.");
        return false;
    }
    // The line is SamplesPerBit × weights long and zero-filled here: an
    // enormous spacing would allocate and touch gigabytes.  Tested by
    // division so the product cannot overflow.
    if (static_cast<size_t>(SamplesPerBit) > kMaxDelayLineLength / iNumTaps) {
        const std::string text = "SamplesPerBit " + MessageNumber(SamplesPerBit) + " with " +
                                 MessageNumber(iNumTaps) +
                                 " weights makes a delay line longer than " +
                                 MessageNumber(kMaxDelayLineLength) + " samples";
        DFErrorHandler::PostError(this, text.c_str());
        return false;
    }
    // One weight of inf or NaN makes every output inf or NaN.
    const double* pWeights = Coefficients.GetBuffer();
    for (size_t k = 0; k < iNumTaps; ++k) {
        if (!std::isfinite(pWeights[k])) {
            DFErrorHandler::PostError(
                this,
                ParameterText::NotFinite("Every weight of Coefficients", pWeights[k]).c_str());
            return false;
        }
    }
    // Unroll the ring so that slot j holds item j, then resize: the items
    // that still fit keep their age, new ones are 0.
    LineToRing();
    std::rotate(m_DelayLine.begin(), m_DelayLine.begin() + m_iDelayLinePos, m_DelayLine.end());
    m_iDelayLinePos = 0;
    m_iTapSpacing = static_cast<size_t>(SamplesPerBit);
    m_iNumTaps = iNumTaps;
    m_iDelayLineLength = m_iTapSpacing * m_iNumTaps;
    m_DelayLine.resize(m_iDelayLineLength, 0.0);
    if (m_iDelayLineLength <= kMaxUnrolledLine) {
        m_Scratch.Assign(m_iDelayLineLength, kBlockChunk);
    } else {
        m_Scratch.Release();
    }
    m_Simd = SelectedSimdLevel();
    return true;
}

bool BlindFFE::Run() {
    const double x = input[0];
    double y = 0.0;
    Filter(&x, &y, 1);
    output[0] = y;
    return true;
}

void BlindFFE::Filter(const double* x, double* y, size_t count) {
    const size_t L = m_DelayLine.size();
    if (L == 0) {  // not initialised
        for (size_t i = 0; i < count; ++i) y[i] = 0.0;
        return;
    }
    // Weights added after Initialize are ignored: the line only holds taps
    // for the count it was sized for.
    const size_t N = std::min(m_iNumTaps, Coefficients.NumElements());
    const double* pWeights = Coefficients.GetBuffer();
    if (count < kMinBlock || m_Scratch.History() != L) {
        LineToRing();
        for (size_t i = 0; i < count; ++i) {
            // Items move one place older by moving the start one slot down;
            // the oldest item's slot takes the new sample.
            m_iDelayLinePos = (m_iDelayLinePos == 0) ? L - 1 : m_iDelayLinePos - 1;
            m_DelayLine[m_iDelayLinePos] = x[i];
            const double* pLine = m_DelayLine.data();
            double sum = 0.0;
            size_t slot = m_iDelayLinePos;
            for (size_t k = 0; k < N; ++k) {
                sum = sum + pLine[slot] * pWeights[k];
                slot += m_iTapSpacing;
                if (slot >= L) slot -= L;
            }
            y[i] = sum;
        }
        return;
    }
    // Unrolled: the delay line stands in front of the chunk, so the sample
    // k·spacing older than sample i of the chunk is pChunk[i - k·spacing].
    if (!m_bLineInScratch) {
        double* pEnd = m_Scratch.Restart();
        for (size_t j = 0; j < L; ++j) {
            size_t slot = m_iDelayLinePos + j;
            if (slot >= L) slot -= L;
            pEnd[-1 - static_cast<ptrdiff_t>(j)] = m_DelayLine[slot];  // item j
        }
        m_bLineInScratch = true;
    }
    while (count > 0) {
        const size_t c = std::min(count, kBlockChunk);
        SpacedFir(pWeights, N, m_iTapSpacing, m_Scratch.Append(x, c), y, c, m_Simd);
        x += c;
        y += c;
        count -= c;
    }
}

void BlindFFE::LineToRing() {
    if (!m_bLineInScratch) return;
    m_bLineInScratch = false;
    // Item j, the sample j firings older than the last one filtered.
    const size_t L = m_DelayLine.size();
    const double* pEnd = m_Scratch.End();
    m_iDelayLinePos = 0;
    for (size_t j = 0; j < L; ++j) m_DelayLine[j] = pEnd[-1 - static_cast<ptrdiff_t>(j)];
}

bool BlindFFE::Finalize() { return true; }

}  // namespace QuillonModelBuilder
