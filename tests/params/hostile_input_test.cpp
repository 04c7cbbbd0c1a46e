// Parameter strings written to break the parser: huge names and values,
// deep nesting, unbalanced quotes, stray parentheses, binary garbage and long
// blank runs.  Each must give a result without crashing, without reading
// past the text and in time linear in its length.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include "params/param_parser.h"
#include "params/tree_parser.h"
#include "tests/params/tree_test_support.h"

using namespace params_test;
using QuillonModelBuilder::AMI::ParamParser;

namespace {

// Time allowed for one hostile case (parse plus lookups) of up to a few
// megabytes: linear work takes milliseconds natively and under a second with
// sanitizers or valgrind, while a quadratic path on these sizes takes hours.
constexpr double kCaseBudgetSeconds = 10.0;
// Valgrind runs the same code some 20 to 50 times slower.
constexpr double kValgrindSlowdown = 50.0;
// The sanitizer builds run several times slower, and CI runs them with every
// core busy; a quadratic path still takes far longer than this allows.
constexpr double kSanitizerSlowdown = 10.0;

double CaseBudgetSeconds() {
#ifdef RUNNING_ON_VALGRIND
    if (RUNNING_ON_VALGRIND) return kCaseBudgetSeconds * kValgrindSlowdown;
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return kCaseBudgetSeconds * kSanitizerSlowdown;
#else
    return kCaseBudgetSeconds;
#endif
}

constexpr int kDeep = 100000;
constexpr size_t kMegabyte = 1 << 20;

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Random bytes 1..255 (no terminator inside), from a fixed seed.
std::string Garbage(size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string out(length, ' ');
    for (char& c : out) c = static_cast<char>(byte(generator));
    return out;
}

// Random text over the characters that drive the scanner.
std::string StructuredGarbage(size_t length, unsigned seed) {
    static const char kAlphabet[] = "((()))\"\"  \t\nab1.";
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> pick(0, sizeof(kAlphabet) - 2);
    std::string out(length, ' ');
    for (char& c : out) c = kAlphabet[pick(generator)];
    return out;
}

// Makes a text pass the parenthesis count: it starts with an opening
// parenthesis, any open quote is closed and the shorter kind of
// parenthesis (outside quotes) is topped up at the end.
std::string Balanced(std::string text) {
    text.insert(text.begin(), '(');
    long opening = 0;
    long closing = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '(') ++opening;
        if (!quoted && c == ')') ++closing;
    }
    if (quoted) text += '"';
    if (opening > closing) text += std::string(opening - closing, ')');
    if (closing > opening) text.insert(1, std::string(closing - opening, '('));
    return text;
}

struct HostileCase {
    const char* label;
    std::function<std::string()> make;
    int result;  // -1: any result
    std::function<void(const _tagTree&, ParamParser&)> check;
};

const std::string kLongName(kMegabyte, 'n');
const std::string kLongValue(kMegabyte, 'v');

