// ami_bench: samples per second of model libraries through AMI_GetWave at
// the block sizes simulators hand over, from a few samples a call to the
// whole waveform in one call, and the memory the single whole-waveform call
// adds to the process's peak.  Either one library or chain given on the
// command line, or the suite: every model library of this build and the
// Halvern_x64 -> Calvane_x64 chain.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/block_sweep.h"
#include "blocks/fir_kernel.h"
#include "host/guarded_main.h"
#include "host/parse_number.h"
#include "tests/support/library_path.h"
#include "tests/support/noisy_prbs.h"

namespace {

using quillon_bench::ChainLink;
using quillon_bench::kWholeWave;
using quillon_bench::SizeResult;
using quillon_bench::SweepSettings;
using QuillonModelBuilder::SimdLevel;

// Standard deviation of the Gaussian noise Rows gives every receiver row of the suite; other suite
// rows get none.
constexpr double kSuiteReceiverNoise = 0.01;
// The one seed passed to AddNoise for every noisy row, whatever its library.
constexpr std::uint64_t kNoiseSeed = 7;

// Printed on --help; the exit statuses it lists are the values Run returns, where an out-of-range
// bit-time to sample-interval ratio also counts as a usage error.
const char kUsage[] =
    "Usage: ami_bench --suite [options]\n"
    "       ami_bench --lib PATH [--params STRING] [--lib PATH [--params STRING]]... [options]\n"
    "\n"
    "Pushes an NRZ PRBS15 at +/-0.5 through AMI_GetWave at each block size and\n"
    "prints million samples per second, the best of several passes, each pass\n"
    "on fresh instances (AMI_Init untimed) and a fresh copy of the input.\n"
    "\n"
    "  --suite            every model library of this build with its default\n"
    "                     parameters but the traced one, receivers on the PRBS\n"
    "                     with Gaussian noise of 0.01, then Halvern_x64 -> Calvane_x64\n"
    "  --libdir DIR       with --suite: load DIR/<library>.so instead (another\n"
    "                     build's libraries, measured in the same run)\n"
    "  --lib PATH         a library; several form a chain, each block going\n"
    "                     through all of them in turn\n"
    "  --params STRING    the parameter string of the --lib before it (default \"\")\n"
    "  --blocks LIST      comma-separated block sizes in samples; 'whole' is one\n"
    "                     call with every sample (default\n"
    "                     64,1024,16384,262144,1048576,4194304,whole)\n"
    "  --samples N        samples per pass (default 16777216)\n"
    "  --passes N         passes per block size (default 3)\n"
    "  --noise SIGMA      Gaussian noise added to the input of --lib (default 0)\n"
    "  --simd LEVEL       per_sample, baseline, avx2 or avx512: the instruction-set\n"
    "                     level of the block-wise paths, or per_sample for the\n"
    "                     network's Run once per sample (default: the processor's best)\n"
    "  --sample-interval S, --bit-time S\n"
    "                     AMI_Init's arguments (default 1e-12 and 1e-10); their\n"
    "                     ratio is also the PRBS's samples per bit\n"
    "\n"
    "Exit status: 0 success, 1 usage or load error, 2 an AMI call returned 0.\n";

// What ParseArguments fills in: either suite or chain is set, never both, as its final checks
// require. simd stays at kAvx512 unless --simd is given, and it only caps the libraries when
// simd_given is true.
struct Options {
    bool suite = false;
    std::string libdir;
    // One link per --lib in command-line order; a following --params sets the parameter string of
    // the last one.
    std::vector<ChainLink> chain;
    SweepSettings sweep;
    double noise_sigma = 0.0;
    bool simd_given = false;
    SimdLevel simd = SimdLevel::kAvx512;
};

// Replaces the whole list, so --blocks discards the defaults. Items are split on commas; because
// the loop runs while start is at most the length, empty text or a trailing comma still yields one
// empty item for ParsePositiveCount. Trace of "64,whole": the comma is at 2, so item "64" and
// start 3; no further comma, so find gives npos, min clamps it to 8, item "whole" pushes
// kWholeWave and start becomes 9, ending the loop.
bool ParseBlockSizes(const std::string& text, std::vector<std::size_t>& sizes) {
    sizes.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        std::size_t size = 0;
        if (item == "whole") {
            sizes.push_back(kWholeWave);
        } else if (quillon_host::ParsePositiveCount(item, size)) {
            sizes.push_back(size);
        } else {
            return false;
        }
        start = comma + 1;
    }
    return !sizes.empty();
}

