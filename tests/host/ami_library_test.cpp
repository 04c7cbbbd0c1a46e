#include "host/ami_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// FAKE_MODEL_PATH and FAKE_PARTIAL_MODEL_PATH come from the build: the fake
// model of this folder (gain 2, one sample of delay) and a library that
// exports AMI_Init only.

namespace quillon_host {
namespace {

TEST(AmiLibraryLoad, ReportsEachCauseOfFailureWithoutLoading) {
    const std::string not_a_library =
        testing::TempDir() + "host_not_a_library_" + std::to_string(getpid()) + ".so";
    std::FILE* file = std::fopen(not_a_library.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("this is text, not a shared object\n", file);
    std::fclose(file);

    struct Case {
        std::string path;
        std::string error_prefix;  // the whole message unless it ends in the loader's text
        bool whole;
    };
    const Case cases[] = {
        {"/nonexistent/libmodel.so",
         "cannot load model library '/nonexistent/libmodel.so': No such file or directory", true},
        {"", "model library path is empty", true},
        {testing::TempDir(),
         "cannot load model library '" + testing::TempDir() + "': not a regular file", true},
        {FAKE_PARTIAL_MODEL_PATH,
         std::string("model library '") + FAKE_PARTIAL_MODEL_PATH +
             "' does not export AMI_GetWave, AMI_Close",
         true},
        // The loader's own explanation follows; only its presence is checked.
        {not_a_library, "cannot load model library '" + not_a_library + "': ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(AmiLibrary::Load(c.path, error), nullptr);
        if (c.whole) {
            EXPECT_EQ(error, c.error_prefix);
        } else {
            EXPECT_EQ(error.rfind(c.error_prefix, 0), 0u) << error;
            EXPECT_GT(error.size(), c.error_prefix.size()) << error;
        }
    }
}

// Loads the fake model and reads its call counters through a second handle
// to the same loaded library, so each test sees what the wrapper called.
class FakeModel : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        library_ = AmiLibrary::Load(FAKE_MODEL_PATH, error);
        ASSERT_NE(library_, nullptr) << error;
        counters_ = dlopen(FAKE_MODEL_PATH, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(counters_, nullptr);
        live_ = reinterpret_cast<long (*)()>(dlsym(counters_, "FakeLiveInstances"));
        get_wave_calls_ = reinterpret_cast<long (*)()>(dlsym(counters_, "FakeGetWaveCalls"));
        close_calls_ = reinterpret_cast<long (*)()>(dlsym(counters_, "FakeCloseCalls"));
        ASSERT_TRUE(live_ != nullptr && get_wave_calls_ != nullptr && close_calls_ != nullptr);
    }
    void TearDown() override {
        if (counters_ != nullptr) {
            dlclose(counters_);
        }
    }

    std::unique_ptr<AmiLibrary> library_;
    void* counters_ = nullptr;
    long (*live_)() = nullptr;
    long (*get_wave_calls_)() = nullptr;
    long (*close_calls_)() = nullptr;
};

TEST_F(FakeModel, RunsBlocksInPlaceWithStateCarriedAcrossCalls) {
    AmiInstance instance(*library_);
    ASSERT_EQ(instance.Init("", 1e-12, 1e-10), 1);
    EXPECT_TRUE(instance.initialised());
    EXPECT_EQ(instance.message(), "");
    // Gain 2 with one sample of delay, cut into blocks of 3, 0 and 2 samples.
    std::vector<double> wave = {1.0, 2.0, 3.0, 4.0, 5.0};
    EXPECT_EQ(instance.GetWave(wave.data(), 3), 1);
    EXPECT_EQ(instance.GetWave(wave.data() + 3, 0), 1);
    EXPECT_EQ(instance.GetWave(wave.data() + 3, 2), 1);
    EXPECT_EQ(wave, (std::vector<double>{0.0, 2.0, 4.0, 6.0, 8.0}));
    EXPECT_EQ(instance.GetWave(wave.data(), -1), 0);  // refused, not passed on
    EXPECT_EQ(instance.Close(), 1);
}

TEST_F(FakeModel, ClosesAFailedInstanceOnceAndKeepsItsMessage) {
    const long live_before = live_();
    const long closes_before = close_calls_();
    const long waves_before = get_wave_calls_();
    {
        AmiInstance instance(*library_);
        EXPECT_EQ(instance.Init("(Fake (fail 1))", 1e-12, 1e-10), 0);
        EXPECT_FALSE(instance.initialised());
        EXPECT_EQ(live_(), live_before + 1);
        // A failed instance is never run: its network may not exist.
        double sample = 1.0;
        EXPECT_EQ(instance.GetWave(&sample, 1), 0);
        EXPECT_EQ(get_wave_calls_(), waves_before);
        EXPECT_EQ(sample, 1.0);
        // Released by the destructor, as no Close() was called.
    }
    EXPECT_EQ(live_(), live_before);
    EXPECT_EQ(close_calls_(), closes_before + 1);

    AmiInstance instance(*library_);
    instance.Init("(Fake (fail 1))", 1e-12, 1e-10);
    EXPECT_EQ(instance.Close(), 1);
    // The model freed its text in AMI_Close; the copy must outlive it.
    EXPECT_EQ(instance.message(), "Fake was asked to fail in AMI_Init. ");
}

TEST_F(FakeModel, CallsEachEntryPointOnlyWhenItMay) {
    const long live_before = live_();
    const long closes_before = close_calls_();
    {
        AmiInstance instance(*library_);
        EXPECT_EQ(instance.Init("(Fake (fail 3))", 1e-12, 1e-10), 1);
        EXPECT_EQ(instance.Init("", 1e-12, 1e-10), 0);  // a second AMI_Init is refused
        EXPECT_EQ(live_(), live_before + 1);
        EXPECT_EQ(instance.Close(), 0);
        EXPECT_EQ(instance.Close(), 0);  // same result, no second AMI_Close
        double sample = 1.0;
        EXPECT_EQ(instance.GetWave(&sample, 1), 0);  // closed: not run
    }
    EXPECT_EQ(close_calls_(), closes_before + 1);
    EXPECT_EQ(live_(), live_before);

    { AmiInstance never_initialised(*library_); }
    EXPECT_EQ(close_calls_(), closes_before + 1);  // no handle, nothing to close
}

TEST_F(FakeModel, PassesGetWaveFailuresThrough) {
    AmiInstance instance(*library_);
    ASSERT_EQ(instance.Init("(Fake (fail 2))", 1e-12, 1e-10), 1);
    EXPECT_EQ(instance.message(), "Fake will fail every AMI_GetWave. ");
    std::vector<double> wave = {1.0, 2.0};
    EXPECT_EQ(instance.GetWave(wave.data(), 2), 0);
    EXPECT_EQ(wave, (std::vector<double>{1.0, 2.0}));
}

TEST_F(FakeModel, KeepsTwoInstancesOfOneLibraryApart) {
    std::string error;
    std::unique_ptr<AmiLibrary> second_load = AmiLibrary::Load(FAKE_MODEL_PATH, error);
    ASSERT_NE(second_load, nullptr) << error;
    AmiInstance first(*library_);
    AmiInstance second(*second_load);
    ASSERT_EQ(first.Init("", 1e-12, 1e-10), 1);
    ASSERT_EQ(second.Init("", 1e-12, 1e-10), 1);
    double a[2] = {1.0, 0.0};
    double b[2] = {5.0, 0.0};
    EXPECT_EQ(first.GetWave(a, 2), 1);
    EXPECT_EQ(second.GetWave(b, 2), 1);
    EXPECT_EQ(a[1], 2.0);
    EXPECT_EQ(b[1], 10.0);
}

}  // namespace
}  // namespace quillon_host
