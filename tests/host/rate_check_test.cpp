/*
 * Tests the host's model-rate check. ReadModelRate turns a --params string, and after AMI_Init the
 * list of parameters the model reported it could not read, into a ModelRate: bit rate, sample
 * rate, samples per bit, a "given" flag for each, the model's name and its kind. RateMismatches
 * compares that ModelRate with the host's sample interval and bit time and returns one sentence
 * per disagreement. CheckModelRate does both and can add a sentence about a model that is none of
 * the six. Expected sentences are compared as whole vectors of exact strings, so wording, number
 * format and sentence order are all under test.
 */
#include "host/rate_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/unread_lists.h"

namespace quillon_host {
namespace {

// The six rate fields of `rate` against a case's fields of the same names.
template <typename Case>
void ExpectRateFields(const ModelRate& rate, const Case& c) {
    // Each field is checked on its own so a failure names the field that differs; doubles go
    // through EXPECT_EQ, which compares them exactly, so expected values must be the very literals
    // the parser yields.
    EXPECT_EQ(rate.bit_rate, c.bit_rate);
    EXPECT_EQ(rate.bit_rate_given, c.bit_rate_given);
    EXPECT_EQ(rate.sample_rate, c.sample_rate);
    EXPECT_EQ(rate.sample_rate_given, c.sample_rate_given);
    EXPECT_EQ(rate.samples_per_bit, c.samples_per_bit);
    EXPECT_EQ(rate.samples_per_bit_given, c.samples_per_bit_given);
}

// Without an unread list only the root's direct leaves count, and the root's name is not checked.
// A missing, non-numeric, nested or unbalanced leaf leaves its default: bit rate 1e10, sample rate
// 0.0, samples per bit 100, each not given.
TEST(ReadModelRate, ReadsTheLeavesUnderTheRootOrKeepsTheDefaults) {
    // The field names match ModelRate's, so ExpectRateFields can read a Case directly.
    struct Case {
        const char* name;
        const char* parameters;
        double bit_rate;
        bool bit_rate_given;
        double sample_rate;
        bool sample_rate_given;
        // An int, so a fractional leaf is cut: SamplesPerBit 99.7 reads as 99, marked given.
        int samples_per_bit;
        bool samples_per_bit_given;
    };
    // In the "transmitter" case the VOD leaf is not a rate and changes nothing; BitRate 2.5e10 and
    // SamplesPerBit 40 are taken and marked given, while the sample rate keeps 0.0.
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
        // The one-argument form passes no unread list, so model and kind are left unchecked in
        // this test.
        const ModelRate rate = ReadModelRate(c.parameters);
        ExpectRateFields(rate, c);
    }
}

// A bit time is 1 / BitRate, a sample interval is 1 / SampleRate, and --bit-time /
// --sample-interval must equal SamplesPerBit. Any rate leaf that is zero or negative gets a "not a
// positive rate" sentence instead.
TEST(RateMismatches, NamesEachDisagreementWithTheHostTiming) {
    struct Case {
        const char* name;
        const char* parameters;
        // These stand for the host's --sample-interval and --bit-time, in seconds.
        double sample_interval_s;
        double bit_time_s;
        // In the order RateMismatches returns them; a reordering fails the vector comparison.
        std::vector<std::string> expected;
    };
    // Worked cases: "bit_rate" gives 1 / 2.5e10 = 4e-11 s against 1e-10. "default_samples_per_bit"
    // gives 1e-10 / 2e-12 = 50 against the default 100. In "default_bit_rate", 2e-10 / 2e-12 = 100
    // agrees, so only the bit time is named. "transmitter_at_another_sample_interval" passes both
    // ratios (1 / 16e9 = 6.25e-11, and 6.25e-11 / 6.25e-13 = 100) yet fails because Halvern needs
    // samples 1e-12 s apart.
    const Case cases[] = {
        {"defaults_agree", "", 1e-12, 1e-10, {}},
        {"given_rates_agree", "(Calvane (SampleRate 2e12) (SamplesPerBit 40))", 5e-13, 2e-11, {}},
        // Agreeing with its own parameters is not enough for a transmitter:
        // its jitter and taps count 1e-12 s samples, 100 a bit.
        {"transmitter_at_another_samples_per_bit",
         "(Halvern (BitRate 2.5e10) (SamplesPerBit 40))",
         1e-12,
         4e-11,
         {"Halvern works in fixed samples: its jitter stage and pre-emphasis taps assume 100 "
          "samples a bit, but SamplesPerBit is 40 (from --params) and --bit-time / "
          "--sample-interval is 40"}},
        {"transmitter_at_another_sample_interval",
         "(Halvern (BitRate 16e9))",
         6.25e-13,
         6.25e-11,
         {"Halvern works in fixed samples: its jitter stage and pre-emphasis taps assume samples "
          "1e-12 s apart, but --sample-interval is 6.25e-13 s"}},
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
         {"SamplesPerBit 50 (from --params), but --bit-time / --sample-interval is 100",
          "Halvern works in fixed samples: its jitter stage and pre-emphasis taps assume 100 "
          "samples a bit, but SamplesPerBit is 50 (from --params)"}},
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
        // The root Fake draws no unknown-model sentence here; only CheckModelRate adds that.
        EXPECT_EQ(RateMismatches(ReadModelRate(c.parameters), c.sample_interval_s, c.bit_time_s),
                  c.expected);
    }
}

