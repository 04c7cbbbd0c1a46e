// The tree parser: the table of texts and the trees or result codes they
// give, value kinds, keyword and reserved-name codes, parenthesis balance and
// release of every tree.

#include "params/tree_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/params/tree_test_support.h"

using namespace params_test;

namespace {

constexpr int kStr = kValueString;
constexpr int kInt = kValueInteger;
constexpr int kBool = kValueBoolean;
constexpr int kFlt = kValueFloat;

// One row of the table: the text, the code GetParsedTree must return, and for result 0 only, the
// node count and nodes it must build. Rows with a nonzero result leave slots at 0 and nodes empty,
// because a failed parse hands back no tree.
struct TreeCase {
    const char* label;
    std::string text;
    int result;
    int slots;                   // opening parentheses outside quotes (result 0 only)
    std::vector<NodeRow> nodes;  // the nodes made, in slot order (result 0 only)
};

// Shared by every row that only moves blanks around the worked example. In these rows the last
// number of Branch and Leaf is the position of the enclosing node in the list, with -1 for the
// root. For example, "dB" in the nested row points at 3, which is "Gain".
const std::vector<NodeRow> kWorkedExampleNodes = {
    Branch(1, "Halvern", -1),
    Leaf(2, "PRE", 0, {{"1", kInt}}),
    Leaf(2, "Corner", 0, {{"\"Typ\"", kStr}}),
    Leaf(2, "BitRate", 0, {{"1e10", kFlt}}),
};

// Slots count the opening parentheses outside quotes, even when a group yields no node. For
// example, "(root (a 1 (b 2)) (c 3))" has 4 slots, yet only root and c are made, because a leaf
// holding a group among its values is dropped. In the same way, words after the last leaf are
// dropped without an error.
const std::vector<TreeCase> kTreeCases = {
    {"worked example", "(Halvern (PRE 1) (Corner \"Typ\") (BitRate 1e10))", 0, 4,
     kWorkedExampleNodes},
    {"tabs and line ends for blanks", "(Halvern\t(PRE\t1)\n(Corner\r\n\"Typ\")\f(BitRate\v1e10)\n)",
     0, 4, kWorkedExampleNodes},
    {"no blank before the first child", "(Halvern(PRE 1) (Corner \"Typ\") (BitRate 1e10))", 0, 4,
     kWorkedExampleNodes},
    {"blanks before the first parenthesis",
     " \t\n (Halvern (PRE 1) (Corner \"Typ\") (BitRate 1e10))", 0, 4, kWorkedExampleNodes},
    {"trailing blanks make no value",
     "(root (a 1 ) (b  2  3  ))",
     0,
     3,
     {Branch(1, "root", -1), Leaf(2, "a", 0, {{"1", kInt}}),
      Leaf(2, "b", 0, {{"2", kInt}, {"3", kInt}})}},
    {"root without children", "(root)", 6, 0, {}},
    {"empty group", "()", 6, 0, {}},
    {"leaf as root", "(a 1)", 3, 0, {}},
    {"second top-level group", "(root (a 1)) (b 2)", 5, 0, {}},
    {"no opening parenthesis first", "x (a 1)", 2, 0, {}},
    {"unbalanced", "(root (a 1)", 1, 0, {}},
    {"words after the last leaf",
     "(root (a 1) x 2)",
     0,
     2,
     {Branch(1, "root", -1), Leaf(2, "a", 0, {{"1", kInt}})}},
    {"junk after the root",
     "(root (a 1)) junk",
     0,
     2,
     {Branch(1, "root", -1), Leaf(2, "a", 0, {{"1", kInt}})}},
    {"group after the root", "(root (a 1) (b 2)) (junk)", 6, 0, {}},
    {"group with a name only", "(root (name) (x 1))", 6, 0, {}},
    {"name only, then a blank", "(root (name ) (x 1))", 8, 0, {}},
    {"leaf with a group among its values",
     "(root (a 1 (b 2)) (c 3))",
     0,
     4,
     {Branch(1, "root", -1), Leaf(2, "c", 0, {{"3", kInt}})}},
    {"root turns out a leaf", "(root x 2 (a 1))", 0, 2, {}},
    {"no node at all", "(a b (c d))", 0, 2, {}},
    {"root with an empty name",
     "( (a 1))",
     0,
     2,
     {Branch(1, "", -1), Leaf(2, "a", 0, {{"1", kInt}})}},
    {"branch with an empty name",
     "(root ((a 1)))",
     0,
     3,
     {Branch(1, "root", -1), Branch(2, "", 0), Leaf(3, "a", 1, {{"1", kInt}})}},
    {"only a leaf of level 0", "(a 1 (x)) b 2", 5, 0, {}},
    {"more nodes than slots", "(root (x)y 1)\"(", 7, 0, {}},
    {"branch name ends before it starts", "(root (a )((b 1)))", 8, 0, {}},
    {"quoted values hold blanks and parentheses",
     "(r (a \"x y\" \"w)\"))",
     0,
     2,
     {Branch(1, "r", -1), Leaf(2, "a", 0, {{"\"x y\"", kStr}, {"\"w)\"", kStr}})}},
    {"a quote inside a bare value",
     "(r (a x\"y z\"w))",
     0,
     2,
     {Branch(1, "r", -1), Leaf(2, "a", 0, {{"\"y z\"w", kStr}})}},
    {"value kinds",
     "(r (k 42 -7 +5 1e10 2.5 .5 0x10 inf nan True False true 1G \"3\"))",
     0,
     2,
     {Branch(1, "r", -1), Leaf(2, "k", 0,
                               {{"42", kInt},
                                {"-7", kInt},
                                {"+5", kInt},
                                {"1e10", kFlt},
                                {"2.5", kFlt},
                                {".5", kFlt},
                                {"0x10", kFlt},
                                {"inf", kFlt},
                                {"nan", kFlt},
                                {"True", kBool},
                                {"False", kBool},
                                {"true", kStr},
                                {"1G", kStr},
                                {"\"3\"", kStr}})}},
    {"nested branches",
     "(Calvane (Rx (EQ 5) (Gain (dB -3.5))) (Corner \"Fast\"))",
     0,
     6,
     {Branch(1, "Calvane", -1), Branch(2, "Rx", 0), Leaf(3, "EQ", 1, {{"5", kInt}}),
      Branch(3, "Gain", 1), Leaf(4, "dB", 3, {{"-3.5", kFlt}}),
      Leaf(2, "Corner", 0, {{"\"Fast\"", kStr}})}},
};

// Shows the input text when an instance fails, instead of the raw bytes of the row.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.text; }

class TreeTable : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeTable, ResultAndNodes) {
    const TreeCase& c = GetParam();
    // GetParsedTree takes a mutable char*, so the text is copied into a terminated buffer. The
    // last check compares that buffer with the original to show the parser only reads it.
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    // The output pointer starts at a local int's address, which is never dereferenced. If a
    // failing parse writes to it, the pointer differs from this address and the check catches it.
    int sentinel = 0;
    PTREE tree = reinterpret_cast<PTREE>(&sentinel);
    const int result = GetParsedTree(buffer.data(), &tree);
    ASSERT_EQ(result, c.result) << c.text;
    if (result != 0) {
        EXPECT_EQ(tree, reinterpret_cast<PTREE>(&sentinel)) << "a failure must not touch *ppTree";
        return;
    }
    // From here on TreePtr holds the tree, so an early ASSERT return does not leave it behind.
    TreePtr owned(tree);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->iNodeCount, c.slots);
    std::string problems;
    // NodesMade lists the nodes in slot order and appends anything inconsistent to problems, which
    // must stay empty.
    EXPECT_EQ(NodesMade(*tree, &problems), c.nodes) << c.text;
    EXPECT_EQ(problems, "");
    EXPECT_EQ(std::string(buffer.data()), c.text) << "the text must only be read";
}

