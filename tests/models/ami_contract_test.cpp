// The entry-point contract that every model library keeps, run over the
// row of each library in the table of library cases: sentences for
// unreadable parameters, the frozen message text, refused null pointers and
// sizes, the clock-time list, failed Setup, a selector out of range failing
// every Run, block-split invariance, independent instances, and the version
// banner of the Linux builds.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/library_cases.h"
#include "tests/support/library_path.h"
#include "tests/support/model_library.h"

namespace {

using quillon_test::Instance;
using quillon_test::LibraryCase;
using quillon_test::LibraryPath;
using quillon_test::ModelLibrary;
using quillon_test::Prbs7Wave;
using quillon_test::UnreadableSentence;

class AmiContract : public testing::TestWithParam<LibraryCase> {
  protected:
    void SetUp() override {
        const std::string path = LibraryPath(GetParam().library);
        ASSERT_FALSE(path.empty()) << GetParam().library << " is not built";
        lib_ = std::make_unique<ModelLibrary>(path);
        ASSERT_TRUE(lib_->loaded());
    }
    std::string Root() const { return std::string("(") + GetParam().model + ")"; }
    std::string AllSentences() const {
        std::string text;
        for (const char* p : GetParam().parameters) text += UnreadableSentence(GetParam().model, p);
        return text;
    }
    std::unique_ptr<ModelLibrary> lib_;
};

// The configure stops on a library without a row; this holds the generated
// table to the same.
TEST(AmiContractTable, EveryBuiltLibraryHasOneRowAndEveryRowItsLibrary) {
    const std::vector<std::string> built = quillon_test::BuiltLibraries();
    for (const std::string& library : built) {
        int rows = 0;
        for (const LibraryCase& c : quillon_test::LibraryCases()) rows += library == c.library;
        EXPECT_EQ(rows, 1) << library;
    }
    for (const LibraryCase& c : quillon_test::LibraryCases()) {
        EXPECT_FALSE(LibraryPath(c.library).empty()) << c.library << " has a row but is not built";
    }
}

TEST_P(AmiContract, UnreadableParametersGiveOneSentenceEachInTableOrder) {
    const std::string model = GetParam().model;
    const std::string first = GetParam().parameters.front();
    struct Case {
        std::string parameters;
        const char* read;  // the one parameter that was read, or null
    };
    const Case cases[] = {
        {"", nullptr},
        {"(" + model + " (" + first + " 1", nullptr},  // unbalanced: rejected by the parser
        {GetParam().unbalanced, nullptr},         // the row's, which the Windows build runs too
        {model + " (" + first + " 1)", nullptr},  // does not start with a parenthesis
        {"(" + model + " (" + first + " 1))", GetParam().parameters.front()},
        {"(Other (" + first + " 1))", nullptr},  // another model's root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        Instance i = lib_->Open(c.parameters);
        EXPECT_EQ(i.init_result, 1);
        std::string expected;
        for (const char* p : GetParam().parameters) {
            if (c.read == nullptr || std::strcmp(p, c.read) != 0) {
                expected += UnreadableSentence(model, p);
            }
        }
        ASSERT_NE(i.msg, nullptr);
        EXPECT_EQ(std::string(i.msg), expected);
        EXPECT_EQ(lib_->Close(i), 1);
    }
    // A null parameter string is an unreadable one.
    Instance n;
    n.init_result = lib_->library().init_function()(nullptr, 0, 0, 1e-12, 1e-10, nullptr, nullptr,
                                                    &n.handle, &n.msg);
    EXPECT_EQ(n.init_result, 1);
    ASSERT_NE(n.msg, nullptr);
    EXPECT_EQ(std::string(n.msg), AllSentences());
    EXPECT_EQ(lib_->Close(n), 1);
}

TEST_P(AmiContract, FullParameterStringLeavesMsgUntouched) {
    char marker[] = "untouched";
    Instance i;
    i.msg = marker;
    std::string text = GetParam().full;
    i.init_result = lib_->library().init_function()(nullptr, 0, 0, 1e-12, 1e-10, &text[0], nullptr,
                                                    &i.handle, &i.msg);
    EXPECT_EQ(i.init_result, 1);
    EXPECT_EQ(i.msg, marker);
    EXPECT_EQ(lib_->Close(i), 1);
}

TEST_P(AmiContract, FailedSetupEndsTheTextAndTheInstanceRefusesToRun) {
    for (const char* parameters : GetParam().failing_setup) {
        SCOPED_TRACE(parameters);
        testing::internal::CaptureStderr();  // the block's line: the models' own tests read it
        Instance i = lib_->Open(parameters);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(i.init_result, 0);
        ASSERT_NE(i.handle, nullptr);
        ASSERT_NE(i.msg, nullptr);
        const std::string msg(i.msg);
        const std::string setup =
            std::string("Error occurred in ") + GetParam().model + "::Setup(). ";
        ASSERT_GE(msg.size(), setup.size());
        EXPECT_EQ(msg.substr(msg.size() - setup.size()), setup);
        EXPECT_EQ(msg.find("Initialize"), std::string::npos);

        // The unready instance runs nothing and fails every call, but hands
        // out the end marker like any failing call; an empty block has no room.
        double wave[4] = {1, 2, 3, 4};
        double clock[5] = {7, 7, 7, 7, 7};
        EXPECT_EQ(lib_->GetWave(i, wave, 4, clock), 0);
        EXPECT_EQ(std::vector<double>(wave, wave + 4), (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(std::vector<double>(clock, clock + 5), (std::vector<double>{-1, 7, 7, 7, 7}));
        clock[0] = 7;
        EXPECT_EQ(lib_->GetWave(i, wave, 0, clock), 0);
        EXPECT_EQ(clock[0], 7.0);
        EXPECT_EQ(lib_->Close(i), 1);
    }
}

// A selector that names no input of its multiplexer passes AMI_Init and
// fails every AMI_GetWave at its first sample: the multiplexer writes its
// line once per call, the wave comes back as it went in, the clock list gets
// only the end marker, and the Run sentence each call adds stays with the
// instance (enough of them to move its storage many times over), so the
// text AMI_Init handed out is neither moved nor changed.
TEST_P(AmiContract, SelectorOutOfRangeFailsEveryRunAndKeepsTheWave) {
    constexpr int kWatchedCalls = 3;  // each with its own capture of stderr
    constexpr int kCalls = 2000;
    for (const quillon_test::FailingRun& run : GetParam().failing_run) {
        SCOPED_TRACE(run.parameters);
        const std::string line = std::string(run.mux_line) + "\n";
        Instance i = lib_->Open(run.parameters);
        ASSERT_EQ(i.init_result, 1);
        ASSERT_NE(i.msg, nullptr);
        const char* handed_out = i.msg;
        const std::string copy(i.msg);
        for (int n = 0; n < kWatchedCalls; ++n) {
            SCOPED_TRACE(n);
            double wave[3] = {0.25, -0.5, 0.75};
            double clock[4] = {9, 9, 9, 9};
            testing::internal::CaptureStderr();
            EXPECT_EQ(lib_->GetWave(i, wave, 3, clock), 0);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
            EXPECT_EQ(std::vector<double>(wave, wave + 3), (std::vector<double>{0.25, -0.5, 0.75}));
            EXPECT_EQ(std::vector<double>(clock, clock + 4), (std::vector<double>{-1, 9, 9, 9}));
        }
        int kept = 0;
        testing::internal::CaptureStderr();
        for (int n = kWatchedCalls; n < kCalls; ++n) {
            double wave[3] = {0.25, -0.5, 0.75};
            double clock[4] = {9, 9, 9, 9};
            kept += lib_->GetWave(i, wave, 3, clock) == 0 && wave[0] == 0.25 && wave[1] == -0.5 &&
                    wave[2] == 0.75 && clock[0] == -1.0 && clock[1] == 9.0;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(kept, kCalls - kWatchedCalls);
        std::string lines;
        for (int n = kWatchedCalls; n < kCalls; ++n) lines += line;
        EXPECT_TRUE(err == lines) << "the calls after the first " << kWatchedCalls << " wrote "
                                  << err.size() << " bytes, beginning " << err.substr(0, 300);
        EXPECT_EQ(i.msg, handed_out);
        EXPECT_EQ(std::string(i.msg), copy);
        EXPECT_EQ(lib_->Close(i), 1);
    }
}

TEST_P(AmiContract, ClockTimesGetOnlyTheEndMarker) {
    const double kGuard = 12345.0;
    struct Case {
        long wave_size;
        double bit_time;
        bool marker_written;
    };
    const Case cases[] = {
        {0, 1e-10, false},
        {1, 1e-10, true},
        {1000, 1e-10, true},
        {5, 1e-14, true},  // samples per bit rounds to 0: only the first entry
        {5, std::numeric_limits<double>::infinity(), true},
        {5, std::nan(""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave_size);
        SCOPED_TRACE(c.bit_time);
        Instance i = lib_->Open(Root(), 1e-12, c.bit_time);
        ASSERT_EQ(i.init_result, 1);
        std::vector<double> wave(c.wave_size + 2, kGuard);
        std::vector<double> clock(c.wave_size + 3, kGuard);
        for (long n = 0; n < c.wave_size; ++n) wave[n + 1] = 0.001 * n;
        EXPECT_EQ(lib_->GetWave(i, wave.data() + 1, c.wave_size, clock.data() + 1), 1);
        EXPECT_EQ(wave.front(), kGuard);
        EXPECT_EQ(wave.back(), kGuard);
        EXPECT_EQ(clock[0], kGuard);
        EXPECT_EQ(clock[1], c.marker_written ? -1.0 : kGuard);
        for (size_t n = 2; n < clock.size(); ++n) ASSERT_EQ(clock[n], kGuard) << n;
        EXPECT_EQ(lib_->Close(i), 1);
    }
}

TEST_P(AmiContract, RefusesNullPointersAndNegativeSizes) {
    double wave[2] = {0.5, 0.5};
    double clock[3] = {4, 4, 4};
    std::string text = Root();
    auto init = lib_->library().init_function();
    char* msg = nullptr;
    EXPECT_EQ(init(nullptr, 0, 0, 1e-12, 1e-10, &text[0], nullptr, nullptr, &msg), 0);
    void* handle = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(init(nullptr, 0, 0, 1e-12, 1e-10, &text[0], nullptr, &handle, nullptr), 0);
    EXPECT_EQ(handle, nullptr);

    Instance i = lib_->Open(Root());
    ASSERT_EQ(i.init_result, 1);
    EXPECT_EQ(lib_->GetWave(i, nullptr, 2, clock), 0);
    EXPECT_EQ(lib_->GetWave(i, wave, 2, nullptr), 0);
    EXPECT_EQ(lib_->GetWave(i, wave, -1, clock), 0);
    EXPECT_EQ(lib_->library().get_wave_function()(wave, 2, clock, nullptr, nullptr), 0);
    EXPECT_EQ(wave[0], 0.5);
    EXPECT_EQ(clock[0], 4.0);
    EXPECT_EQ(lib_->library().close_function()(nullptr), 0);
    EXPECT_EQ(lib_->Close(i), 1);
}

TEST_P(AmiContract, AnySplitIntoBlocksGivesTheSameSamples) {
    const size_t n = 2000;
    const std::vector<double> x = Prbs7Wave(n, 100, 0.5);
    for (const char* parameters : GetParam().varied) {
        const std::vector<double> whole = lib_->RunThrough(parameters, x, n);
        for (size_t block : {size_t(1), size_t(7), size_t(500), n - 1}) {
            SCOPED_TRACE(parameters);
            SCOPED_TRACE(block);
            const std::vector<double> split = lib_->RunThrough(parameters, x, block);
            EXPECT_EQ(std::memcmp(split.data(), whole.data(), n * sizeof(double)), 0);
        }
    }
}

TEST_P(AmiContract, InterleavedInstancesDoNotDisturbEachOther) {
    const size_t n = 1200, block = 100;
    const std::vector<double> x = Prbs7Wave(n, 100, 0.5);
    for (const char* parameters : GetParam().varied) {
        SCOPED_TRACE(parameters);
        const std::vector<double> alone = lib_->RunThrough(parameters, x, n);

        Instance a = lib_->Open(parameters), b = lib_->Open(Root());
        Instance c = lib_->Open(parameters);
        std::vector<double> wa = x, wb = x, wc = x;
        std::vector<double> clock(block + 1);
        for (size_t start = 0; start < n; start += block) {
            ASSERT_EQ(lib_->GetWave(a, wa.data() + start, block, clock.data()), 1);
            ASSERT_EQ(lib_->GetWave(b, wb.data() + start, block, clock.data()), 1);
            ASSERT_EQ(lib_->GetWave(c, wc.data() + start, block, clock.data()), 1);
        }
        EXPECT_EQ(std::memcmp(wa.data(), alone.data(), n * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(wc.data(), alone.data(), n * sizeof(double)), 0);
        EXPECT_NE(std::memcmp(wb.data(), alone.data(), n * sizeof(double)), 0);
        EXPECT_EQ(lib_->Close(a), 1);
        EXPECT_EQ(lib_->Close(b), 1);
        EXPECT_EQ(lib_->Close(c), 1);
    }
}

TEST_P(AmiContract, VersionBannerPrintsItsSixLines) {
    void* self = dlopen(LibraryPath(GetParam().library).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto version = reinterpret_cast<void (*)()>(dlsym(self, "_ZN20BrevantTolmarCodeGen7versionEv"));
    ASSERT_NE(version, nullptr);
    testing::internal::CaptureStdout();
    version();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Id: File Description   \n"
              "Id: File Version      2018 \n"
              "Id: Product Name      Quillon \n"
              "Id: Product Version   2018 \n"
              "Id: Company Name       \n"
              "Id: Legal Copyright    \n");
    dlclose(self);
}

INSTANTIATE_TEST_SUITE_P(Libraries, AmiContract, testing::ValuesIn(quillon_test::LibraryCases()),
                         [](const testing::TestParamInfo<LibraryCase>& info) {
                             return std::string(info.param.library);
                         });

}  // namespace
