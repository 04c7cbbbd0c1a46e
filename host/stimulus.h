#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon_host {

// Waveforms that the host pushes through a model chain.  Functions that can
// fail return false and put one line of text (no line end) into `error`.

// Largest waveform the host builds or reads, in samples: it keeps an input
// and one output column of this length per library in memory.
constexpr std::size_t kMaxStimulusSamples = 100000000;

// Feedback tap of the standard PRBS polynomial x^order + x^tap + 1 for the
// supported orders 7, 9, 11, 15, 23 and 31 (taps 6, 5, 9, 14, 18, 28); 0 for
// any other order.
int PrbsFeedbackTap(int order);

// The first `count` bits (0 or 1) of the PRBS of `order`, from a Fibonacci
// shift register seeded with all ones: bit k = bit k-order XOR bit k-tap, the
// register supplying the bits before the first.  False for an unsupported
// order.
bool PrbsBits(int order, std::size_t count, std::vector<std::uint8_t>& bits, std::string& error);

// NRZ waveform of `bit_count` PRBS bits, each held for `samples_per_bit`
// samples: a one is +amplitude, a zero -amplitude.  Fails for an unsupported
// order, a zero count and a waveform over kMaxStimulusSamples.
bool MakePrbsNrz(int order, std::size_t bit_count, std::size_t samples_per_bit, double amplitude,
                 std::vector<double>& samples, std::string& error);

// Unit step: `count` samples of 1.0, so the model sees a step from its rest
// state at sample 0.
std::vector<double> MakeStep(std::size_t count);

// Unit impulse: 1.0 at sample 0, then `count` - 1 zeros.
std::vector<double> MakeImpulse(std::size_t count);

}  // namespace quillon_host