// The test name is the label with each non-alphanumeric character turned to '_', so "leaf as root"
// becomes "leaf_as_root". Two labels that map to the same name would collide.
INSTANTIATE_TEST_SUITE_P(Texts, TreeTable, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.label)) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// A null text and a null output pointer both give 3, and the tree pointer stays null.
TEST(TreeParser, NullArgumentsGiveThree) {
    char text[] = "(r (a 1))";
    PTREE tree = nullptr;
    EXPECT_EQ(GetParsedTree(nullptr, &tree), 3);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(GetParsedTree(text, nullptr), 3);
}

// Empty text, blanks only, and a leading ")" all give 2, the code for text that does not begin
// with an opening parenthesis.
TEST(TreeParser, EmptyAndBlankTextsHaveNoOpeningParenthesis) {
    EXPECT_EQ(Parse("").result, 2);
    EXPECT_EQ(Parse(" \t\n").result, 2);
    EXPECT_EQ(Parse(")").result, 2);
}

// A discarded leaf's slot keeps its kind but no record when no later node
// takes it; the slots after the last node stay zero.
TEST(TreeParser, SlotsWithoutNodes) {
    // The root has bare words before its child, so it turns out to be a leaf and is discarded. Two
    // opening parentheses give two slots, and neither slot receives a record.
    ParseOutcome parsed = Parse("(root x 2 (a 1))");
    ASSERT_EQ(parsed.result, 0);
    const _tagTree& tree = *parsed.tree;
    ASSERT_EQ(tree.iNodeCount, 2);
    EXPECT_EQ(tree.pNodes[0].iNodeType, kNodeLeaf);
    EXPECT_EQ(tree.pNodes[0].pRecord, nullptr);
    EXPECT_EQ(tree.pNodes[1].iNodeType, kNodeBranch);
    EXPECT_EQ(tree.pNodes[1].iLevel, 0);
    EXPECT_EQ(tree.pNodes[1].pRecord, nullptr);
}

