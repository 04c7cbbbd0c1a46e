#include "blocks/jitter_nominal.h"

#include <cmath>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUILLON_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace QuillonModelBuilder {

namespace {

// The lanes of each instruction set: the vector type, and the bits (lane k
// at bit k) of the lanes of a vector that are below zero, by an ordered
// comparison, false for a NaN as C++'s < is.  The scalar kind finishes what
// whole vectors leave.
typedef double Vec2 __attribute__((vector_size(2 * sizeof(double))));

struct ScalarLanes {
    typedef double Vec;
    static unsigned BelowZero(double p) { return p < 0.0 ? 1u : 0u; }
};

#ifdef QUILLON_X86_KERNELS
typedef double Vec4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Vec8 __attribute__((vector_size(8 * sizeof(double))));

struct Sse2Lanes {
    typedef Vec2 Vec;
    static unsigned BelowZero(const Vec2& p) {
        return static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(p, _mm_setzero_pd())));
    }
};

struct Avx2Lanes {
    typedef Vec4 Vec;
    __attribute__((target("avx2"))) static unsigned BelowZero(const Vec4& p) {
        return static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_cmp_pd(p, _mm256_setzero_pd(), _CMP_LT_OQ)));
    }
};

struct Avx512Lanes {
    typedef Vec8 Vec;
    __attribute__((target("avx512f"))) static unsigned BelowZero(const Vec8& p) {
        return _mm512_cmp_pd_mask(p, _mm512_setzero_pd(), _CMP_LT_OQ);
    }
};
#else
struct Sse2Lanes {
    typedef Vec2 Vec;
    static unsigned BelowZero(const Vec2& p) {
        return (p[0] < 0.0 ? 1u : 0u) | (p[1] < 0.0 ? 2u : 0u);
    }
};
#endif

// The outputs of a Lanes' worth of firings from i on; m holds the numbers
// of the samples at their windows' positions 0.  Given what NominalOutputs
// requires, the generator's steps become:
//   4, 5. g is finite and the jitter ±0, so t = g·j + (n − L)·T is exactly
//         (n − L)·T, the time of position L (for n = L, ±0 + +0 = +0).  The
//         times rise strictly with the sample number (T > 0, rounding is
//         monotonic, and below 2^52·T consecutive multiples of T round
//         apart), so neither end of the window clamps t.
//   6.    t − (time of position 0) is L·T up to three roundings of times
//         below 2^50·T, so the offset (t − time of position 0) / T is L
//         within ±0.26: the interval is [L, L + 1] when the offset is at
//         least L, else [L − 1, L].  The offset is at least L exactly when
//         t − (time of position 0) is at least aUpper, which spares that
//         division.
//   7.    on [L − 1, L], the interpolation as written, with t at its right
//         end.  On [L, L + 1], t is the left end: the product is
//         (t − t)·(x1 − x0) = +0·(x1 − x0), a zero or a NaN, and dividing
//         it by the positive, finite interval length leaves its bits alone,
//         so the output is that product plus x0 without the division.
// Returns, a bit a firing (the first at bit 0), whether the product of the
// samples at positions L − 1 and L is below zero.
template <class Lanes>
__attribute__((always_inline)) inline unsigned NominalStep(const double* pX, double* py, size_t i,
                                                           const typename Lanes::Vec& m, int L,
                                                           double T, double aUpper) {
    typedef typename Lanes::Vec Vec;
    const double dL = L;
    const Vec tOldest = m * T;
    const Vec tBefore = (m + (dL - 1.0)) * T;
    const Vec t = (m + dL) * T;
    Vec xBefore;
    Vec x;
    Vec xAfter;
    std::memcpy(&xBefore, pX + i + L - 1, sizeof(Vec));
    std::memcpy(&x, pX + i + L, sizeof(Vec));
    std::memcpy(&xAfter, pX + i + L + 1, sizeof(Vec));
    Vec yBefore;
    Interpolate<Vec>(yBefore, t, tBefore, t, xBefore, x);
    const Vec yAfter = 0.0 * (xAfter - x) + x;
    const Vec y = t - tOldest >= aUpper ? yAfter : yBefore;
    std::memcpy(py + i, &y, sizeof(Vec));
    return Lanes::BelowZero(xBefore * x);
}

