/*
 * Runs the timing behind BlockSweep: Load opens the chain's libraries once, and chain_ and
 * libraries_ share indices, so link k's parameter string goes to instances of library k. Run
 * allocates one work buffer and, for each block size in order, calls Pass passes times into a
 * single SizeResult that keeps the fastest time and the largest peak. Pass refills that buffer
 * from the input and overwrites it in place, block by block, each instance taking the previous
 * one's output for that block. SetupWarnings uses throwaway instances of its own, so its instances
 * are never reused by a pass.
 */
#include "bench/block_sweep.h"

#include <algorithm>
#include <chrono>

#include "bench/peak_memory.h"
#include "host/setup_check.h"
#include "tests/support/simd_cap.h"

namespace quillon_bench {

using quillon_host::AmiInstance;
using quillon_host::AmiLibrary;

// Loads in chain order; on the first failure the partly filled sweep is destroyed with its
// libraries and null returned, with AmiLibrary::Load's error left as it set it.
std::unique_ptr<BlockSweep> BlockSweep::Load(const std::vector<ChainLink>& chain, bool cap,
                                             QuillonModelBuilder::SimdLevel level,
                                             std::string& error) {
    std::unique_ptr<BlockSweep> sweep(new BlockSweep());
    sweep->chain_ = chain;
    for (const ChainLink& link : chain) {
        std::unique_ptr<AmiLibrary> library = AmiLibrary::Load(link.path, error);
        if (!library) return nullptr;
        if (cap && !quillon_test::CapLibrarySimdLevel(library->path(), level)) {
            error = link.path + ": no instruction-set hook (" + kCapSimdLevelHook + ")";
            return nullptr;
        }
        sweep->libraries_.push_back(std::move(library));
    }
    return sweep;
}

std::vector<std::string> BlockSweep::SetupWarnings(const SweepSettings& settings) const {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < libraries_.size(); ++k) {
        AmiInstance instance(*libraries_[k]);
        // CheckSetup gets the parameter string, the message Init left on this instance and the
        // timing.
        instance.Init(chain_[k].parameters, settings.sample_interval_s, settings.bit_time_s);
        for (const std::string& line :
             quillon_host::CheckSetup(chain_[k].parameters, instance.message(),
                                      settings.sample_interval_s, settings.bit_time_s)
                 .lines) {
            lines.push_back("library " + std::to_string(k + 1) + ": " + line);
        }
    }
    return lines;
}

bool BlockSweep::Run(const SweepSettings& settings, const std::vector<double>& input,
                     std::vector<SizeResult>& results, std::string& error) const {
    results.clear();
    // Allocated once at the input's length and refilled by every pass.
    std::vector<double> work(input.size());
    for (std::size_t block_size : settings.block_sizes) {
        SizeResult result;
        result.block_size = block_size;
        for (int pass = 0; pass < settings.passes; ++pass) {
            if (!Pass(settings, input, work, block_size, result, error)) return false;
        }
        results.push_back(result);
    }
    return true;
}

bool BlockSweep::Pass(const SweepSettings& settings, const std::vector<double>& input,
                      std::vector<double>& work, std::size_t block_size, SizeResult& result,
                      std::string& error) const {
    const std::size_t count = input.size();
    // kWholeWave means one block of everything, and no block exceeds the input: with 1000 samples
    // a block size of 4096 also makes one call of 1000.
    const std::size_t block = block_size == kWholeWave ? count : std::min(block_size, count);
    std::vector<std::unique_ptr<AmiInstance>> instances;
    for (std::size_t k = 0; k < libraries_.size(); ++k) {
        instances.push_back(std::make_unique<AmiInstance>(*libraries_[k]));
        if (instances.back()->Init(chain_[k].parameters, settings.sample_interval_s,
                                   settings.bit_time_s) != 1) {
            error = chain_[k].path + ": AMI_Init returned 0: " + instances.back()->message();
            return false;
        }
        // The caller's clock-time list exists before the calls, as a
        // simulator's does.
        instances.back()->ReserveBlock(static_cast<long>(block));
    }
    // Restores the input, which the previous pass's GetWave calls overwrote.
    std::copy(input.begin(), input.end(), work.begin());

    PeakMemory peak;
    if (block_size == kWholeWave) peak.Start();
    std::size_t failed = 0;
    const auto start = std::chrono::steady_clock::now();
    // The last block may be short: 2500 samples in blocks of 1024 give calls of 1024, 1024 and
    // 452; an empty input makes no call.
    for (std::size_t first = 0; first < count; first += block) {
        const long length = static_cast<long>(std::min(block, count - first));
        for (auto& instance : instances) {
            // Failures are counted and reported after Close, the loop going on.
            failed += instance->GetWave(work.data() + first, length) != 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (peak.Supported()) {
        result.peak_measured = true;
        // The largest peak of any pass is kept.
        result.peak_added_bytes = std::max(result.peak_added_bytes, peak.AddedBytes());
    }
    for (std::size_t k = 0; k < instances.size(); ++k) {
        if (instances[k]->Close() != 1) failed += 1;
    }
    if (failed != 0) {
        error = std::to_string(failed) + " AMI_GetWave or AMI_Close calls returned 0";
        return false;
    }
    // Zero marks no time yet; after that only a faster pass replaces it.
    if (result.best_seconds == 0.0 || seconds < result.best_seconds) result.best_seconds = seconds;
    return true;
}

}  // namespace quillon_bench
