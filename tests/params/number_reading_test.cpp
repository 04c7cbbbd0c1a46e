// Number reading of the parameter code in every locale: the "C"-locale
// readers against the C library's own strtod and strtol, called while the
// process is still in the "C" locale (the process starts there), and then
// the same texts read under a locale whose decimal mark is a comma, through
// the readers, the value-kind test and the typed lookup.

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "params/classic_number.h"
#include "params/param_parser.h"
#include "params/tree_parser.h"
#include "tests/support/comma_locale.h"

namespace {

using QuillonModelBuilder::AMI::ClassicStrtod;
using QuillonModelBuilder::AMI::ClassicStrtol;
using QuillonModelBuilder::AMI::ParamParser;

// What one conversion gives: the value's bits, how far it read, and whether
// it reported ERANGE (the only errno value callers look at).
struct Reading {
    std::uint64_t bits = 0;
    long integer = 0;
    std::size_t consumed = 0;
    bool range_error = false;

    bool operator==(const Reading& o) const {
        return bits == o.bits && integer == o.integer && consumed == o.consumed &&
               range_error == o.range_error;
    }
};

std::ostream& operator<<(std::ostream& os, const Reading& r) {
    return os << "{bits " << std::hex << r.bits << std::dec << ", integer " << r.integer
              << ", consumed " << r.consumed << (r.range_error ? ", ERANGE}" : "}");
}

template <class Read>
Reading ReadDouble(const std::string& text, Read read) {
    Reading r;
    char* end = nullptr;
    errno = 0;
    const double value = read(text.c_str(), &end);
    r.range_error = errno == ERANGE;
    std::memcpy(&r.bits, &value, sizeof r.bits);
    r.consumed = static_cast<std::size_t>(end - text.c_str());
    return r;
}

template <class Read>
Reading ReadLong(const std::string& text, Read read) {
    Reading r;
    char* end = nullptr;
    errno = 0;
    r.integer = read(text.c_str(), &end);
    r.range_error = errno == ERANGE;
    r.consumed = static_cast<std::size_t>(end - text.c_str());
    return r;
}

// The C library's own readings, taken in the "C" locale.
struct Reference {
    std::string text;
    Reading real;
    Reading integer;
};

Reference ReadInCLocale(const std::string& text) {
    return {text, ReadDouble(text, [](const char* t, char** e) { return std::strtod(t, e); }),
            ReadLong(text, [](const char* t, char** e) { return std::strtol(t, e, 10); })};
}

// The value kind the tree parser's rule gives with the reference readings.
int KindOf(const Reference& r) {
    if (r.text.empty()) return kValueNone;
    if (r.text[0] == '"') return kValueString;
    if (r.integer.consumed == r.text.size()) return kValueInteger;
    if (r.real.consumed == r.text.size()) return kValueFloat;
    if (r.text == "True" || r.text == "False") return kValueBoolean;
    return kValueString;
}

// Hex forms, inf and nan (with payloads), overflow and underflow, partial
// text, blanks and signs, and the decimal texts of the parameter strings.
std::vector<std::string> TableTexts() {
    std::vector<std::string> texts = {
        "0.5e12",
        "2.5e10",
        "1e12",
        "5e11",
        "1e10",
        "-1e10",
        "0.5",
        ".5",
        "5.",
        "-.5",
        "+2.5",
        "1.5x",
        "1,5",
        "0,5e12",
        "2.5e10,",
        "1.2.3",
        "1e1e1",
        "1e",
        "1e+",
        "1e+x",
        "1ex",
        "0.e1",
        "-0.e",
        ".e1",
        ".",
        "-.",
        "+.",
        "-",
        "+",
        "",
        "x",
        "-x",
        "+-1",
        "- 1",
        "-.x",
        "007",
        "42",
        "-7",
        "+5",
        "1G",
        "Typ",
        "True",
        // Blanks of the "C" locale lead; others do not.
        " 1.5",
        "\t1.5",
        "\n-2.5",
        "\v1",
        "\f1",
        "\r1",
        " -x",
        "\x1c"
        "1",
        "\xa0"
        "1.5",
        // Hex forms, their rounding and their partial forms.
        "0x10",
        "0X1P-3",
        "0x.8",
        "0x1.8p1",
        "-0x1.8p1",
        "0x1.fffffffffffff8p0",
        "0x1.fffffffffffff7p0",
        "0x1.00000000000008p0",
        "0x1.00000000000018p0",
        "0x1p-1074",
        "0x1p-1075",
        "0x1.1p-1075",
        "0x1p1023",
        "0x1p1024",
        "0x",
        "-0x",
        "0x.",
        "0x.p1",
        "0xg",
        "0x1g",
        "0x1p",
        "0x1p+",
        "00x1",
        "0x0p99999999999",
        "0x1p99999999999",
        "0x1p-99999999999",
        "0x1.8p1.5",
        // inf and nan.
        "inf",
        "-INF",
        "infinity",
        "INFINITY",
        "infinit",
        "infx",
        "nan",
        "NaN",
        "-nan",
        "nan(123)",
        "nan(0x7b)",
        "nan()",
        "nan(",
        "nan(abc_1)",
        "nan(zz)",
        "nan(1.5)",
        "nan(ffffffffffffffffffff)",
        "-i",
        "-n",
        // Overflow, underflow, subnormals and the edges of the range.
        "1e400",
        "-1e400",
        "1e-400",
        "-1e-400",
        "4.9e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "1e99999999999999999999",
        "1e-99999999999999999999",
        "0e99999999",
        "0.00000000000000000000000000000000000000000000001e400",
        "1e+0000000000000000000000000000005",
        // Halfway cases and the digits that decide them.
        "9007199254740993",
        "9007199254740993.000000000001",
        "0.1",
        "1.00000000000000011102230246251565404236316680908203125",
        "1.000000000000000111022302462515654042363166809082031250000000001",
        // Integers at and beyond the range of long (32 bits on Windows).
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "123456789012345678901234567890",
    };
    // Long texts: many digits around the cut of long mantissas, and exponents
    // beyond the range that the digits move back into it.
    const std::string zeros(900, '0');
    const std::string half = "1.00000000000000011102230246251565404236316680908203125";
    texts.push_back(half + zeros);
    texts.push_back(half + zeros + "1");
    texts.push_back("9007199254740993." + zeros + "1");
    texts.push_back("0x1.00000000000008" + zeros);
    texts.push_back("0x1.00000000000008" + zeros + "1");
    texts.push_back("0x0." + zeros + "1p3600");
    texts.push_back("1" + std::string(400, '0') + "e-400");
    texts.push_back(std::string(1200, '9') + "e-1200");
    texts.push_back("0." + std::string(1000, '3'));
    const std::string many_zeros(19998, '0');
    for (const char* exponent : {"e19999", "e20000", "e20001", "e123456789", "e000000020000"}) {
        texts.push_back("0." + many_zeros + "1" + exponent);
    }
    const std::string sevens(20000, '7');
    texts.push_back("0." + sevens);
    texts.push_back(sevens + "e-20005");
    texts.push_back(sevens + "." + sevens + "e-19990");
    return texts;
}

// Number-like texts from pieces, for what a table misses.  A fixed seed: a
// failure shows again on the next run.
std::vector<std::string> GeneratedTexts(std::size_t count) {
    static const char* const kPieces[] = {"0", "1",   "5",   "9", "00",  "12345678901234567890",
                                          ".", ",",   "e",   "E", "e-",  "+",
                                          "-", "x",   "0x",  "p", "P",   "a",
                                          "f", "inf", "nan", "(", ")",   "_",
                                          " ", "\t",  "i",   "n", "7e2", "0.5e12"};
    std::mt19937 generator(20261214);
    std::uniform_int_distribution<std::size_t> piece(0, sizeof kPieces / sizeof kPieces[0] - 1);
    std::uniform_int_distribution<int> length(1, 6);
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
        for (int n = length(generator); n > 0; --n) text += kPieces[piece(generator)];
        texts.push_back(text);
    }
    return texts;
}

