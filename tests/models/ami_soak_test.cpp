// Many short lives of every model library, as a long simulation session
// with hand-written parameter strings gives them: AMI_Init with a valid,
// partial or broken string and odd timing arguments, AMI_GetWave on blocks of
// 0, 1 or more samples of ordinary and extreme values, sizes and pointers it
// must refuse, AMI_Close.  Every result stays within its contract; under
// AddressSanitizer the leak checker fails the run on any leaked byte, and in
// the other builds the heap must not grow from one pass to the next.

#include <gtest/gtest.h>
#include <malloc.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/models/library_probe.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLON_OWN_ALLOCATOR 1  // mallinfo2 does not see the sanitizer's heap
#else
#define QUILLON_OWN_ALLOCATOR 0
#endif

namespace {

using quillon_test::Instance;
using quillon_test::ModelLibrary;
using quillon_test::ParameterStrings;

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer looks for races, which one thread cannot have; the full
// count runs in the release and AddressSanitizer builds.
constexpr int kCycles = 500;
#else
constexpr int kCycles = 10000;
#endif
constexpr int kWarmUpCycles = 500;
// Heap the C++ runtime and the message log may take once and keep (stream
// buffers, the first large allocation of a pool); a leak of even one small
// object a cycle is far above it.
constexpr size_t kHeapSlackBytes = 64 * 1024;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sample interval and bit time pairs: ordinary, zero, negative, not finite,
// and too small or too large for a samples-per-bit count.
const double kTimings[][2] = {
    {1e-12, 1e-10},  {1e-12, 1e-10},  {1e-12, 1e-10}, {2.5e-12, 1e-10}, {0.0, 1e-10},
    {1e-12, 0.0},    {-1e-12, 1e-10}, {kNaN, 1e-10},  {1e-12, kInf},    {kInf, kInf},
    {1e-300, 1e300}, {5e-324, 1.0},   {1e-12, -kInf}, {1e-12, kNaN},
};
const long kBlockSizes[] = {0, 1, 1, 2, 7, 64, 333};

class AmiSoak : public testing::TestWithParam<std::string> {};

// One cycle; returns false (after recording the failure) on a broken promise.
void Cycle(const ModelLibrary& lib, const ParameterStrings& strings, std::mt19937& rng) {
    const auto family =
        static_cast<ParameterStrings::Family>(rng() % ParameterStrings::kFamilyCount);
    std::string text = strings.Draw(family, rng);
    const double* timing = kTimings[rng() % std::size(kTimings)];
    const bool null_text = rng() % 50 == 0;

    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    Instance i;
    i.init_result = lib.library().init_function()(nullptr, 0, 0, timing[0], timing[1],
                                                  null_text ? nullptr : buffer.data(), nullptr,
                                                  &i.handle, &i.msg);
    ASSERT_TRUE(i.init_result == 0 || i.init_result == 1) << text;
    ASSERT_NE(i.handle, nullptr) << text;
    const std::string handed_out = i.msg != nullptr ? i.msg : "";

    const long size = kBlockSizes[rng() % std::size(kBlockSizes)];
    std::vector<double> wave(static_cast<size_t>(size) + 1);
    std::vector<double> clock(static_cast<size_t>(size) + 1);
    const bool extreme = rng() % 8 == 0;
    const double extremes[] = {kNaN, kInf, -kInf, 1e308, -1e308, 5e-324, -0.0};
    for (long n = 0; n < size; ++n) {
        wave[n] = extreme ? extremes[rng() % std::size(extremes)] : ((rng() & 1) ? 0.5 : -0.5);
    }
    for (int call = 0; call < 3; ++call) {
        const long r = lib.GetWave(i, wave.data(), size, clock.data());
        ASSERT_TRUE(r == 0 || r == 1) << text;
        if (i.init_result != 1) {
            ASSERT_EQ(r, 0) << text;
        }
    }
    // Arguments every instance refuses, leaving the wave alone.
    const double kept = wave[0];
    EXPECT_EQ(lib.GetWave(i, wave.data(), -1, clock.data()), 0);
    EXPECT_EQ(lib.GetWave(i, wave.data(), LONG_MIN, clock.data()), 0);
    EXPECT_EQ(lib.GetWave(i, nullptr, 1, clock.data()), 0);
    EXPECT_EQ(lib.GetWave(i, wave.data(), 1, nullptr), 0);
    EXPECT_EQ(lib.GetWave(i, wave.data(), LONG_MAX, clock.data()), 0);
    EXPECT_EQ(std::memcmp(&kept, &wave[0], sizeof(double)), 0);

    ASSERT_EQ(i.msg != nullptr ? std::string(i.msg) : std::string(), handed_out) << text;
    const long closed = lib.Close(i);
    ASSERT_TRUE(closed == 0 || closed == 1) << text;
}

TEST_P(AmiSoak, TenThousandLivesWithVariedParameterStrings) {
    ModelLibrary lib(quillon_test::LibraryPath(GetParam()));
    ASSERT_TRUE(lib.loaded());
    const quillon_test::ProbedLibrary probed = quillon_test::Probe(lib, GetParam());
    ASSERT_FALSE(probed.model.empty());
    const ParameterStrings strings(probed);

    // Null pointers where AMI_Init writes its results, and a null handle.
    std::string root = "(" + probed.model + ")";
    char* msg = nullptr;
    void* handle = &msg;
    EXPECT_EQ(lib.library().init_function()(nullptr, 0, 0, 1e-12, 1e-10, &root[0], nullptr, nullptr,
                                            &msg),
              0);
    EXPECT_EQ(lib.library().init_function()(nullptr, 0, 0, 1e-12, 1e-10, &root[0], nullptr, &handle,
                                            nullptr),
              0);
    EXPECT_EQ(handle, nullptr);
    double sample = 1.0, clock[2] = {0, 0};
    EXPECT_EQ(lib.library().get_wave_function()(&sample, 1, clock, nullptr, nullptr), 0);
    EXPECT_EQ(lib.library().close_function()(nullptr), 0);

    // The model's own diagnostics go to stderr; hundreds of thousands of
    // them say nothing here.
    const quillon_test::SilencedStderr silenced;
    std::mt19937 rng(20240611u);
    for (int c = 0; c < kWarmUpCycles && !HasFatalFailure(); ++c) Cycle(lib, strings, rng);
    const size_t heap_before = mallinfo2().uordblks;
    for (int c = kWarmUpCycles; c < kCycles && !HasFatalFailure(); ++c) Cycle(lib, strings, rng);
    const size_t heap_after = mallinfo2().uordblks;
    if (!QUILLON_OWN_ALLOCATOR) {
        EXPECT_LE(heap_after, heap_before + kHeapSlackBytes)
            << "the heap grew by " << heap_after - heap_before << " bytes over "
            << kCycles - kWarmUpCycles << " cycles";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLibrary, AmiSoak, testing::ValuesIn(quillon_test::BuiltLibraries()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
