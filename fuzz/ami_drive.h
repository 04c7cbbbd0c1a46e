#pragma once

// Hostile use of a model library, decoded from arbitrary bytes: the
// libFuzzer targets (fuzz/ami_fuzz.cpp) call the entry points they are linked
// with, the regression test (tests/models/ami_fuzz_regression_test.cpp)
// replays saved inputs through a library loaded with dlopen.
//
// Input layout (every part may be missing; a missing part takes its default):
//
//   parameter string   bytes up to the first NUL; the whole input when there
//                      is no NUL (so a plain text file is a parameter string)
//   sample_interval    8 bytes, a raw IEEE double        default 1e-12
//   bit_time           8 bytes, a raw IEEE double        default 1e-10
//   block count        1 byte n; n % 8 block codes follow
//   block codes        1 byte each, used in turn until the samples run out:
//                        0..250  a block of that many samples (clipped to
//                                what is left; 0 is a call with no samples)
//                        251     wave_size LONG_MAX on a one-sample buffer
//                        252     null clock_times
//                        253     null wave
//                        254     wave_size LONG_MIN
//                        255     wave_size -1
//                      no codes: the samples go in one block
//   samples            the rest, 8 raw bytes per double (any value: NaN,
//                      infinities, subnormals), at most kMaxSamples; no
//                      samples: a fixed 64-sample +-1 pattern
//
// An instance lives through AMI_Init, the AMI_GetWave calls, AMI_Close.  The samples then
// go through a second instance with the same arguments in a single block:
// when every call of both instances succeeded, the outputs must be equal to
// the bit, NaN payloads aside (over the samples the blocks reached: kMaxCalls
// may end the split life early).  Any broken promise of the entry points aborts, which libFuzzer
// reports like a crash:
//   - AMI_Init returns 0 or 1 and hands out a handle; its message, when it
//     sets one, stays readable and unchanged until AMI_Close;
//   - AMI_GetWave returns 0 or 1; it refuses (0) an instance whose AMI_Init
//     failed, a negative size, a null pointer and a size no memory can hold,
//     leaving the wave as it was; every other call with at least one
//     sample, failed or not, ends the clock-time list with -1;
//   - AMI_Close returns 0 or 1.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quillon_fuzz {

struct AmiEntryPoints {
    long (*init)(double*, long, long, double, double, char*, char**, void**, char**);
    long (*get_wave)(double*, long, double*, char**, void*);
    long (*close)(void*);
};

constexpr size_t kMaxSamples = 4096;  // keeps one input well under a millisecond
constexpr int kMaxCalls = 256;        // blocks of 0 samples consume nothing
constexpr int kMaxBlockCodes = 8;

enum BlockCode : uint8_t {
    kHugeSize = 251,
    kNullClock = 252,
    kNullWave = 253,
    kMinSize = 254,
    kMinusOne = 255,
};

inline void Require(bool condition) {
    if (!condition) abort();
}

struct DecodedInput {
    std::string parameters;
    double sample_interval = 1e-12;
    double bit_time = 1e-10;
    std::vector<uint8_t> codes;
    std::vector<double> samples;
};

inline DecodedInput Decode(const uint8_t* data, size_t size) {
    DecodedInput in;
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t text = strnlen(bytes, size);
    in.parameters.assign(bytes, text);
    size_t pos = text + 1;
    auto take_double = [&](double& value) {
        if (pos + sizeof(double) <= size) {
            memcpy(&value, data + pos, sizeof(double));
            pos += sizeof(double);
        } else {
            pos = size;
        }
    };
    if (pos < size) {
        take_double(in.sample_interval);
        take_double(in.bit_time);
    }
    if (pos < size) {
        const size_t wanted = data[pos] % kMaxBlockCodes;
        ++pos;
        const size_t count = std::min(wanted, size - pos);
        in.codes.assign(data + pos, data + pos + count);
        pos += count;
    }
    while (pos + sizeof(double) <= size && in.samples.size() < kMaxSamples) {
        double v;
        memcpy(&v, data + pos, sizeof(double));
        in.samples.push_back(v);
        pos += sizeof(double);
    }
    if (in.samples.empty()) {
        for (int n = 0; n < 64; ++n) in.samples.push_back((n / 8) % 2 == 0 ? 1.0 : -1.0);
    }
    return in;
}