std::string Shown(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown.size() > 80 ? shown.substr(0, 40) + "..." + shown.substr(shown.size() - 30)
                             : shown;
}

// The readers and the value-kind test against the references, in whatever
// locale the process is in now.  A broken reader fails thousands of texts;
// the first few tell the story.
void ExpectReadsAsInC(const std::vector<Reference>& references) {
    constexpr int kReportedTexts = 20;
    int failed = 0;
    for (const Reference& r : references) {
        const Reading real = ReadDouble(r.text, ClassicStrtod);
        const Reading integer = ReadLong(r.text, ClassicStrtol);
        std::string copy = r.text;
        const int kind = GetValueType(&copy[0]);
        if (real == r.real && integer == r.integer && kind == KindOf(r)) continue;
        ADD_FAILURE() << "text \"" << Shown(r.text) << "\": strtod " << real << " (C: " << r.real
                      << "), strtol " << integer << " (C: " << r.integer << "), kind " << kind
                      << " (C: " << KindOf(r) << ")";
        if (++failed == kReportedTexts) {
            ADD_FAILURE() << "the remaining texts are not reported";
            return;
        }
    }
}

// A text that can stand as a leaf's value in a parameter string.
bool IsValueText(const std::string& text) {
    return !text.empty() && text.find_first_of(" \t\n\v\f\r()\"") == std::string::npos;
}

