#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace QuillonModelBuilder {

// The samples of an FIR filter's block-wise path in one array, oldest
// first: the last History() samples, then room for a chunk of new ones, so
// the filter reads every older sample a chunk needs straight in front of it.
// When a chunk would not fit behind the history, the history slides back to
// the start of the array: one copy of History() samples every so many
// chunks, instead of one per chunk.
class SlidingLine {
  public:
    // History() zeros and room for chunks of up to `room` samples behind
    // them.  Allocates; the filters call it from Initialize only.
    void Assign(size_t history, size_t room) {
        m_Samples.assign(history + room, 0.0);
        m_iHistory = history;
        m_iEnd = history;
    }
    // No storage at all: History() is 0.
    void Release() {
        m_Samples.clear();
        m_Samples.shrink_to_fit();
        m_iHistory = 0;
        m_iEnd = 0;
    }
    size_t History() const { return m_iHistory; }
    size_t Room() const { return m_Samples.size() - m_iHistory; }

    // Where the history ends: the newest sample is End()[-1], the one j
    // samples older End()[-1 - j].
    const double* End() const { return m_Samples.data() + m_iEnd; }
    // Puts the history back at the start of the array for the caller to
    // write: End()[-History()] .. End()[-1].
    double* Restart() {
        m_iEnd = m_iHistory;
        return m_Samples.data() + m_iEnd;
    }
    // Copies x[0 .. count) behind the history (count at most Room()) and
    // returns where it went; those samples then end the history.
    const double* Append(const double* x, size_t count) {
        double* pSamples = m_Samples.data();
        if (m_iEnd + count > m_Samples.size()) {
            std::memmove(pSamples, pSamples + m_iEnd - m_iHistory, m_iHistory * sizeof(double));
            m_iEnd = m_iHistory;
        }
        double* pChunk = pSamples + m_iEnd;
        std::copy(x, x + count, pChunk);
        m_iEnd += count;
        return pChunk;
    }

  private:
    std::vector<double> m_Samples;
    size_t m_iHistory = 0;
    size_t m_iEnd = 0;
};

}  // namespace QuillonModelBuilder
