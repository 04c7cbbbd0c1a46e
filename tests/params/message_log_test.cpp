// The memory functions and the coded message log: allocation failures and
// the lines they print, both print styles, the wrap ranges, the suppress
// flags, blank skipping and the assertions of broken preconditions.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <csignal>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>

#include "tests/params/fault_injected_sources.h"

// A size the allocator refuses (SIZE_MAX) must come back as null under
// AddressSanitizer and ThreadSanitizer too, instead of ending the test.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
extern "C" __attribute__((used, visibility("default"))) const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

// The log keeps its flags for the life of the process; every test starts
// from the load-time values and puts them back.
class MessageLog : public testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        Reset();
        fault_injection::Disarm();
    }
    static void Reset() {
        gbSuppressBugs = 0;
        gbSuppressErrors = 0;
        gbSuppressCautions = 1;
        gbOldStyleErrors = 1;
        gbAllowAnyLineLength = 0;
    }
};

// Posts a message through the file-local plain-style printer with a real
// argument list.
int PlainLog(int type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = s_ErrLog(type, format, &args);
    va_end(args);
    return written;
}

TEST_F(MessageLog, FailedAllocationOfSixteenBytes) {
    const unsigned long errors = gulError_cnt;
    int sentinel = 0;
    void* block = &sentinel;  // must become null
    fault_injection::FailCallNumber(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CMN_malloc(&block, 16), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR - Memory allocation failed.  This request 16.\n\n");
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(gulError_cnt, errors + 1);
}

TEST_F(MessageLog, SuppressedErrorsPrintAndCountNothing) {
    gbSuppressErrors = 1;
    const unsigned long errors = gulError_cnt;
    void* block = nullptr;
    fault_injection::FailCallNumber(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CMN_malloc(&block, 16), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(gulError_cnt, errors);
    // The posting function answers with the row index of the code.
    EXPECT_EQ(ERRLOG_ErrorNew(1906, 16u), 1);
}

TEST_F(MessageLog, CodedStyle) {
    gbOldStyleErrors = 0;
    void* block = nullptr;
    fault_injection::FailCallNumber(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CMN_malloc(&block, 16), 0);
    ERRLOG_BugNew(1908, "x.cpp", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "E1906 - Memory allocation failed.  This request 16.\n\n"
              "B1908 - Unable to Allocate Memory: x.cpp 7\n");
}

// A size no allocator grants: a real failure of the C library's calloc and
// realloc.  The size is printed as an unsigned int.
TEST_F(MessageLog, RealAllocationFailures) {
    void* block = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(CMN_malloc(&block, SIZE_MAX), 0);
    EXPECT_EQ(block, nullptr);
    ASSERT_EQ(CMN_malloc(&block, 8), 1);
    void* const old = block;
    EXPECT_EQ(CMN_realloc(&block, SIZE_MAX), 0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR - Memory allocation failed.  This request 4294967295.\n\n"
              "ERROR - Memory reallocation failed.  This request 4294967295.\n\n");
    // The old block is still the caller's to release (once).
    block = old;
    CMN_freeSetNull(&block);
    EXPECT_EQ(block, nullptr);
}

// The program-bug line names the memory module's source file (no folders)
// and the line of its call: a fixed place, so every failure of any copy
// shows the same line number, whatever the text or its length.
TEST_F(MessageLog, FailedStrMakePrintsBothLines) {
    const std::regex kBothLines(
        "ERROR - Memory allocation failed.  This request ([0-9]+).\n\n"
        "PROGRAM BUG - Unable to Allocate Memory: cmn.cpp ([1-9][0-9]*)\n");
    std::string first_line;
    for (const char* text : {"Halvern", "", "(Calvane (EQ 5))"}) {
        SCOPED_TRACE(text);
        const unsigned long errors = gulError_cnt;
        const unsigned long bugs = gulBug_cnt;
        fault_injection::FailCallNumber(0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(CMN_StrMake(text), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        std::smatch match;
        ASSERT_TRUE(std::regex_match(out, match, kBothLines)) << out;
        EXPECT_EQ(match[1], std::to_string(std::strlen(text) + 1));
        if (first_line.empty()) first_line = match[2];
        EXPECT_EQ(match[2], first_line);
        EXPECT_EQ(gulError_cnt, errors + 1);
        EXPECT_EQ(gulBug_cnt, bugs + 1);
    }
}

TEST_F(MessageLog, ProgramBugLinesNeverWrap) {
    const std::string message(72, 'b');
    testing::internal::CaptureStdout();
    PlainLog(0, "%s", message.c_str());
    PlainLog(1, "%s", message.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PROGRAM BUG - " + message + "\nPROGRAM BUG (line    0) - " + message + "\n");
}

// Each level's plain prefix, and the lowest message length printed on two
// lines: 80 minus the prefix with " - " (the line number as four
// characters).  Up to 75 characters wrap; from 76 on, one line again.
struct WrapCase {
    int type;
    const char* plain;
    const char* coded;
    size_t wrapLow;
};

const WrapCase kWrapCases[] = {
    {2, "ERROR", "E0042", 72},   {3, "ERROR (line    0)", "E0042 (line    0)", 60},
    {4, "WARNING", "W0042", 70}, {5, "WARNING (line    0)", "W0042 (line    0)", 58},
    {6, "CAUTION", "C0042", 70}, {7, "CAUTION (line    0)", "C0042 (line    0)", 58},
    {8, "NOTE", "N0042", 73},    {9, "NOTE (line    0)", "N0042 (line    0)", 61},
};

std::string OneLine(const std::string& prefix, const std::string& message) {
    return prefix + " - " + message + "\n";
}
std::string Wrapped(const std::string& prefix, const std::string& message) {
    return prefix + " -\n    " + message + "\n";
}

TEST_F(MessageLog, WrapBoundaries) {
    for (const WrapCase& c : kWrapCases) {
        ASSERT_EQ(c.wrapLow, 80 - (std::string(c.plain) + " - ").size()) << c.plain;
        for (size_t length : {c.wrapLow - 1, c.wrapLow, size_t{75}, size_t{76}}) {
            const std::string message(length, 'm');
            const bool wrap = length >= c.wrapLow && length <= 75;
            testing::internal::CaptureStdout();
            s_ErrLog(c.type, message.c_str(), nullptr);
            gbOldStyleErrors = 0;
            s_ErrLogNew(42, c.type, message.c_str(), nullptr);
            gbOldStyleErrors = 1;
            const std::string expected =
                wrap ? Wrapped(c.plain, message) + Wrapped(c.coded, message)
                     : OneLine(c.plain, message) + OneLine(c.coded, message);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), expected)
                << "type " << c.type << ", length " << length;
        }
    }
}

// The error wrap range with the final newline of a message counted.
TEST_F(MessageLog, ErrorLengthsSeventyOneToSeventySix) {
    struct Row {
        size_t length;
        bool wrapped;
    };
    for (const Row row : {Row{71, false}, Row{72, true}, Row{75, true}, Row{76, false}}) {
        const std::string message = std::string(row.length - 1, 'e') + "\n";
        testing::internal::CaptureStdout();
        PlainLog(2, "%s", message.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  row.wrapped ? "ERROR -\n    " + message + "\n" : "ERROR - " + message + "\n")
            << row.length;
    }
}

TEST_F(MessageLog, CountersFollowTheLevels) {
    const unsigned long bugs = gulBug_cnt, errors = gulError_cnt, warns = gulWarn_cnt,
                        cautions = gulCaution_cnt;
    testing::internal::CaptureStdout();
    for (int type = 0; type <= 11; ++type) s_ErrLog(type, "x", nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gulBug_cnt, bugs + 2);
    EXPECT_EQ(gulError_cnt, errors + 2);
    EXPECT_EQ(gulWarn_cnt, warns + 2);
    EXPECT_EQ(gulCaution_cnt, cautions + 2);
}

TEST_F(MessageLog, InfoAndUnknownTypes) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(s_ErrLog(10, "plain info", nullptr), 0);
    EXPECT_EQ(s_ErrLog(11, "unknown type", nullptr), 0);
    gbOldStyleErrors = 0;
    s_ErrLogNew(5, 10, "coded info", nullptr);
    s_ErrLogNew(5, 11, "unknown type", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "I0005 - coded info\n");
}

TEST_F(MessageLog, CodeNotInTheTable) {
    testing::internal::CaptureStdout();
    ERRLOG_ErrorNew(1905);
    ERRLOG_BugNew(9999);
    gbOldStyleErrors = 0;
    ERRLOG_ErrorNew(1905);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "I0000 - Error code doesn't exist.\n");
}

TEST_F(MessageLog, SuppressedBugs) {
    gbSuppressBugs = 1;
    const unsigned long bugs = gulBug_cnt;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERRLOG_BugNew(1908, "x.cpp", 1), 3);  // the row index of 1908
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(gulBug_cnt, bugs);
}

