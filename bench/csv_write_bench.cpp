// csv_write_bench: how long the host's CSV writer takes against the time the
// models themselves take.  One run pushes a PRBS15 through a chain (by
// default Halvern_x64 -> Calvane_x64) with the host's own chain runner,
// reports the AMI_GetWave wall time it measured, then writes that run's CSV
// into a temporary file several times and reports the fastest write and
// the ratio of the two.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/ami_library.h"
#include "host/chain_runner.h"
#include "host/guarded_main.h"
#include "host/options.h"
#include "host/parse_number.h"
#include "host/stimulus.h"
#include "host/wave_csv.h"
#include "tests/support/library_path.h"

namespace {

// Printed on --help; the defaults it lists are the constants and Options initialisers below and
// the fallbacks in ParseArguments.
const char kUsage[] =
    "Usage: csv_write_bench [--lib PATH]... [options]\n"
    "\n"
    "Runs an NRZ PRBS15 at +/-0.5 through the chain as ami_host does (blocks of\n"
    "1024 samples, no parameters, sample interval 1e-12 s, bit time 1e-10 s),\n"
    "prints the AMI_GetWave wall time of that run, then writes the run's CSV to\n"
    "a temporary file several times and prints the fastest write (opening the\n"
    "file untimed, closing it timed) and its ratio to the AMI_GetWave time.\n"
    "\n"
    "  --lib PATH     a library of the chain, in order (default: this build's\n"
    "                 Halvern_x64 -> Calvane_x64)\n"
    "  --bits N       PRBS bits of 100 samples (default 100000)\n"
    "  --passes N     writes of the CSV; the fastest counts (default 3)\n"
    "  --dir DIR      the folder of the temporary file, csv_write_bench_<pid>.csv,\n"
    "                 removed at the end (default $TMPDIR, else /tmp)\n";

// kBitTime / kSampleInterval is 100, the same as kSamplesPerBit, so the timing given to AMI_Init
// agrees with the PRBS built.
constexpr double kSampleInterval = 1e-12;
constexpr double kBitTime = 1e-10;
constexpr std::size_t kSamplesPerBit = 100;

// libraries, bits, passes and dir come from the command line; out is derived from dir by
// ParseArguments.
struct Options {
    std::vector<std::string> libraries;
    std::size_t bits = 100000;
    std::size_t passes = 3;
    std::string dir;
    std::string out;  // the temporary file in `dir`
};

// Unlike ami_bench there are no upper bounds; --bits and --passes share one parse through a
// reference to the field named. Defaults for the libraries, folder and file are filled after the
// loop.
bool ParseArguments(int argc, char** argv, Options& options, bool& help, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            help = true;
            return true;
        }
        if (option != "--lib" && option != "--bits" && option != "--passes" && option != "--dir") {
            error = "unknown argument '" + option + "'";
            return false;
        }
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--lib") {
            options.libraries.push_back(value);
        } else if (option == "--dir") {
            options.dir = value;
        } else {
            std::size_t& count = option == "--bits" ? options.bits : options.passes;
            if (!quillon_host::ParsePositiveCount(value, count)) {
                error = option + " needs a positive whole number, not '" + value + "'";
                return false;
            }
        }
    }
    if (options.libraries.empty()) {
        options.libraries = {quillon_test::LibraryPath("Halvern_x64"),
                             quillon_test::LibraryPath("Calvane_x64")};
    }
    if (options.dir.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        options.dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    }
    // A name of its own, so the removals below touch nothing else.
    options.out = options.dir + "/csv_write_bench_" + std::to_string(getpid()) + ".csv";
    return true;
}