// What one instance did, from AMI_Init to AMI_Close.
struct InstanceLife {
    long init_result = 0;
    bool all_calls_succeeded = true;
    size_t processed = 0;  // samples handed to the model, from the start
    std::vector<double> output;
};

// AMI_GetWave with a size or a pointer it must refuse; the wave stays as it was.
inline void RefusedCall(const AmiEntryPoints& ami, void* handle, double* wave, long wave_size,
                        double* clock) {
    const double kept = wave != nullptr ? wave[0] : 0.0;
    Require(ami.get_wave(wave, wave_size, clock, nullptr, handle) == 0);
    Require(wave == nullptr || memcmp(&kept, &wave[0], sizeof(double)) == 0);
}

// One instance over `in`; with `split` false the samples go in one call.
inline InstanceLife Run(const AmiEntryPoints& ami, const DecodedInput& in, bool split) {
    InstanceLife s;
    std::vector<char> text(in.parameters.begin(), in.parameters.end());
    text.push_back('\0');
    void* handle = nullptr;
    char* msg = nullptr;
    s.init_result = ami.init(nullptr, 0, 0, in.sample_interval, in.bit_time, text.data(), nullptr,
                             &handle, &msg);
    Require(s.init_result == 0 || s.init_result == 1);
    Require(handle != nullptr);
    const std::string handed_out = msg != nullptr ? std::string(msg) : std::string();

    s.output = in.samples;
    std::vector<double> clock(s.output.size() + 1);
    size_t done = 0;
    int calls = 0;
    const size_t code_count = split ? in.codes.size() : 0;
    while (calls < kMaxCalls && (done < s.output.size() || calls == 0)) {
        const uint8_t code =
            code_count > 0 ? in.codes[static_cast<size_t>(calls) % code_count] : 250;
        ++calls;
        double* wave = s.output.data() + done;
        const size_t left = s.output.size() - done;
        switch (code) {
            case kHugeSize: {
                double one = 0.5;
                RefusedCall(ami, handle, &one, LONG_MAX, clock.data());
                continue;
            }
            case kNullClock:
                RefusedCall(ami, handle, wave, static_cast<long>(left), nullptr);
                continue;
            case kNullWave:
                RefusedCall(ami, handle, nullptr, static_cast<long>(left), clock.data());
                continue;
            case kMinSize:
                RefusedCall(ami, handle, wave, LONG_MIN, clock.data());
                continue;
            case kMinusOne:
                RefusedCall(ami, handle, wave, -1, clock.data());
                continue;
            default:
                break;
        }
        const size_t n = code_count > 0 ? std::min<size_t>(code, left) : left;
        std::vector<double> before(wave, wave + n);
        clock[0] = 12345.0;
        const long r = ami.get_wave(wave, static_cast<long>(n), clock.data(), nullptr, handle);
        Require(r == 0 || r == 1);
        if (s.init_result != 1) {
            Require(r == 0 && (n == 0 || memcmp(before.data(), wave, n * sizeof(double)) == 0));
        }
        if (n > 0) Require(clock[0] == -1.0);
        if (r != 1) s.all_calls_succeeded = false;
        done += n;
    }
    if (s.init_result != 1) s.all_calls_succeeded = false;
    s.processed = done;

    // The text handed out by AMI_Init is still there, unchanged.
    Require(msg == nullptr ? handed_out.empty() : handed_out == msg);
    const long closed = ami.close(handle);
    Require(closed == 0 || closed == 1);
    return s;
}

// Equal to the bit, except that any NaN equals any other: which input NaN a
// sum carries on depends on the order in which the compiler takes the
// operands of an addition or a product, and the block-wise kernels and the
// per-sample blocks may be compiled to different orders.  Every other value,
// the sign of a zero included, must match exactly.
inline bool SameSample(double a, double b) {
    if (a != a && b != b) return true;
    return memcmp(&a, &b, sizeof(double)) == 0;
}

// Both instance lives of one input.
inline void Drive(const AmiEntryPoints& ami, const uint8_t* data, size_t size) {
    const DecodedInput in = Decode(data, size);
    const InstanceLife split = Run(ami, in, true);
    if (!split.all_calls_succeeded) return;
    const InstanceLife whole = Run(ami, in, false);
    Require(whole.init_result == split.init_result);
    if (!whole.all_calls_succeeded) return;
    for (size_t i = 0; i < split.processed; ++i) {
        Require(SameSample(whole.output[i], split.output[i]));
    }
}

}  // namespace quillon_fuzz