TEST(TreeParser, ValueKindsOfSingleTexts) {
    struct Row {
        const char* text;
        int kind;
    };
    // A trailing blank makes "5 " a string, because the whole text must be consumed to count as a
    // number. Only "True" and "False" in exactly this case are booleans, and hex, inf and nan
    // count as floats.
    const Row rows[] = {
        {"", kValueNone}, {"\"", kStr},  {"\"3\"", kStr}, {"42", kInt},     {"-7", kInt},
        {"+5", kInt},     {"007", kInt}, {"1e10", kFlt},  {".5", kFlt},     {"0x10", kFlt},
        {"-inf", kFlt},   {"NAN", kFlt}, {"True", kBool}, {"False", kBool}, {"TRUE", kStr},
        {"true", kStr},   {"1G", kStr},  {"5 ", kStr},    {"Typ", kStr},
    };
    for (const Row& row : rows) {
        // GetValueType takes a mutable char*, so each row is copied first.
        std::string text = row.text;
        EXPECT_EQ(GetValueType(&text[0]), row.kind) << '"' << row.text << '"';
    }
    EXPECT_EQ(GetValueType(nullptr), kValueNone);
}

// Keyword codes of bare string values and reserved-name codes of leaf names,
// from the tables of the record layout; a quoted keyword and a keyword in
// other letter case are no keywords.
TEST(TreeParser, KeywordAndReservedNameCodes) {
    // Listed in code order: the value at position i must carry string code i, from "In" as 0 to
    // "DjRj" as 19.
    const char* const keywords[] = {"In",      "Out",    "Info",     "InOut",      "Float",
                                    "Integer", "String", "Boolean",  "Tap",        "UI",
                                    "Value",   "Range",  "List",     "Corner",     "Increment",
                                    "Steps",   "Table",  "Gaussian", "Dual-Dirac", "DjRj"};
    // Builds "(r (Format In Out ... DjRj "Integer" integer Integers True))". The last four values,
    // a quoted keyword, a lower-case one, a plural and a boolean, must each give -1, for 24 values
    // in all.
    std::string text = "(r (Format";
    for (const char* k : keywords) text += std::string(" ") + k;
    text += " \"Integer\" integer Integers True))";
    ParseOutcome parsed = Parse(text);
    ASSERT_EQ(parsed.result, 0);
    // Slot 0 is the root branch, so the Format leaf is in slot 1, and "Format" itself has reserved
    // code 3.
    const auto* leaf = static_cast<const LEAF_STRUCT*>(parsed.tree->pNodes[1].pRecord);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->iReservedName, 3);
    ASSERT_EQ(leaf->iValueCount, 24);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(leaf->pValues[i].iStringType, i) << keywords[i];
    for (int i = 20; i < 24; ++i) EXPECT_EQ(leaf->pValues[i].iStringType, -1) << i;

    const char* const reserved[] = {"Usage",       "Type",   "Format", "Default",
                                    "Description", "Labels", "usage",  "Types"};
    // Usage through Labels map to 1 to 6, while other letter case and near names such as "Types"
    // give 0. The root branch "r" is checked to stay 0 in every case.
    const int codes[] = {1, 2, 3, 4, 5, 6, 0, 0};
    for (int i = 0; i < 8; ++i) {
        ParseOutcome named = Parse(std::string("(r (") + reserved[i] + " 1))");
        ASSERT_EQ(named.result, 0);
        const auto* l = static_cast<const LEAF_STRUCT*>(named.tree->pNodes[1].pRecord);
        EXPECT_EQ(l->iReservedName, codes[i]) << reserved[i];
        EXPECT_EQ(static_cast<const BRANCH_STRUCT*>(named.tree->pNodes[0].pRecord)->iReservedName,
                  0);
    }
}

