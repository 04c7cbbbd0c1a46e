#include "blocks/blind_ffe.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "blocks/parameter_text.h"
#include "kernel/df_error_handler.h"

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
        std::ostringstream os;
        os.imbue(std::locale::classic());
        os << "SamplesPerBit " << SamplesPerBit << " with " << iNumTaps
           << " weights makes a delay line longer than " << kMaxDelayLineLength << " samples";
        DFErrorHandler::PostError(this, os.str().c_str());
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
    std::rotate(m_DelayLine.begin(), m_DelayLine.begin() + m_iDelayLinePos, m_DelayLine.end());
    m_iDelayLinePos = 0;
    m_iTapSpacing = static_cast<size_t>(SamplesPerBit);
    m_iNumTaps = iNumTaps;
    m_iDelayLineLength = m_iTapSpacing * m_iNumTaps;
    m_DelayLine.resize(m_iDelayLineLength, 0.0);
    return true;
}

bool BlindFFE::Run() {
    const size_t L = m_DelayLine.size();
    if (L == 0) {  // not initialised
        output[0] = 0.0;
        return true;
    }
    // Items move one place older by moving the start one slot down; the
    // oldest item's slot takes the new sample.
    m_iDelayLinePos = (m_iDelayLinePos == 0) ? L - 1 : m_iDelayLinePos - 1;
    m_DelayLine[m_iDelayLinePos] = input[0];

    // Weights added after Initialize are ignored: the line only holds taps
    // for the count it was sized for.
    const size_t N = std::min(m_iNumTaps, Coefficients.NumElements());
    const double* pWeights = Coefficients.GetBuffer();
    const double* pLine = m_DelayLine.data();
    double sum = 0.0;
    size_t slot = m_iDelayLinePos;
    for (size_t k = 0; k < N; ++k) {
        sum = sum + pLine[slot] * pWeights[k];
        slot += m_iTapSpacing;
        if (slot >= L) slot -= L;
    }
    output[0] = sum;
    return true;
}

bool BlindFFE::Finalize() { return true; }

}  // namespace QuillonModelBuilder