TEST_F(MessageLog, TableIsSortedAndSearchable) {
    for (int row = 1; row < kErrorLogTableRows; ++row) {
        EXPECT_LT(errorLogTable[row - 1].iCode, errorLogTable[row].iCode);
    }
    for (int row = 0; row < kErrorLogTableRows; ++row) {
        EXPECT_EQ(BSearchErrorLogTable(errorLogTable[row].iCode), row);
        EXPECT_EQ(BSearchErrorLogTable(errorLogTable[row].iCode + 1) >= 0,
                  row + 1 < kErrorLogTableRows &&
                      errorLogTable[row + 1].iCode == errorLogTable[row].iCode + 1);
    }
    EXPECT_EQ(BSearchErrorLogTable(-1), -1);
    EXPECT_STREQ(errorLogTable[BSearchErrorLogTable(1906)].pText,
                 "Memory allocation failed.  This request %u.\n");
    EXPECT_STREQ(errorLogTable[BSearchErrorLogTable(1907)].pText,
                 "Memory reallocation failed.  This request %u.\n");
    EXPECT_STREQ(errorLogTable[BSearchErrorLogTable(1908)].pText,
                 "Unable to Allocate Memory: %s %d");
}

// Nothing is written past the 2,208-character buffer: a longer message is
// cut to 2,207 characters.
TEST_F(MessageLog, LongMessagesAreCutAtTheBuffer) {
    const std::string message(5000, 'L');
    testing::internal::CaptureStdout();
    PlainLog(2, "%s", message.c_str());
    s_ErrLog(4, message.c_str(), nullptr);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "ERROR - " + message.substr(0, 2207) + "\nWARNING - " + message.substr(0, 2207) + "\n");
}