TEST(TreeParser, ParenthesisBalance) {
    struct Row {
        const char* text;
        int valid;
        int count;
    };
    const Row rows[] = {
        {"", 1, 0},
        {"(a (b 1))", 1, 2},
        {"(a \"(\" \")(\")", 1, 1},
        {")(", 1, 1},  // only the numbers are compared
        {"(a (b 1)", 0, 0},
        {"(a \")\"", 0, 0},
        {"(a \"x)", 0, 0},  // an unclosed quote hides the rest
    };
    // ISValidBuffer returns 1 when the parentheses outside quotes balance and stores the number of
    // opening ones. An unclosed quote hides everything after it, so "(a \"x)" fails.
    for (const Row& row : rows) {
        int count = -1;
        EXPECT_EQ(ISValidBuffer(row.text, &count), row.valid) << row.text;
        EXPECT_EQ(count, row.count) << row.text;
        // A null count pointer is accepted and must not change the answer.
        EXPECT_EQ(ISValidBuffer(row.text, nullptr), row.valid) << row.text;
    }
    int count = -1;
    // A null buffer counts as balanced, with no parentheses.
    EXPECT_EQ(ISValidBuffer(nullptr, &count), 1);
    EXPECT_EQ(count, 0);
}

TEST(TreeParser, FreeParsedTreeNullsThePointerAndToleratesNull) {
    ParseOutcome parsed = Parse("(r (a 1 (x)) (b 2))");
    ASSERT_EQ(parsed.result, 0);
    // The tree is taken out of its owner so it is freed by hand exactly once.
    PTREE tree = parsed.tree.release();
    FreeParsedTree(&tree);
    // FreeParsedTree clears the caller's pointer, so the second call below sees null. That call
    // and the call with a null address must both return without effect.
    EXPECT_EQ(tree, nullptr);
    FreeParsedTree(&tree);
    FreeParsedTree(nullptr);
}

// Each tree is independent of every other: two trees alive at once, released
// in either order.
TEST(TreeParser, TreesAreIndependent) {
    ParseOutcome first = Parse("(A (x 1))");
    ParseOutcome second = Parse("(B (y 2))");
    ASSERT_EQ(first.result, 0);
    ASSERT_EQ(second.result, 0);
    // The first tree is released before the second is read. The second must still read back whole,
    // showing it holds nothing of the first.
    first.tree.reset();
    std::string problems;
    EXPECT_EQ(NodesMade(*second.tree, &problems),
              (std::vector<NodeRow>{Branch(1, "B", -1), Leaf(2, "y", 0, {{"2", kInt}})}));
}

}  // namespace
