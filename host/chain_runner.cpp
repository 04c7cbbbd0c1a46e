/*
 * Runs a chain of initialised instances over one input, block by block: each block is copied into
 * one shared buffer that every instance's GetWave rewrites in place, so library k + 1 works on
 * library k's result for that block. After each call the buffer is scanned for non-finite samples
 * and copied into that library's full-length output. Time inside GetWave is summed over all
 * libraries.
 */
#include "host/chain_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace quillon_host {

ChainRun RunChain(const std::vector<AmiInstance*>& chain, const std::vector<double>& input,
                  std::size_t block_size, const std::function<void(std::size_t)>& samples_done) {
    ChainRun run;
    run.libraries.resize(chain.size());
    const std::size_t sample_count = input.size();
    // Keeps the buffer no longer than the input: a block size of 1024 with 300 samples gives one
    // block of 300.
    block_size = std::min(block_size, sample_count);
    for (LibraryRun& library : run.libraries) {
        library.output.resize(sample_count);
    }
    // Sized before the timed loop, so GetWave's clock-time list (size + 1 entries) is not grown
    // inside the measured calls.
    for (AmiInstance* instance : chain) {
        instance->ReserveBlock(static_cast<long>(block_size));
    }
    std::chrono::steady_clock::duration get_wave_time{};
    std::vector<double> wave(block_size);
    for (std::size_t first = 0; first < sample_count; first += block_size) {
        // The last block may be shorter: 1000 samples in blocks of 256 run as 256, 256, 256 and
        // 232.
        const std::size_t length = std::min(block_size, sample_count - first);
        ++run.block_count;
        std::copy(input.begin() + first, input.begin() + first + length, wave.begin());
        for (std::size_t k = 0; k < chain.size(); ++k) {
            LibraryRun& library = run.libraries[k];
            const auto start = std::chrono::steady_clock::now();
            const long result = chain[k]->GetWave(wave.data(), static_cast<long>(length));
            const auto end = std::chrono::steady_clock::now();
            get_wave_time += end - start;
            if (result != 1) {
                ++library.failed_calls;
                if (library.failed_calls <= kListedFailedCalls) {
                    std::printf(
                        "library %zu: AMI_GetWave call %zu (samples %zu to %zu) returned %ld\n",
                        k + 1, run.block_count, first, first + length - 1, result);
                }
                // Printed once, on the fifth failure, after that call's own line.
                if (library.failed_calls == kListedFailedCalls) {
                    std::printf(
                        "library %zu: further AMI_GetWave calls that return 0 are counted, "
                        "not listed\n",
                        k + 1);
                }
            }
            // Scanned even after a failed call; the index recorded is the position in the whole
            // input.
            for (std::size_t i = 0; i < length; ++i) {
                if (!std::isfinite(wave[i])) {
                    if (library.non_finite == 0) {
                        library.first_non_finite = first + i;
                    }
                    ++library.non_finite;
                }
            }
            // The wave after library k is the input of library k + 1.
            std::copy(wave.begin(), wave.begin() + length, library.output.begin() + first);
        }
        if (samples_done) {
            samples_done(first + length);
        }
    }
    run.get_wave_seconds = std::chrono::duration<double>(get_wave_time).count();
    return run;
}

}  // namespace quillon_host
