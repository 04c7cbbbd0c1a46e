// ami_host: a small stand-in for a channel simulator.  It loads one or more
// IBIS-AMI model libraries, chains them (the output of library 1 is the input
// of library 2, block by block, as a simulator chains a transmitter into a
// receiver), pushes a stimulus through the chain and writes every stage's
// waveform to a CSV file.
//
// Exit codes: 0 everything succeeded, 1 usage, load or file error, 2 an AMI
// call returned 0 (failure) or a model produced a sample that is not finite.

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ami_library.h"
#include "host/chain_runner.h"
#include "host/guarded_main.h"
#include "host/interrupt.h"
#include "host/options.h"
#include "host/output_target.h"
#include "host/run_report.h"
#include "host/setup_check.h"
#include "host/stimulus.h"
#include "host/wave_csv.h"
#include "host/wave_file.h"

namespace {

using quillon_host::AmiInstance;
using quillon_host::AmiLibrary;
using quillon_host::Options;
using quillon_host::StimulusKind;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitAmiFailure = 2;

// One library of the chain once loaded.  The instance is declared after the
// library, so it is destroyed (and closed) before the library unloads.
struct LoadedLibrary {
    const quillon_host::ChainLibrary* given = nullptr;
    std::unique_ptr<AmiLibrary> library;
    std::unique_ptr<AmiInstance> instance;
};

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
                                            error, quillon_host::EmptyColumn::kOnly)) {
                return false;
            }
            std::printf("wave: %s, column %zu%s%s%s, %zu samples\n", options.input_path.c_str(),
                        info.column, info.column_name.empty() ? "" : " (", info.column_name.c_str(),
                        info.column_name.empty() ? "" : ")", samples.size());
            return true;
        }
        case StimulusKind::kNone:
            break;
    }
    error = "no stimulus";
    return false;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    // The Windows C runtime has no line buffering (it refuses _IOLBF without
    // a buffer size and would buffer fully with one): unbuffered there.
