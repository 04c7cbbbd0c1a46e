// The traced build of Pemdry driven through its real entry points: the trace
// lines on standard output, in their order, and the error sentences with
// their asterisks.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/library_path.h"
#include "tests/support/model_library.h"

namespace {

using quillon_test::Instance;
using quillon_test::ModelLibrary;
using quillon_test::Prbs7Wave;
using quillon_test::UnreadableSentence;

// Appends a newline after every line, so the result compares directly with captured standard
// output; an empty list gives an empty string.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    return text;
}

// Gives `count` copies of one line; a count of 0 gives an empty string, which is what a
// zero-sample GetWave must write.
std::string Repeated(const char* line, size_t count) {
    std::string text;
    for (size_t k = 0; k < count; ++k) text += std::string(line) + "\n";
    return text;
}

// The lines of AMI_Init: the container's model being built (Subnetwork2,
// Subnetwork1, the model's own constructor), the two container lines,
// Setup (with RunEquations and the two subnetworks' Setup), then Initialize.
const std::string kInitUpToSetup =
    Lines({"Stage 9 *******", "Stage 7 *******", "Stage 0 *******", "Stage 1 *******",
           "Stage 16 *******", "Stage 16 *******", "Stage 4 *******", "Stage 3 *******",
           "Stage 8 *******", "Stage 10 *******"});
// Follows the ten lines of kInitUpToSetup, so a successful AMI_Init writes 10 + 2 = 12 lines.
const std::string kInitialize = Lines({"Stage 2 *******", "Pem Initialize*************"});
// Close writes these three lines both after a successful AMI_Init and after one whose Setup
// failed.
const std::string kClose = Lines({"Stage 6 *******", "Stage 2 *******", "Stage 2 *******"});
// GetWave writes this line once per sample on success.
constexpr const char* kRunLine = "Stage 5 *******";

class PemdryTraced : public ::testing::Test {
  protected:
    // The library is loaded once and shared by every test in the suite, then freed in
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        lib_ = new ModelLibrary(quillon_test::LibraryPath("Pemdry_traced_x64_test"));
    }
    static void TearDownTestSuite() {
        delete lib_;
        lib_ = nullptr;
    }

    // Runs `action` and returns what it wrote on standard output.
    template <class Action>
    static std::string StdoutOf(Action&& action) {
        // Captures only standard output; tests that also need standard error start that capture
        // around this call.
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }

    static ModelLibrary* lib_;
};

ModelLibrary* PemdryTraced::lib_ = nullptr;

TEST_F(PemdryTraced, InitWithAnEmptyStringWritesTwelveLinesAndCloseThree) {
    Instance i;
    // With no parameters AMI_Init succeeds, and its message lists one sentence per unread
    // parameter, in the order VOD, Corner, BitRate, SamplesPerBit.
    const std::string init = StdoutOf([&] { i = lib_->Open(""); });
    EXPECT_EQ(init, kInitUpToSetup + kInitialize);
    ASSERT_EQ(i.init_result, 1);
    ASSERT_NE(i.msg, nullptr);
    std::string sentences;
    for (const char* p : {"VOD", "Corner", "BitRate", "SamplesPerBit"}) {
        sentences += UnreadableSentence("Pemdry", p);
    }
    EXPECT_EQ(std::string(i.msg), sentences);
    EXPECT_EQ(StdoutOf([&] { EXPECT_EQ(lib_->Close(i), 1); }), kClose);
}

