// Every model library against golden transcripts recorded from the
// per-sample network: for a few parameter sets each (the failing ones
// included), a clean and a noisy PRBS go through AMI_Init, AMI_GetWave in
// blocks of uneven sizes and AMI_Close, and the transcript holds every
// return code, the AMI_Init message, every line the library writes to
// standard error and standard output, and every output sample as the hex
// image of its bits.  A faster build must reproduce it byte for byte.
//
// Every case runs at the per-sample level, where AMI_GetWave fires the
// network's Run once per sample, and at each instruction-set level of the
// block-wise kernels that the processor offers (the library's level is set
// before its AMI_Init); every level must give the recorded bits.
//
// To record the files again, which happens at the per-sample level only and
// only ever from a build that has first replayed them unchanged:
//   QUILLON_GOLDEN_WRITE=1 ./golden_output_test

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "blocks/fir_kernel.h"
#include "tests/support/library_cases.h"
#include "tests/support/library_path.h"
#include "tests/support/model_library.h"
#include "tests/support/noisy_prbs.h"
#include "tests/support/simd_cap.h"

namespace {

using quillon_test::Instance;
using quillon_test::LibraryPath;
using quillon_test::ModelLibrary;
using QuillonModelBuilder::SimdLevel;

constexpr std::size_t kSamplesPerBit = 32;
constexpr std::size_t kPassingSamples = 2048;  // per stimulus, for a setting that runs
constexpr std::size_t kFailingSamples = 256;   // per stimulus, for one that fails
constexpr double kNoiseSigma = 0.01;
constexpr std::uint64_t kNoiseSeed = 20261214;
// Block sizes of the AMI_GetWave calls, repeated from the start until the
// wave is used up: single samples, odd sizes and the benchmark's size, so
// that every block boundary a block-wise path has is crossed.
const std::size_t kBlockPattern[] = {1, 7, 1024, 3, 999, 16, 17};

struct GoldenCase {
    const char* name;     // file name under the golden directory, no extension
    const char* library;  // CMake target name
    const char* parameters;
    bool fails;  // AMI_Init or AMI_GetWave returns 0: a short wave is enough
};

const GoldenCase kCases[] = {
    {"halvern_x64_defaults", "Halvern_x64", "", false},
    {"halvern_x64_full", "Halvern_x64",
     "(Halvern (PRE 1) (DE 1) (VOD 2) (EN_LIMIT 1) (EN_DE 1) (EN_PRE 1) (Corner \"Fast\") "
     "(BitRate 1e10) (SamplesPerBit 100))",
     false},
    {"halvern_x64_pre2_de1", "Halvern_x64",
     "(Halvern (VOD 2) (EN_LIMIT 1) (EN_PRE 1) (PRE 2) (EN_DE 1) (DE 1))", false},
    {"halvern_x64_stage15_spb32", "Halvern_x64",
     "(Halvern (VOD 3) (EN_LIMIT 1) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3) (SamplesPerBit 32))",
     false},
    {"halvern_x64_bad_bitrate", "Halvern_x64", "(Halvern (BitRate -1e10))", true},
    {"halvern_x64_bad_vod", "Halvern_x64", "(Halvern (VOD 7))", true},
    {"halvern_x64_bad_stage", "Halvern_x64",
     "(Halvern (EN_LIMIT 2) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3))", true},

    {"halvern_later_defaults", "Halvern_later_x64_test", "", false},
    {"halvern_later_full", "Halvern_later_x64_test",
     "(Halvern (PRE 1) (DE 1) (VOD 2) (EN_LIMIT 1) (EN_DE 1) (EN_PRE 1) (Corner \"Fast\") "
     "(BitRate 1e10) (SamplesPerBit 100))",
     false},
    {"halvern_later_de_only", "Halvern_later_x64_test",
     "(Halvern (VOD 2) (EN_LIMIT 1) (EN_PRE 0) (PRE 2) (EN_DE 1) (DE 1) (SamplesPerBit 32))",
     false},
    {"halvern_later_bad_spb", "Halvern_later_x64_test", "(Halvern (SamplesPerBit 0))", true},
    {"halvern_later_bad_stage", "Halvern_later_x64_test",
     "(Halvern (EN_LIMIT 2) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3))", true},
    {"halvern_later_bad_vod", "Halvern_later_x64_test", "(Halvern (VOD -1))", true},

    {"ostrel_defaults", "Ostrel_x64", "", false},
    {"ostrel_full", "Ostrel_x64",
     "(Ostrel (VOD 2) (Corner \"Fast\") (BitRate 1e10) (SamplesPerBit 100))", false},
    {"ostrel_spb50", "Ostrel_x64", "(Ostrel (VOD 2) (SamplesPerBit 50))", false},
    {"ostrel_bad_bitrate", "Ostrel_x64", "(Ostrel (BitRate 0))", true},
    {"ostrel_bad_vod", "Ostrel_x64", "(Ostrel (VOD 4))", true},

    {"pemdry_defaults", "Pemdry_x64", "", false},
    {"pemdry_full", "Pemdry_x64",
     "(Pemdry (VOD 1) (Corner \"Slow\") (BitRate 2.5e10) (SamplesPerBit 40))", false},
    {"pemdry_vod3", "Pemdry_x64", "(Pemdry (VOD 3) (BitRate 2e10))", false},
    {"pemdry_bad_spb", "Pemdry_x64", "(Pemdry (SamplesPerBit -100))", true},
    {"pemdry_bad_vod", "Pemdry_x64", "(Pemdry (VOD -1))", true},

    {"pemdry_traced_defaults", "Pemdry_traced_x64_test", "", false},
    {"pemdry_traced_spb64", "Pemdry_traced_x64_test", "(Pemdry (VOD 2) (SamplesPerBit 64))", false},
    {"pemdry_traced_bad_bitrate", "Pemdry_traced_x64_test", "(Pemdry (BitRate 0))", true},
    {"pemdry_traced_bad_vod", "Pemdry_traced_x64_test", "(Pemdry (VOD 4))", true},

#define QUILLON_RECEIVER_CASES(file, lib, model)                                                   \
    {file "_defaults", lib, "", false},                                                            \
        {file "_eq3", lib,                                                                         \
         "(" model " (SampleRate 1e12) (EQ 3) (SamplesPerBit 100) (Corner \"Typ\"))", false},      \
        {file "_eq9_weak", lib, "(" model " (EQ 9) (SamplesPerBit 40) (Corner \"Weak\"))", false}, \
        {file "_eq15", lib, "(" model " (EQ 15) (SampleRate 5e11))", false},                       \
        {file "_bad_rate", lib, "(" model " (SampleRate 0))", true}, {                             \
        file "_bad_eq", lib, "(" model " (EQ 16))", true                                           \
    }
    QUILLON_RECEIVER_CASES("calvane_x64", "Calvane_x64", "Calvane"),
    QUILLON_RECEIVER_CASES("calvane_later", "Calvane_later_x64_test", "Calvane"),
    QUILLON_RECEIVER_CASES("wexmoor_x64", "Wexmoor_x64", "Wexmoor"),
    QUILLON_RECEIVER_CASES("wexmoor_w2", "Wexmoor_w2_x64_test", "Wexmoor"),
    QUILLON_RECEIVER_CASES("lindquay_x64", "Lindquay_x64", "Lindquay"),
#undef QUILLON_RECEIVER_CASES
};

// Everything one call writes to standard output and standard error.  Both
// file descriptors go to temporary files for the call, so the text of the C
// library's streams and of direct writes is caught alike.
class OutputCapture {
  public:
    OutputCapture() {
        std::fflush(stdout);
        std::fflush(stderr);
        Redirect(1, out_);
        Redirect(2, err_);
    }
    // Restores both descriptors and appends what was written, as runs of
    // equal lines, to `transcript`.
    void Finish(std::string& transcript) {
        std::fflush(stdout);
        std::fflush(stderr);
        transcript += Runs("out", Restore(1, out_));
        transcript += Runs("err", Restore(2, err_));
    }

