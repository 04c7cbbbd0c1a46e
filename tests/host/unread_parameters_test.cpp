/*
 * Tests the two steps that turn a model's message into warnings about --params.
 * FindUnreadParameters picks out the fixed sentence a model writes for each parameter it could not
 * read. UnreadGivenParameters then matches those names against the leaves in the user's --params
 * string. When the models' parser would reject the string, it first explains why, with 1-based
 * character positions. Each result is compared with exact expected lines, built from the sentence
 * helper and from the lists in unread_lists.h.
 */
#include "host/unread_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/unread_lists.h"

namespace quillon_host {
namespace {

// The sentence a model writes for a parameter it cannot read, spelt out here
// as the models' message text has it.
std::string Sentence(const std::string& model, const std::string& parameter) {
    // Two blanks follow "arguments." and one ends the sentence. Matching depends on these blanks,
    // as the one-blank case below shows.
    return "The IBIS-AMI model, " + model + ", is unable to initialize the parameter " + parameter +
           " from the AMI_Init arguments.  The model will use the default setting. ";
}

// As the cases show, only the full sentence counts: a single blank after "arguments." finds
// nothing, a final sentence without its trailing blank is still found, and a cut-off start
// followed by a full sentence gives exactly one hit.
TEST(FindUnreadParameters, TakesOnlyTheExactSentence) {
    struct Case {
        const char* name;
        std::string message;
        std::vector<std::string> found;  // "model parameter"
    };
    const Case cases[] = {
        {"none", "", {}},
        {"two_and_an_error",
         Sentence("Halvern", "PRE") + Sentence("Halvern", "BitRate") +
             "Error occurred in Halvern::Setup(). ",
         {"Halvern PRE", "Halvern BitRate"}},
        {"last_without_its_blank",
         Sentence("Calvane", "EQ").substr(0, Sentence("Calvane", "EQ").size() - 1),
         {"Calvane EQ"}},
        {"traced_error_sentence", "****Error occurred in Pemdry::Initialize(). ", {}},
        {"one_blank_after_arguments",
         "The IBIS-AMI model, Calvane, is unable to initialize the parameter EQ from the "
         "AMI_Init arguments. The model will use the default setting. ",
         {}},
        {"cut_short_before_the_next",
         "The IBIS-AMI model, Ostrel, is unable to initialize " + Sentence("Ostrel", "VOD"),
         {"Ostrel VOD"}},
        {"another_text", "Fake read its parameters.  It ignores them all. ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> found;
        // Model and parameter are joined with one blank so each hit compares as a single string.
        for (const UnreadParameter& p : FindUnreadParameters(c.message)) {
            found.push_back(p.model + " " + p.parameter);
        }
        EXPECT_EQ(found, c.found);
    }
}

// Each case pairs a --params string with what the model reported unread. A given leaf is named
// when it was not read, and the root or group path it sat under is included.
TEST(UnreadGivenParameters, NamesWhatTheUserGaveAndTheModelDidNotRead) {
    struct Case {
        const char* name;
        std::string parameters;
        std::vector<UnreadParameter> unread;
        std::vector<std::string> lines;
    };
    // Lines follow the leaves' order in the string. A parameter read by the model produces no
    // line. A name matched in another case is given in the model's spelling but shown as written,
    // and a leaf given twice is named once, by its first occurrence. Deeper paths are shortened,
    // so "(A (B (EQ 3)))" shows as 'Calvane...B'. Character positions count from 1: the quote in
    // the unclosed case is character 25 and the extra ')' is character 15. Strings that are empty
    // or blank give nothing. With an empty unread list, even an unbalanced string gives no lines.
    const Case cases[] = {
        {"wrong_root_of_the_same_kind",
         "(Calvane (SampleRate 8e11) (EQ 12))",
         AllOf("Lindquay", kReceiverParameters),
         {"Lindquay did not read SampleRate, given as (SampleRate 8e11) under the root 'Calvane'",
          "Lindquay did not read EQ, given as (EQ 12) under the root 'Calvane'"}},
        // Leaves a receiver does not have are named too: under another root
        // the model read nothing.
        {"wrong_root_of_the_other_kind",
         "(Halvern (VOD 2) (SamplesPerBit 100))",
         AllOf("Calvane", kReceiverParameters),
         {"Calvane did not read VOD, given as (VOD 2) under the root 'Halvern'",
          "Calvane did not read SamplesPerBit, given as (SamplesPerBit 100) under the root "
          "'Halvern'"}},
        {"root_left_open",
         "(Lindquay (SampleRate 8e11) (EQ 12)",
         AllOf("Lindquay", kReceiverParameters),
         {"the models' parameter parser rejects the --params string: a ')' is missing (3 '(' but "
          "2 ')')",
          "Lindquay did not read SampleRate, given as (SampleRate 8e11) under the root "
          "'Lindquay'",
          "Lindquay did not read EQ, given as (EQ 12) under the root 'Lindquay'"}},
        {"no_brackets",
         "Calvane EQ 3",
         AllOf("Calvane", kReceiverParameters),
         {"the models' parameter parser rejects the --params string: it does not start with "
          "'('"}},
        {"unclosed_quote",
         "(Calvane (EQ 5) (Corner \"Typ))",
         AllOf("Calvane", kReceiverParameters),
         {"the models' parameter parser rejects the --params string: the double quote at "
          "character 25 is never closed, so \"Typ)) is all one text",
          "Calvane did not read EQ, given as (EQ 5) under the root 'Calvane'",
          "Calvane did not read Corner, given as (Corner \"Typ))) under the root 'Calvane'"}},
        {"misspelt_value",
         "(Calvane (EQ twelve) (SampleRate 1e12))",
         AllOf("Calvane", {"EQ", "SamplesPerBit", "Corner"}),
         {"Calvane did not read EQ, given as (EQ twelve) under the root 'Calvane'"}},
        // Named as the model spells it, shown as the user wrote it.
        {"name_in_another_case",
         "(Calvane (Samplerate 8e11))",
         AllOf("Calvane", kReceiverParameters),
         {"Calvane did not read SampleRate, given as (Samplerate 8e11) under the root 'Calvane'"}},
        {"nested_one_group_too_deep",
         "(Calvane (Sub (EQ 3)) (SampleRate 1e12))",
         AllOf("Calvane", {"EQ", "SamplesPerBit", "Corner"}),
         {"Calvane did not read EQ, given as (EQ 3) under 'Calvane.Sub'"}},
        {"nested_two_groups_too_deep",
         "(Calvane (A (B (EQ 3))))",
         AllOf("Calvane", kReceiverParameters),
         {"Calvane did not read EQ, given as (EQ 3) under 'Calvane...B'"}},
        {"leaf_outside_any_root",
         "(EQ 3)",
         AllOf("Wexmoor", kReceiverParameters),
         {"the models' parameter parser rejects the --params string: its outermost group (EQ 3) "
          "is a single parameter, not a root around the parameters named after the model",
          "Wexmoor did not read EQ, given as (EQ 3) outside any root"}},
        // The words of a parameter without its brackets are the root's.
        {"root_words_and_a_closing_too_many",
         "(Calvane EQ 5))",
         AllOf("Calvane", kReceiverParameters),
         {"the models' parameter parser rejects the --params string: it has a ')' too many (1 "
          "'(' but 2 ')'): the one at character 15 closes no group; the root 'Calvane' holds "
          "'EQ 5' without brackets; write each parameter in brackets of its own, as in (Calvane "
          "(EQ 5))",
          "Calvane did not read 'EQ 5', written without brackets of its own under the root "
          "'Calvane'"}},
        // The parser takes the string but drops the bare words: the model
        // read what it has, and says nothing of them.
        {"bare_words_after_a_leaf",
         "(Calvane (EQ 5) EQ 6)",
         AllOf("Calvane", {"SampleRate", "SamplesPerBit", "Corner"}),
         {"Calvane did not read 'EQ 6', written without brackets of its own under the root "
          "'Calvane'"}},
        {"only_a_root",
         "(Calvane)",
         AllOf("Calvane", kReceiverParameters),
         {"the models' parameter parser rejects the --params string: its root (Calvane) holds "
          "no parameters"}},
        // One of the six reads only its own parameters: a name it does not
        // have is named even when it read everything else.
        {"no_such_parameter",
         "(Calvane (EQ 5) (Gain 2) (SampleRate 1e12) (SamplesPerBit 100) (Corner \"Typ\"))",
         {},
         {"Calvane did not read Gain, given as (Gain 2) under the root 'Calvane': Calvane has no "
          "such parameter (it reads SampleRate, EQ, SamplesPerBit, Corner)"}},
        {"no_such_parameter_but_for_the_case",
         "(Halvern (VOD 1) (vod 2))",
         AllOf("Halvern",
               {"PRE", "DE", "EN_LIMIT", "EN_DE", "EN_PRE", "Corner", "BitRate", "SamplesPerBit"}),
         {"Halvern did not read vod, given as (vod 2) under the root 'Halvern': Halvern has no "
          "such parameter (it reads PRE, DE, VOD, EN_LIMIT, EN_DE, EN_PRE, Corner, BitRate, "
          "SamplesPerBit)"}},
        {"one_line_for_a_leaf_given_twice",
         "(Calvane (EQ x) (EQ y))",
         AllOf("Calvane", kReceiverParameters),
         {"Calvane did not read EQ, given as (EQ x) under the root 'Calvane'"}},
        // Quiet: what the user left out, what the model read, a string left
        // empty, and a model that speaks no such sentence.
        {"left_out",
         "(Calvane (EQ 3))",
         AllOf("Calvane", {"SampleRate", "SamplesPerBit", "Corner"}),
         {}},
        {"everything_read", "(Calvane (SampleRate 1e12) (EQ 3) (SamplesPerBit 100))", {}, {}},
        {"empty_string", "", AllOf("Calvane", kReceiverParameters), {}},
        {"blank_string", " \t", AllOf("Calvane", kReceiverParameters), {}},
        {"model_without_sentences", "(Fake (nan 5)", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison covers every line and its order, including the parser's complaint, which
        // comes before any leaf line.
        EXPECT_EQ(UnreadGivenParameters(c.parameters, c.unread), c.lines);
    }
}

}  // namespace
}  // namespace quillon_host