TEST_F(PemdryTraced, FailedSetupWritesTenLinesAndTheStarredSentence) {
    // A zero BitRate and a zero SamplesPerBit both end in the same SampleRate error, and standard
    // output stops before the Initialize lines.
    for (const char* parameters : {"(Pemdry (BitRate 0))", "(Pemdry (SamplesPerBit 0))"}) {
        SCOPED_TRACE(parameters);
        Instance i;
        // Standard error is captured before standard output and collected after it, so the two
        // streams are checked separately.
        testing::internal::CaptureStderr();
        const std::string init = StdoutOf([&] { i = lib_->Open(parameters); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(init, kInitUpToSetup);
        EXPECT_EQ(err, "SampleRate must be >0\n");
        EXPECT_EQ(i.init_result, 0);
        ASSERT_NE(i.msg, nullptr);
        const std::string msg(i.msg);
        const std::string setup = "****Error occurred in Pemdry::Setup(). ";
        ASSERT_GE(msg.size(), setup.size());
        // The Setup sentence comes last; the parameter sentences may come before it.
        EXPECT_EQ(msg.substr(msg.size() - setup.size()), setup);
        EXPECT_EQ(msg.find("Initialize"), std::string::npos);
        EXPECT_EQ(msg.find("****The"), std::string::npos);  // parameter sentences carry none
        EXPECT_EQ(StdoutOf([&] { EXPECT_EQ(lib_->Close(i), 1); }), kClose);
    }
}

TEST_F(PemdryTraced, EveryRunWritesOneLine) {
    Instance i;
    StdoutOf([&] { i = lib_->Open("(Pemdry (VOD 1))"); });
    ASSERT_EQ(i.init_result, 1);
    // Each wave and clock has size + 1 elements, so even a size of 0 passes a non-empty buffer;
    // the expected output is `size` Run lines, none for 0.
    for (long size : {1000L, 1L, 0L, 333L}) {
        SCOPED_TRACE(size);
        std::vector<double> wave = Prbs7Wave(static_cast<size_t>(size) + 1, 100, 0.5);
        std::vector<double> clock(static_cast<size_t>(size) + 1);
        const std::string out =
            StdoutOf([&] { EXPECT_EQ(lib_->GetWave(i, wave.data(), size, clock.data()), 1); });
        EXPECT_EQ(out, Repeated(kRunLine, static_cast<size_t>(size)));
    }
    StdoutOf([&] { lib_->Close(i); });
}

TEST_F(PemdryTraced, FailingRunWritesItsLineOncePerCall) {
    Instance i;
    // With VOD 4, GetWave returns 0, writes its Run line once per call rather than once per
    // sample, leaves the wave unchanged and sets clock[0] to -1.
    StdoutOf([&] { i = lib_->Open("(Pemdry (VOD 4))"); });
    ASSERT_EQ(i.init_result, 1);
    for (int call = 0; call < 3; ++call) {
        double wave[3] = {0.25, -0.5, 0.75};
        double clock[4] = {9, 9, 9, 9};
        testing::internal::CaptureStderr();
        const std::string out = StdoutOf([&] { EXPECT_EQ(lib_->GetWave(i, wave, 3, clock), 0); });
        // The standard error of the failing run is captured only to keep it out of the test log;
        // its text is not checked.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, Repeated(kRunLine, 1));
        EXPECT_EQ(wave[0], 0.25);
        EXPECT_EQ(wave[1], -0.5);
        EXPECT_EQ(wave[2], 0.75);
        EXPECT_EQ(clock[0], -1.0);
    }
    EXPECT_EQ(StdoutOf([&] { EXPECT_EQ(lib_->Close(i), 1); }), kClose);
}

// Instances driven from several threads at once: every line arrives whole.
TEST_F(PemdryTraced, LinesOfConcurrentInstancesInterleaveOnlyAsWholeLines) {
    // 4 threads of 3000 samples each should give 12000 Run lines in total.
    constexpr int kThreads = 4;
    constexpr long kSamples = 3000;
    std::vector<Instance> instances(kThreads);
    const std::string out = StdoutOf([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                instances[t] = lib_->Open("(Pemdry (VOD 2))");
                std::vector<double> wave = Prbs7Wave(kSamples, 100, 0.5);
                std::vector<double> clock(kSamples + 1);
                lib_->GetWave(instances[t], wave.data(), kSamples, clock.data());
                lib_->Close(instances[t]);
            });
        }
        for (std::thread& th : threads) th.join();
    });
    // A line torn by another thread's output would show up as an unexpected key or a wrong count,
    // so equal maps mean every line arrived whole.
    std::map<std::string, int> count;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) ++count[line];
    // A final newline shows the last line is complete as well.
    ASSERT_EQ(out.back(), '\n');
    // Per instance, Stage 16 appears twice in AMI_Init, and Stage 2 appears three times: once in
    // Initialize and twice in Close.
    const std::map<std::string, int> expected = {
        {"Stage 9 *******", kThreads},
        {"Stage 7 *******", kThreads},
        {"Stage 0 *******", kThreads},
        {"Stage 1 *******", kThreads},
        {"Stage 16 *******", 2 * kThreads},
        {"Stage 4 *******", kThreads},
        {"Stage 3 *******", kThreads},
        {"Stage 8 *******", kThreads},
        {"Stage 10 *******", kThreads},
        {"Stage 2 *******", 3 * kThreads},
        {"Pem Initialize*************", kThreads},
        {"Stage 5 *******", kThreads * kSamples},
        {"Stage 6 *******", kThreads},
    };
    EXPECT_EQ(count, expected);
    // The results are read only after every thread has joined.
    for (const Instance& i : instances) EXPECT_EQ(i.init_result, 1);
}

}  // namespace
