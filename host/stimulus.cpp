#include "host/stimulus.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/parse_number.h"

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

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

#ifdef _WIN32
// The C runtime of Windows has no POSIX getline; this one keeps its contract
// (the line with its '\n', NUL-terminated, its length returned, -1 at end of
// file or on a read error) and throws std::bad_alloc where getline would
// fail with ENOMEM, so a partial file is never taken for a whole one.
ssize_t GetLine(char** line, std::size_t* capacity, std::FILE* file) {
    std::size_t length = 0;
    int c = 0;
    while ((c = std::getc(file)) != EOF) {
        if (length + 2 > *capacity) {
            const std::size_t grown = *capacity < 64 ? 128 : *capacity * 2;
            char* bigger = static_cast<char*>(std::realloc(*line, grown));
            if (bigger == nullptr) {
                throw std::bad_alloc();
            }
            *line = bigger;
            *capacity = grown;
        }
        (*line)[length++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    if (length == 0) {
        return -1;
    }
    (*line)[length] = '\0';
    return static_cast<ssize_t>(length);
}
#else
ssize_t GetLine(char** line, std::size_t* capacity, std::FILE* file) {
    return ::getline(line, capacity, file);
}
#endif

// Owns the FILE* and the getline buffer so every return path releases both.
struct LineReader {
    std::FILE* file = nullptr;
    char* line = nullptr;
    std::size_t capacity = 0;
    ~LineReader() {
        std::free(line);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

}  // namespace

bool ReadSamplesFile(const std::string& path, std::vector<double>& samples, std::string& error) {
    LineReader reader;
    reader.file = std::fopen(path.c_str(), "r");
    if (reader.file == nullptr) {
        error = "cannot open input file '" + path + "': " + std::strerror(errno);
        return false;
    }
    samples.clear();
    std::size_t line_number = 0;
    ssize_t length = 0;
    while ((length = GetLine(&reader.line, &reader.capacity, reader.file)) >= 0) {
        ++line_number;
        const char* text = reader.line;
        // A NUL inside the line would end the number early and hide the rest.
        if (std::memchr(text, '\0', static_cast<std::size_t>(length)) != nullptr) {
            error = "input file '" + path + "' line " + std::to_string(line_number) +
                    ": not a text line";
            return false;
        }
        std::size_t end = static_cast<std::size_t>(length);
        const char* comma = static_cast<const char*>(std::memchr(text, ',', end));
        if (comma != nullptr) {
            end = static_cast<std::size_t>(comma - text);
        }
        std::size_t begin = 0;
        while (begin < end && IsBlank(text[begin])) {
            ++begin;
        }
        while (end > begin && IsBlank(text[end - 1])) {
            --end;
        }
        const std::string field(text + begin, end - begin);
        if (field.empty() && comma == nullptr) {
            continue;  // blank line
        }
        double value = 0.0;
        if (!ParseFiniteDouble(field, value)) {
            constexpr std::size_t kShownChars = 40;  // keep the message one readable line
            const std::string shown =
                field.size() > kShownChars ? field.substr(0, kShownChars) + "..." : field;
            error = "input file '" + path + "' line " + std::to_string(line_number) + ": '" +
                    shown + "' is not a finite number";
            return false;
        }
        if (samples.size() == kMaxStimulusSamples) {
            error = "input file '" + path + "' holds more than " +
                    std::to_string(kMaxStimulusSamples) + " samples";
            return false;
        }
        samples.push_back(value);
    }
    if (std::ferror(reader.file)) {
        error = "cannot read input file '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (samples.empty()) {
        error = "input file '" + path + "' holds no samples";
        return false;
    }
    return true;
}

}  // namespace quillon_host
