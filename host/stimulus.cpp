#include "host/stimulus.h"

namespace quillon_host {

int PrbsFeedbackTap(int order) {
    switch (order) {
        case 7:
            return 6;
        case 9:
            return 5;
        case 11:
            return 9;
        case 15:
            return 14;
        case 23:
            return 18;
        case 31:
            return 28;
        default:
            return 0;
    }
}

bool PrbsBits(int order, std::size_t count, std::vector<std::uint8_t>& bits, std::string& error) {
    const int tap = PrbsFeedbackTap(order);
    if (tap == 0) {
        error = "unsupported PRBS order " + std::to_string(order) +
                " (supported: 7, 9, 11, 15, 23, 31)";
        return false;
    }
    // Bit j of the register is the bit produced j+1 steps ago, so the new bit
    // is bit (order-1) XOR bit (tap-1).  Orders up to 31 fit a 32-bit word.
    const std::uint32_t mask = (1u << order) - 1u;
    std::uint32_t state = mask;
    bits.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t bit = ((state >> (order - 1)) ^ (state >> (tap - 1))) & 1u;
        state = ((state << 1) | bit) & mask;
        bits[k] = static_cast<std::uint8_t>(bit);
    }
    return true;
}

bool MakePrbsNrz(int order, std::size_t bit_count, std::size_t samples_per_bit, double amplitude,
                 std::vector<double>& samples, std::string& error) {
    if (bit_count == 0 || samples_per_bit == 0) {
        error = "a PRBS waveform needs at least one bit and one sample per bit";
        return false;
    }
    if (bit_count > kMaxStimulusSamples / samples_per_bit) {
        error = "PRBS waveform of " + std::to_string(bit_count) + " bits at " +
                std::to_string(samples_per_bit) + " samples per bit is over the limit of " +
                std::to_string(kMaxStimulusSamples) + " samples";
        return false;
    }
    std::vector<std::uint8_t> bits;
    if (!PrbsBits(order, bit_count, bits, error)) {
        return false;
    }
    samples.clear();
    samples.reserve(bit_count * samples_per_bit);
    for (const std::uint8_t bit : bits) {
        samples.insert(samples.end(), samples_per_bit, bit != 0 ? amplitude : -amplitude);
    }
    return true;
}

std::vector<double> MakeStep(std::size_t count) { return std::vector<double>(count, 1.0); }

std::vector<double> MakeImpulse(std::size_t count) {
    std::vector<double> samples(count, 0.0);
    if (count > 0) {
        samples[0] = 1.0;
    }
    return samples;
}

}  // namespace quillon_host