// Matches the text against the name SimdLevelName gives each of the four levels; on no match level
// is left as it was and false is returned.
bool ParseSimdLevel(const std::string& text, SimdLevel& level) {
    for (SimdLevel l :
         {SimdLevel::kPerSample, SimdLevel::kBaseline, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
        if (text == QuillonModelBuilder::SimdLevelName(l)) {
            level = l;
            return true;
        }
    }
    return false;
}

// Defaults go in before the loop so later options overwrite them: 1u << 18, 1u << 20 and 1u << 22
// are 262144, 1048576 and 4194304 samples, and 1u << 24 is 16777216, as in the usage text. --help
// returns at once, so arguments after it are not checked; errors before it have already returned
// false.
bool ParseArguments(int argc, char** argv, Options& options, bool& help, std::string& error) {
    options.sweep.block_sizes = {64, 1024, 16384, 1u << 18, 1u << 20, 1u << 22, kWholeWave};
    options.sweep.samples = 1u << 24;
    options.sweep.passes = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            help = true;
            return true;
        }
        if (option == "--suite") {
            options.suite = true;
            continue;
        }
        // Every option other than --help and --suite must be one of these, and each of them
        // consumes the next argument as its value.
        const char* const takes_value[] = {"--libdir",          "--lib",     "--params", "--blocks",
                                           "--samples",         "--passes",  "--noise",  "--simd",
                                           "--sample-interval", "--bit-time"};
        if (std::find(std::begin(takes_value), std::end(takes_value), option) ==
            std::end(takes_value)) {
            error = "unknown argument '" + option + "'";
            return false;
        }
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        std::size_t count = 0;
        if (option == "--libdir") {
            options.libdir = value;
        } else if (option == "--lib") {
            options.chain.push_back({value, ""});
        } else if (option == "--params") {
            // A --params before any --lib is an error; two in a row both apply to the same link,
            // the second winning.
            if (options.chain.empty()) {
                error = "--params comes after the --lib it belongs to";
                return false;
            }
            options.chain.back().parameters = value;
        } else if (option == "--blocks") {
            if (!ParseBlockSizes(value, options.sweep.block_sizes)) {
                error = "--blocks needs sizes such as 64,1024,whole, not '" + value + "'";
                return false;
            }
        } else if (option == "--samples" || option == "--passes") {
            // One check for both counts: ParsePositiveCount must accept the text, and the count
            // may not exceed kMaxStimulusSamples for --samples or 100 for --passes.
            if (!quillon_host::ParsePositiveCount(value, count) ||
                (option == "--samples" && count > quillon_host::kMaxStimulusSamples) ||
                (option == "--passes" && count > 100)) {
                error = option + " needs a whole number from 1 to " +
                        std::to_string(option == "--samples" ? quillon_host::kMaxStimulusSamples
                                                             : 100) +
                        ", not '" + value + "'";
                return false;
            }
            if (option == "--samples") {
                options.sweep.samples = count;
            } else {
                // count is at most 100 here, so it fits in int.
                options.sweep.passes = static_cast<int>(count);
            }
        } else if (option == "--noise") {
            if (!quillon_host::ParseFiniteDouble(value, options.noise_sigma) ||
                options.noise_sigma < 0.0) {
                error = "--noise needs a standard deviation of 0 or more, not '" + value + "'";
                return false;
            }
        } else if (option == "--simd") {
            options.simd_given = true;
            if (!ParseSimdLevel(value, options.simd)) {
                error = "--simd needs per_sample, baseline, avx2 or avx512, not '" + value + "'";
                return false;
            }
        } else {
            // Only --sample-interval and --bit-time reach this branch, every other listed option
            // being handled above; the reference picks which field ParseFiniteDouble writes.
            double& seconds =
                option == "--bit-time" ? options.sweep.bit_time_s : options.sweep.sample_interval_s;
            if (!quillon_host::ParseFiniteDouble(value, seconds) || seconds <= 0.0) {
                error = option + " needs a positive number of seconds, not '" + value + "'";
                return false;
            }
        }
    }
    // True both when --suite came with a --lib and when neither was given.
    if (options.suite == !options.chain.empty()) {
        error = "give --suite or at least one --lib";
        return false;
    }
    if (!options.libdir.empty() && !options.suite) {
        error = "--libdir goes with --suite";
        return false;
    }
    return true;
}

