// ami_host: a small stand-in for a channel simulator.  It loads one or more
// IBIS-AMI model libraries, chains them (the output of library 1 is the input
// of library 2, block by block, as a simulator chains a transmitter into a
// receiver), pushes a stimulus through the chain and writes every stage's
// waveform to a CSV file.
//
// Exit codes: 0 everything succeeded, 1 usage, load or file error, 2 an AMI
// call returned 0 (failure) or a model produced a sample that is not finite.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "host/ami_library.h"
#include "host/parse_number.h"
#include "host/rate_check.h"
#include "host/run_report.h"
#include "host/stimulus.h"
#include "host/wave_file.h"

namespace {

using quillon_host::AmiInstance;
using quillon_host::AmiLibrary;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitAmiFailure = 2;

// Failing AMI_GetWave calls listed one by one per library; the rest are
// only counted, so a model that fails every block cannot bury the log.
constexpr std::size_t kListedFailedCalls = 5;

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
    "  The models take their rate from their own parameters, not from these\n"
    "  options: a transmitter from BitRate and SamplesPerBit (defaults 1e10 and\n"
    "  100), a receiver from SampleRate and SamplesPerBit.  The host reads these\n"
    "  leaves under the root of each --params string and warns when 1/BitRate is\n"
    "  not --bit-time, 1/SampleRate is not --sample-interval, or SamplesPerBit is\n"
    "  not --bit-time / --sample-interval.  A BitRate left out is checked at its\n"
    "  default unless the string gives a SampleRate.\n"
    "\n"
    "Stimulus (exactly one):\n"
    "  --prbs ORDER --bits N  PRBS NRZ of order 7, 9, 11, 15, 23 or 31, N bits,\n"
    "                         round(bit-time / sample-interval) samples per bit,\n"
    "                         levels +/-amplitude\n"
    "  --step N               unit step of N samples\n"
    "  --impulse N            unit impulse followed by zeros, N samples in all\n"
    "  --wave FILE            samples from a text file: one number per line, CSV\n"
    "                         (a line with a comma is split at the commas), or\n"
    "                         columns separated by blanks or tabs; '#' starts a\n"
    "                         comment; a first line of names is a header, so the\n"
    "                         CSV this program writes reads back as it is\n"
    "  --column C             column of --wave to read: its number, 1 being the\n"
    "                         first, or its name in the header (default 1); e.g.\n"
    "                         --column output reads back the wave after library 1\n"
    "  --input FILE           the same as --wave FILE\n"
    "  --amplitude A          PRBS level (default 0.5)\n"
    "  At most 100000000 samples.\n"
    "\n"
    "Output:\n"
    "  --out FILE.csv         columns index,time_s,input,output[,output_2 ...], one\n"
    "                         output column per library: the wave after it\n"
    "                         (default out.csv)\n"
    "  --help                 show this text\n"
    "  The output is checked before any library is loaded, written as\n"
    "  FILE.csv.partial and renamed to FILE.csv when complete.  A run that stops\n"
    "  before writing (a bad stimulus file, a library that does not load, a failed\n"
    "  AMI_Init) removes an earlier FILE.csv, so no old result passes for this\n"
    "  run's.  A run whose AMI_GetWave calls fail or give samples that are not\n"
    "  finite still writes its file, and exits 2.  A terminal, pipe or device\n"
    "  (such as /dev/stdout) is written in place.  --out must not be the --wave file.\n"
    "\n"
    "Prints each library's AMI_Init result and message (a sentence a line), the\n"
    "first 5 AMI_GetWave calls per library that return 0 and how many did, the\n"
    "number of calls, AMI_Close's result and a timing summary.  Output samples\n"
    "that are NaN or infinite fail the run, with their count and the first index.\n"
    "On a terminal, a run that lasts over 3 s shows its progress on standard error.\n"
    "Exit status: 0 success, 1 usage, load or file error, 2 an AMI call returned 0\n"
    "or a model produced a sample that is not finite.\n";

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
    std::string column;
    bool column_given = false;
    double amplitude = 0.5;
    std::string out_path = "out.csv";
    bool help = false;
};

