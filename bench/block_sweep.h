#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "blocks/fir_kernel.h"
#include "host/ami_library.h"

namespace quillon_bench {

// One library of a chain and the parameter string its instances get.
struct ChainLink {
    std::string path;
    std::string parameters;
};

// A block size of the sweep; kWholeWave is one call with every sample.
constexpr std::size_t kWholeWave = 0;

struct SweepSettings {
    std::vector<std::size_t> block_sizes;
    std::size_t samples = 0;  // per pass
    int passes = 0;           // per size; the fastest counts
    double sample_interval_s = 1e-12;
    double bit_time_s = 1e-10;
};

struct SizeResult {
    std::size_t block_size = 0;
    double best_seconds = 0.0;         // of the AMI_GetWave calls of one pass
    bool peak_measured = false;        // only for kWholeWave, where the system allows
    std::size_t peak_added_bytes = 0;  // most any pass's calls added to the peak
};

// The libraries of a chain, loaded once and capped to one instruction-set
// level.  Every pass makes fresh instances (AMI_Init with their strings)
// and runs a fresh copy of the input through them, block by block, each
// block through every library in turn as a simulator chains a transmitter
// into a receiver.  Only the AMI_GetWave calls are timed.
class BlockSweep {
  public:
    // Null, with `error` set, when a library does not load, or when `cap`
    // asks for a level and a library has no instruction-set hook (without
    // `cap` each library runs its best level).
    static std::unique_ptr<BlockSweep> Load(const std::vector<ChainLink>& chain, bool cap,
                                            QuillonModelBuilder::SimdLevel level,
                                            std::string& error);

    // What the host would warn of for each library's set-up (its string
    // and the settings' timing), checked on an instance of its own: one
    // line each, "library k: " and the warning.
    std::vector<std::string> SetupWarnings(const SweepSettings& settings) const;

    // One result per block size of `settings`, in its order; false with
    // `error` set when an AMI call fails.
    bool Run(const SweepSettings& settings, const std::vector<double>& input,
             std::vector<SizeResult>& results, std::string& error) const;

  private:
    BlockSweep() = default;
    bool Pass(const SweepSettings& settings, const std::vector<double>& input,
              std::vector<double>& work, std::size_t block_size, SizeResult& result,
              std::string& error) const;

    std::vector<ChainLink> chain_;
    std::vector<std::unique_ptr<quillon_host::AmiLibrary>> libraries_;
};

}  // namespace quillon_bench
