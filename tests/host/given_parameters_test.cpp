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

TEST(ParseFailure, SaysWhyTheModelsParserRejectsAString) {
    struct Case {
        const char* name;
        std::string text;
        std::string failure;
    };
    const Case cases[] = {
        {"well_formed", "(Calvane (SampleRate 8e11) (EQ 12))", ""},
        {"root_left_open", "(Lindquay (SampleRate 8e11) (EQ 12)",
         "its brackets do not pair up (3 '(' and 2 ')')"},
        {"one_too_many", "(Calvane (EQ 12)))", "its brackets do not pair up (2 '(' and 3 ')')"},
        // Brackets inside quotes are no brackets.
        {"quoted_bracket_counts_not", "(M (Corner \"(\") (EQ 1)",
         "its brackets do not pair up (3 '(' and 2 ')')"},
        {"no_brackets", "Calvane SampleRate 8e11", "it does not start with '('"},
        {"leaf_outside_any_root", "(EQ 12)",
         "its outermost group is a single parameter, not a root around the parameters"},
        {"two_outer_groups", "(A (x 1)) (B (y 2))", "it holds more than one outermost group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseFailure(c.text), c.failure);
    }
}

}  // namespace
}  // namespace quillon_host
