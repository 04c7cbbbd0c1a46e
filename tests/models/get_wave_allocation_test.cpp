// AMI_GetWave allocates nothing, whatever the size of its block: every
// library, loaded as a simulator loads it, with the global operator new of
// this program counting the calls the library makes too.  A call whose
// storage grew with its block (the clock-time record once did) would make a
// whole-waveform call add its own size to the simulator's peak memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/blocks/count_allocations.h"
#include "tests/support/library_path.h"
#include "tests/support/model_library.h"

namespace {

using quillon_test::Instance;
using quillon_test::ModelLibrary;

// Standard output goes nowhere for the test: the traced build writes a line
// per sample.
class GetWaveAllocation : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        std::fflush(stdout);
        saved_stdout_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    void TearDown() override {
        std::fflush(stdout);
        dup2(saved_stdout_, 1);
        close(saved_stdout_);
    }
    int saved_stdout_ = -1;
};

TEST_P(GetWaveAllocation, NoneAtAnyBlockSize) {
    ModelLibrary lib(quillon_test::LibraryPath(GetParam()));
    ASSERT_TRUE(lib.loaded());
    Instance i = lib.Open("");
    ASSERT_EQ(i.init_result, 1) << (i.msg != nullptr ? i.msg : "");
    std::vector<double> wave(1 << 20, 0.25);
    std::vector<double> clock(wave.size() + 1);
    for (size_t size : {size_t{1}, size_t{64}, size_t{4096}, wave.size()}) {
        SCOPED_TRACE(size);
        const size_t before = AllocationCount();
        EXPECT_EQ(lib.GetWave(i, wave.data(), static_cast<long>(size), clock.data()), 1);
        EXPECT_EQ(AllocationCount() - before, 0u);
        EXPECT_EQ(clock[0], -1.0);
    }
    EXPECT_EQ(lib.Close(i), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryLibrary, GetWaveAllocation,
                         testing::ValuesIn(quillon_test::BuiltLibraries()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