// The typed lookup of every such text as "(Model (Value <text>))".
void ExpectLookupAsInC(const std::vector<Reference>& references) {
    for (const Reference& r : references) {
        if (!IsValueText(r.text)) continue;
        SCOPED_TRACE("value \"" + Shown(r.text) + "\"");
        ParamParser parser(("(Model (Value " + r.text + "))").c_str());
        ASSERT_TRUE(parser.m_bIsValid);
        double value = 0.0;
        const int kind = KindOf(r);
        const bool number = kind == kValueInteger || kind == kValueFloat;
        ASSERT_EQ(parser.GetValue(value, "Model.Value"), number);
        if (!number) continue;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        EXPECT_EQ(bits, r.real.bits);
    }
}

class NumberReading : public testing::Test {
  protected:
    void SetUp() override {
        // The references must come from the "C" locale.
        const char* name = std::setlocale(LC_ALL, nullptr);
        ASSERT_TRUE(name != nullptr && std::strcmp(name, "C") == 0) << name;
    }
};

TEST_F(NumberReading, TableReadsAsInTheCLocale) {
    std::vector<Reference> references;
    for (const std::string& text : TableTexts()) references.push_back(ReadInCLocale(text));
    ExpectReadsAsInC(references);
    ExpectLookupAsInC(references);

    quillon_test::CommaLocale comma;
    ASSERT_EQ(comma.error(), "");
    ExpectReadsAsInC(references);
    ExpectLookupAsInC(references);
}

TEST_F(NumberReading, GeneratedTextsReadAsInTheCLocale) {
    std::vector<Reference> references;
    for (const std::string& text : GeneratedTexts(50000)) references.push_back(ReadInCLocale(text));
    ExpectReadsAsInC(references);

    quillon_test::CommaLocale comma;
    ASSERT_EQ(comma.error(), "");
    ExpectReadsAsInC(references);
}

// The strings of the report, read under the comma locale: every value as
// written, and a decimal comma no more a number than in the "C" locale.
TEST_F(NumberReading, ParameterStringsUnderACommaLocale) {
    quillon_test::CommaLocale comma;
    ASSERT_EQ(comma.error(), "");

    ParamParser receiver("(Calvane (SampleRate 0.5e12) (EQ 7) (SamplesPerBit 50.0))");
    double sample_rate = 0.0;
    int eq = 0;
    int samples_per_bit = 0;
    EXPECT_TRUE(receiver.GetValue(sample_rate, "Calvane.SampleRate"));
    EXPECT_EQ(sample_rate, 5e11);
    EXPECT_TRUE(receiver.GetValue(eq, "Calvane.EQ"));
    EXPECT_EQ(eq, 7);
    EXPECT_TRUE(receiver.GetValue(samples_per_bit, "Calvane.SamplesPerBit"));
    EXPECT_EQ(samples_per_bit, 50);

    ParamParser transmitter("(Halvern (BitRate 2.5e10) (VOD 2) (Trunc -2.7) (Comma 2,5e10))");
    double bit_rate = 0.0;
    int vod = 0;
    int truncated = 0;
    EXPECT_TRUE(transmitter.GetValue(bit_rate, "Halvern.BitRate"));
    EXPECT_EQ(bit_rate, 25e9);
    EXPECT_TRUE(transmitter.GetValue(vod, "Halvern.VOD"));
    EXPECT_EQ(vod, 2);
    EXPECT_TRUE(transmitter.GetValue(truncated, "Halvern.Trunc"));
    EXPECT_EQ(truncated, -2);
    double comma_value = -1.0;
    EXPECT_FALSE(transmitter.GetValue(comma_value, "Halvern.Comma"));
    EXPECT_EQ(comma_value, -1.0);
    const LEAF_STRUCT* leaf = transmitter.GetLeaf("Halvern.Comma");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->pValues[0].iValueType, kValueString);
}

}  // namespace
