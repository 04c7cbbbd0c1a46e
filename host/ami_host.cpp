// ami_host: a small stand-in for a channel simulator.  It loads one or more
// IBIS-AMI model libraries, chains them (the output of library 1 is the input
// of library 2, block by block, as a simulator chains a transmitter into a
// receiver), pushes a stimulus through the chain and writes every stage's
// waveform to a CSV file.
//
// Exit codes: 0 everything succeeded, 1 usage or load error, 2 an AMI call
// returned 0 (failure).

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "host/ami_library.h"
#include "host/parse_number.h"
#include "host/stimulus.h"

namespace {

using quillon_host::AmiInstance;
using quillon_host::AmiLibrary;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitAmiFailure = 2;

const char kUsage[] =
    "Usage: ami_host --lib PATH [--lib PATH2 ...] [--params STRING ...] STIMULUS [options]\n"
    "\n"
    "Loads IBIS-AMI model libraries, chains them (the output of one library is the\n"
    "input of the next, block by block) and drives them with a stimulus.\n"
    "\n"
    "Libraries:\n"
    "  --lib PATH             model library to load; repeat to chain several\n"
    "  --params STRING        AMI parameter string of a library: the first --params\n"
    "                         goes to the first --lib, and so on; default \"\"\n"
    "\n"
    "Timing:\n"
    "  --sample-interval S    sample interval in seconds (default 1e-12)\n"
    "  --bit-time S           bit time in seconds (default 1e-10)\n"
    "  --block N              samples per AMI_GetWave call (default 1024)\n"
    "\n"
    "Stimulus (exactly one):\n"
    "  --prbs ORDER --bits N  PRBS NRZ of order 7, 9, 11, 15, 23 or 31, N bits,\n"
    "                         round(bit-time / sample-interval) samples per bit,\n"
    "                         levels +/-amplitude\n"
    "  --step N               unit step of N samples\n"
    "  --impulse N            unit impulse followed by zeros, N samples in all\n"
    "  --input FILE           samples from FILE: one number per line, or CSV with\n"
    "                         the number in the first column\n"
    "  --amplitude A          PRBS level (default 0.5)\n"
    "  At most 100000000 samples.\n"
    "\n"
    "Output:\n"
    "  --out FILE.csv         columns index,time_s,input,output[,output_2 ...], one\n"
    "                         output column per library: the wave after it\n"
    "                         (default out.csv)\n"
    "  --help                 show this text\n"
    "\n"
    "Prints each library's AMI_Init result and message, every AMI_GetWave call that\n"
    "returns 0, the number of calls, AMI_Close's result and a timing summary.\n"
    "Exit status: 0 success, 1 usage or load error, 2 an AMI call returned 0.\n";

enum class StimulusKind { kNone, kPrbs, kStep, kImpulse, kFile };

struct Options {
    std::vector<std::string> library_paths;
    std::vector<std::string> parameter_strings;
    double sample_interval_s = 1e-12;
    double bit_time_s = 1e-10;
    std::size_t block_size = 1024;
    StimulusKind stimulus = StimulusKind::kNone;
    int prbs_order = 0;
    std::size_t prbs_bits = 0;
    bool prbs_bits_given = false;
    std::size_t sample_count = 0;
    std::string input_path;
    double amplitude = 0.5;
    std::string out_path = "out.csv";
    bool help = false;
};

bool SetStimulus(Options& options, StimulusKind kind, std::string& error) {
    if (options.stimulus != StimulusKind::kNone) {
        error = "give only one of --prbs, --step, --impulse, --input";
        return false;
    }
    options.stimulus = kind;
    return true;
}

bool ParsePositiveSeconds(const std::string& option, const std::string& text, double& value,
                          std::string& error) {
    if (!quillon_host::ParseFiniteDouble(text, value) || value <= 0.0) {
        error = option + " needs a positive number of seconds, not '" + text + "'";
        return false;
    }
    return true;
}

bool ParseCount(const std::string& option, const std::string& text, std::size_t& value,
                std::string& error) {
    if (!quillon_host::ParsePositiveCount(text, value)) {
        error = option + " needs a positive whole number, not '" + text + "'";
        return false;
    }
    return true;
}

bool ParseSampleCount(const std::string& option, const std::string& text, std::size_t& value,
                      std::string& error) {
    if (!ParseCount(option, text, value, error)) {
        return false;
    }
    if (value > quillon_host::kMaxStimulusSamples) {
        error = option + " " + text + " is over the limit of " +
                std::to_string(quillon_host::kMaxStimulusSamples) + " samples";
        return false;
    }
    return true;
}

bool ParseArguments(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            return true;
        }
        if (option.rfind("--", 0) != 0) {
            error = "unexpected argument '" + option + "'";
            return false;
        }
        static const char* const kValueOptions[] = {
            "--lib",  "--params", "--sample-interval", "--bit-time", "--block",     "--prbs",
            "--bits", "--step",   "--impulse",         "--input",    "--amplitude", "--out"};
        bool known = false;
        for (const char* name : kValueOptions) {
            known = known || option == name;
        }
        if (!known) {
            error = "unknown option '" + option + "'";
            return false;
        }
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--lib") {
            options.library_paths.push_back(value);
        } else if (option == "--params") {
            options.parameter_strings.push_back(value);
        } else if (option == "--sample-interval") {
            if (!ParsePositiveSeconds(option, value, options.sample_interval_s, error)) {
                return false;
            }
        } else if (option == "--bit-time") {
            if (!ParsePositiveSeconds(option, value, options.bit_time_s, error)) {
                return false;
            }
        } else if (option == "--block") {
            if (!ParseSampleCount(option, value, options.block_size, error)) {
                return false;
            }
        } else if (option == "--prbs") {
            std::size_t order = 0;
            if (!quillon_host::ParsePositiveCount(value, order) || order > 64 ||
                quillon_host::PrbsFeedbackTap(static_cast<int>(order)) == 0) {
                error = "--prbs needs an order of 7, 9, 11, 15, 23 or 31, not '" + value + "'";
                return false;
            }
            if (!SetStimulus(options, StimulusKind::kPrbs, error)) {
                return false;
            }
            options.prbs_order = static_cast<int>(order);
        } else if (option == "--bits") {
            if (!ParseCount(option, value, options.prbs_bits, error)) {
                return false;
            }
            options.prbs_bits_given = true;
        } else if (option == "--step" || option == "--impulse") {
            if (!ParseSampleCount(option, value, options.sample_count, error) ||
                !SetStimulus(options,
                             option == "--step" ? StimulusKind::kStep : StimulusKind::kImpulse,
                             error)) {
                return false;
            }
        } else if (option == "--input") {
            if (!SetStimulus(options, StimulusKind::kFile, error)) {
                return false;
            }
            options.input_path = value;
        } else if (option == "--amplitude") {
            if (!quillon_host::ParseFiniteDouble(value, options.amplitude)) {
                error = "--amplitude needs a finite number, not '" + value + "'";
                return false;
            }
        } else {  // --out
            options.out_path = value;
        }
    }
    if (options.library_paths.empty()) {
        error = "give at least one --lib";
        return false;
    }
    if (options.parameter_strings.size() > options.library_paths.size()) {
        error = "more --params than --lib";
        return false;
    }
    if (options.stimulus == StimulusKind::kNone) {
        error = "give a stimulus: --prbs ORDER --bits N, --step N, --impulse N or --input FILE";
        return false;
    }
    if (options.stimulus == StimulusKind::kPrbs && !options.prbs_bits_given) {
        error = "--prbs needs --bits N";
        return false;
    }
    if (options.stimulus != StimulusKind::kPrbs && options.prbs_bits_given) {
        error = "--bits goes only with --prbs";
        return false;
    }
    if (options.out_path.empty()) {
        error = "--out needs a file name";
        return false;
    }
    options.parameter_strings.resize(options.library_paths.size());
    return true;
}

