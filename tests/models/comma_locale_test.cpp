// Every model library under a locale whose decimal mark is a comma, as a
// simulator that takes its locale from the environment runs it in a German or
// French session.  Parameter values with a point ("2.5e10", "0.5e12", "40.0")
// must give the same messages and output bits as in the "C" locale, and a
// value with a decimal comma must be refused in both.  In the "C" locale the
// dotted string is tied to the same values written without a point, so a
// reading that is wrong in every locale is caught as well.
//
// Built for the Linux libraries (tests/models) and for the Windows DLLs
// under Wine (tests/windows), each with its own list of libraries.

#include "tests/support/comma_locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/library_path.h"
#include "tests/support/library_transcript.h"
#include "tests/support/model_library.h"
#include "tests/support/noisy_prbs.h"

namespace {

using quillon_test::FirstDifference;
using quillon_test::ModelLibrary;

constexpr std::size_t kSamples = 2048;
constexpr std::size_t kSamplesPerBit = 32;
constexpr const char* kC = "\"C\" locale";
constexpr const char* kComma = "comma locale";

// The strings of one model: the rate with a point, the same values without
// one, and the rate with a decimal comma.  Empty for a model not known here.
struct ModelStrings {
    std::string rate;  // the parameter the comma string spoils
    std::string dotted;
    std::string plain;
    std::string comma;
};

ModelStrings StringsOf(const std::string& model) {
    const std::string m = "(" + model;
    if (model == "Halvern" || model == "Ostrel" || model == "Pemdry") {
        return {"BitRate", m + " (BitRate 2.5e10) (VOD 2) (SamplesPerBit 40.0))",
                m + " (BitRate 25e9) (VOD 2) (SamplesPerBit 40))",
                m + " (BitRate 2,5e10) (VOD 2) (SamplesPerBit 40))"};
    }
    if (model == "Calvane" || model == "Wexmoor" || model == "Lindquay") {
        return {"SampleRate", m + " (SampleRate 0.5e12) (EQ 7) (SamplesPerBit 50.0))",
                m + " (SampleRate 5e11) (EQ 7) (SamplesPerBit 50))",
                m + " (SampleRate 0,5e12) (EQ 7) (SamplesPerBit 50))"};
    }
    return {};
}

class CommaLocaleLibrary : public testing::TestWithParam<std::string> {};

TEST_P(CommaLocaleLibrary, ReadsItsParametersAsInTheCLocale) {
    const std::string name = GetParam();
    // Every library file is named after its model: "Pemdry_traced_x64_test".
    const std::string model = name.substr(0, name.find('_'));
    const ModelStrings strings = StringsOf(model);
    ASSERT_FALSE(strings.rate.empty()) << "no parameter strings for the model " << model;
    ModelLibrary lib(quillon_test::LibraryPath(name));
    ASSERT_TRUE(lib.loaded());
    const std::vector<double> wave = quillon_test::CleanPrbs(kSamples, kSamplesPerBit);
    auto run = [&](const std::string& parameters) {
        return quillon_test::RunStimulus(lib, parameters.c_str(), "prbs", wave);
    };
    const std::string refused = quillon_test::UnreadableSentence(model, strings.rate);

    const std::string dotted = run(strings.dotted);
    const std::string plain = run(strings.plain);
    const std::string comma = run(strings.comma);
    EXPECT_TRUE(dotted == plain) << FirstDifference(plain, dotted, "no point", "with point");
    EXPECT_EQ(dotted.find(refused), std::string::npos);
    EXPECT_NE(comma.find(refused), std::string::npos);

    quillon_test::CommaLocale comma_locale;
    ASSERT_EQ(comma_locale.error(), "");
    const std::string dotted_in_comma_locale = run(strings.dotted);
    EXPECT_TRUE(dotted_in_comma_locale == dotted)
        << FirstDifference(dotted, dotted_in_comma_locale, kC, kComma);
    const std::string plain_in_comma_locale = run(strings.plain);
    EXPECT_TRUE(plain_in_comma_locale == plain)
        << FirstDifference(plain, plain_in_comma_locale, kC, kComma);
    const std::string comma_in_comma_locale = run(strings.comma);
    EXPECT_TRUE(comma_in_comma_locale == comma)
        << FirstDifference(comma, comma_in_comma_locale, kC, kComma);
}

INSTANTIATE_TEST_SUITE_P(Libraries, CommaLocaleLibrary,
                         testing::ValuesIn(quillon_test::BuiltLibraries()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
