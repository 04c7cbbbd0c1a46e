// Halvern_x64 given rates that its parameter parser accepts as numbers but
// that make the output filter's sample rate SamplesPerBit × BitRate × 0.5
// infinite or not a number: AMI_Init must fail in Setup with the filter's
// line, not succeed and hand out NaN.  Nearby values keep working.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/ami_library.h"
#include "tests/support/library_path.h"

namespace {

using quillon_host::AmiInstance;
using quillon_host::AmiLibrary;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr double kSampleIntervalS = 1e-12;
constexpr double kBitTimeS = 1e-10;
const char kSetupSentence[] = "Error occurred in Halvern::Setup(). ";

struct HostileCase {
    const char* name;
    const char* parameters;
    const char* stderr_text;  // every line the failed Setup posts
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.parameters; }

const char kRateInf[] = "SampleRate must be a finite number, not inf\n";

const HostileCase kFailingCases[] = {
    {"bit_rate_inf", "(Halvern (BitRate inf))", kRateInf},
    // 100 × 1e307 × 0.5: the product overflows on the way.
    {"bit_rate_1e307", "(Halvern (BitRate 1e307))", kRateInf},
    {"bit_rate_hex_1p1023", "(Halvern (BitRate 0x1p1023))", kRateInf},
    {"samples_per_bit_int_max_bit_rate_1e300",
     "(Halvern (SamplesPerBit 2147483647) (BitRate 1e300))", kRateInf},
    // Caught before by the range test; the line stays.
    {"bit_rate_nan", "(Halvern (BitRate nan))", "SampleRate must be >0\n"},
    {"bit_rate_minus_inf", "(Halvern (BitRate -inf))", "SampleRate must be >0\n"},
};

struct WorkingCase {
    const char* name;
    const char* parameters;
};

void PrintTo(const WorkingCase& c, std::ostream* os) { *os << c.parameters; }

const WorkingCase kWorkingCases[] = {
    {"bit_rate_1e10", "(Halvern (BitRate 1e10))"},
    {"bit_rate_2_5e10", "(Halvern (BitRate 2.5e10))"},
    // Finite products, however large: the first-order filter design stays
    // finite.
    {"bit_rate_1e306", "(Halvern (BitRate 1e306))"},
    {"samples_per_bit_int_max", "(Halvern (SamplesPerBit 2147483647) (BitRate 1e10))"},
};

class HalvernHostile : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        library_ = AmiLibrary::Load(quillon_test::LibraryPath("Halvern_x64"), error).release();
        ASSERT_NE(library_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    static AmiLibrary* library_;
};

AmiLibrary* HalvernHostile::library_ = nullptr;

class HalvernHostileFails : public HalvernHostile,
                            public testing::WithParamInterface<HostileCase> {};

TEST_P(HalvernHostileFails, InitReturnsZeroWithTheSetupSentence) {
    const HostileCase& c = GetParam();
    ASSERT_NE(library_, nullptr);
    AmiInstance instance(*library_);
    CaptureStderr();
    const long result = instance.Init(c.parameters, kSampleIntervalS, kBitTimeS);
    const std::string err = GetCapturedStderr();

    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, c.stderr_text);
    const std::string& msg = instance.message();
    const std::string setup(kSetupSentence);
    ASSERT_GE(msg.size(), setup.size()) << msg;
    EXPECT_EQ(msg.substr(msg.size() - setup.size()), setup) << msg;

    // Nothing runs on a failed instance.
    std::vector<double> wave(8, 1.0);
    EXPECT_EQ(instance.GetWave(wave.data(), static_cast<long>(wave.size())), 0);
    EXPECT_EQ(instance.Close(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, HalvernHostileFails, testing::ValuesIn(kFailingCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

class HalvernHostileWorks : public HalvernHostile,
                            public testing::WithParamInterface<WorkingCase> {};

// A bit pattern long enough to pass the model's delays (two schedule
// samples, the jitter block's 8, the filter's 32) many times over.
TEST_P(HalvernHostileWorks, InitSucceedsAndTheWaveIsFinite) {
    const WorkingCase& c = GetParam();
    ASSERT_NE(library_, nullptr);
    AmiInstance instance(*library_);
    CaptureStderr();
    const long result = instance.Init(c.parameters, kSampleIntervalS, kBitTimeS);
    const std::string err = GetCapturedStderr();
    ASSERT_EQ(result, 1) << instance.message();
    EXPECT_EQ(err, "");

    std::vector<double> wave(1000);
    for (size_t n = 0; n < wave.size(); ++n) wave[n] = (n / 100) % 2 == 0 ? 0.5 : -0.5;
    ASSERT_EQ(instance.GetWave(wave.data(), static_cast<long>(wave.size())), 1);
    bool any_nonzero = false;
    for (size_t n = 0; n < wave.size(); ++n) {
        ASSERT_TRUE(std::isfinite(wave[n])) << "sample " << n << " is " << wave[n];
        any_nonzero = any_nonzero || wave[n] != 0.0;
    }
    EXPECT_TRUE(any_nonzero);
    EXPECT_EQ(instance.Close(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, HalvernHostileWorks, testing::ValuesIn(kWorkingCases),
                         [](const testing::TestParamInfo<WorkingCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
