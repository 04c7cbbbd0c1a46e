// Every model library given rate settings that its parameter parser accepts
// as numbers but that no filter can be designed for: infinities, NaN, values
// whose products overflow, hex floats at the top of the range, subnormals.
// Whatever a library makes of them, it never reports success and then hands
// out a sample that is not a finite number: either AMI_Init returns 0, or
// every AMI_GetWave that returns 1 leaves finite samples only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/models/library_probe.h"

namespace {

using quillon_test::Instance;
using quillon_test::ModelLibrary;

const char* const kHostileValues[] = {"inf",        "-inf",   "nan",      "1e308",  "1e307",
                                      "0x1p1023",   "1e-308", "4e-320",   "1e-300", "1e300",
                                      "2147483647", "-0",     "0x1p-1074"};

// The parameters that set a model's rates, where the model has them.
const char* const kRateParameters[] = {"BitRate", "SampleRate", "SamplesPerBit"};

class HostileRates : public testing::TestWithParam<std::string> {};

TEST_P(HostileRates, NeverReportSuccessWithSamplesThatAreNotFinite) {
    ModelLibrary lib(quillon_test::LibraryPath(GetParam()));
    ASSERT_TRUE(lib.loaded());
    const quillon_test::ProbedLibrary probed = quillon_test::Probe(lib, GetParam());
    ASSERT_FALSE(probed.model.empty());

    std::vector<std::string> strings;
    for (const char* p : kRateParameters) {
        if (std::find(probed.parameters.begin(), probed.parameters.end(), p) ==
            probed.parameters.end()) {
            continue;
        }
        for (const char* v : kHostileValues) {
            strings.push_back("(" + probed.model + " (" + p + " " + v + "))");
            // With the largest samples per bit, so that products overflow.
            strings.push_back("(" + probed.model + " (SamplesPerBit 2147483647) (" + p + " " + v +
                              "))");
        }
    }
    ASSERT_FALSE(strings.empty());

    const quillon_test::SilencedStderr silenced;
    const std::vector<double> x = quillon_test::Prbs7Wave(3000, 100, 0.5);
    for (const std::string& s : strings) {
        SCOPED_TRACE(s);
        Instance i = lib.Open(s);
        if (i.init_result == 1) {
            std::vector<double> wave = x;
            std::vector<double> clock(wave.size() + 1);
            const long got =
                lib.GetWave(i, wave.data(), static_cast<long>(wave.size()), clock.data());
            if (got == 1) {
                for (size_t n = 0; n < wave.size(); ++n) {
                    ASSERT_TRUE(std::isfinite(wave[n])) << "sample " << n << " is " << wave[n];
                }
            }
        } else {
            EXPECT_EQ(i.init_result, 0);
        }
        EXPECT_EQ(lib.Close(i), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLibrary, HostileRates,
                         testing::ValuesIn(quillon_test::BuiltLibraries()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
