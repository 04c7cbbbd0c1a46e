// ami_bench: throughput of one model library.  Pushes a PRBS waveform through
// AMI_GetWave in blocks of 4096 samples, three times, each time on a fresh
// instance, and prints the best time per sample.  Only the AMI_GetWave calls
// are timed: not AMI_Init, AMI_Close or copying the stimulus.
//
// Plain std::chrono rather than Google Benchmark: the measurement is one
// long stream per repeat, of any library and parameter string.  The suite
// over every library is model_throughput.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/ami_library.h"
#include "host/parse_number.h"
#include "host/stimulus.h"

namespace {

using quillon_host::AmiInstance;
using quillon_host::AmiLibrary;

constexpr long kBlockSize = 4096;
constexpr int kRepeats = 3;
constexpr int kPrbsOrder = 15;
constexpr double kAmplitude = 0.5;

const char kUsage[] =
    "Usage: ami_bench --lib PATH [--params STRING] [--samples N]\n"
    "                 [--sample-interval S] [--bit-time S]\n"
    "\n"
    "Runs AMI_Init with STRING (default \"\"), pushes N samples (default 2000000)\n"
    "of PRBS15 NRZ at +/-0.5 through AMI_GetWave in blocks of 4096, three times\n"
    "on fresh instances, and prints the best ns/sample and Msamples/s.\n"
    "Sample interval default 1e-12 s, bit time default 1e-10 s.\n"
    "Exit status: 0 success, 1 usage or load error, 2 an AMI call returned 0.\n";

struct Options {
    std::string library_path;
    std::string parameters;
    std::size_t sample_count = 2000000;
    double sample_interval_s = 1e-12;
    double bit_time_s = 1e-10;
};

bool ParseArguments(int argc, char** argv, Options& options, bool& help, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            help = true;
            return true;
        }
        if (option != "--lib" && option != "--params" && option != "--samples" &&
            option != "--sample-interval" && option != "--bit-time") {
            error = "unknown argument '" + option + "'";
            return false;
        }
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--lib") {
            options.library_path = value;
        } else if (option == "--params") {
            options.parameters = value;
        } else if (option == "--samples") {
            if (!quillon_host::ParsePositiveCount(value, options.sample_count) ||
                options.sample_count > quillon_host::kMaxStimulusSamples) {
                error = "--samples needs a whole number from 1 to " +
                        std::to_string(quillon_host::kMaxStimulusSamples) + ", not '" + value + "'";
                return false;
            }
        } else {
            double& seconds =
                option == "--bit-time" ? options.bit_time_s : options.sample_interval_s;
            if (!quillon_host::ParseFiniteDouble(value, seconds) || seconds <= 0.0) {
                error = option + " needs a positive number of seconds, not '" + value + "'";
                return false;
            }
        }
    }
    if (options.library_path.empty()) {
        error = "give --lib PATH";
        return false;
    }
    return true;
}

// PRBS15 NRZ of exactly `sample_count` samples.
bool MakeStimulus(const Options& options, std::vector<double>& samples, std::string& error) {
    const double quotient = options.bit_time_s / options.sample_interval_s;
    if (!(quotient < static_cast<double>(quillon_host::kMaxStimulusSamples))) {
        error = "--bit-time / --sample-interval gives too many samples per bit";
        return false;
    }
    const auto samples_per_bit = static_cast<std::size_t>(std::lround(quotient));
    if (samples_per_bit == 0) {
        error = "--bit-time must be at least half of --sample-interval";
        return false;
    }
    const std::size_t bits = (options.sample_count + samples_per_bit - 1) / samples_per_bit;
    if (!quillon_host::MakePrbsNrz(kPrbsOrder, bits, samples_per_bit, kAmplitude, samples, error)) {
        return false;
    }
    samples.resize(options.sample_count);
    return true;
}

int Run(int argc, char** argv) {
    Options options;
    bool help = false;
    std::string error;
    if (!ParseArguments(argc, argv, options, help, error)) {
        std::fprintf(stderr, "ami_bench: %s\nTry 'ami_bench --help'.\n", error.c_str());
        return 1;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::vector<double> stimulus;
    if (!MakeStimulus(options, stimulus, error)) {
        std::fprintf(stderr, "ami_bench: %s\n", error.c_str());
        return 1;
    }
    const std::unique_ptr<AmiLibrary> library = AmiLibrary::Load(options.library_path, error);
    if (!library) {
        std::fprintf(stderr, "ami_bench: %s\n", error.c_str());
        return 1;
    }

    const std::size_t sample_count = stimulus.size();
    std::printf("library: %s\n", options.library_path.c_str());
    std::printf("samples: %zu, block: %ld, repeats: %d\n", sample_count, kBlockSize, kRepeats);
    std::vector<double> wave(sample_count);
    double best_seconds = 0.0;
    for (int repeat = 1; repeat <= kRepeats; ++repeat) {
        AmiInstance instance(*library);
        const long init_result =
            instance.Init(options.parameters, options.sample_interval_s, options.bit_time_s);
        if (init_result != 1) {
            std::printf("AMI_Init returned %ld\nAMI_Init message: %s\n", init_result,
                        instance.message().empty() ? "(none)" : instance.message().c_str());
            instance.Close();
            return 2;
        }
        instance.ReserveBlock(kBlockSize);
        std::copy(stimulus.begin(), stimulus.end(), wave.begin());
        std::size_t failed_calls = 0;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t first = 0; first < sample_count; first += kBlockSize) {
            const long length =
                static_cast<long>(std::min<std::size_t>(kBlockSize, sample_count - first));
            failed_calls += instance.GetWave(wave.data() + first, length) != 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long close_result = instance.Close();
        if (failed_calls != 0 || close_result != 1) {
            std::printf("run %d: %zu AMI_GetWave calls returned 0, AMI_Close returned %ld\n",
                        repeat, failed_calls, close_result);
            return 2;
        }
        std::printf("run %d: %.6f s, %.3f ns/sample\n", repeat, seconds,
                    seconds * 1e9 / static_cast<double>(sample_count));
        if (repeat == 1 || seconds < best_seconds) {
            best_seconds = seconds;
        }
    }
    const double ns_per_sample = best_seconds * 1e9 / static_cast<double>(sample_count);
    if (best_seconds > 0.0) {
        std::printf("best: %.3f ns/sample, %.3f Msamples/s\n", ns_per_sample,
                    static_cast<double>(sample_count) / best_seconds / 1e6);
    } else {
        std::printf("best: too fast to time\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ami_bench: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ami_bench: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "ami_bench: unexpected error\n");
    }
    return 1;
}