bool SetStimulus(Options& options, StimulusKind kind, std::string& error) {
    if (options.stimulus != StimulusKind::kNone) {
        error = "give only one of --prbs, --step, --impulse, --wave";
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
            "--lib",       "--params", "--sample-interval", "--bit-time", "--block", "--prbs",
            "--bits",      "--step",   "--impulse",         "--wave",     "--input", "--column",
            "--amplitude", "--out"};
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
        } else if (option == "--wave" || option == "--input") {
            if (!SetStimulus(options, StimulusKind::kFile, error)) {
                return false;
            }
            options.input_path = value;
        } else if (option == "--column") {
            std::size_t number = 0;
            if (value.empty() || (quillon_host::IsColumnNumber(value) &&
                                  !quillon_host::ParsePositiveCount(value, number))) {
                error =
                    "--column needs a column number from 1 or a column name, not '" + value + "'";
                return false;
            }
            options.column = value;
            options.column_given = true;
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
        error = "give a stimulus: --prbs ORDER --bits N, --step N, --impulse N or --wave FILE";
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
    if (options.stimulus != StimulusKind::kFile && options.column_given) {
        error = "--column goes only with --wave";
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
        case StimulusKind::kFile: {
            quillon_host::WaveFileInfo info;
            if (!quillon_host::ReadWaveFile(options.input_path, options.column, samples, info,
                                            error)) {
                return false;
            }
            std::printf("wave: %s, column %zu%s%s%s, %zu samples\n", options.input_path.c_str(),
                        info.column, info.column_name.empty() ? "" : " (", info.column_name.c_str(),
                        info.column_name.empty() ? "" : ")", samples.size());
            // Column 1 of a file of several columns is often the time or the
            // index, not the wave: say which one was taken.
            if (!options.column_given && info.first_line_fields > 1) {
                std::fprintf(stderr,
                             "ami_host: warning: %s has %zu columns; column 1 was read, choose "
                             "another with --column\n",
                             options.input_path.c_str(), info.first_line_fields);
            }
            return true;
        }
        case StimulusKind::kNone:
            break;
    }
    error = "no stimulus";
    return false;
}

// The file a run writes.  A regular file (or a name not yet taken) is written
// under "<name>.partial" beside it and renamed over it when complete, so a
// reader never sees half a file, and a run that stops early leaves no earlier
// result behind under the name.  Anything else that is not a folder (a
// terminal, a pipe, a device such as /dev/stdout) is written in place and
// never removed: renaming over it or deleting it would break the system, not
// the run.
class OutputTarget {
  public:
    // Checks that the output can be written and opens the file that the
    // run's result goes to; run before anything else happens.
    bool Claim(const std::string& path, std::string& error) {
        namespace fs = std::filesystem;
        shown_ = path;
        target_ = path;
        std::error_code ec;
        const fs::file_status status = fs::status(fs::path(path), ec);
        if (fs::is_directory(status)) {
            error = "cannot write output file '" + path + "': it is a folder";
            return false;
        }
        in_place_ = fs::exists(status) && !fs::is_regular_file(status);
        if (fs::is_regular_file(status)) {
            // Through a link, the rename replaces the file it points to and
            // the link stays.
            const fs::path resolved = fs::canonical(fs::path(path), ec);
            if (!ec) {
                target_ = resolved.string();
            }
        }
        write_path_ = in_place_ ? target_ : target_ + ".partial";
        file_ = std::fopen(write_path_.c_str(), "wb");
        if (file_ == nullptr) {
            error = "cannot write output file '" + path + "': " + std::strerror(errno);
            return false;
        }
        return true;
    }

    std::FILE* file() const { return file_; }

