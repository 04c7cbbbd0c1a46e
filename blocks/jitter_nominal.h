#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/fir_kernel.h"

namespace QuillonModelBuilder {

// The jitter generator's step 7: y = the line through (t0, x0) and (t1, x1)
// at t, for doubles and for vectors of them alike.  The result goes out
// through y: a vector returned by value would take the ABI of the caller's
// instruction set.
template <class V>
__attribute__((always_inline)) inline void Interpolate(V& y, const V& t, const V& t0, const V& t1,
                                                       const V& x0, const V& x1) {
    y = ((t - t0) * (x1 - x0)) / (t1 - t0) + x0;
}

// The outputs of a pass of the jitter generator's two-pass path in which no
// window holds a jitter other than ±0 (the receivers: RJ = DJ = 0): the
// interpolation at the nominal times, bit for bit what the generator's
// steps 4 to 7 give, computed many outputs at a time.
//
// The pass has `count` firings; firing i's window of W = 2L + 1 items
// (L ≥ 1) is pX[i .. i + 2L], oldest first, and the sample at its position
// 0 has number dFirst + i.  Every time in the windows must be its sample's
// number × T, with 0 < T ≤ 1e280 and every number below
// kMaxNominalSample.  aUpper is LeastOffsetReaching(L, T).
//
// Bit i of signs (64 to a word), for i = 0 .. count + L − 1, is set when
// pX[i + L − 1] × pX[i + L] is below zero: step 1's strict sign change at
// the sample pX[i + L] (firing i − L of the pass), which pass 1 then need
// not look for.  signs holds (count + L + 63) / 64 words.
void NominalOutputs(const double* pX, double* py, size_t count, double dFirst, int L, double T,
                    double aUpper, uint64_t* signs, SimdLevel level);

// Largest sample number NominalOutputs takes: below it every sample number
// is an exact double, and (see the source) the sampling time stays in one
// of the two intervals beside position L.
constexpr int64_t kMaxNominalSample = int64_t{1} << 50;

// The least double a with a / T ≥ L, the quotient rounded as step 6 rounds
// it.  Rounding is monotonic, so for any a, a / T ≥ L exactly when a is at
// least this.  For 0 < T ≤ 1e280 and 1 ≤ L ≤ 2048.
double LeastOffsetReaching(int L, double T);

// The first i in [begin, end) whose bit is set in bits (64 to a word), else
// end; begin < end.
inline size_t NextSignChange(const uint64_t* bits, size_t begin, size_t end) {
    size_t w = begin / 64;
    uint64_t m = bits[w] & (~uint64_t{0} << (begin % 64));
    while (m == 0) {
        if (++w * 64 >= end) return end;
        m = bits[w];
    }
    const size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(m));
    return i < end ? i : end;
}

}  // namespace QuillonModelBuilder