// NominalOutputs a vector of LANES at a time over whole words of firings
// (64), one at a time for the rest; the instruction set comes from the
// function's target attribute.  The sample numbers are exact doubles, so
// stepping them by additions gives the same values as converting each.
#define QUILLON_NOMINAL_OUTPUTS_BODY(LANES, ...)                                                   \
    constexpr size_t kWidth = sizeof(LANES::Vec) / sizeof(double);                                 \
    const LANES::Vec lanes = {__VA_ARGS__};                                                        \
    LANES::Vec m = dFirst + lanes;                                                                 \
    size_t i = 0;                                                                                  \
    for (; i + 64 <= count; i += 64) {                                                             \
        uint64_t word = 0;                                                                         \
        _Pragma("GCC unroll 32") for (size_t k = 0; k < 64; k += kWidth) {                         \
            word |= static_cast<uint64_t>(NominalStep<LANES>(pX, py, i + k, m, L, T, aUpper))      \
                    << k;                                                                          \
            m += static_cast<double>(kWidth);                                                      \
        }                                                                                          \
        signs[i / 64] = word;                                                                      \
    }                                                                                              \
    if (i < count) {                                                                               \
        uint64_t word = 0;                                                                         \
        for (size_t k = 0; i + k < count; ++k) {                                                   \
            const double mOne = dFirst + static_cast<double>(i + k);                               \
            word |=                                                                                \
                static_cast<uint64_t>(NominalStep<ScalarLanes>(pX, py, i + k, mOne, L, T, aUpper)) \
                << k;                                                                              \
        }                                                                                          \
        signs[i / 64] = word;                                                                      \
    }

void NominalOutputsBaseline(const double* pX, double* py, size_t count, double dFirst, int L,
                            double T, double aUpper, uint64_t* signs) {
    QUILLON_NOMINAL_OUTPUTS_BODY(Sse2Lanes, 0.0, 1.0)
}

#ifdef QUILLON_X86_KERNELS
__attribute__((target("avx2"))) void NominalOutputsAvx2(const double* pX, double* py, size_t count,
                                                        double dFirst, int L, double T,
                                                        double aUpper, uint64_t* signs) {
    QUILLON_NOMINAL_OUTPUTS_BODY(Avx2Lanes, 0.0, 1.0, 2.0, 3.0)
}

__attribute__((target("avx512f"))) void NominalOutputsAvx512(const double* pX, double* py,
                                                             size_t count, double dFirst, int L,
                                                             double T, double aUpper,
                                                             uint64_t* signs) {
    QUILLON_NOMINAL_OUTPUTS_BODY(Avx512Lanes, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0)
}
#endif

#undef QUILLON_NOMINAL_OUTPUTS_BODY

void NominalOutputsAt(const double* pX, double* py, size_t count, double dFirst, int L, double T,
                      double aUpper, uint64_t* signs, SimdLevel level) {
#ifdef QUILLON_X86_KERNELS
    if (level == SimdLevel::kAvx512) {
        NominalOutputsAvx512(pX, py, count, dFirst, L, T, aUpper, signs);
        return;
    }
    if (level == SimdLevel::kAvx2) {
        NominalOutputsAvx2(pX, py, count, dFirst, L, T, aUpper, signs);
        return;
    }
#endif
    (void)level;
    NominalOutputsBaseline(pX, py, count, dFirst, L, T, aUpper, signs);
}

}  // namespace

void NominalOutputs(const double* pX, double* py, size_t count, double dFirst, int L, double T,
                    double aUpper, uint64_t* signs, SimdLevel level) {
    NominalOutputsAt(pX, py, count, dFirst, L, T, aUpper, signs, level);
    // The sign changes of the last L samples, which no output window holds
    // at position L.
    for (size_t i = count; i < count + static_cast<size_t>(L); ++i) {
        const uint64_t bit = static_cast<uint64_t>(pX[i + L - 1] * pX[i + L] < 0.0) << (i % 64);
        signs[i / 64] = i % 64 == 0 ? bit : signs[i / 64] | bit;
    }
}

double LeastOffsetReaching(int L, double T) {
    // L·T is within a few doubles of the answer, so the search takes a few
    // steps either way.
    const double dL = L;
    double a = dL * T;
    while (a / T < dL) a = std::nextafter(a, HUGE_VAL);
    for (double b = std::nextafter(a, -HUGE_VAL); b / T >= dL; b = std::nextafter(b, -HUGE_VAL)) {
        a = b;
    }
    return a;
}

}  // namespace QuillonModelBuilder