  private:
    struct Saved {
        int saved_fd = -1;
        std::FILE* file = nullptr;
    };
    static void Redirect(int fd, Saved& s) {
        s.file = std::tmpfile();
        s.saved_fd = dup(fd);
        if (s.file != nullptr) dup2(fileno(s.file), fd);
    }
    static std::string Restore(int fd, Saved& s) {
        std::string text;
        if (s.saved_fd >= 0) {
            dup2(s.saved_fd, fd);
            close(s.saved_fd);
        }
        if (s.file != nullptr) {
            std::rewind(s.file);
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, s.file)) > 0) text.append(buffer, n);
            std::fclose(s.file);
        }
        return text;
    }
    // "<tag> <count>x <line>" per run of equal lines; a last line without its
    // newline is marked.
    static std::string Runs(const char* tag, const std::string& text) {
        std::string result;
        std::size_t start = 0;
        std::string previous;
        long count = 0;
        auto flush = [&] {
            if (count > 0)
                result += std::string(tag) + " " + std::to_string(count) + "x " + previous;
        };
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            std::string line = end == std::string::npos ? text.substr(start) + " (no newline)\n"
                                                        : text.substr(start, end - start + 1);
            if (count > 0 && line == previous) {
                ++count;
            } else {
                flush();
                previous = line;
                count = 1;
            }
            start = end == std::string::npos ? text.size() : end + 1;
        }
        flush();
        return result;
    }
    Saved out_;
    Saved err_;
};