bool MakeStimulus(const Options& options, std::vector<double>& samples, std::string& error) {
    switch (options.stimulus) {
        case StimulusKind::kPrbs: {
            // Rounded like a model derives its samples per bit; the quotient is
            // bounded first so the conversion to an integer is defined.
            const double quotient = options.bit_time_s / options.sample_interval_s;
            if (!(quotient < static_cast<double>(quillon_host::kMaxStimulusSamples))) {
                error = "--bit-time / --sample-interval gives too many samples per bit";
                return false;
            }
            const auto samples_per_bit = static_cast<std::size_t>(std::lround(quotient));
            if (samples_per_bit == 0) {
                error = "--bit-time must be at least half of --sample-interval for --prbs";
                return false;
            }
            return quillon_host::MakePrbsNrz(options.prbs_order, options.prbs_bits, samples_per_bit,
                                             options.amplitude, samples, error);
        }
        case StimulusKind::kStep:
            samples = quillon_host::MakeStep(options.sample_count);
            return true;
        case StimulusKind::kImpulse:
            samples = quillon_host::MakeImpulse(options.sample_count);
            return true;
        case StimulusKind::kFile:
            return quillon_host::ReadSamplesFile(options.input_path, samples, error);
        case StimulusKind::kNone:
            break;
    }
    error = "no stimulus";
    return false;
}

