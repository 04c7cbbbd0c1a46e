/*
 * Runs CheckSettings over settings that ReadModelSettings builds from a --params string and the
 * model's list of unread parameters, and compares the warning lines as exact text. The cases cover
 * values the model would truncate, wrap or partly ignore, enable flags other than 0 or 1, text
 * without quotes, and selectors that fall outside a model's input range. They also cover the
 * inputs that must produce no lines at all.
 */
#include "host/setting_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/model_settings.h"
#include "tests/host/unread_lists.h"

namespace quillon_host {
namespace {

TEST(CheckSettings, NamesWhatTheModelMakesOfAValueAndSelectorsOutOfRange) {
    // Halvern's selector takes 0 to 3, so VOD 4 gets this tail.
    const std::string fails_4 =
        " selects no input: Halvern takes 0 to 3, so every AMI_GetWave call fails and leaves its "
        "wave as it was";
    // Calvane's selector takes 0 to 15, so EQ -1 gets this tail, while Wexmoor's EQ 15 gets
    // nothing.
    const std::string fails_16 =
        " selects no input: Calvane takes 0 to 15, so every AMI_GetWave call fails and leaves "
        "its wave as it was";
    // The enable lines quote this formula. When its value leaves 0 to 15, as 2 * (1 * 3 + 4 * 1 *
    // 3) = 30 does, a separate line gives the computed value.
    const std::string stage = "its pre-emphasis stage EN_LIMIT * (EN_PRE * PRE + 4 * EN_DE * DE)";
    // unread feeds ReadModelSettings. A value listed there is not checked, and a list that names
    // another model keeps even Calvane's out-of-range EQ 16 quiet.
    struct Case {
        const char* name;
        std::string parameters;
        std::vector<UnreadParameter> unread;  // the model's sentences
        std::vector<std::string> lines;
    };
    // Fractions are read truncated toward zero, so 1.9 gives 1 and -0.5 gives 0. 1e10 lies past 32
    // bits and reads as -2147483648, which then also fails Calvane's 0 to 15 range. Lines follow
    // the checker's order, not the string's: EN_DE 3 comes before EN_PRE -1. Text without quotes
    // keeps what lies between its first and last characters, so Typ gives "y" and T gives "".
    const Case cases[] = {
        {"fraction",
         "(Halvern (VOD 1.9))",
         {},
         {"VOD 1.9 (from --params) is not a whole number: Halvern reads it as 1"}},
        {"negative_fraction",
         "(Halvern (VOD -0.5))",
         {},
         {"VOD -0.5 (from --params) is not a whole number: Halvern reads it as 0"}},
        {"whole_number_written_as_a_real", "(Calvane (EQ 4.0) (SamplesPerBit 1e2))", {}, {}},
        {"too_large_for_an_int",
         "(Calvane (EQ 1e10))",
         {},
         {"EQ 1e10 (from --params) is not a whole number of 32 bits: Calvane reads it as "
          "-2147483648",
          "EQ -2147483648 (from --params)" + fails_16}},
        {"several_values",
         "(Halvern (VOD 2 3))",
         {},
         {"(VOD 2 3) holds 2 values: Halvern reads only the first, 2"}},
        {"given_twice",
         "(Calvane (EQ 5) (EQ 6) (EQ 7))",
         {},
         {"EQ is given 3 times: Calvane reads the first, (EQ 5), and ignores (EQ 6), (EQ 7)"}},
        {"enable_of_two",
         "(Halvern (EN_LIMIT 2))",
         {},
         {"EN_LIMIT 2 (from --params) is neither 0 nor 1: Halvern runs its linear swing set, as "
          "for 0, and multiplies " +
          stage + " by 2"}},
        {"enables_negative",
         "(Halvern (EN_PRE -1) (EN_DE 3))",
         {},
         {"EN_DE 3 (from --params) is neither 0 nor 1: Halvern multiplies 4 * DE by 3 in " + stage,
          "EN_PRE -1 (from --params) is neither 0 nor 1: Halvern multiplies PRE by -1 in " +
              stage}},
        {"text_without_quotes",
         "(Calvane (Corner Typ))",
         {},
         {"Corner Typ (from --params) is not in double quotes: Calvane takes the text between "
          "its first and last character, \"y\"; write (Corner \"Typ\")"}},
        {"text_of_one_character",
         "(Ostrel (Corner T))",
         {},
         {"Corner T (from --params) is not in double quotes: Ostrel takes the text between its "
          "first and last character, \"\"; write (Corner \"T\")"}},
        {"selector_above", "(Halvern (VOD 4))", {}, {"VOD 4 (from --params)" + fails_4}},
        {"selector_below", "(Calvane (EQ -1))", {}, {"EQ -1 (from --params)" + fails_16}},
        {"receiver_last_input", "(Wexmoor (EQ 15))", {}, {}},
        {"stage_above",
         "(Halvern (EN_LIMIT 2) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3))",
         {},
         {"EN_LIMIT 2 (from --params) is neither 0 nor 1: Halvern runs its linear swing set, as "
          "for 0, and multiplies " +
              stage + " by 2",
          "the pre-emphasis stage EN_LIMIT * (EN_PRE * PRE + 4 * EN_DE * DE) = 2 * (1 * 3 + 4 * "
          "1 * 3) = 30 selects no input: Halvern takes 0 to 15, so every AMI_GetWave call fails "
          "and leaves its wave as it was"}},
        {"stage_last", "(Halvern (EN_LIMIT 1) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3))", {}, {}},
        // The stage wraps in 32 bits as the model computes it: 65536 * 65536
        // is 0, a stage that runs.
        {"stage_wraps",
         "(Halvern (EN_LIMIT 1) (EN_PRE 65536) (PRE 65536))",
         {},
         {"EN_PRE 65536 (from --params) is neither 0 nor 1: Halvern multiplies PRE by 65536 in " +
          stage}},
        // Quiet: values the model did not read run on its defaults, and of
        // a model the host does not know it says nothing.
        {"full_and_valid",
         "(Halvern (PRE 1) (DE 1) (VOD 2) (EN_LIMIT 1) (EN_DE 1) (EN_PRE 1) (Corner \"Fast\") "
         "(BitRate 1e10) (SamplesPerBit 100))",
         {},
         {}},
        {"unread_value", "(Calvane (EQ sixteen))", AllOf("Calvane", {"EQ"}), {}},
        {"another_root", "(Calvane (EQ 16))", AllOf("Lindquay", kReceiverParameters), {}},
        {"unknown_model", "(Fake (VOD 9) (EN_LIMIT 5))", {}, {}},
        {"unparsed", "(Halvern (VOD 4)", AllOf("Halvern", kHalvernParameters), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check works on the parsed settings, so the unbalanced "(Halvern (VOD 4)" with every
        // parameter listed as unread gives no lines, even though 4 is out of range.
        EXPECT_EQ(CheckSettings(ReadModelSettings(c.parameters, c.unread)), c.lines);
    }
}

}  // namespace
}  // namespace quillon_host