#ifdef _WIN32
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
    quillon_host::InstallInterruptHandlers();
    Options options;
    std::string error;
    if (!quillon_host::ParseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "ami_host: %s\nTry 'ami_host --help'.\n", error.c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(quillon_host::kUsage, stdout);
        return kExitOk;
    }

    if (options.stimulus == StimulusKind::kFile &&
        quillon_host::IsSameFile(options.input_path, options.out_path)) {
        std::fprintf(stderr,
                     "ami_host: --wave and --out are the same file '%s'; give another --out\n",
                     options.out_path.c_str());
        return kExitUsage;
    }
    // The output first: a run must not spend its time only to find that its
    // result cannot be written.  From here on every early return abandons it
    // (the destructor), which also removes an earlier run's file.
    struct Disarm {
        ~Disarm() { quillon_host::RemoveOnInterrupt(""); }
    } disarm;
    quillon_host::OutputTarget output;
    if (!output.Claim(options.out_path, error)) {
        std::fprintf(stderr, "ami_host: %s\n", error.c_str());
        return kExitUsage;
    }
    // Interrupted, the run leaves no part of a file and the earlier one as
    // it was.  Disarmed only after the output is committed or abandoned,
    // when the partial file is gone anyway.
    quillon_host::RemoveOnInterrupt(output.partial_path());

    std::vector<double> input;
    if (!MakeStimulus(options, input, error)) {
        std::fprintf(stderr, "ami_host: %s\n", error.c_str());
        return kExitUsage;
    }

    std::vector<LoadedLibrary> chain;
    for (const quillon_host::ChainLibrary& given : options.libraries) {
        chain.push_back(LoadedLibrary{&given, AmiLibrary::Load(given.path, error), nullptr});
        if (!chain.back().library) {
            std::fprintf(stderr, "ami_host: %s\n", error.c_str());
            return kExitUsage;
        }
    }

    bool all_initialised = true;
    bool rate_warned = false;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        LoadedLibrary& link = chain[k];
        link.instance = std::make_unique<AmiInstance>(*link.library);
        const long result = link.instance->Init(link.given->parameters, options.sample_interval_s,
                                                options.bit_time_s);
        std::printf("library %zu: %s\n", k + 1, link.given->path.c_str());
        std::printf("  AMI_Init returned %ld\n", result);
        PrintInitMessage(link.instance->message());
        all_initialised = all_initialised && result == 1;

        // What the model did not take from its string, what it runs
        // otherwise than written, and the rate it runs with.  Warnings only:
        // the run goes on, with the model's defaults for whatever it did not
        // read.
        const quillon_host::SetupCheck check =
            quillon_host::CheckSetup(link.given->parameters, link.instance->message(),
                                     options.sample_interval_s, options.bit_time_s);
        for (const std::string& line : check.lines) {
            std::fprintf(stderr, "ami_host: warning: library %zu: %s\n", k + 1, line.c_str());
        }
        rate_warned = rate_warned || check.rate_mismatch;
    }
    if (rate_warned) {
        std::fprintf(stderr,
                     "ami_host: the models take their rate from their parameters, not from "
                     "--bit-time and --sample-interval (see ami_host --help)\n");
    }

    bool ami_failed = !all_initialised;
    const auto run_start = std::chrono::steady_clock::now();
    quillon_host::ProgressLine progress_line;
    quillon_host::ProgressLine* progress =
        quillon_host::StderrIsTerminal() ? &progress_line : nullptr;
    const auto show_progress = [&](const char* stage, std::size_t done) {
        std::fputs(progress->Update(stage, done, input.size(), SecondsSince(run_start)).c_str(),
                   stderr);
    };

    quillon_host::ChainRun run;
    if (all_initialised) {
        std::vector<AmiInstance*> instances;
        for (LoadedLibrary& link : chain) {
            instances.push_back(link.instance.get());
        }
        std::function<void(std::size_t)> samples_done;
        if (progress != nullptr) {
            samples_done = [&](std::size_t done) { show_progress("running", done); };
        }
        run = quillon_host::RunChain(instances, input, options.block_size, samples_done);
        for (std::size_t k = 0; k < run.libraries.size(); ++k) {
            const quillon_host::LibraryRun& library = run.libraries[k];
            std::printf("library %zu: AMI_GetWave calls: %zu, returned 0: %zu\n", k + 1,
                        run.block_count, library.failed_calls);
            ami_failed = ami_failed || library.failed_calls != 0 || library.non_finite != 0;
        }
    }
    if (progress != nullptr) {
        std::fputs(progress->Clear().c_str(), stderr);
    }

    // Close in chain order, each instance once, before any library unloads.
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const long result = chain[k].instance->Close();
        std::printf("library %zu: AMI_Close returned %ld\n", k + 1, result);
        ami_failed = ami_failed || result != 1;
    }

    if (!all_initialised) {
        // The model says why in its own words, above: its AMI_Init message
        // on standard output, its blocks' lines on standard error.
        for (std::size_t k = 0; k < chain.size(); ++k) {
            if (!chain[k].instance->initialised()) {
                std::fprintf(stderr,
                             "ami_host: library %zu: AMI_Init returned 0; the model's reasons are "
                             "above: its AMI_Init message (standard output) and its own lines "
                             "(standard error)\n",
                             k + 1);
            }
        }
        std::fprintf(stderr, "ami_host: no waveform was run\n");
        output.Abandon();
        return kExitAmiFailure;
    }

    const std::size_t sample_count = input.size();
    std::printf("samples: %zu\n", sample_count);
    std::printf("blocks: %zu\n", run.block_count);
    std::printf("AMI_GetWave wall time: %.6f s\n", run.get_wave_seconds);
    if (run.get_wave_seconds > 0.0) {
        std::printf("samples per second: %.4g\n",
                    static_cast<double>(sample_count) / run.get_wave_seconds);
    } else {
        std::printf("samples per second: n/a\n");
    }

    std::vector<const std::vector<double>*> outputs;
    for (const quillon_host::LibraryRun& library : run.libraries) {
        outputs.push_back(&library.output);
    }
    std::function<void(std::size_t)> rows_written;
    if (progress != nullptr) {
        rows_written = [&](std::size_t done) { show_progress("writing", done); };
    }
    const bool written = quillon_host::WriteWaveCsv(output.file(), options.sample_interval_s, input,
                                                    outputs, rows_written);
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
    for (std::size_t k = 0; k < run.libraries.size(); ++k) {
        const quillon_host::LibraryRun& library = run.libraries[k];
        if (library.failed_calls != 0) {
            std::fprintf(stderr, "ami_host: library %zu: %zu of %zu AMI_GetWave calls returned 0\n",
                         k + 1, library.failed_calls, run.block_count);
        }
        if (library.non_finite != 0) {
            std::fprintf(stderr,
                         "ami_host: library %zu: %zu output samples are not finite (NaN or "
                         "infinite), the first at index %zu\n",
                         k + 1, library.non_finite, library.first_non_finite);
        }
    }
    return ami_failed ? kExitAmiFailure : kExitOk;
}

}  // namespace

int main(int argc, char** argv) { return quillon_host::RunGuarded("ami_host", Run, argc, argv); }
