#include "host/rate_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon_host {
namespace {

TEST(ReadModelRate, ReadsTheLeavesUnderTheRootOrKeepsTheDefaults) {
    struct Case {
        const char* name;
        const char* parameters;
        double bit_rate;
        bool bit_rate_given;
        double sample_rate;
        bool sample_rate_given;
        int samples_per_bit;
        bool samples_per_bit_given;
    };
    const Case cases[] = {
        {"empty", "", 1e10, false, 0.0, false, 100, false},
        {"transmitter", "(Halvern (VOD 2) (BitRate 2.5e10) (SamplesPerBit 40))", 2.5e10, true, 0.0,
         false, 40, true},
        {"receiver", "(Calvane (SampleRate 5e11) (SamplesPerBit 50))", 1e10, false, 5e11, true, 50,
         true},
        {"any_root_name", "(Whatever (BitRate 8e9))", 8e9, true, 0.0, false, 100, false},
        // Truncated toward zero, as a model reads an int.
        {"fractional_samples_per_bit", "(M (SamplesPerBit 99.7))", 1e10, false, 0.0, false, 99,
         true},
        {"string_value_keeps_default", "(M (BitRate \"fast\"))", 1e10, false, 0.0, false, 100,
         false},
        {"nested_leaf_is_not_the_model's", "(M (Sub (BitRate 2e10)))", 1e10, false, 0.0, false, 100,
         false},
        {"unbalanced_text", "(M (BitRate 2e10)", 1e10, false, 0.0, false, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelRate rate = ReadModelRate(c.parameters);
        EXPECT_EQ(rate.bit_rate, c.bit_rate);
        EXPECT_EQ(rate.bit_rate_given, c.bit_rate_given);
        EXPECT_EQ(rate.sample_rate, c.sample_rate);
        EXPECT_EQ(rate.sample_rate_given, c.sample_rate_given);
        EXPECT_EQ(rate.samples_per_bit, c.samples_per_bit);
        EXPECT_EQ(rate.samples_per_bit_given, c.samples_per_bit_given);
    }
}

TEST(RateMismatches, NamesEachDisagreementWithTheHostTiming) {
    struct Case {
        const char* name;
        const char* parameters;
        double sample_interval_s;
        double bit_time_s;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"defaults_agree", "", 1e-12, 1e-10, {}},
        {"given_rates_agree", "(Halvern (BitRate 2.5e10) (SamplesPerBit 40))", 1e-12, 4e-11, {}},
        {"receiver_agrees", "(Calvane (SampleRate 1e12) (SamplesPerBit 100))", 1e-12, 1e-10, {}},
        // A receiver string without BitRate is not held to the transmitters'
        // default bit rate.
        {"receiver_bit_time_free",
         "(Calvane (SampleRate 2e12) (SamplesPerBit 40))",
         5e-13,
         2e-11,
         {}},
        {"bit_rate",
         "(Halvern (BitRate 2.5e10))",
         1e-12,
         1e-10,
         {"BitRate 2.5e+10 (from --params) is a bit time of 4e-11 s, but --bit-time is 1e-10 s"}},
        {"default_bit_rate",
         "",
         2e-12,
         2e-10,
         {"BitRate 1e+10 (the model's default) is a bit time of 1e-10 s, but --bit-time is "
          "2e-10 s"}},
        {"samples_per_bit",
         "(Halvern (SamplesPerBit 50))",
         1e-12,
         1e-10,
         {"SamplesPerBit 50 (from --params), but --bit-time / --sample-interval is 100"}},
        {"default_samples_per_bit",
         "(Fake (fail 2))",
         2e-12,
         1e-10,
         {"SamplesPerBit 100 (the model's default), but --bit-time / --sample-interval is 50"}},
        {"sample_rate",
         "(Calvane (SampleRate 5e11))",
         1e-12,
         1e-10,
         {"SampleRate 5e+11 (from --params) is a sample interval of 2e-12 s, but "
          "--sample-interval is 1e-12 s"}},
        {"all_three",
         "(M (BitRate 2e10) (SampleRate 1e12) (SamplesPerBit 64))",
         2e-12,
         1e-10,
         {"BitRate 2e+10 (from --params) is a bit time of 5e-11 s, but --bit-time is 1e-10 s",
          "SampleRate 1e+12 (from --params) is a sample interval of 1e-12 s, but "
          "--sample-interval is 2e-12 s",
          "SamplesPerBit 64 (from --params), but --bit-time / --sample-interval is 50"}},
        {"not_positive",
         "(M (BitRate -1) (SampleRate 0))",
         1e-12,
         1e-10,
         {"BitRate -1 (from --params) is not a positive rate",
          "SampleRate 0 (from --params) is not a positive rate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RateMismatches(ReadModelRate(c.parameters), c.sample_interval_s, c.bit_time_s),
                  c.expected);
    }
}

// Options worked out by a division round in the last place and still agree;
// a part in a million is a real mismatch.
TEST(RateMismatches, ToleratesRoundingButNotARealDifference) {
    const ModelRate rate = ReadModelRate("(Halvern (BitRate 3e10) (SamplesPerBit 30))");
    EXPECT_TRUE(RateMismatches(rate, 1.0 / 3e10 / 30.0, 30.0 * (1.0 / 3e10 / 30.0)).empty());
    EXPECT_EQ(RateMismatches(rate, 1.0 / 3e10 / 30.0, (1.0 + 1e-6) / 3e10).size(), 2u);
}

}  // namespace
}  // namespace quillon_host
