#include "blocks/fir_kernel.h"

#include <atomic>
#include <cstring>

namespace QuillonModelBuilder {

namespace {

// Sixteen outputs per pass: one vector register's worth of lanes several
// times over, so the sixteen independent sums hide the latency of the adds.
constexpr size_t kLanes = 16;

// One output the plain way: the order every kernel below keeps per lane.
inline double OneOutput(const double* taps, size_t tapCount, size_t stride, const double* x) {
    double sum = 0.0;
    for (size_t k = 0; k < tapCount; ++k)
        sum = sum + taps[k] * x[-static_cast<ptrdiff_t>(k * stride)];
    return sum;
}

// The kernel, written once over a GCC vector type of W doubles; the
// instruction set comes from the function's target attribute.  Unaligned
// loads and stores go through memcpy, which the compiler turns into single
// vector moves.  The loops over the accumulators are unrolled so that they
// live in registers: kept in memory, each add would wait on a store.
#define QUILLON_SPACED_FIR_BODY(W)                                                  \
    typedef double Vec __attribute__((vector_size(W * sizeof(double))));            \
    constexpr size_t kVecs = kLanes / W;                                            \
    size_t i = 0;                                                                   \
    for (; i + kLanes <= count; i += kLanes) {                                      \
        Vec acc[kVecs];                                                             \
        _Pragma("GCC unroll 16") for (size_t v = 0; v < kVecs; ++v) acc[v] = Vec{}; \
        for (size_t k = 0; k < tapCount; ++k) {                                     \
            const double* p = x + i - k * stride;                                   \
            const Vec t = taps[k] - Vec{};                                          \
            _Pragma("GCC unroll 16") for (size_t v = 0; v < kVecs; ++v) {           \
                Vec s;                                                              \
                std::memcpy(&s, p + v * W, sizeof s);                               \
                acc[v] = acc[v] + t * s;                                            \
            }                                                                       \
        }                                                                           \
        _Pragma("GCC unroll 16") for (size_t v = 0; v < kVecs; ++v)                 \
            std::memcpy(y + i + v * W, &acc[v], sizeof(Vec));                       \
    }                                                                               \
    for (; i < count; ++i) y[i] = OneOutput(taps, tapCount, stride, x + i);

void SpacedFirBaseline(const double* taps, size_t tapCount, size_t stride, const double* x,
                       double* y, size_t count) {
    QUILLON_SPACED_FIR_BODY(2)
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUILLON_X86_KERNELS 1
__attribute__((target("avx2"))) void SpacedFirAvx2(const double* taps, size_t tapCount,
                                                   size_t stride, const double* x, double* y,
                                                   size_t count) {
    QUILLON_SPACED_FIR_BODY(4)
}

__attribute__((target("avx512f"))) void SpacedFirAvx512(const double* taps, size_t tapCount,
                                                        size_t stride, const double* x, double* y,
                                                        size_t count) {
    QUILLON_SPACED_FIR_BODY(8)
}
#endif

#undef QUILLON_SPACED_FIR_BODY

}  // namespace

SimdLevel HighestSimdLevel() {
    // Detected once; the initialisation of a local static is thread-safe,
    // so instances set up on several threads at once read one result.
    static const SimdLevel best = [] {
#ifdef QUILLON_X86_KERNELS
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) return SimdLevel::kAvx512;
        if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
#endif
        return SimdLevel::kBaseline;
    }();
    return best;
}

namespace {
// File-local, so each library keeps its own cap whatever else is loaded.
std::atomic<int> s_SimdLevelCap{static_cast<int>(SimdLevel::kAvx512)};
}  // namespace

void CapSimdLevel(SimdLevel cap) { s_SimdLevelCap.store(static_cast<int>(cap)); }

SimdLevel SelectedSimdLevel() {
    const SimdLevel best = HighestSimdLevel();
    const int cap = s_SimdLevelCap.load();
    return cap < static_cast<int>(best) ? static_cast<SimdLevel>(cap) : best;
}

const char* SimdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::kPerSample:
            return "per_sample";
        case SimdLevel::kAvx512:
            return "avx512";
        case SimdLevel::kAvx2:
            return "avx2";
        default:
            return "baseline";
    }
}

void SpacedFir(const double* taps, size_t tapCount, size_t stride, const double* x, double* y,
               size_t count, SimdLevel level) {
#ifdef QUILLON_X86_KERNELS
    if (level == SimdLevel::kAvx512) {
        SpacedFirAvx512(taps, tapCount, stride, x, y, count);
        return;
    }
    if (level == SimdLevel::kAvx2) {
        SpacedFirAvx2(taps, tapCount, stride, x, y, count);
        return;
    }
#endif
    (void)level;
    SpacedFirBaseline(taps, tapCount, stride, x, y, count);
}

}  // namespace QuillonModelBuilder

extern "C" void QuillonCapSimdLevel(int level) {
    using QuillonModelBuilder::SimdLevel;
    if (level < static_cast<int>(SimdLevel::kPerSample))
        level = static_cast<int>(SimdLevel::kPerSample);
    QuillonModelBuilder::CapSimdLevel(static_cast<SimdLevel>(level));
}