std::string Hex(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, bits);
    return text;
}

// The transcript of one stimulus through one fresh instance.
std::string RunStimulus(const ModelLibrary& lib, const char* parameters, const char* label,
                        std::vector<double> wave) {
    std::string t =
        std::string("stimulus ") + label + " samples " + std::to_string(wave.size()) + "\n";
    Instance i;
    {
        OutputCapture capture;
        i = lib.Open(parameters);
        capture.Finish(t);
    }
    t += "init " + std::to_string(i.init_result) + "\n";
    t += std::string("msg ") + (i.msg != nullptr ? i.msg : "(none)") + "\n";
    std::vector<double> clock(1025);
    std::size_t first = 0;
    for (std::size_t b = 0; first < wave.size(); ++b) {
        const std::size_t length =
            std::min(kBlockPattern[b % (sizeof kBlockPattern / sizeof kBlockPattern[0])],
                     wave.size() - first);
        clock.assign(length + 1, 0.0);
        OutputCapture capture;
        const long rc =
            lib.GetWave(i, wave.data() + first, static_cast<long>(length), clock.data());
        capture.Finish(t);
        t += "getwave " + std::to_string(first) + " " + std::to_string(length) + " " +
             std::to_string(rc) + " clock " + Hex(clock[0]) + "\n";
        first += length;
    }
    {
        OutputCapture capture;
        const long rc = lib.Close(i);
        capture.Finish(t);
        t += "close " + std::to_string(rc) + "\n";
    }
    for (std::size_t n = 0; n < wave.size(); ++n) {
        t += Hex(wave[n]);
        t += (n % 8 == 7 || n + 1 == wave.size()) ? "\n" : " ";
    }
    return t;
}

std::string Transcript(const GoldenCase& c, SimdLevel level) {
    const std::string path = LibraryPath(c.library);
    if (path.empty()) return "";
    ModelLibrary lib(path);
    if (!lib.loaded()) return "";
    if (!quillon_test::CapLibrarySimdLevel(path, level)) return "";
    const std::size_t count = c.fails ? kFailingSamples : kPassingSamples;
    std::string t = std::string("library ") + c.library + "\nparameters " + c.parameters + "\n";
    t += RunStimulus(lib, c.parameters, "clean", quillon_test::CleanPrbs(count, kSamplesPerBit));
    t += RunStimulus(lib, c.parameters, "noisy",
                     quillon_test::NoisyPrbs(count, kSamplesPerBit, kNoiseSigma, kNoiseSeed));
    return t;
}

std::string GoldenPath(const GoldenCase& c) {
    return std::string(QUILLON_GOLDEN_DIR) + "/" + c.name + ".txt";
}

// The first line where two transcripts differ, for a readable failure.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected);
    std::istringstream a(actual);
    std::string le;
    std::string la;
    for (int line = 1;; ++line) {
        const bool he = static_cast<bool>(std::getline(e, le));
        const bool ha = static_cast<bool>(std::getline(a, la));
        if (!he && !ha) return "no difference";
        if (!he || !ha || le != la) {
            return "line " + std::to_string(line) + "\n  golden: " + (he ? le : "(end)") +
                   "\n  now:    " + (ha ? la : "(end)");
        }
    }
}

const SimdLevel kLevels[] = {SimdLevel::kPerSample, SimdLevel::kBaseline, SimdLevel::kAvx2,
                             SimdLevel::kAvx512};

class GoldenOutput : public testing::TestWithParam<std::tuple<GoldenCase, SimdLevel>> {};