// Shortest text that reads back as the same double, so the CSV loses nothing.
void AppendNumber(std::string& line, double value) {
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    line.append(text, result.ptr);
}

bool WriteCsv(const std::string& path, double sample_interval_s, const std::vector<double>& input,
              const std::vector<std::vector<double>>& outputs, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = "cannot write output file '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::string line = "index,time_s,input";
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        line += k == 0 ? ",output" : ",output_" + std::to_string(k + 1);
    }
    line += '\n';
    bool ok = std::fputs(line.c_str(), file) >= 0;
    for (std::size_t i = 0; ok && i < input.size(); ++i) {
        line = std::to_string(i);
        line += ',';
        AppendNumber(line, static_cast<double>(i) * sample_interval_s);
        line += ',';
        AppendNumber(line, input[i]);
        for (const std::vector<double>& output : outputs) {
            line += ',';
            AppendNumber(line, output[i]);
        }
        line += '\n';
        ok = std::fputs(line.c_str(), file) >= 0;
    }
    const int write_errno = errno;
    if (std::fclose(file) != 0 || !ok) {
        error =
            "cannot write output file '" + path + "': " + std::strerror(ok ? errno : write_errno);
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    // Line-buffered so the host's lines and the models' own diagnostics (on
    // standard error, unbuffered) stay in order when both go to one log.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    std::string error;
    if (!ParseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "ami_host: %s\nTry 'ami_host --help'.\n", error.c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }

    std::vector<double> input;
    if (!MakeStimulus(options, input, error)) {
        std::fprintf(stderr, "ami_host: %s\n", error.c_str());
        return kExitUsage;
    }

    const std::size_t library_count = options.library_paths.size();
    std::vector<std::unique_ptr<AmiLibrary>> libraries;
    for (const std::string& path : options.library_paths) {
        libraries.push_back(AmiLibrary::Load(path, error));
        if (!libraries.back()) {
            std::fprintf(stderr, "ami_host: %s\n", error.c_str());
            return kExitUsage;
        }
    }

    // Declared after the libraries so the instances are closed before their
    // libraries are unloaded.
    std::vector<std::unique_ptr<AmiInstance>> instances;
    bool all_initialised = true;
    for (std::size_t k = 0; k < library_count; ++k) {
        instances.push_back(std::make_unique<AmiInstance>(*libraries[k]));
        AmiInstance& instance = *instances.back();
        const long result = instance.Init(options.parameter_strings[k], options.sample_interval_s,
                                          options.bit_time_s);
        std::printf("library %zu: %s\n", k + 1, options.library_paths[k].c_str());
        std::printf("  AMI_Init returned %ld\n", result);
        if (instance.message().empty()) {
            std::printf("  AMI_Init message: (none)\n");
        } else {
            std::printf("  AMI_Init message: %s\n", instance.message().c_str());
        }
        all_initialised = all_initialised && result == 1;
    }

    bool ami_failed = !all_initialised;
    const std::size_t sample_count = input.size();
    std::vector<std::vector<double>> outputs(library_count);
    std::vector<std::size_t> failed_calls(library_count, 0);
    std::size_t block_count = 0;
    std::chrono::steady_clock::duration get_wave_time{};

    if (all_initialised) {
        const std::size_t block_size = std::min(options.block_size, sample_count);
        for (std::vector<double>& output : outputs) {
            output.resize(sample_count);
        }
        for (std::unique_ptr<AmiInstance>& instance : instances) {
            instance->ReserveBlock(static_cast<long>(block_size));
        }
        std::vector<double> wave(block_size);
        for (std::size_t first = 0; first < sample_count; first += block_size) {
            const std::size_t length = std::min(block_size, sample_count - first);
            ++block_count;
            std::copy(input.begin() + first, input.begin() + first + length, wave.begin());
            for (std::size_t k = 0; k < library_count; ++k) {
                const auto start = std::chrono::steady_clock::now();
                const long result = instances[k]->GetWave(wave.data(), static_cast<long>(length));
                get_wave_time += std::chrono::steady_clock::now() - start;
                if (result != 1) {
                    ++failed_calls[k];
                    std::printf(
                        "library %zu: AMI_GetWave call %zu (samples %zu to %zu) returned %ld\n",
                        k + 1, block_count, first, first + length - 1, result);
                }
                // The wave after library k is the input of library k + 1.
                std::copy(wave.begin(), wave.begin() + length, outputs[k].begin() + first);
            }
        }
        for (std::size_t k = 0; k < library_count; ++k) {
            std::printf("library %zu: AMI_GetWave calls: %zu, returned 0: %zu\n", k + 1,
                        block_count, failed_calls[k]);
            ami_failed = ami_failed || failed_calls[k] != 0;
        }
    }

    // Close in chain order, each instance once, before any library unloads.
    for (std::size_t k = 0; k < library_count; ++k) {
        const long result = instances[k]->Close();
        std::printf("library %zu: AMI_Close returned %ld\n", k + 1, result);
        ami_failed = ami_failed || result != 1;
    }

    if (!all_initialised) {
        std::fprintf(stderr, "ami_host: AMI_Init failed; no waveform was run\n");
        return kExitAmiFailure;
    }

    const double seconds = std::chrono::duration<double>(get_wave_time).count();
    std::printf("samples: %zu\n", sample_count);
    std::printf("blocks: %zu\n", block_count);
    std::printf("AMI_GetWave wall time: %.6f s\n", seconds);
    if (seconds > 0.0) {
        std::printf("samples per second: %.4g\n", static_cast<double>(sample_count) / seconds);
    } else {
        std::printf("samples per second: n/a\n");
    }

    if (!WriteCsv(options.out_path, options.sample_interval_s, input, outputs, error)) {
        std::fprintf(stderr, "ami_host: %s\n", error.c_str());
        return kExitUsage;
    }
    std::printf("wrote %s\n", options.out_path.c_str());
    return ami_failed ? kExitAmiFailure : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing may escape main: a failure to allocate the waveforms or the
    // text becomes a message and an exit status, not an abort.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ami_host: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ami_host: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "ami_host: unexpected error\n");
    }
    return kExitUsage;
}