const std::vector<HostileCase>& Cases() {
    static const std::vector<HostileCase> cases = {
        {"very long names and value",
         [] { return "(" + kLongName + " (" + kLongName + " " + kLongValue + "))"; }, 0,
         [](const _tagTree& tree, ParamParser& parser) {
             std::string problems;
             const std::vector<NodeRow> nodes = NodesMade(tree, &problems);
             ASSERT_EQ(nodes.size(), 2u);
             EXPECT_EQ(nodes[1].name, kLongName);
             EXPECT_EQ(nodes[1].values[0].text, kLongValue);
             char* text = nullptr;
             ASSERT_TRUE(parser.GetValue(text, (kLongName + "." + kLongName).c_str()));
             EXPECT_EQ(std::string(text), kLongValue.substr(1, kLongValue.size() - 2));
             delete[] text;
         }},
        {"100k nested groups around a leaf",
         [] { return Repeat("(", kDeep) + "x 1" + Repeat(")", kDeep); }, 0,
         [](const _tagTree& tree, ParamParser& parser) {
             std::string problems;
             const std::vector<NodeRow> nodes = NodesMade(tree, &problems);
             ASSERT_EQ(nodes.size(), static_cast<size_t>(kDeep));
             EXPECT_EQ(nodes.back().level, kDeep);
             EXPECT_EQ(nodes.back().parent, kDeep - 2);
             int value = 0;
             EXPECT_TRUE(parser.GetValue(value, "x"));  // every branch name is empty
             EXPECT_EQ(value, 1);
         }},
        {"100k nested named branches",
         [] { return "(r" + Repeat(" (b", kDeep) + " (x 2)" + Repeat(")", kDeep) + ")"; }, 0,
         [](const _tagTree&, ParamParser& parser) {
             int value = 0;
             const std::string path = "r" + Repeat(".b", kDeep) + ".x";
             EXPECT_TRUE(parser.GetValue(value, path.c_str()));
             EXPECT_EQ(value, 2);
             EXPECT_FALSE(parser.GetValue(value, (path + "y").c_str()));
         }},
        {"100k nested empty groups", [] { return Repeat("(", kDeep) + Repeat(")", kDeep); }, 6,
         nullptr},
        {"unclosed quote hides the closing parentheses", [] { return "(r (a \"x))"; }, 1, nullptr},
        {"unclosed quote in a value", [] { return "(Halvern (PRE 1) (\" \"))"; }, 0, nullptr},
        {"quote inside a name", [] { return "(r\" (a 1) \")"; }, -1, nullptr},
        {"lone closing parenthesis", [] { return ")"; }, 2, nullptr},
        {"closing parentheses first", [] { return "))))(((("; }, 2, nullptr},
        {"a megabyte of binary garbage", [] { return Garbage(kMegabyte, 1); }, -1, nullptr},
        {"a megabyte of balanced binary garbage", [] { return Balanced(Garbage(kMegabyte, 2)); },
         -1, nullptr},
        {"a megabyte of balanced structured garbage",
         [] { return Balanced(StructuredGarbage(kMegabyte, 3)); }, -1, nullptr},
        {"10k blanks wherever blanks may stand",
         [] {
             const std::string b = Repeat(" \t\n", 3334);
             return b + "(" + b + "Halvern" + b + "(" + b + "PRE" + b + "1" + b + ")" + b + "(" +
                    b + "Corner" + b + "\"Typ\"" + b + ")" + b + "(" + b + "BitRate" + b + "1e10" +
                    b + ")" + b + ")" + b;
         },
         0,
         [](const _tagTree& tree, ParamParser&) {
             std::string problems;
             EXPECT_EQ(NodesMade(tree, &problems),
                       (std::vector<NodeRow>{Branch(1, "Halvern", -1),
                                             Leaf(2, "PRE", 0, {{"1", kValueInteger}}),
                                             Leaf(2, "Corner", 0, {{"\"Typ\"", kValueString}}),
                                             Leaf(2, "BitRate", 0, {{"1e10", kValueFloat}})}));
         }},
        // Every slot but one is used up by a discarded group; the passes
        // left over would each read the megabyte after it again.
        {"discarded group before a megabyte tail",
         [] { return "(a b " + Repeat("(", kDeep) + Repeat(")", kDeep) + ") " + kLongName; }, 0,
         [](const _tagTree& tree, ParamParser&) {
             std::string problems;
             EXPECT_TRUE(NodesMade(tree, &problems).empty());
         }},
        {"170k children of the root", [] { return "(r" + Repeat(" (a 1)", 170000) + ")"; }, 0,
         [](const _tagTree& tree, ParamParser& parser) {
             const auto* root = static_cast<const BRANCH_STRUCT*>(tree.pNodes[0].pRecord);
             EXPECT_EQ(root->iChildCount, 170000);
             int value = 0;
             EXPECT_TRUE(parser.GetValue(value, "r.a"));
             EXPECT_FALSE(parser.GetValue(value, "r.b"));
         }},
        {"500k values in one leaf", [] { return "(r (a" + Repeat(" 7", 500000) + "))"; }, 0,
         [](const _tagTree&, ParamParser& parser) {
             const LEAF_STRUCT* leaf = parser.GetLeaf("r.a");
             ASSERT_NE(leaf, nullptr);
             EXPECT_EQ(leaf->iValueCount, 500000);
             EXPECT_STREQ(leaf->pValues[499999].pValue, "7");
         }},
        {"100k groups with a name only", [] { return "(r" + Repeat(" (x)", kDeep) + ")"; }, 6,
         nullptr},
        {"a megabyte of digits", [] { return "(r (a " + std::string(kMegabyte, '9') + "))"; }, 0,
         [](const _tagTree&, ParamParser& parser) {
             int value = 0;
             EXPECT_TRUE(parser.GetValue(value, "r.a"));
             EXPECT_EQ(value, -2147483647 - 1);
         }},
    };
    return cases;
}

class Hostile : public testing::TestWithParam<size_t> {};

TEST_P(Hostile, ParsesInLinearTime) {
    const HostileCase& c = Cases()[GetParam()];
    const std::string text = c.make();
    const auto start = std::chrono::steady_clock::now();

    ParseOutcome parsed = Parse(text);
    if (c.result >= 0) {
        EXPECT_EQ(parsed.result, c.result);
    }
    ParamParser parser(text.c_str());
    EXPECT_EQ(parser.m_bIsValid, parsed.result == 0);
    if (parsed.result == 0) {
        std::string problems;
        NodesMade(*parsed.tree, &problems);
        EXPECT_EQ(problems, "");
        if (c.check) c.check(*parsed.tree, parser);
    }
    // Lookups of every form on whatever was parsed.
    int i = 0;
    double d = 0;
    bool b = false;
    char* t = nullptr;
    for (const char* path : {"r.a", "x", "", "Halvern.PRE", "a.b.c"}) {
        parser.GetValue(i, path);
        parser.GetValue(d, path);
        parser.GetValue(b, path);
        parser.GetValue(t, path);
    }
    delete[] t;

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed.count(), CaseBudgetSeconds()) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Texts, Hostile, testing::Range<size_t>(0, Cases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (char ch : std::string(Cases()[info.param].label)) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// Many smaller random texts, balanced so that the scanner runs over all of
// them: every one is parsed into a well-formed tree or refused.
TEST(HostileRandom, StructuredTextsStayWellFormed) {
    for (unsigned seed = 100; seed < 400; ++seed) {
        const std::string text = Balanced(StructuredGarbage(2000, seed));
        ParseOutcome parsed = Parse(text);
        if (parsed.result != 0) continue;
        std::string problems;
        NodesMade(*parsed.tree, &problems);
        ASSERT_EQ(problems, "") << text;
    }
}

}  // namespace