// A receiver library: its name starts with a receiver model's.
bool IsReceiver(const std::string& library) {
    // Prefix test: compare returns 0 only when the library's first characters equal the model
    // name, so Calvane_later_x64_test and Wexmoor_w2_x64_test count as receivers.
    for (const char* model : {"Calvane", "Wexmoor", "Lindquay"}) {
        if (library.compare(0, std::string(model).size(), model) == 0) return true;
    }
    return false;
}

// With --libdir every suite library, the chain row's included, comes from DIR/<library>.so;
// otherwise from the test support's path for this build.
std::string SuitePath(const Options& options, const std::string& library) {
    if (!options.libdir.empty()) return options.libdir + "/" + library + ".so";
    return quillon_test::LibraryPath(library);
}

// One printed line of the table: its label, the libraries each block passes through, and the noise
// added to that row's copy of the input.
struct Row {
    std::string name;
    std::vector<ChainLink> chain;
    double noise_sigma;
};

// Outside the suite there is a single row, labelled by the file names of the --lib paths joined
// with "->": /a/Halvern_x64.so then /b/Calvane_x64.so give Halvern_x64.so->Calvane_x64.so.
std::vector<Row> Rows(const Options& options) {
    if (!options.suite) {
        std::string name;
        for (const ChainLink& link : options.chain) {
            // Both slash kinds are searched so a path with either separator loses its folders.
            const std::size_t slash = link.path.find_last_of("/\\");
            name += (name.empty() ? "" : "->") +
                    (slash == std::string::npos ? link.path : link.path.substr(slash + 1));
        }
        return {{name, options.chain, options.noise_sigma}};
    }
    std::vector<Row> rows;
    for (const std::string& library : quillon_test::BuiltLibraries()) {
        // The traced build writes a line on standard output per sample: its
        // speed is that of the terminal.
        if (library == "Pemdry_traced_x64_test") continue;
        rows.push_back({library,
                        {{SuitePath(options, library), ""}},
                        IsReceiver(library) ? kSuiteReceiverNoise : 0.0});
    }
    // The chain row comes last, its input left clean.
    rows.push_back(
        {"Halvern_x64->Calvane_x64",
         {{SuitePath(options, "Halvern_x64"), ""}, {SuitePath(options, "Calvane_x64"), ""}},
         0.0});
    return rows;
}

