// Typed lookup of parameters by dotted path: the four GetValue forms, what
// they write and when they leave the output alone.

#include "params/param_parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

using QuillonModelBuilder::AMI::ParamParser;

namespace {

const char kHalvern[] =
    "(Halvern (PRE 1) (DE 2) (VOD 3) (Corner \"Typ\") (BitRate 1e10) (Trunc 2.7) (NegTrunc -2.7) "
    "(NotANumber nan) (Big 2147483648) (Top 2147483647.9) (Bottom -2147483648.9) (Five 5) "
    "(Giga 1G) (Quoted5 \"5\") (On True) (Off False) (Lower true) (Bare Typ) (Empty \"\") "
    "(Letter x) (Several 3 4) (Hex 0x10))";

// Sentinels the lookups must not overwrite when they answer false.
constexpr int kIntUntouched = 12345;
constexpr double kDoubleUntouched = -777.25;

// The int, double and bool forms.  Found or not, and the value written: int
// truncates toward zero and saturates (NaN gives the lowest int); double
// reads integers and floats alike; bool takes only True and False.
enum class Form { kInt, kDouble, kBool };

struct LookupCase {
    Form form;
    const char* path;
    bool found;
    double value;  // as int, double or bool (0 or 1) by the form; NaN: a NaN
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << (c.form == Form::kInt      ? "int "
            : c.form == Form::kDouble ? "double "
                                      : "bool ")
        << c.path;
}

const LookupCase kLookupCases[] = {
    {Form::kInt, "Halvern.PRE", true, 1},
    {Form::kInt, "Halvern.DE", true, 2},
    {Form::kInt, "Halvern.Trunc", true, 2},
    {Form::kInt, "Halvern.NegTrunc", true, -2},
    {Form::kInt, "Halvern.BitRate", true, INT_MIN},
    {Form::kInt, "Halvern.NotANumber", true, INT_MIN},
    {Form::kInt, "Halvern.Big", true, INT_MIN},
    {Form::kInt, "Halvern.Top", true, INT_MAX},
    {Form::kInt, "Halvern.Bottom", true, INT_MIN},
    {Form::kInt, "Halvern.Hex", true, 16},
    {Form::kInt, "Halvern.Several", true, 3},  // first value only
    {Form::kInt, "Halvern.Corner", false, 0},
    {Form::kInt, "Halvern.Giga", false, 0},
    {Form::kInt, "Halvern.Missing", false, 0},
    {Form::kInt, "halvern.PRE", false, 0},
    {Form::kInt, "PRE", false, 0},
    {Form::kInt, "Halvern", false, 0},  // a branch
    {Form::kInt, "Halvern.PRE.", false, 0},
    {Form::kInt, "Halvern..PRE", false, 0},
    {Form::kInt, "", false, 0},
    {Form::kDouble, "Halvern.Five", true, 5.0},
    {Form::kDouble, "Halvern.BitRate", true, 1e10},
    {Form::kDouble, "Halvern.NegTrunc", true, -2.7},
    {Form::kDouble, "Halvern.NotANumber", true, std::nan("")},
    {Form::kDouble, "Halvern.Giga", false, 0},
    {Form::kDouble, "Halvern.Quoted5", false, 0},
    {Form::kDouble, "Halvern.On", false, 0},
    {Form::kDouble, "Halvern.Corner", false, 0},
    {Form::kDouble, "Halvern.Missing", false, 0},
    {Form::kBool, "Halvern.On", true, 1},
    {Form::kBool, "Halvern.Off", true, 0},
    {Form::kBool, "Halvern.Lower", false, 0},
    {Form::kBool, "Halvern.PRE", false, 0},
    {Form::kBool, "Halvern.Corner", false, 0},
};

class Lookup : public testing::TestWithParam<LookupCase> {};

// Each lookup starts from a sentinel, so a value written on false (or not
// written on true) shows.
TEST_P(Lookup, WritesTheValueOnlyWhenFound) {
    const LookupCase& c = GetParam();
    ParamParser parser(kHalvern);
    ASSERT_TRUE(parser.m_bIsValid);
    switch (c.form) {
        case Form::kInt: {
            int value = kIntUntouched;
            EXPECT_EQ(parser.GetValue(value, c.path), c.found);
            EXPECT_EQ(value, c.found ? static_cast<int>(c.value) : kIntUntouched);
            break;
        }
        case Form::kDouble: {
            double value = kDoubleUntouched;
            EXPECT_EQ(parser.GetValue(value, c.path), c.found);
            if (c.found && std::isnan(c.value)) {
                EXPECT_TRUE(std::isnan(value)) << value;
            } else {
                EXPECT_EQ(value, c.found ? c.value : kDoubleUntouched);
            }
            break;
        }
        case Form::kBool:
            // Both sentinels: a found value must overwrite the opposite one.
            for (bool untouched : {false, true}) {
                bool value = untouched;
                EXPECT_EQ(parser.GetValue(value, c.path), c.found) << untouched;
                EXPECT_EQ(value, c.found ? c.value != 0.0 : untouched) << untouched;
            }
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Lookup, testing::ValuesIn(kLookupCases));

struct TextCase {
    const char* path;
    bool found;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.path; }

class TextLookup : public testing::TestWithParam<TextCase> {};

// The old array is released and replaced; on false the caller's pointer is
// left as it was.  Leak and double-release checks come from the sanitizer
// and valgrind runs of this test.
TEST_P(TextLookup, DropsFirstAndLastCharacter) {
    const TextCase& c = GetParam();
    ParamParser parser(kHalvern);
    char* const old = new char[4]{'o', 'l', 'd', '\0'};
    char* text = old;
    EXPECT_EQ(parser.GetValue(text, c.path), c.found) << c.path;
    if (c.found) {
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
    } else {
        EXPECT_EQ(text, old);
    }
    delete[] text;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TextLookup,
    testing::Values(TextCase{"Halvern.Corner", true, "Typ"}, TextCase{"Halvern.Bare", true, "y"},
                    TextCase{"Halvern.Empty", true, ""}, TextCase{"Halvern.Letter", true, ""},
                    TextCase{"Halvern.Quoted5", true, "5"}, TextCase{"Halvern.Lower", true, "ru"},
                    TextCase{"Halvern.Giga", true, ""}, TextCase{"Halvern.PRE", false, nullptr},
                    TextCase{"Halvern.On", false, nullptr},
                    TextCase{"Halvern.Missing", false, nullptr}));

TEST(ParamParser, TextFormAcceptsANullPointer) {
    ParamParser parser(kHalvern);
    char* text = nullptr;
    ASSERT_TRUE(parser.GetValue(text, "Halvern.Corner"));
    EXPECT_STREQ(text, "Typ");
    ASSERT_TRUE(parser.GetValue(text, "Halvern.Bare"));  // replaces its own earlier array
    EXPECT_STREQ(text, "y");
    delete[] text;
}

// Texts the tree parser rejects leave the parser invalid, and every lookup
// answers false.
TEST(ParamParser, RejectedTextsAnswerFalse) {
    const char* const texts[] = {"(Halvern (PRE 1)) (Other (PRE 2))",
                                 "Halvern (PRE 1)",
                                 "(Halvern (PRE 1)",
                                 "(PRE 1)",
                                 "",
                                 ")"};
    for (const char* text : texts) {
        ParamParser parser(text);
        EXPECT_FALSE(parser.m_bIsValid) << text;
        int value = kIntUntouched;
        EXPECT_FALSE(parser.GetValue(value, "Halvern.PRE")) << text;
        EXPECT_FALSE(parser.GetValue(value, "PRE")) << text;
        EXPECT_EQ(value, kIntUntouched);
        EXPECT_EQ(parser.GetLeaf("Halvern.PRE"), nullptr);
    }
    ParamParser none(nullptr);
    EXPECT_FALSE(none.m_bIsValid);
    int value = kIntUntouched;
    EXPECT_FALSE(none.GetValue(value, "Halvern.PRE"));
}

// Degraded successes stay valid but find nothing they did not link.
TEST(ParamParser, TextWithoutNodesIsValidButEmpty) {
    ParamParser parser("(Halvern x 2 (PRE 1))");
    EXPECT_TRUE(parser.m_bIsValid);
    int value = kIntUntouched;
    EXPECT_FALSE(parser.GetValue(value, "Halvern.PRE"));
    EXPECT_EQ(value, kIntUntouched);
}

TEST(ParamParser, EmptyRootName) {
    ParamParser parser("( (PRE 4) (Sub (DE 5)))");
    ASSERT_TRUE(parser.m_bIsValid);
    int value = 0;
    EXPECT_TRUE(parser.GetValue(value, "PRE"));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(parser.GetValue(value, ".PRE"));
    EXPECT_TRUE(parser.GetValue(value, "Sub.DE"));
    EXPECT_EQ(value, 5);
}

// Paths go through every branch name; an empty branch name in the middle
// keeps its period, and a name holding a period simply takes part in the
// string.
TEST(ParamParser, BranchPaths) {
    ParamParser parser(
        "(Calvane (Rx (EQ 5) (Gain (dB -3.5))) (Rx (EQ 6) (Late 7)) ((Inner 8)) (a.b 9) "
        "(Corner \"Fast\"))");
    ASSERT_TRUE(parser.m_bIsValid);
    struct Row {
        const char* path;
        bool found;
        int value;
    };
    const Row rows[] = {
        {"Calvane.Rx.EQ", true, 5},  // the first of two equal paths
        {"Calvane.Rx.Late", true, 7},  {"Calvane.Rx.Gain.dB", true, -3},
        {"Calvane..Inner", true, 8},   {"Calvane.Inner", false, 0},
        {"Calvane.a.b", true, 9},      {"Calvane.EQ", false, 0},
        {"Calvane.Rx", false, 0},      {"Calvane.Rx.Gain", false, 0},
        {"Calvane.Rx.EQ.x", false, 0}, {"Calvane.RxEQ", false, 0},
    };
    for (const Row& row : rows) {
        int value = kIntUntouched;
        EXPECT_EQ(parser.GetValue(value, row.path), row.found) << row.path;
        EXPECT_EQ(value, row.found ? row.value : kIntUntouched) << row.path;
    }
    char* corner = nullptr;
    ASSERT_TRUE(parser.GetValue(corner, "Calvane.Corner"));
    EXPECT_STREQ(corner, "Fast");
    delete[] corner;
}

TEST(ParamParser, GetLeafGivesTheLeafRecord) {
    ParamParser parser(kHalvern);
    const LEAF_STRUCT* leaf = parser.GetLeaf("Halvern.Several");
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(leaf->pName, "Several");
    ASSERT_EQ(leaf->iValueCount, 2);
    EXPECT_STREQ(leaf->pValues[1].pValue, "4");
    EXPECT_EQ(parser.GetLeaf(nullptr), nullptr);
    int value = kIntUntouched;
    EXPECT_FALSE(parser.GetValue(value, nullptr));
}

// A leaf can end up with no value when the text ends inside its value list:
// here the opening quote of its only value is never closed.
TEST(ParamParser, LeafWithoutValuesAnswersFalse) {
    ParamParser parser("(Halvern (PRE 1) (\" \"))");
    ASSERT_TRUE(parser.m_bIsValid);
    const LEAF_STRUCT* leaf = parser.GetLeaf("Halvern.\"");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->iValueCount, 0);
    int i = kIntUntouched;
    double d = kDoubleUntouched;
    bool b = true;
    char* t = nullptr;
    EXPECT_FALSE(parser.GetValue(i, "Halvern.\""));
    EXPECT_FALSE(parser.GetValue(d, "Halvern.\""));
    EXPECT_FALSE(parser.GetValue(b, "Halvern.\""));
    EXPECT_FALSE(parser.GetValue(t, "Halvern.\""));
    EXPECT_EQ(i, kIntUntouched);
    EXPECT_EQ(d, kDoubleUntouched);
    EXPECT_TRUE(b);
    EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(parser.GetValue(i, "Halvern.PRE"));
}

// The parser works on its own copy: the caller's text may change or go away
// after construction.
TEST(ParamParser, KeepsNoReferenceToTheText) {
    std::string text = "(Calvane (EQ 5) (Corner \"Fast\"))";
    ParamParser parser(text.c_str());
    text.assign(text.size(), 'x');
    int eq = 0;
    EXPECT_TRUE(parser.GetValue(eq, "Calvane.EQ"));
    EXPECT_EQ(eq, 5);
}

}  // namespace
