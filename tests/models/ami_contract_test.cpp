// The entry-point contract that every model library keeps, run over each
// library the build makes: sentences for unreadable parameters, the frozen
// message text, refused null pointers and sizes, the clock-time list, failed
// Setup and Run, block-split invariance, independent instances, and the
// version banner of the Linux builds.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tests/support/library_path.h"
#include "tests/support/model_library.h"

namespace {

using quillon_test::Instance;
using quillon_test::LibraryPath;
using quillon_test::ModelLibrary;
using quillon_test::Prbs7Wave;
using quillon_test::UnreadableSentence;

struct ContractCase {
    const char* library;                  // CMake target name of the library
    const char* model;                    // model name: parameter root and sentences
    std::vector<const char*> parameters;  // in reading order
    const char* full;                     // every parameter given, all readable and valid
    const char* varied;                   // a valid setting away from the defaults
    const char* failing_setup;            // a string whose values make Setup fail
    const char* failing_run;              // a string whose selector makes every Run fail
};

const std::vector<ContractCase>& Cases() {
    static const std::vector<ContractCase> cases = {
        {"Halvern_x64",
         "Halvern",
         {"PRE", "DE", "VOD", "EN_LIMIT", "EN_DE", "EN_PRE", "Corner", "BitRate", "SamplesPerBit"},
         "(Halvern (PRE 1) (DE 1) (VOD 2) (EN_LIMIT 1) (EN_DE 1) (EN_PRE 1) (Corner \"Fast\") "
         "(BitRate 1e10) (SamplesPerBit 100))",
         "(Halvern (VOD 2) (EN_LIMIT 1) (EN_PRE 1) (PRE 2) (EN_DE 1) (DE 1))",
         "(Halvern (BitRate -1e10))",
         "(Halvern (VOD 7))"},
        {"Halvern_later_x64_test",
         "Halvern",
         {"PRE", "DE", "VOD", "EN_LIMIT", "EN_DE", "EN_PRE", "Corner", "BitRate", "SamplesPerBit"},
         "(Halvern (PRE 1) (DE 1) (VOD 2) (EN_LIMIT 1) (EN_DE 1) (EN_PRE 1) (Corner \"Fast\") "
         "(BitRate 1e10) (SamplesPerBit 100))",
         "(Halvern (VOD 2) (EN_LIMIT 1) (EN_PRE 0) (PRE 2) (EN_DE 1) (DE 1))",
         "(Halvern (SamplesPerBit 0))",
         "(Halvern (EN_LIMIT 2) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3))"},
        {"Calvane_x64",
         "Calvane",
         {"SampleRate", "EQ", "SamplesPerBit", "Corner"},
         "(Calvane (SampleRate 1e12) (EQ 3) (SamplesPerBit 100) (Corner \"Typ\"))",
         "(Calvane (EQ 9) (SamplesPerBit 40) (Corner \"Weak\"))",
         "(Calvane (SampleRate 0))",
         "(Calvane (EQ 16))"},
        {"Calvane_later_x64_test",
         "Calvane",
         {"SampleRate", "EQ", "SamplesPerBit", "Corner"},
         "(Calvane (SampleRate 1e12) (EQ 3) (SamplesPerBit 100) (Corner \"Typ\"))",
         "(Calvane (EQ 9) (SamplesPerBit 40) (Corner \"Weak\"))",
         "(Calvane (SampleRate 0))",
         "(Calvane (EQ 16))"},
        {"Wexmoor_x64",
         "Wexmoor",
         {"SampleRate", "EQ", "SamplesPerBit", "Corner"},
         "(Wexmoor (SampleRate 1e12) (EQ 3) (SamplesPerBit 100) (Corner \"Typ\"))",
         "(Wexmoor (EQ 9) (SamplesPerBit 40) (Corner \"Weak\"))",
         "(Wexmoor (SampleRate 0))",
         "(Wexmoor (EQ 16))"},
        {"Wexmoor_w2_x64_test",
         "Wexmoor",
         {"SampleRate", "EQ", "SamplesPerBit", "Corner"},
         "(Wexmoor (SampleRate 1e12) (EQ 3) (SamplesPerBit 100) (Corner \"Typ\"))",
         "(Wexmoor (EQ 9) (SamplesPerBit 40) (Corner \"Weak\"))",
         "(Wexmoor (SampleRate 0))",
         "(Wexmoor (EQ 16))"},
        {"Lindquay_x64",
         "Lindquay",
         {"SampleRate", "EQ", "SamplesPerBit", "Corner"},
         "(Lindquay (SampleRate 1e12) (EQ 3) (SamplesPerBit 100) (Corner \"Typ\"))",
         "(Lindquay (EQ 9) (SamplesPerBit 40) (Corner \"Weak\"))",
         "(Lindquay (SampleRate 0))",
         "(Lindquay (EQ 16))"},
        {"Ostrel_x64",
         "Ostrel",
         {"VOD", "Corner", "BitRate", "SamplesPerBit"},
         "(Ostrel (VOD 2) (Corner \"Fast\") (BitRate 1e10) (SamplesPerBit 100))",
         "(Ostrel (VOD 2) (SamplesPerBit 50))",
         "(Ostrel (BitRate 0))",
         "(Ostrel (VOD 4))"},
        {"Pemdry_x64",
         "Pemdry",
         {"VOD", "Corner", "BitRate", "SamplesPerBit"},
         "(Pemdry (VOD 1) (Corner \"Slow\") (BitRate 2.5e10) (SamplesPerBit 40))",
         "(Pemdry (VOD 3) (BitRate 2e10))",
         "(Pemdry (SamplesPerBit -100))",
         "(Pemdry (VOD -1))"},
        {"Pemdry_traced_x64_test",
         "Pemdry",
         {"VOD", "Corner", "BitRate", "SamplesPerBit"},
         "(Pemdry (VOD 0) (Corner \"Typ\") (BitRate 1e10) (SamplesPerBit 100))",
         "(Pemdry (VOD 2) (SamplesPerBit 64))",
         "(Pemdry (BitRate 0))",
         "(Pemdry (VOD 4))"},
    };
    return cases;
}

class AmiContract : public testing::TestWithParam<ContractCase> {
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

// Every library the build makes has its row above.
TEST(AmiContractTable, CoversEveryBuiltLibrary) {
    for (const std::string& library : quillon_test::BuiltLibraries()) {
        bool found = false;
        for (const ContractCase& c : Cases()) found = found || library == c.library;
        EXPECT_TRUE(found) << library << " has no row in the contract table";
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
        {model + " (" + first + " 1)", nullptr},       // does not start with a parenthesis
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
    Instance i = lib_->Open(GetParam().failing_setup);
    EXPECT_EQ(i.init_result, 0);
    ASSERT_NE(i.handle, nullptr);
    ASSERT_NE(i.msg, nullptr);
    const std::string msg(i.msg);
    const std::string setup = std::string("Error occurred in ") + GetParam().model + "::Setup(). ";
    ASSERT_GE(msg.size(), setup.size());
    EXPECT_EQ(msg.substr(msg.size() - setup.size()), setup);
    EXPECT_EQ(msg.find("Initialize"), std::string::npos);

    // The unready instance runs nothing and fails every call, but hands out
    // the end marker like any failing call; an empty block has no room.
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

TEST_P(AmiContract, FailingRunKeepsTheWaveAndTheHandedOutText) {
    Instance i = lib_->Open(GetParam().failing_run);
    ASSERT_EQ(i.init_result, 1);
    ASSERT_NE(i.msg, nullptr);
    const char* before = i.msg;
    const std::string copy(i.msg);
    testing::internal::CaptureStderr();
    for (int call = 0; call < 2000; ++call) {  // each appends a Run sentence
        double wave[3] = {0.25, -0.5, 0.75};
        double clock[4] = {9, 9, 9, 9};
        ASSERT_EQ(lib_->GetWave(i, wave, 3, clock), 0);
        ASSERT_EQ(wave[0], 0.25);
        ASSERT_EQ(wave[1], -0.5);
        ASSERT_EQ(wave[2], 0.75);
        ASSERT_EQ(clock[0], -1.0);
        ASSERT_EQ(clock[1], 9.0);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(i.msg, before);
    EXPECT_EQ(std::string(i.msg), copy);
    EXPECT_EQ(lib_->Close(i), 1);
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
    const std::vector<double> whole = lib_->RunThrough(GetParam().varied, x, n);
    for (size_t block : {size_t(1), size_t(7), size_t(500), n - 1}) {
        SCOPED_TRACE(block);
        const std::vector<double> split = lib_->RunThrough(GetParam().varied, x, block);
        EXPECT_EQ(std::memcmp(split.data(), whole.data(), n * sizeof(double)), 0);
    }
}

TEST_P(AmiContract, InterleavedInstancesDoNotDisturbEachOther) {
    const size_t n = 1200, block = 100;
    const std::vector<double> x = Prbs7Wave(n, 100, 0.5);
    const std::vector<double> alone = lib_->RunThrough(GetParam().varied, x, n);

    Instance a = lib_->Open(GetParam().varied), b = lib_->Open(Root());
    Instance c = lib_->Open(GetParam().varied);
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

INSTANTIATE_TEST_SUITE_P(Libraries, AmiContract, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ContractCase>& info) {
                             return std::string(info.param.library);
                         });

}  // namespace