TEST_P(GoldenOutput, ReproducesTheRecordedTranscript) {
    const GoldenCase& c = std::get<0>(GetParam());
    const SimdLevel level = std::get<1>(GetParam());
    if (static_cast<int>(level) > static_cast<int>(QuillonModelBuilder::HighestSimdLevel())) {
        GTEST_SKIP() << "the processor lacks " << QuillonModelBuilder::SimdLevelName(level);
    }
    const bool write = std::getenv("QUILLON_GOLDEN_WRITE") != nullptr;
    if (write && level != SimdLevel::kPerSample) {
        GTEST_SKIP() << "recorded at the per-sample level";
    }
    const std::string actual = Transcript(c, level);
    ASSERT_FALSE(actual.empty()) << c.library << " is not built";
    if (write) {
        std::ofstream out(GoldenPath(c), std::ios::binary);
        out << actual;
        ASSERT_TRUE(out.good()) << "cannot write " << GoldenPath(c);
        return;
    }
    std::ifstream in(GoldenPath(c), std::ios::binary);
    ASSERT_TRUE(in.good()) << "no golden file " << GoldenPath(c);
    std::ostringstream golden;
    golden << in.rdbuf();
    EXPECT_TRUE(golden.str() == actual) << c.name << ": " << FirstDifference(golden.str(), actual);
}

INSTANTIATE_TEST_SUITE_P(Libraries, GoldenOutput,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kLevels)),
                         [](const testing::TestParamInfo<std::tuple<GoldenCase, SimdLevel>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    QuillonModelBuilder::SimdLevelName(std::get<1>(info.param));
                         });

// Every library loaded into one process before any instance is set up, in
// one order or the other and with or without its symbols made global, as
// different simulators load them: each still reproduces every transcript.
// What is shared per build and per process (the basic transmitters' tap
// store, filled by the first Setup of its build) must stay with its own
// library however the libraries that carry the same class were loaded.
// Each case is its own process (CTest runs one test per process), so the
// load order is the first the process sees.
struct LoadOrder {
    const char* name;
    bool reversed;
    int dlopen_mode;
};

class GoldenOutputAllLoaded : public testing::TestWithParam<LoadOrder> {};

TEST_P(GoldenOutputAllLoaded, EveryLibraryReproducesItsTranscripts) {
    std::vector<std::string> order;
    for (const quillon_test::LibraryCase& row : quillon_test::LibraryCases()) {
        order.push_back(row.library);
    }
    if (GetParam().reversed) std::reverse(order.begin(), order.end());
    std::vector<void*> handles;
    for (const std::string& library : order) {
        void* handle = dlopen(LibraryPath(library).c_str(), RTLD_NOW | GetParam().dlopen_mode);
        ASSERT_NE(handle, nullptr) << dlerror();
        handles.push_back(handle);
    }
    for (const std::string& library : order) {
        for (const GoldenCase& c : kCases) {
            if (library != c.library) continue;
            std::ifstream in(GoldenPath(c), std::ios::binary);
            ASSERT_TRUE(in.good()) << "no golden file " << GoldenPath(c);
            std::ostringstream golden;
            golden << in.rdbuf();
            const std::string actual = Transcript(c, QuillonModelBuilder::HighestSimdLevel());
            EXPECT_TRUE(golden.str() == actual)
                << c.name << ": " << FirstDifference(golden.str(), actual);
        }
    }
    for (void* handle : handles) dlclose(handle);
}

INSTANTIATE_TEST_SUITE_P(Orders, GoldenOutputAllLoaded,
                         testing::Values(LoadOrder{"local", false, RTLD_LOCAL},
                                         LoadOrder{"local_reversed", true, RTLD_LOCAL},
                                         LoadOrder{"global", false, RTLD_GLOBAL},
                                         LoadOrder{"global_reversed", true, RTLD_GLOBAL}),
                         [](const testing::TestParamInfo<LoadOrder>& info) {
                             return std::string(info.param.name);
                         });

// Every library of the table of library cases has at least one case above,
// and every case is of a library in the table, its parameter string (when it
// has one) of the library's model.
TEST(GoldenOutputCoverage, EveryLibraryHasACase) {
    for (const quillon_test::LibraryCase& row : quillon_test::LibraryCases()) {
        bool found = false;
        for (const GoldenCase& c : kCases) found = found || std::string(row.library) == c.library;
        EXPECT_TRUE(found) << row.library << " has no golden case";
    }
    for (const GoldenCase& c : kCases) {
        const quillon_test::LibraryCase* row = quillon_test::FindLibraryCase(c.library);
        ASSERT_NE(row, nullptr) << c.name << ": " << c.library << " has no row";
        const std::string root = std::string("(") + row->model + " ";
        if (*c.parameters != '\0') {
            EXPECT_EQ(std::string(c.parameters).compare(0, root.size(), root), 0)
                << c.name << ": " << c.parameters << " is not a string of " << row->model;
        }
    }
}

}  // namespace
