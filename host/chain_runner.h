#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "host/ami_library.h"

namespace quillon_host {

// What one library of the chain did in a run.
struct LibraryRun {
    std::vector<double> output;        // the wave after this library, as long as the input
    std::size_t failed_calls = 0;      // AMI_GetWave calls that returned 0
    std::size_t non_finite = 0;        // output samples that are NaN or infinite
    std::size_t first_non_finite = 0;  // index of the first of them, when there is one
};

struct ChainRun {
    std::vector<LibraryRun> libraries;  // in chain order
    std::size_t block_count = 0;        // AMI_GetWave calls per library
    double get_wave_seconds = 0.0;      // wall time spent inside AMI_GetWave, all libraries
};

// Pushes `input` through the initialised instances in order, as a simulator
// chains a transmitter into a receiver: block by block, of
// min(block_size, input size) samples, the wave after library k being the
// input of library k + 1 in the same block.  A failing AMI_GetWave call does
// not stop the run; the first kListedFailedCalls of each library are printed
// on standard output as they happen, the rest only counted.
// `samples_done`, when set, is called after each block with the number of
// input samples run so far.
ChainRun RunChain(const std::vector<AmiInstance*>& chain, const std::vector<double>& input,
                  std::size_t block_size, const std::function<void(std::size_t)>& samples_done);

// Failing AMI_GetWave calls listed one by one per library; the rest are
// only counted, so a model that fails every block cannot bury the log.
constexpr std::size_t kListedFailedCalls = 5;

}  // namespace quillon_host
