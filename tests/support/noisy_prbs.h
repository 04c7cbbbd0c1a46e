#pragma once

// Stimuli for the throughput benchmark and the golden-output test: a clean
// NRZ PRBS15, and the same wave with Gaussian noise added so that a receiver
// sees an analog input that is never flat.
//
// The noise is made from integer arithmetic and exact sums only (a 64-bit
// xorshift generator, twelve uniforms summed per sample, Irwin-Hall), so the
// wave is the same on every machine and every C library: the golden files
// depend on it to the last bit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/stimulus.h"

namespace quillon_test {

constexpr int kStimulusPrbsOrder = 15;
constexpr double kStimulusAmplitude = 0.5;

// `count` samples of NRZ PRBS15 at +-kStimulusAmplitude, `samples_per_bit`
// samples a bit.  Empty when the host's generator refuses the size.
inline std::vector<double> CleanPrbs(std::size_t count, std::size_t samples_per_bit) {
    std::vector<double> wave;
    std::string error;
    const std::size_t bits = (count + samples_per_bit - 1) / samples_per_bit;
    if (!quillon_host::MakePrbsNrz(kStimulusPrbsOrder, bits, samples_per_bit, kStimulusAmplitude,
                                   wave, error)) {
        return {};
    }
    wave.resize(count);
    return wave;
}

// Adds noise of standard deviation `sigma` to every sample: the sum of twelve
// uniforms on [0, 1) minus 6 has mean 0 and variance 1.  Each uniform has 32
// bits, so every partial sum is exact.
inline void AddNoise(std::vector<double>& wave, double sigma, std::uint64_t seed) {
    std::uint64_t state = seed == 0 ? 0x9E3779B97F4A7C15ull : seed;
    auto next_uniform = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 32) * 0x1.0p-32;
    };
    for (double& x : wave) {
        double sum = 0.0;
        for (int k = 0; k < 12; ++k) sum = sum + next_uniform();
        x = x + sigma * (sum - 6.0);
    }
}

inline std::vector<double> NoisyPrbs(std::size_t count, std::size_t samples_per_bit, double sigma,
                                     std::uint64_t seed) {
    std::vector<double> wave = CleanPrbs(count, samples_per_bit);
    AddNoise(wave, sigma, seed);
    return wave;
}

}  // namespace quillon_test
