// The tree parser when an allocation is refused: every allocation of a parse
// is refused in turn.  Each gives result 4 (or one of the two degraded
// successes the parser allows), prints the memory module's lines, and leaves
// nothing allocated (the sanitizer and valgrind runs of this test check the
// last point).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/params/fault_injected_sources.h"
#include "tests/params/tree_test_support.h"

using namespace params_test;

namespace {

const std::string kWorkedExample = "(Halvern (PRE 1) (Corner \"Typ\") (BitRate 1e10))";

std::string Error1906(size_t size) {
    return "ERROR - Memory allocation failed.  This request " + std::to_string(size) + ".\n\n";
}
std::string Error1907(size_t size) {
    return "ERROR - Memory reallocation failed.  This request " + std::to_string(size) + ".\n\n";
}

struct RefusedCall {
    long index;          // allocation call refused, counted from 0
    int result;          // of GetParsedTree
    std::string output;  // printed by the memory functions ("*" for the copy's two lines)
    const char* what;
};

// The allocations of the worked example in the order the parser makes them:
// tree record, node array (4 slots), text copy; per node its record, its
// name and, for a leaf, its value array and value text; then the linking
// stack (levels 0 to 2) and the root's children array, grown one entry at a
// time.  Records are 24 bytes, value and node entries 16.
const std::vector<RefusedCall> kWorkedExampleCalls = {
    {0, 4, Error1906(16), "tree record"},
    {1, 4, Error1906(64), "node array"},
    {2, 0, "*", "text copy: a tree with every slot empty"},
    {3, 4, Error1906(24), "Halvern record"},
    {4, 4, "", "Halvern name"},
    {5, 4, Error1906(24), "PRE record"},
    {6, 4, "", "PRE name"},
    {7, 4, Error1906(16), "PRE value array"},
    {8, 4, "", "PRE value text"},
    {9, 4, Error1906(24), "Corner record"},
    {12, 4, "", "Corner value text"},
    {16, 4, "", "BitRate value text"},
    {17, 0, Error1906(48), "linking stack: nodes made but not linked"},
    {18, 4, Error1906(16), "first child"},
    {19, 4, Error1907(32), "second child"},
    {20, 4, Error1907(48), "third child"},
};

void PrintTo(const RefusedCall& c, std::ostream* os) { *os << c.what; }

class RefusedAllocation : public testing::TestWithParam<RefusedCall> {
  protected:
    void TearDown() override { fault_injection::Disarm(); }
};

TEST_P(RefusedAllocation, WorkedExample) {
    const RefusedCall& c = GetParam();
    fault_injection::FailCallNumber(c.index);
    testing::internal::CaptureStdout();
    ParseOutcome parsed = Parse(kWorkedExample);
    const std::string out = testing::internal::GetCapturedStdout();
    fault_injection::Disarm();
    EXPECT_TRUE(fault_injection::failed);
    ASSERT_EQ(parsed.result, c.result);
    if (c.output == "*") {
        EXPECT_EQ(out.substr(0, out.find('\n') + 2), Error1906(kWorkedExample.size() + 1));
        EXPECT_NE(out.find("PROGRAM BUG - Unable to Allocate Memory: cmn.cpp "), std::string::npos)
            << out;
    } else {
        EXPECT_EQ(out, c.output);
    }
    if (c.result != 0) {
        EXPECT_EQ(parsed.tree, nullptr);
        return;
    }
    std::string problems;
    const std::vector<NodeRow> nodes = NodesMade(*parsed.tree, &problems);
    EXPECT_EQ(problems, "");
    EXPECT_EQ(parsed.tree->iNodeCount, 4);
    if (c.index == 2) {
        EXPECT_TRUE(nodes.empty());
    } else {
        ASSERT_EQ(nodes.size(), 4u);
        for (const NodeRow& node : nodes) EXPECT_EQ(node.parent, -1) << node.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, RefusedAllocation, testing::ValuesIn(kWorkedExampleCalls),
                         [](const testing::TestParamInfo<RefusedCall>& info) {
                             return "call" + std::to_string(info.param.index);
                         });

TEST(RefusedAllocationCount, WorkedExampleMakesTwentyOneAllocations) {
    fault_injection::FailCallNumber(1000);
    ParseOutcome parsed = Parse(kWorkedExample);
    fault_injection::Disarm();
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(fault_injection::callsMade, 21);
}

// Texts of every shape, each parsed with every one of its allocations
// refused in turn: the result is the text's own, 4, or a degraded 0, and a
// tree handed out is well formed.  The long leaf and the wide root pass the
// point where arrays start to grow by doubling.
TEST(RefusedAllocationSweep, EveryCallOfEveryText) {
    std::string manyValues = "(r (a";
    for (int i = 0; i < 70; ++i) manyValues += " " + std::to_string(i);
    manyValues += "))";
    std::string manyChildren = "(r";
    for (int i = 0; i < 70; ++i) manyChildren += " (c" + std::to_string(i) + " \"v\")";
    manyChildren += ")";
    const std::string texts[] = {
        kWorkedExample,
        "(Calvane (Rx (EQ 5) (Gain (dB -3.5))) (Corner \"Fast\"))",
        "(root (a 1 (b 2)) (c 3))",
        "(root x 2 (a 1))",
        "(a 1 (x)) b 2",
        "(root (a 1) (b 2)) (junk)",
        "(root (name ) (x 1))",
        "(root (x)y 1)\"(",
        "(Halvern (PRE 1) (\" \"))",
        "(r (a \"x y\" \"w)\" x\"y z\"w))",
        manyValues,
        manyChildren,
    };
    for (const std::string& text : texts) {
        testing::internal::CaptureStdout();
        const int normal = Parse(text).result;
        testing::internal::GetCapturedStdout();
        for (long index = 0;; ++index) {
            fault_injection::FailCallNumber(index);
            testing::internal::CaptureStdout();
            ParseOutcome parsed = Parse(text);
            testing::internal::GetCapturedStdout();
            fault_injection::Disarm();
            if (!fault_injection::failed) {
                EXPECT_EQ(parsed.result, normal) << text;
                break;
            }
            EXPECT_TRUE(parsed.result == normal || parsed.result == 4 || parsed.result == 0)
                << text << " refused call " << index << " gave " << parsed.result;
            if (parsed.result == 0) {
                std::string problems;
                NodesMade(*parsed.tree, &problems);
                EXPECT_EQ(problems, "") << text << " refused call " << index;
            }
        }
    }
}

// The lookup class under a refused allocation: an invalid parser answering
// false, or a valid one; never a crash.
TEST(RefusedAllocationSweep, ParamParserStaysUsable) {
    for (long index = 0;; ++index) {
        fault_injection::FailCallNumber(index);
        testing::internal::CaptureStdout();
        QuillonModelBuilder::AMI::ParamParser parser(kWorkedExample.c_str());
        testing::internal::GetCapturedStdout();
        fault_injection::Disarm();
        int value = 7;
        const bool found = parser.GetValue(value, "Halvern.PRE");
        if (!fault_injection::failed) {
            EXPECT_TRUE(found);
            EXPECT_EQ(value, 1);
            break;
        }
        EXPECT_EQ(found, false) << index;
        EXPECT_EQ(value, 7);
    }
}

}  // namespace