// Options worked out by a division round in the last place and still agree;
// a part in a million is a real mismatch.
TEST(RateMismatches, ToleratesRoundingButNotARealDifference) {
    // Tx is none of the six, so only the rate and ratio checks apply.
    const ModelRate rate = ReadModelRate("(Tx (BitRate 3e10) (SamplesPerBit 30))");
    // The interval comes from two divisions and the bit time is thirty times that, so the ratio
    // may land off 30 in the last place and must still count as agreement.
    EXPECT_TRUE(RateMismatches(rate, 1.0 / 3e10 / 30.0, 30.0 * (1.0 / 3e10 / 30.0)).empty());
    // Stretching the bit time by one part in a million must give exactly two sentences; only their
    // count is checked, not their text.
    EXPECT_EQ(RateMismatches(rate, 1.0 / 3e10 / 30.0, (1.0 + 1e-6) / 3e10).size(), 2u);
}

// Three transmitter names and three receiver names; anything else, including a case or spacing
// variant, is kUnknown.
TEST(KindOfModel, KnowsTheSixModelsByTheirNames) {
    const std::pair<const char*, ModelKind> cases[] = {
        {"Halvern", ModelKind::kTransmitter},
        {"Ostrel", ModelKind::kTransmitter},
        {"Pemdry", ModelKind::kTransmitter},
        {"Calvane", ModelKind::kReceiver},
        {"Wexmoor", ModelKind::kReceiver},
        {"Lindquay", ModelKind::kReceiver},
        // The models' parser matches names exactly, and so does the host.
        {"halvern", ModelKind::kUnknown},
        {"Calvane ", ModelKind::kUnknown},
        {"", ModelKind::kUnknown},
        {"Fake", ModelKind::kUnknown},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(KindOfModel(name), kind);
    }
}