    // Closes the file and puts it in place.  On failure the output is
    // abandoned.
    bool Commit(std::string& error) {
        std::FILE* file = file_;
        file_ = nullptr;
        const bool written = std::fflush(file) == 0 && !std::ferror(file);
        const int write_errno = errno;
        if (std::fclose(file) != 0 || !written) {
            error = "cannot write output file '" + shown_ +
                    "': " + std::strerror(written ? errno : write_errno);
            Abandon();
            return false;
        }
        if (!in_place_) {
            std::error_code ec;
            std::filesystem::rename(write_path_, target_, ec);
            if (ec) {
                error = "cannot write output file '" + shown_ + "': " + ec.message();
                Abandon();
                return false;
            }
        }
        committed_ = true;
        return true;
    }

    // Removes the partial file and the result of an earlier run.
    void Abandon() {
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (!in_place_ && !committed_ && !target_.empty()) {
            std::remove(write_path_.c_str());
            std::remove(target_.c_str());
        }
    }

    ~OutputTarget() {
        if (file_ != nullptr) {
            Abandon();
        }
    }

  private:
    std::string shown_;
    std::string target_;
    std::string write_path_;
    std::FILE* file_ = nullptr;
    bool in_place_ = false;
    bool committed_ = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Shortest text that reads back as the same double, so the CSV loses nothing.
void AppendNumber(std::string& line, double value) {
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    line.append(text, result.ptr);
}

bool WriteCsv(std::FILE* file, double sample_interval_s, const std::vector<double>& input,
              const std::vector<std::vector<double>>& outputs, quillon_host::ProgressLine* progress,
              std::chrono::steady_clock::time_point run_start) {
    std::string line = "index,time_s,input";
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        line += k == 0 ? ",output" : ",output_" + std::to_string(k + 1);
    }
    line += '\n';
    bool ok = std::fputs(line.c_str(), file) >= 0;
    constexpr std::size_t kRowsBetweenProgress = 65536;  // keeps the clock out of the row loop
    for (std::size_t i = 0; ok && i < input.size(); ++i) {
        if (progress != nullptr && i % kRowsBetweenProgress == 0) {
            std::fputs(
                progress->Update("writing", i, input.size(), SecondsSince(run_start)).c_str(),
                stderr);
        }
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
    return ok;
}

void PrintInitMessage(const std::string& message) {
    const std::vector<std::string> sentences = quillon_host::SplitSentences(message);
    if (sentences.empty()) {
        std::printf("  AMI_Init message: (none)\n");
        return;
    }
    std::printf("  AMI_Init message:\n");
    for (const std::string& sentence : sentences) {
        std::printf("    %s\n", sentence.c_str());
    }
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

    // Abandoning the output removes the file under its name: that must never
    // be the wave the run reads.
    if (options.stimulus == StimulusKind::kFile) {
        std::error_code ec;
        if (std::filesystem::equivalent(options.input_path, options.out_path, ec)) {
            std::fprintf(stderr,
                         "ami_host: --wave and --out are the same file '%s'; give another --out\n",
                         options.out_path.c_str());
            return kExitUsage;
        }
    }
    // The output first: a run must not spend its time only to find that its
    // result cannot be written.  From here on every early return abandons it
    // (the destructor), which also removes an earlier run's file.
    OutputTarget output;
    if (!output.Claim(options.out_path, error)) {
        std::fprintf(stderr, "ami_host: %s\n", error.c_str());
        return kExitUsage;
    }

    std::vector<double> input;
    if (!MakeStimulus(options, input, error)) {
        std::fprintf(stderr, "ami_host: %s\n", error.c_str());
        return kExitUsage;
    }

    const std::size_t library_count = options.library_paths.size();
    bool rate_warned = false;
    for (std::size_t k = 0; k < library_count; ++k) {
        const quillon_host::ModelRate rate =
            quillon_host::ReadModelRate(options.parameter_strings[k]);
        for (const std::string& line :
             quillon_host::RateMismatches(rate, options.sample_interval_s, options.bit_time_s)) {
            std::fprintf(stderr, "ami_host: warning: library %zu: %s\n", k + 1, line.c_str());
            rate_warned = true;
        }
    }
    if (rate_warned) {
        std::fprintf(stderr,
                     "ami_host: the models take their rate from their parameters, not from "
                     "--bit-time and --sample-interval (see ami_host --help)\n");
    }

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
        PrintInitMessage(instance.message());
        all_initialised = all_initialised && result == 1;
    }

