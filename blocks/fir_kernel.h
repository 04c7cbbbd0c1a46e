#pragma once

#include <cstddef>

namespace QuillonModelBuilder {

// Instruction sets the block-wise kernels are built for.  Every level gives
// the same bits: the lanes of a vector hold different outputs, and each
// output is still the sum of its products added one tap at a time in tap
// order, with no fused multiply-add (-ffp-contract=off) and no reassociation.
enum class SimdLevel { kBaseline = 0, kAvx2 = 1, kAvx512 = 2 };

// The best level the processor offers, capped by CapSimdLevel.  The blocks
// call it from Initialize, never per sample.
SimdLevel SelectedSimdLevel();
// Caps the level that blocks initialised from now on in this library use (a
// level the processor lacks falls back to the best one it has).  For the
// tests and the benchmark, which run every path the processor offers; every
// level gives the same bits, so nothing else needs it.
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