// Wall-clock seconds on the steady clock since start.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(int argc, char** argv) {
    Options options;
    bool help = false;
    std::string error;
    if (!ParseArguments(argc, argv, options, help, error)) {
        std::fprintf(stderr, "csv_write_bench: %s\nTry 'csv_write_bench --help'.\n", error.c_str());
        return 1;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    std::vector<double> input;
    // A PRBS15 of options.bits bits at 100 samples a bit and amplitude 0.5; by the usage text the
    // default 100000 bits give 10000000 samples.
    if (!quillon_host::MakePrbsNrz(15, options.bits, kSamplesPerBit, 0.5, input, error)) {
        std::fprintf(stderr, "csv_write_bench: %s\n", error.c_str());
        return 1;
    }
    // Libraries first, instances after them: the instances close before the
    // libraries unload.
    std::vector<std::unique_ptr<quillon_host::AmiLibrary>> libraries;
    // chain borrows pointers from instances, in library order, for RunChain.
    std::vector<std::unique_ptr<quillon_host::AmiInstance>> instances;
    std::vector<quillon_host::AmiInstance*> chain;
    for (const std::string& path : options.libraries) {
        libraries.push_back(quillon_host::AmiLibrary::Load(path, error));
        if (!libraries.back()) {
            std::fprintf(stderr, "csv_write_bench: %s\n", error.c_str());
            return 1;
        }
        instances.push_back(std::make_unique<quillon_host::AmiInstance>(*libraries.back()));
        // Each instance gets an empty parameter string and the fixed timing; an Init failure exits
        // with 2, like a failed GetWave.
        if (instances.back()->Init("", kSampleInterval, kBitTime) != 1) {
            std::fprintf(stderr, "csv_write_bench: AMI_Init of '%s' returned 0\n", path.c_str());
            return 2;
        }
        chain.push_back(instances.back().get());
    }
    // The block size is taken from a default-constructed host Options.
    const quillon_host::ChainRun run =
        quillon_host::RunChain(chain, input, quillon_host::Options().block_size, nullptr);
    // Pointers into run, which lives until Run returns, one per library, passed to WriteWaveCsv.
    std::vector<const std::vector<double>*> outputs;
    for (const quillon_host::LibraryRun& library : run.libraries) {
        if (library.failed_calls != 0) {
            std::fprintf(stderr, "csv_write_bench: an AMI_GetWave call returned 0\n");
            return 2;
        }
        outputs.push_back(&library.output);
    }
    std::printf("samples: %zu, libraries: %zu\n", input.size(), chain.size());
    std::printf("AMI_GetWave wall time: %.6f s\n", run.get_wave_seconds);
    std::fflush(stdout);

    double best = 0.0;
    long bytes = 0;
    for (std::size_t pass = 0; pass < options.passes; ++pass) {
        // A new file each pass, as the host writes one: overwriting the
        // previous pass's file would reuse the memory it freed.
        std::remove(options.out.c_str());
        // Opening stays outside the timed span.
        std::FILE* file = std::fopen(options.out.c_str(), "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "csv_write_bench: cannot write '%s': %s\n", options.out.c_str(),
                         std::strerror(errno));
            return 1;
        }
        // The timed span ends after fclose, so flushing buffered output counts toward the write.
        const auto start = std::chrono::steady_clock::now();
        const bool written =
            quillon_host::WriteWaveCsv(file, kSampleInterval, input, outputs, nullptr);
        // Saved at once because ftell and fclose may change errno; the message uses it when the
        // write failed, and errno after fclose when only the close did.
        const int write_errno = errno;
        // The file position after writing is the CSV's size; the last pass's value is printed.
        bytes = std::ftell(file);
        const bool closed = std::fclose(file) == 0;
        const double seconds = SecondsSince(start);
        // A failed pass removes its file before exiting.
        if (!written || !closed) {
            std::fprintf(stderr, "csv_write_bench: cannot write '%s': %s\n", options.out.c_str(),
                         std::strerror(written ? errno : write_errno));
            std::remove(options.out.c_str());
            return 1;
        }
        std::printf("pass %zu: %.3f s\n", pass + 1, seconds);
        std::fflush(stdout);
        // The first pass sets best; later ones replace it only when faster.
        best = pass == 0 || seconds < best ? seconds : best;
    }
    std::remove(options.out.c_str());
    std::printf("CSV: %ld bytes\n", bytes);
    std::printf("WriteWaveCsv, best of %zu: %.3f s\n", options.passes, best);
    // Printed only when the GetWave time is positive: a 1.2 s write against 0.4 s of GetWave
    // prints 3.0.
    if (run.get_wave_seconds > 0.0) {
        std::printf("ratio to AMI_GetWave: %.1f\n", best / run.get_wave_seconds);
    }
    return 0;
}

}  // namespace

// Run is called through RunGuarded with the program name.
int main(int argc, char** argv) {
    return quillon_host::RunGuarded("csv_write_bench", Run, argc, argv);
}