// Column label for a block size: kWholeWave prints as whole, exact powers of two from 2^14 upwards
// as 2^n, anything else in decimal, so 16384 gives 2^14 while 1024 and 64 stay numbers.
std::string SizeLabel(std::size_t size) {
    if (size == kWholeWave) return "whole";
    for (int power = 10; power < 63; ++power) {
        if (size == (std::size_t{1} << power) && power > 13) return "2^" + std::to_string(power);
    }
    return std::to_string(size);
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
    // The ratio must round to 1 through 1e6 samples a bit: 0.5 rounds up to 1 below, and the
    // negated test also rejects a NaN ratio. With the defaults, 1e-10 / 1e-12 gives 100.
    const double quotient = options.sweep.bit_time_s / options.sweep.sample_interval_s;
    if (!(quotient >= 0.5 && quotient < 1e6)) {
        std::fprintf(stderr, "ami_bench: --bit-time / --sample-interval must be 1 to 1e6\n");
        return 1;
    }
    const auto samples_per_bit = static_cast<std::size_t>(quotient + 0.5);
    const std::vector<double> clean =
        quillon_test::CleanPrbs(options.sweep.samples, samples_per_bit);

    // Only for the printed line: per_sample is shown as asked, and any other request above the
    // processor's best in enum order is shown as the best. BlockSweep::Load gets options.simd
    // itself.
    const SimdLevel best = QuillonModelBuilder::HighestSimdLevel();
    const SimdLevel level = options.simd == SimdLevel::kPerSample ||
                                    static_cast<int>(options.simd) < static_cast<int>(best)
                                ? options.simd
                                : best;
    std::printf("ami_bench: million samples per second through AMI_GetWave, by block size\n");
    std::printf("level: %s (the processor offers up to %s)\n",
                QuillonModelBuilder::SimdLevelName(level),
                QuillonModelBuilder::SimdLevelName(best));
    std::printf(
        "%zu samples per pass, best of %d passes, each on fresh instances and a fresh "
        "copy of the input\n",
        options.sweep.samples, options.sweep.passes);
    std::printf("input: NRZ PRBS15 at +/-0.5, %zu samples a bit%s\n\n", samples_per_bit,
                options.suite ? "; receivers: with Gaussian noise of 0.01" : "");

    // Header: a 26-wide name column, one 8-wide column per block size, then the peak column.
    std::printf("%-26s", "library");
    for (std::size_t size : options.sweep.block_sizes) std::printf(" %8s", SizeLabel(size).c_str());
    std::printf("  %s\n", "MB added by whole");
    std::fflush(stdout);

    // Not reset by later rows, so it holds the status of the last failing row: 1 when its
    // libraries did not load, 2 when an AMI call returned 0.
    int status = 0;
    for (const Row& row : Rows(options)) {
        // A row whose load fails is still printed, with Load's error in place of its numbers.
        const auto sweep =
            quillon_bench::BlockSweep::Load(row.chain, options.simd_given, options.simd, error);
        if (sweep) {
            // The host's warnings, so a string the model does not fully
            // read is not benchmarked at its defaults without a word.
            for (const std::string& line : sweep->SetupWarnings(options.sweep)) {
                std::fprintf(stderr, "ami_bench: warning: %s: %s\n", row.name.c_str(),
                             line.c_str());
            }
        }
        std::printf("%-26s", row.name.c_str());
        std::fflush(stdout);
        // A fresh copy per row keeps one row's noise out of the next row's input.
        std::vector<double> input = clean;
        if (row.noise_sigma > 0.0) quillon_test::AddNoise(input, row.noise_sigma, kNoiseSeed);
        std::vector<SizeResult> results;
        if (!sweep || !sweep->Run(options.sweep, input, results, error)) {
            std::printf(" %s\n", error.c_str());
            status = sweep ? 2 : 1;
            continue;
        }
        // Stays "-" unless some result has a measured peak; if several do, the last one printed
        // wins.
        std::string peak = "-";
        for (const SizeResult& r : results) {
            // Samples over seconds, in millions: 16777216 samples in 0.5 s print 33.6; an unset
            // zero time prints 0.0.
            const double msps = r.best_seconds > 0.0
                                    ? static_cast<double>(input.size()) / r.best_seconds / 1e6
                                    : 0.0;
            std::printf(" %8.1f", msps);
            if (r.peak_measured) {
                char text[32];
                // Decimal megabytes, 1e6 bytes each.
                std::snprintf(text, sizeof text, "%.1f",
                              static_cast<double>(r.peak_added_bytes) / 1e6);
                peak = text;
            }
        }
        std::printf("  %s\n", peak.c_str());
        std::fflush(stdout);
    }
    return status;
}

}  // namespace

// Run is called through RunGuarded with the program name.
int main(int argc, char** argv) { return quillon_host::RunGuarded("ami_bench", Run, argc, argv); }