// Nothing advances the input line counter, not even a parse of a text laid
// out over several lines: the line-numbered formats keep showing line 0.
TEST_F(MessageLog, LineNumberStaysZeroAcrossAParse) {
    char text[] = "(Halvern\n  (PRE 1)\n  (Corner \"Typ\")\n)\n";
    PTREE tree = nullptr;
    ASSERT_EQ(GetParsedTree(text, &tree), 0);
    FreeParsedTree(&tree);
    testing::internal::CaptureStdout();
    s_ErrLog(3, "after a parse", nullptr);
    gbOldStyleErrors = 0;
    s_ErrLogNew(42, 5, "after a parse", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR (line    0) - after a parse\nW0042 (line    0) - after a parse\n");
    EXPECT_EQ(PARSE_GetLineNum(), 0ul);
}

// ---- memory functions -------------------------------------------------

TEST_F(MessageLog, EatWhitespace) {
    struct Row {
        std::string text;
        size_t stop;  // index the cursor is left at
    };
    const std::string run120(120, ' ');
    const std::string run121 = std::string(60, '\t') + std::string(61, ' ');
    const Row rows[] = {
        {"   x", 3}, {" \t\n\v\f\rx", 6}, {"   ", 3},          {"x  ", 0},
        {"", 0},     {run120 + "x", 120}, {run121 + "x", 120},  // the 121st blank stops one call
    };
    for (const Row& row : rows) {
        std::string text = row.text;
        char* cursor = &text[0];
        CMN_EatWhitespace(&cursor);
        EXPECT_EQ(static_cast<size_t>(cursor - text.data()), row.stop) << row.text.size();
    }
    gbAllowAnyLineLength = 1;
    std::string text = run121 + run121 + "x";
    char* cursor = &text[0];
    CMN_EatWhitespace(&cursor);
    EXPECT_EQ(*cursor, 'x');
    char* none = nullptr;
    CMN_EatWhitespace(&none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(MessageLog, IsWhitespace) {
    const int blanks[] = {' ', '\t', '\n', '\v', '\f', '\r', 0x120};  // 0x120: low byte a space
    const int others[] = {'x', '0', '(', '"', '\0', -1, 0xA0, 0x85, static_cast<char>(0xA0)};
    for (int c : blanks) EXPECT_NE(CMN_IsWhitespace(c), 0) << c;
    for (int c : others) EXPECT_EQ(CMN_IsWhitespace(c), 0) << c;
}

TEST_F(MessageLog, StrMakeAndStrMakeN) {
    struct Row {
        const char* text;
        int n;
        const char* expected;
    };
    for (const Row& row : {Row{"Halvern", 0, ""}, Row{"Halvern", 3, "Hal"},
                           Row{"Halvern", 7, "Halvern"}, Row{"Halvern", 40, "Halvern"}}) {
        char* copy = CMN_StrMakeN(row.text, row.n);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, row.expected);
        void* slot = copy;
        CMN_freeSetNull(&slot);
    }
    EXPECT_EQ(CMN_StrMakeN(nullptr, 3), nullptr);
    EXPECT_EQ(CMN_StrMakeN("abc", -1), nullptr);
    fault_injection::FailCallNumber(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CMN_StrMakeN("abc", 3), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // posts nothing

    char* copy = CMN_StrMake("(Calvane (EQ 5))");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "(Calvane (EQ 5))");
    void* slot = copy;
    CMN_freeSetNull(&slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(CMN_StrMake(nullptr), nullptr);
}

TEST_F(MessageLog, MallocZeroFillsAndReallocKeepsContents) {
    void* block = nullptr;
    ASSERT_EQ(CMN_malloc(&block, 64), 1);
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0) << i;
    static_cast<char*>(block)[63] = 'z';
    ASSERT_EQ(CMN_realloc(&block, 4096), 1);
    EXPECT_EQ(static_cast<char*>(block)[63], 'z');
    CMN_freeSetNull(&block);
    EXPECT_EQ(block, nullptr);
}

// Broken preconditions end the process with the place of the check on
// standard output (sent to standard error here so the death test sees it).
// POSIX only: the check needs dup2 and death by SIGABRT.
#ifndef _WIN32
TEST(MemoryAssertionsDeathTest, BrokenPreconditionsAbort) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const char* const kLine = "cmn.cpp:[0-9]+:assertion failed\\.";
    void* null_slot = nullptr;
    EXPECT_EXIT((dup2(2, 1), CMN_malloc(nullptr, 4)), testing::KilledBySignal(SIGABRT), kLine);
    EXPECT_EXIT((dup2(2, 1), CMN_malloc(&null_slot, 0)), testing::KilledBySignal(SIGABRT), kLine);
    EXPECT_EXIT((dup2(2, 1), CMN_realloc(nullptr, 4)), testing::KilledBySignal(SIGABRT), kLine);
    EXPECT_EXIT((dup2(2, 1), CMN_realloc(&null_slot, 0)), testing::KilledBySignal(SIGABRT), kLine);
    EXPECT_EXIT((dup2(2, 1), CMN_freeSetNull(&null_slot)), testing::KilledBySignal(SIGABRT), kLine);
    EXPECT_EXIT((dup2(2, 1), CMN_freeSetNull(nullptr)), testing::KilledBySignal(SIGABRT), kLine);
    EXPECT_EXIT((dup2(2, 1), CMN_EatWhitespace(nullptr)), testing::KilledBySignal(SIGABRT), kLine);
}
#endif

}  // namespace
