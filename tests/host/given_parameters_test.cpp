#include "host/given_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon_host {
namespace {

// A leaf as "Root.Parent:(name values)", with "Root..Parent" for a leaf
// deeper down, so a case reads as one line.
std::vector<std::string> Shown(const GivenParameters& given) {
    std::vector<std::string> leaves;
    for (const GivenLeaf& leaf : given.leaves) {
        const std::string path = leaf.depth == 0   ? ""
                                 : leaf.depth == 1 ? leaf.root
                                 : leaf.depth == 2 ? leaf.root + "." + leaf.parent
                                                   : leaf.root + ".." + leaf.parent;
        leaves.push_back(path + ":" + leaf.written);
        EXPECT_EQ(leaf.written.rfind("(" + leaf.name, 0), 0u) << leaf.written;
    }
    return leaves;
}

TEST(ScanGivenParameters, NamesEveryLeafWithTheGroupsAroundIt) {
    struct Case {
        const char* name;
        std::string text;
        std::string root;
        std::vector<std::string> leaves;
    };
    const Case cases[] = {
        {"well_formed",
         "(Calvane (SampleRate 8e11) (EQ 12) (Corner \"Typ\"))",
         "Calvane",
         {"Calvane:(SampleRate 8e11)", "Calvane:(EQ 12)", "Calvane:(Corner \"Typ\")"}},
        {"blanks_anywhere",
         "  ( Halvern\t( VOD   2 )\n(Tap 1 2  3))  ",
         "Halvern",
         {"Halvern:(VOD 2)", "Halvern:(Tap 1 2 3)"}},
        {"nested", "(M (Sub (x 1)) (y 2))", "M", {"M.Sub:(x 1)", "M:(y 2)"}},
        {"nested_deeper", "(M (A (B (x 1)) (y 2)))", "M", {"M..B:(x 1)", "M.A:(y 2)"}},
        {"empty", "", "", {}},
        {"only_a_root", "(Calvane)", "Calvane", {}},
        // A root named after a model stays the root, whatever follows its name.
        {"root_with_words",
         "(Calvane EQ 5 (SampleRate 1e12))",
         "Calvane",
         {"Calvane:(SampleRate 1e12)"}},
        {"no_brackets", "Calvane SampleRate 8e11", "", {}},
        // The models' parser rejects each of these; the scan still names
        // what the user meant.
        {"root_left_open",
         "(Lindquay (SampleRate 8e11) (EQ 12)",
         "Lindquay",
         {"Lindquay:(SampleRate 8e11)", "Lindquay:(EQ 12)"}},
        {"leaf_left_open",
         "(Calvane (SampleRate 8e11 (EQ 12))",
         "Calvane",
         {"Calvane:(SampleRate 8e11)", "Calvane:(EQ 12)"}},
        {"leaf_left_open_at_the_end", "(Calvane (EQ 12", "Calvane", {"Calvane:(EQ 12)"}},
        {"one_closing_too_many", "(Calvane (EQ 12)))", "Calvane", {"Calvane:(EQ 12)"}},
        {"closing_first", ")(Calvane (EQ 12))", "Calvane", {"Calvane:(EQ 12)"}},
        {"two_outer_groups", "(A (x 1)) (B (y 2))", "A", {"A:(x 1)", "B:(y 2)"}},
        {"leaf_outside_any_root", "(EQ 12)", "", {":(EQ 12)"}},
        {"root_without_a_name", "( (EQ 12))", "", {":(EQ 12)"}},
        // A quote hides brackets and blanks, to the next quote or the end.
        {"quoted_bracket",
         "(M (Corner \"a) (b\") (EQ 1))",
         "M",
         {"M:(Corner \"a) (b\")", "M:(EQ 1)"}},
        {"quote_left_open", "(M (Corner \"Typ) (EQ 1))", "M", {"M:(Corner \"Typ) (EQ 1)))"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GivenParameters given = ScanGivenParameters(c.text);
        EXPECT_EQ(given.root, c.root);
        EXPECT_EQ(Shown(given), c.leaves);
    }
}

// Words that stand outside any group of their own are kept apart from the
// leaves, at the place they stand; a root named after the model is a root
// even with such words after its name.
TEST(ScanGivenParameters, KeepsWordsWithoutBracketsApart) {
    struct Case {
        const char* name;
        std::string text;
        std::string model;
        std::vector<std::string> bare;  // "Root:words"
        std::vector<std::string> leaves;
    };
    const Case cases[] = {
        {"root_words", "(Calvane EQ 5)", "", {"Calvane:EQ 5"}, {}},
        {"after_a_leaf", "(Calvane (EQ 5) EQ 6)", "", {"Calvane:EQ 6"}, {"Calvane:(EQ 5)"}},
        {"model_of_another_name", "(Rx EQ 5)", "Rx", {"Rx:EQ 5"}, {}},
        {"other_name_is_a_leaf", "(Rx EQ 5)", "", {}, {":(Rx EQ 5)"}},
        {"outside_any_group", "Calvane EQ 3", "", {":Calvane EQ 3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GivenParameters given = ScanGivenParameters(c.text, c.model);
        std::vector<std::string> bare;
        for (const BareWords& words : given.bare) {
            bare.push_back(words.root + ":" + words.words);
        }
        EXPECT_EQ(bare, c.bare);
        EXPECT_EQ(Shown(given), c.leaves);
    }
}

TEST(ParseFailure, SaysInWordsWhyTheModelsParserRejectsAString) {
    struct Case {
        const char* name;
        std::string text;
        std::string model;
        std::string failure;
    };
    const std::string root_words =
        "the root 'Calvane' holds 'EQ 5' without brackets; write each "
        "parameter in brackets of its own, as in (Calvane (EQ 5))";
    const Case cases[] = {
        {"well_formed", "(Calvane (SampleRate 8e11) (EQ 12))", "", ""},
        {"root_left_open", "(Lindquay (SampleRate 8e11) (EQ 12)", "",
         "a ')' is missing (3 '(' but 2 ')')"},
        {"two_left_open", "(Lindquay (SampleRate 8e11 (EQ 12)", "",
         "2 ')' are missing (3 '(' but 1 ')')"},
        {"one_too_many", "(Calvane (EQ 12)))", "",
         "it has a ')' too many (2 '(' but 3 ')'): the one at character 18 closes no group"},
        // As many of each, but one closes nothing.
        {"stray_closing", "(Calvane (EQ 5)))(", "", "the ')' at character 17 closes no group"},
        // Brackets inside quotes are no brackets; a quote left open hides
        // the brackets after it, so it is named instead of the count.
        {"quoted_bracket_counts_not", "(M (Corner \"(\") (EQ 1)", "",
         "a ')' is missing (3 '(' but 2 ')')"},
        {"quote_left_open", "(Calvane (EQ 5) (Corner \"Typ))", "",
         "the double quote at character 25 is never closed, so \"Typ)) is all one text"},
        {"only_a_root", "(Calvane)", "", "its root (Calvane) holds no parameters"},
        {"leaf_without_value", "(Calvane (EQ 5) (Sub))", "", "its group (Sub) holds no value"},
        {"root_words", "(Calvane EQ 5)", "", root_words},
        {"root_words_and_a_closing_too_many", "(Calvane EQ 5))", "",
         "it has a ')' too many (1 '(' but 2 ')'): the one at character 15 closes no group; " +
             root_words},
        // A root is known by the model's name, be it one of the six or not.
        {"root_words_of_another_model", "(Rx EQ 5)", "Rx",
         "the root 'Rx' holds 'EQ 5' without brackets; write each parameter in brackets of its "
         "own, as in (Rx (EQ 5))"},
        {"no_brackets", "Calvane SampleRate 8e11", "", "it does not start with '('"},
        {"leaf_outside_any_root", "(EQ 12)", "",
         "its outermost group (EQ 12) is a single parameter, not a root around the parameters "
         "named after the model"},
        {"two_outer_groups", "(A (x 1)) (B (y 2))", "",
         "a second outermost group starts at character 11, (B (y 2)); all parameters go inside "
         "the one root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseFailure(c.text, c.model), c.failure);
    }
}

}  // namespace
}  // namespace quillon_host
