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
// before its AMI_Init); every level must give the recorded bits.  Each also
// runs under
// a locale whose decimal mark is a comma (de_DE.UTF-8, which
// scripts/setup.sh makes), as in a simulator that takes its locale from the
// environment: the transcripts were recorded in the "C" locale, and the
// parameter strings, messages and bits must not change with it.
//
// To record the files again, which happens at the per-sample level and in
// the "C" locale only, and only ever from a build that has first replayed
// them unchanged:
//   QUILLON_GOLDEN_WRITE=1 ./golden_output_test

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "blocks/fir_kernel.h"
#include "tests/support/comma_locale.h"
#include "tests/support/library_cases.h"
#include "tests/support/library_path.h"
#include "tests/support/library_transcript.h"
#include "tests/support/model_library.h"
#include "tests/support/noisy_prbs.h"
#include "tests/support/simd_cap.h"

namespace {

using quillon_test::FirstDifference;
using quillon_test::LibraryPath;
using quillon_test::ModelLibrary;
using quillon_test::RunStimulus;
using QuillonModelBuilder::SimdLevel;

constexpr std::size_t kSamplesPerBit = 32;
constexpr std::size_t kPassingSamples = 2048;  // per stimulus, for a setting that runs
constexpr std::size_t kFailingSamples = 256;   // per stimulus, for one that fails
constexpr double kNoiseSigma = 0.01;
constexpr std::uint64_t kNoiseSeed = 20261214;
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

const SimdLevel kLevels[] = {SimdLevel::kPerSample, SimdLevel::kBaseline, SimdLevel::kAvx2,
                             SimdLevel::kAvx512};

enum class TestLocale { kC, kComma };
const TestLocale kLocales[] = {TestLocale::kC, TestLocale::kComma};

class GoldenOutput : public testing::TestWithParam<std::tuple<GoldenCase, SimdLevel, TestLocale>> {
};

TEST_P(GoldenOutput, ReproducesTheRecordedTranscript) {
    const GoldenCase& c = std::get<0>(GetParam());
    const SimdLevel level = std::get<1>(GetParam());
    const bool comma_locale = std::get<2>(GetParam()) == TestLocale::kComma;
    if (static_cast<int>(level) > static_cast<int>(QuillonModelBuilder::HighestSimdLevel())) {
        GTEST_SKIP() << "the processor lacks " << QuillonModelBuilder::SimdLevelName(level);
    }
    const bool write = std::getenv("QUILLON_GOLDEN_WRITE") != nullptr;
    if (write && level != SimdLevel::kPerSample) {
        GTEST_SKIP() << "recorded at the per-sample level";
    }
    if (write && comma_locale) GTEST_SKIP() << "recorded in the \"C\" locale";
    std::optional<quillon_test::CommaLocale> comma;
    if (comma_locale) {
        comma.emplace();
        ASSERT_EQ(comma->error(), "");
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

INSTANTIATE_TEST_SUITE_P(
    Libraries, GoldenOutput,
    testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kLevels),
                     testing::ValuesIn(kLocales)),
    [](const testing::TestParamInfo<std::tuple<GoldenCase, SimdLevel, TestLocale>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               QuillonModelBuilder::SimdLevelName(std::get<1>(info.param)) +
               (std::get<2>(info.param) == TestLocale::kComma ? "_comma_locale" : "");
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
