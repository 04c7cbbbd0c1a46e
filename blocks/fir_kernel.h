#pragma once

#include <cstddef>

namespace QuillonModelBuilder {

// Instruction sets the block-wise kernels are built for.  Every level gives
// the same bits: the lanes of a vector hold different outputs, and each
// output is still the sum of its products added one tap at a time in tap
// order, with no fused multiply-add (-ffp-contract=off) and no reassociation.
//
// Below them, kPerSample: the models' entry points skip their block-wise
// paths and fire the network's Run once per sample, as the network is
// defined; the blocks' kernels run at the baseline level.  The golden
// transcripts are recorded at this level and replayed at every level.
enum class SimdLevel { kPerSample = -1, kBaseline = 0, kAvx2 = 1, kAvx512 = 2 };

// The best level the processor offers, capped by CapSimdLevel; kPerSample
// when capped to it.  The blocks and the entry points read it when an
// instance is set up, never per sample.
SimdLevel SelectedSimdLevel();
// Caps the level that instances set up from now on in this library use (a
// level the processor lacks falls back to the best one it has).  For the
// tests and the benchmark, which run every path; every level gives the same
// bits, so nothing else needs it.
void CapSimdLevel(SimdLevel cap);
// The best level the processor offers (kBaseline off x86).
SimdLevel HighestSimdLevel();
const char* SimdLevelName(SimdLevel level);

// y[i] = Σ_k taps[k] · x[i − k·stride], k = 0 .. tapCount − 1 added in
// increasing k onto 0.0, for i = 0 .. count − 1.  x[i − k·stride] must be
// readable for every i and k: the caller puts the older samples in front of
// x.  y must not overlap the samples read.
void SpacedFir(const double* taps, size_t tapCount, size_t stride, const double* x, double* y,
               size_t count, SimdLevel level);

}  // namespace QuillonModelBuilder

// CapSimdLevel with C linkage, under a name a test or benchmark finds in a
// loaded library (dlsym): `level` is a SimdLevel's value.  The Linux
// libraries export it with their other global symbols; the Windows DLLs
// export the entry points only.
extern "C" void QuillonCapSimdLevel(int level);
inline constexpr char kCapSimdLevelHook[] = "QuillonCapSimdLevel";