// After AMI_Init: a value the model said it could not read is its default,
// and a model is known by the name in its sentences.
TEST(ReadModelRate, TakesOnlyTheValuesTheModelRead) {
    // Adds the unread list and the expected model name and kind to the six rate fields.
    struct Case {
        const char* name;
        const char* parameters;
        // A rate leaf listed here falls back to its default even when the string gives it; an
        // empty list means the model read everything.
        std::vector<UnreadParameter> unread;
        // Taken from the unread list's entries when there are any, not from the root: in
        // "wrong_root" the root says Calvane but the model is Lindquay.
        std::string model;
        ModelKind kind;
        double bit_rate;
        bool bit_rate_given;
        double sample_rate;
        bool sample_rate_given;
        int samples_per_bit;
        bool samples_per_bit_given;
    };
    // With an unread list a receiver's default sample rate is 1e12, while a transmitter's stays
    // 0.0. In "refused_value", SampleRate 8e11x is listed, so 1e12 is kept and not given, while
    // SamplesPerBit 80 is not listed and is taken. In "receiver_given_a_bit_rate", BitRate 2e10 is
    // not listed, yet it stays at 1e10 and not given because a receiver has no bit rate. The
    // unknown Fake still takes its unlisted SamplesPerBit 50.
    const Case cases[] = {
        {"receiver_read_all",
         "(Calvane (SampleRate 8e11) (EQ 1) (SamplesPerBit 80) (Corner \"Typ\"))",
         {},
         "Calvane",
         ModelKind::kReceiver,
         1e10,
         false,
         8e11,
         true,
         80,
         true},
        {"receiver_default_sample_rate", "(Wexmoor (EQ 3))",
         AllOf("Wexmoor", {"SampleRate", "SamplesPerBit", "Corner"}), "Wexmoor",
         ModelKind::kReceiver, 1e10, false, 1e12, false, 100, false},
        {"wrong_root", "(Calvane (SampleRate 8e11) (SamplesPerBit 80))",
         AllOf("Lindquay", kReceiverParameters), "Lindquay", ModelKind::kReceiver, 1e10, false,
         1e12, false, 100, false},
        {"misspelt_name", "(Calvane (Samplerate 8e11))", AllOf("Calvane", kReceiverParameters),
         "Calvane", ModelKind::kReceiver, 1e10, false, 1e12, false, 100, false},
        {"refused_value", "(Calvane (SampleRate 8e11x) (SamplesPerBit 80))",
         AllOf("Calvane", {"SampleRate", "EQ", "Corner"}), "Calvane", ModelKind::kReceiver, 1e10,
         false, 1e12, false, 80, true},
        {"broken_bracket", "(Lindquay (SampleRate 8e11)", AllOf("Lindquay", kReceiverParameters),
         "Lindquay", ModelKind::kReceiver, 1e10, false, 1e12, false, 100, false},
        // The leaf of the other kind is no rate of the model's: the model
        // does not read it (the unread-parameter check names it).
        {"transmitter_given_a_sample_rate", "(Halvern (SampleRate 5e11))",
         AllOf("Halvern", kHalvernParameters), "Halvern", ModelKind::kTransmitter, 1e10, false,
         0.0, false, 100, false},
        {"receiver_given_a_bit_rate", "(Calvane (BitRate 2e10) (SampleRate 5e11))",
         AllOf("Calvane", {"EQ", "SamplesPerBit", "Corner"}), "Calvane", ModelKind::kReceiver, 1e10,
         false, 5e11, true, 100, false},
        // Under a transmitter's root a receiver reads nothing at all.
        {"transmitter_string_to_a_receiver", "(Halvern (BitRate 2e10) (SamplesPerBit 50))",
         AllOf("Calvane", kReceiverParameters), "Calvane", ModelKind::kReceiver, 1e10, false, 1e12,
         false, 100, false},
        {"basic_transmitter", "(Pemdry (BitRate 2.5e10))",
         AllOf("Pemdry", {"VOD", "Corner", "SamplesPerBit"}), "Pemdry", ModelKind::kTransmitter,
         2.5e10, true, 0.0, false, 100, false},
        {"refused_bit_rate", "(Ostrel (BitRate fast))",
         AllOf("Ostrel", kBasicTransmitterParameters), "Ostrel", ModelKind::kTransmitter, 1e10,
         false, 0.0, false, 100, false},
        {"unknown_model_refused_a_leaf", "(Fake (BitRate 2e10) (SamplesPerBit 50))",
         AllOf("Fake", {"BitRate"}), "Fake", ModelKind::kUnknown, 1e10, false, 0.0, false, 50,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelRate rate = ReadModelRate(c.parameters, c.unread);
        // The model name and kind come from the unread list, so they are checked before the rate
        // fields.
        EXPECT_EQ(rate.model, c.model);
        EXPECT_EQ(rate.kind, c.kind);
        ExpectRateFields(rate, c);
    }
}

// The kind picks the checks. A receiver is held to its SampleRate, default or given, and never to
// a bit rate. A transmitter is held to its BitRate, default or given, and to the fixed 1e-12 s
// sample and 100 samples a bit.
TEST(RateMismatches, ChecksTheRateLeavesOfTheModelsKind) {
    struct Case {
        const char* name;
        const char* parameters;
        std::vector<UnreadParameter> unread;
        double sample_interval_s;
        double bit_time_s;
        std::vector<std::string> expected;
    };
    // In "receiver_bit_time_free", 1 / 1e12 = 1e-12 agrees and 4e-11 / 1e-12 = 40 matches
    // SamplesPerBit 40, so nothing is said. In "everything_default", Pemdry's default BitRate 1e10
    // gives 1e-10, which agrees, but 1e-10 / 2e-12 = 50 is not 100 and 2e-12 is not 1e-12, giving
    // two sentences.
    const Case cases[] = {
        // A receiver runs at SampleRate, given or not, whatever the bit time.
        {"receiver_default_sample_rate",
         "(Wexmoor (EQ 3))",
         AllOf("Wexmoor", {"SampleRate", "SamplesPerBit", "Corner"}),
         2e-12,
         2e-10,
         {"SampleRate 1e+12 (the model's default) is a sample interval of 1e-12 s, but "
          "--sample-interval is 2e-12 s"}},
        {"receiver_bit_time_free",
         "(Lindquay (SampleRate 1e12) (SamplesPerBit 40))",
         AllOf("Lindquay", {"EQ", "Corner"}),
         1e-12,
         4e-11,
         {}},
        {"wrong_root",
         "(Calvane (SampleRate 8e11) (EQ 12))",
         AllOf("Lindquay", kReceiverParameters),
         1.25e-12,
         1.25e-10,
         {"SampleRate 1e+12 (the model's default) is a sample interval of 1e-12 s, but "
          "--sample-interval is 1.25e-12 s"}},
        // No word of a BitRate, which no receiver has.
        {"misspelt_sample_rate",
         "(Calvane (Samplerate 8e11))",
         AllOf("Calvane", kReceiverParameters),
         1.25e-12,
         1.25e-10,
         {"SampleRate 1e+12 (the model's default) is a sample interval of 1e-12 s, but "
          "--sample-interval is 1.25e-12 s"}},
        {"receiver_not_positive",
         "(Calvane (SampleRate -1e12))",
         AllOf("Calvane", {"EQ", "SamplesPerBit", "Corner"}),
         1e-12,
         1e-10,
         {"SampleRate -1e+12 (from --params) is not a positive rate"}},
        // A rate leaf of the other kind is no rate of the model's (the
        // unread-parameter check names it).
        {"receiver_given_a_bit_rate",
         "(Calvane (BitRate 2.5e10) (SampleRate 1e12))",
         AllOf("Calvane", {"EQ", "SamplesPerBit", "Corner"}),
         1e-12,
         1e-10,
         {}},
        {"transmitter_string_to_a_receiver",
         "(Halvern (BitRate 2e10))",
         AllOf("Calvane", kReceiverParameters),
         1e-12,
         1e-10,
         {}},
        // A transmitter's BitRate is checked even when the string gives a
        // SampleRate, which it does not read.
        {"transmitter_given_a_sample_rate",
         "(Halvern (SampleRate 5e11))",
         AllOf("Halvern", kHalvernParameters),
         2e-12,
         2e-10,
         {"BitRate 1e+10 (the model's default) is a bit time of 1e-10 s, but --bit-time is 2e-10 s",
          "Halvern works in fixed samples: its jitter stage and pre-emphasis taps assume samples "
          "1e-12 s apart, but --sample-interval is 2e-12 s"}},
        {"basic_transmitter_agrees",
         "(Ostrel (BitRate 1e10) (SamplesPerBit 100))",
         AllOf("Ostrel", {"VOD", "Corner"}),
         1e-12,
         1e-10,
         {}},
        {"basic_transmitter_at_its_own_rate",
         "(Ostrel (BitRate 2.5e10) (SamplesPerBit 40))",
         AllOf("Ostrel", {"VOD", "Corner"}),
         1e-12,
         4e-11,
         {"Ostrel works in fixed samples: its jitter stage and pre-emphasis taps assume 100 "
          "samples a bit, but SamplesPerBit is 40 (from --params) and --bit-time / "
          "--sample-interval is 40"}},
        {"everything_default",
         "",
         AllOf("Pemdry", kBasicTransmitterParameters),
         2e-12,
         1e-10,
         {"Pemdry works in fixed samples: its jitter stage and pre-emphasis taps assume samples "
          "1e-12 s apart, but --sample-interval is 2e-12 s",
          "SamplesPerBit 100 (the model's default), but --bit-time / --sample-interval is 50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reading and the check are chained, so an error in the reading shows up here as a
        // wrong set of sentences.
        EXPECT_EQ(RateMismatches(ReadModelRate(c.parameters, c.unread), c.sample_interval_s,
                                 c.bit_time_s),
                  c.expected);
    }
}

// CheckModelRate gives RateMismatches' sentences first, then, for a model that is none of the six,
// one more sentence worded by where the name came from: the root, an empty string, or the unread
// list.
TEST(CheckModelRate, SaysWhenTheModelIsNoneOfTheSix) {
    // Ends every unknown-model sentence; an unknown model is checked as a transmitter unless the
    // string gives a SampleRate.
    const std::string six =
        " (the transmitters Halvern, Ostrel, Pemdry and the receivers Calvane, Wexmoor, "
        "Lindquay), so the check took it for a transmitter unless the string gives a "
        "SampleRate";
    struct Case {
        const char* name;
        const char* parameters;
        std::vector<UnreadParameter> unread;
        double sample_interval_s;
        double bit_time_s;
        std::vector<std::string> expected;
    };
    // In "model_named_in_its_sentences" the unread list names Other, which wins over the root
    // Fake. The default bit rate 1e10 gives 1e-10 against 2e-10, and 2e-10 / 1e-12 = 200 is not
    // 100. An unknown model with nothing to report, as in "unknown_agrees", draws no sentence at
    // all.
    const Case cases[] = {
        {"unknown_root",
         "(Fake (BitRate 2.5e10))",
         {},
         1e-12,
         1e-10,
         {"BitRate 2.5e+10 (from --params) is a bit time of 4e-11 s, but --bit-time is 1e-10 s",
          "the root 'Fake' names none of the six models" + six}},
        {"unknown_receiver_like_root",
         "(Rx (SampleRate 5e11))",
         {},
         1e-12,
         1e-10,
         {"SampleRate 5e+11 (from --params) is a sample interval of 2e-12 s, but "
          "--sample-interval is 1e-12 s",
          "the root 'Rx' names none of the six models" + six}},
        {"no_root",
         "",
         {},
         2e-12,
         2e-10,
         {"BitRate 1e+10 (the model's default) is a bit time of 1e-10 s, but --bit-time is 2e-10 s",
          "the --params string names no model" + six}},
        {"model_named_in_its_sentences",
         "(Fake (x 1))",
         AllOf("Other", {"x"}),
         1e-12,
         2e-10,
         {"BitRate 1e+10 (the model's default) is a bit time of 1e-10 s, but --bit-time is 2e-10 s",
          "SamplesPerBit 100 (the model's default), but --bit-time / --sample-interval is 200",
          "the model 'Other' is none of the six models" + six}},
        // Nothing to say, so nothing said.
        {"unknown_agrees", "(Fake (plain 1))", {}, 1e-12, 1e-10, {}},
        {"known_model",
         "(Halvern (BitRate 2.5e10))",
         {},
         1e-12,
         1e-10,
         {"BitRate 2.5e+10 (from --params) is a bit time of 4e-11 s, but --bit-time is 1e-10 s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unknown-model sentence is added only when some other sentence exists, as
        // "unknown_agrees" returns an empty vector.
        EXPECT_EQ(CheckModelRate(c.parameters, c.unread, c.sample_interval_s, c.bit_time_s),
                  c.expected);
    }
}

}  // namespace
}  // namespace quillon_host