    bool ami_failed = !all_initialised;
    const std::size_t sample_count = input.size();
    std::vector<std::vector<double>> outputs(library_count);
    std::vector<std::size_t> failed_calls(library_count, 0);
    std::vector<std::size_t> non_finite(library_count, 0);
    std::vector<std::size_t> first_non_finite(library_count, 0);
    std::size_t block_count = 0;
    std::chrono::steady_clock::duration get_wave_time{};
    const auto run_start = std::chrono::steady_clock::now();
    quillon_host::ProgressLine progress_line;
    quillon_host::ProgressLine* progress =
        quillon_host::StderrIsTerminal() ? &progress_line : nullptr;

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
                const auto end = std::chrono::steady_clock::now();
                get_wave_time += end - start;
                if (result != 1) {
                    ++failed_calls[k];
                    if (failed_calls[k] <= kListedFailedCalls) {
                        std::printf(
                            "library %zu: AMI_GetWave call %zu (samples %zu to %zu) returned %ld\n",
                            k + 1, block_count, first, first + length - 1, result);
                    }
                    if (failed_calls[k] == kListedFailedCalls) {
                        std::printf(
                            "library %zu: further AMI_GetWave calls that return 0 are counted, "
                            "not listed\n",
                            k + 1);
                    }
                }
                for (std::size_t i = 0; i < length; ++i) {
                    if (!std::isfinite(wave[i])) {
                        if (non_finite[k] == 0) {
                            first_non_finite[k] = first + i;
                        }
                        ++non_finite[k];
                    }
                }
                // The wave after library k is the input of library k + 1.
                std::copy(wave.begin(), wave.begin() + length, outputs[k].begin() + first);
            }
            if (progress != nullptr) {
                std::fputs(
                    progress
                        ->Update("running", first + length, sample_count, SecondsSince(run_start))
                        .c_str(),
                    stderr);
            }
        }
        for (std::size_t k = 0; k < library_count; ++k) {
            std::printf("library %zu: AMI_GetWave calls: %zu, returned 0: %zu\n", k + 1,
                        block_count, failed_calls[k]);
            ami_failed = ami_failed || failed_calls[k] != 0 || non_finite[k] != 0;
        }
    }
    if (progress != nullptr) {
        std::fputs(progress->Clear().c_str(), stderr);
    }

    // Close in chain order, each instance once, before any library unloads.
    for (std::size_t k = 0; k < library_count; ++k) {
        const long result = instances[k]->Close();
        std::printf("library %zu: AMI_Close returned %ld\n", k + 1, result);
        ami_failed = ami_failed || result != 1;
    }

    if (!all_initialised) {
        std::fprintf(stderr, "ami_host: AMI_Init failed; no waveform was run\n");
        output.Abandon();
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

    const bool written =
        WriteCsv(output.file(), options.sample_interval_s, input, outputs, progress, run_start);
    const int write_errno = errno;
    if (progress != nullptr) {
        std::fputs(progress->Clear().c_str(), stderr);
    }
    if (!written) {
        error =
            "cannot write output file '" + options.out_path + "': " + std::strerror(write_errno);
        output.Abandon();
    }
    if (!written || !output.Commit(error)) {
        std::fprintf(stderr, "ami_host: %s\n", error.c_str());
        return kExitUsage;
    }
    std::printf("wrote %s\n", options.out_path.c_str());

    // The failures once more, on standard error, where a script or a person
    // looks when the exit status is not 0.
    for (std::size_t k = 0; k < library_count; ++k) {
        if (failed_calls[k] != 0) {
            std::fprintf(stderr, "ami_host: library %zu: %zu of %zu AMI_GetWave calls returned 0\n",
                         k + 1, failed_calls[k], block_count);
        }
        if (non_finite[k] != 0) {
            std::fprintf(stderr,
                         "ami_host: library %zu: %zu output samples are not finite (NaN or "
                         "infinite), the first at index %zu\n",
                         k + 1, non_finite[k], first_non_finite[k]);
        }
    }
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
