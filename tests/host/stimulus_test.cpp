/*
 * Tests the stimulus builders and the number parsers that read them. PRBS bits are compared with a
 * naive shift-register reference and checked for period and balance. NRZ waveforms must hold each
 * bit for its samples, and the size limits must hold even when a product would overflow. Sample
 * files are written byte for byte into the test's temporary folder and read back. The tests check
 * both the accepted numbers and the exact error text for each rejected line. ParseFiniteDouble and
 * ParsePositiveCount are shown to leave their output untouched on failure.
 */
#include "host/stimulus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/parse_number.h"

namespace quillon_host {
namespace {

// The standard PRBS polynomials x^order + x^tap + 1, written out here rather
// than taken from the generator.
struct Polynomial {
    // Highest power of the polynomial, and so the register length and the number of seed ones.
    int order;
    // Lower power; the new bit XORs the bits order and tap places back.
    int tap;
};
constexpr Polynomial kPolynomials[] = {{7, 6}, {9, 5}, {11, 9}, {15, 14}, {23, 18}, {31, 28}};

TEST(PrbsBits, FollowsTheStandardRecurrenceFromAnAllOnesRegister) {
    // 5000 bits reach past the shortest period of 127 several times, so the recurrence is checked
    // across wraps as well.
    constexpr std::size_t kCount = 5000;
    for (const Polynomial& p : kPolynomials) {
        SCOPED_TRACE("order " + std::to_string(p.order));
        // Naive reference: the bits before the first are the all-ones seed,
        // then b[k] = b[k-order] XOR b[k-tap].
        std::vector<int> history(static_cast<std::size_t>(p.order), 1);
        // history starts with order seed ones, so history[k + order] is the k-th generated bit;
        // for order 7 the first new bit is 1 XOR 1 = 0.
        for (std::size_t k = 0; k < kCount; ++k) {
            const std::size_t n = history.size();
            history.push_back(history[n - static_cast<std::size_t>(p.order)] ^
                              history[n - static_cast<std::size_t>(p.tap)]);
        }
        std::vector<std::uint8_t> bits;
        std::string error;
        ASSERT_TRUE(PrbsBits(p.order, kCount, bits, error)) << error;
        ASSERT_EQ(bits.size(), kCount);
        for (std::size_t k = 0; k < kCount; ++k) {
            // The comparison skips the seed: PrbsBits output starts with the first bit the
            // recurrence computes.
            ASSERT_EQ(bits[k], history[k + static_cast<std::size_t>(p.order)]) << "bit " << k;
        }
    }
}

// A maximal-length sequence repeats after exactly 2^n - 1 bits, and within
// one period every window of n bits shows each non-zero pattern once; that
// makes the period no shorter and leaves 2^(n-1) ones and 2^(n-1) - 1 zeros.
class PrbsPeriod : public testing::TestWithParam<int> {};

TEST_P(PrbsPeriod, IsMaximalLengthAndBalanced) {
    const int order = GetParam();
    // For order 7 this gives 127, and for 15 it gives 32767.
    const std::size_t period = (std::size_t{1} << order) - 1;
    std::vector<std::uint8_t> bits;
    std::string error;
    // The extra order bits let every window that starts inside the first period read order bits,
    // and the second period lets the repeat check compare every bit of the first.
    ASSERT_TRUE(PrbsBits(order, 2 * period + static_cast<std::size_t>(order), bits, error));
    // Every bit equals the bit one period later. Together with distinct windows below, this shows
    // the period is exactly 2^n - 1.
    for (std::size_t k = 0; k + period < bits.size(); ++k) {
        ASSERT_EQ(bits[k], bits[k + period]) << "bit " << k;
    }
    // Windows are order-bit values from 0 to 2^order - 1 = period, hence period + 1 slots.
    std::vector<bool> seen(period + 1, false);
    std::size_t ones = 0;
    for (std::size_t k = 0; k < period; ++k) {
        ones += bits[k];
        std::size_t window = 0;
        // The first bit becomes the most significant: the bits 1,0,1 give window 5.
        for (int j = 0; j < order; ++j) {
            window = (window << 1) | bits[k + static_cast<std::size_t>(j)];
        }
        // All 2^n - 1 non-zero patterns appearing once within one period means none is left for
        // zero.
        ASSERT_NE(window, 0u) << "all-zero window at bit " << k;
        ASSERT_FALSE(seen[window]) << "window repeats within one period at bit " << k;
        seen[window] = true;
    }
    // For order 7 this means 64 ones and 63 zeros among the 127 bits.
    EXPECT_EQ(ones, std::size_t{1} << (order - 1));
    EXPECT_EQ(period - ones, (std::size_t{1} << (order - 1)) - 1);
}

// Only orders up to 15 run here; for order 31 the period alone is 2147483647 bits, and seen would
// need as many entries.
INSTANTIATE_TEST_SUITE_P(ShortOrders, PrbsPeriod, testing::Values(7, 9, 11, 15));

TEST(PrbsBits, RejectsUnsupportedOrders) {
    // 31 + 1 is 32, so the order one above the largest supported is rejected too, as are 0,
    // negatives and the even orders between.
    for (const int order : {0, 1, 6, 8, 10, 16, 31 + 1, -7}) {
        std::vector<std::uint8_t> bits;
        std::string error;
        EXPECT_FALSE(PrbsBits(order, 10, bits, error)) << order;
        EXPECT_EQ(error, "unsupported PRBS order " + std::to_string(order) +
                             " (supported: 7, 9, 11, 15, 23, 31)");
    }
}

TEST(MakePrbsNrz, HoldsEachBitForItsSamplesAtPlusOrMinusAmplitude) {
    constexpr std::size_t kBits = 300;
    constexpr std::size_t kSamplesPerBit = 7;
    constexpr double kAmplitude = 0.35;
    std::vector<std::uint8_t> bits;
    std::vector<double> samples;
    std::string error;
    // The same order and bit count as the waveform, so bits holds the sequence the waveform
    // encodes.
    ASSERT_TRUE(PrbsBits(9, kBits, bits, error));
    ASSERT_TRUE(MakePrbsNrz(9, kBits, kSamplesPerBit, kAmplitude, samples, error)) << error;
    ASSERT_EQ(samples.size(), kBits * kSamplesPerBit);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Sample i comes from bit i / 7: samples 0 to 6 come from bit 0 and 7 to 13 from bit 1; a
        // 1 maps to +0.35 and a 0 to -0.35.
        ASSERT_EQ(samples[i], bits[i / kSamplesPerBit] != 0 ? kAmplitude : -kAmplitude) << i;
    }
}

TEST(MakePrbsNrz, RejectsEmptyOversizedAndUnsupportedWaveforms) {
    struct Case {
        int order;
        std::size_t bits;
        std::size_t samples_per_bit;
        const char* error;
    };
    // The error text shows a limit of 100000000 samples. 10000001 bits at 10 samples each make
    // 100000010, just over it. 2^40 times 2^40 is 2^80, which wraps to 0 in a 64-bit std::size_t.
    const Case cases[] = {
        {7, 0, 10, "a PRBS waveform needs at least one bit and one sample per bit"},
        {7, 10, 0, "a PRBS waveform needs at least one bit and one sample per bit"},
        {7, kMaxStimulusSamples / 10 + 1, 10,
         "PRBS waveform of 10000001 bits at 10 samples per bit is over the limit of "
         "100000000 samples"},
        // A product that wraps around std::size_t must not slip under the limit.
        {7, std::size_t{1} << 40, std::size_t{1} << 40,
         "PRBS waveform of 1099511627776 bits at 1099511627776 samples per bit is over the "
         "limit of 100000000 samples"},
        {8, 10, 10, "unsupported PRBS order 8 (supported: 7, 9, 11, 15, 23, 31)"},
    };
    for (const Case& c : cases) {
        std::vector<double> samples;
        std::string error;
        EXPECT_FALSE(MakePrbsNrz(c.order, c.bits, c.samples_per_bit, 0.5, samples, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(StepAndImpulse, AreUnitWaveformsOfTheGivenLength) {
    // A step is all ones. An impulse is a one followed by zeros, and a length of 0 gives an empty
    // vector.
    EXPECT_EQ(MakeStep(3), (std::vector<double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(MakeImpulse(4), (std::vector<double>{1.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(MakeImpulse(1), (std::vector<double>{1.0}));
    EXPECT_TRUE(MakeImpulse(0).empty());
}

// Writes each case's text to a file of its own in the test's temporary folder.
class SamplesFile : public testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& text) {
        // The process id keeps parallel runs of these tests off each other's files.
        const std::string path =
            testing::TempDir() + "host_samples_" + std::to_string(getpid()) + "_" + name;
        // The file is opened in binary mode so CRLF and NUL bytes reach the reader exactly as
        // written. If opening fails, the path is still returned and the read then fails.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (file != nullptr) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        return path;
    }
};

TEST_F(SamplesFile, ReadsOneNumberPerLineOrTheFirstCsvColumn) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<double> expected;
    };
    // Only the first comma-separated column is read, so "-4,x,y" gives -4. Blank lines are skipped
    // and surrounding blanks, tabs and a trailing CR are trimmed.
    const Case cases[] = {
        {"plain", "1\n-0.5\n2.5e-3\n", {1.0, -0.5, 2.5e-3}},
        {"no_final_newline", "4\n5", {4.0, 5.0}},
        {"csv", "1,2,3\n-4,x,y\n", {1.0, -4.0}},
        {"blanks_and_crlf", "\n  7 \r\n\t8,\r\n\n", {7.0, 8.0}},
        {"one_sample", "0\n", {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> samples;
        std::string error;
        EXPECT_TRUE(ReadSamplesFile(Write(c.name, c.text), samples, error)) << error;
        EXPECT_EQ(samples, c.expected);
    }
}

TEST_F(SamplesFile, RejectsMalformedLinesWithTheirLineNumber) {
    struct Case {
        const char* name;
        std::string text;
        std::string error_tail;  // after "input file '<path>' "
    };
    // Lines count from 1 and blank lines count too. A bad text longer than 40 characters is cut to
    // 40 and followed by "...". A file with no numbers, empty or blank, fails as a whole rather
    // than at a line.
    const Case cases[] = {
        {"word", "1\n2\nabc\n", "line 3: 'abc' is not a finite number"},
        {"trailing_text", "1.5x\n", "line 1: '1.5x' is not a finite number"},
        {"two_numbers", "1 2\n", "line 1: '1 2' is not a finite number"},
        {"empty_first_column", "1\n,2\n", "line 2: '' is not a finite number"},
        {"nan", "nan\n", "line 1: 'nan' is not a finite number"},
        {"inf", "1\n-inf\n", "line 2: '-inf' is not a finite number"},
        {"overflow", "1e999\n", "line 1: '1e999' is not a finite number"},
        {"header", "index,value\n1,2\n", "line 1: 'index' is not a finite number"},
        {"long_line", std::string(60, '7') + "z\n",
         "line 1: '" + std::string(40, '7') + "...' is not a finite number"},
        {"nul_byte", std::string("1\n2\0\n", 5), "line 2: not a text line"},
        {"empty", "", "holds no samples"},
        {"only_blank_lines", "\n \n\t\n", "holds no samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        std::vector<double> samples;
        std::string error;
        EXPECT_FALSE(ReadSamplesFile(path, samples, error));
        EXPECT_EQ(error, "input file '" + path + "' " + c.error_tail);
    }
}

TEST_F(SamplesFile, ReportsFilesThatCannotBeRead) {
    std::vector<double> samples;
    std::string error;
    const std::string missing = testing::TempDir() + "host_samples_does_not_exist";
    EXPECT_FALSE(ReadSamplesFile(missing, samples, error));
    // The message ends with the system's error text for the failed open.
    EXPECT_EQ(error, "cannot open input file '" + missing + "': No such file or directory");

    // Linux opens a folder and fails the first read; Windows refuses to open it.
    const std::string folder = testing::TempDir();
    EXPECT_FALSE(ReadSamplesFile(folder, samples, error));
#ifdef _WIN32
    EXPECT_EQ(error, "cannot open input file '" + folder + "': Permission denied");
#else
    EXPECT_EQ(error, "cannot read input file '" + folder + "': Is a directory");
#endif
}

TEST(ParseFiniteDouble, AcceptsOnlyAWholeFiniteNumber) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // A leading '+' is accepted. Blanks, trailing text, infinities, NaN, an overflow such as
    // 1e400, a comma decimal and a bare hex prefix are all refused.
    const Case cases[] = {
        {"1e-12", true, 1e-12}, {"-0.5", true, -0.5}, {"3", true, 3.0},  {"+2", true, 2.0},
        {"", false, 0},         {" 1", false, 0},     {"1 ", false, 0},  {"1e", false, 0},
        {"abc", false, 0},      {"inf", false, 0},    {"nan", false, 0}, {"1e400", false, 0},
        {"1,5", false, 0},      {"0x", false, 0},
    };
    for (const Case& c : cases) {
        // -99 is a sentinel, so the second check proves that a refused text leaves value
        // unchanged.
        double value = -99.0;
        EXPECT_EQ(ParseFiniteDouble(c.text, value), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(value, c.ok ? c.value : -99.0) << "'" << c.text << "'";
    }
}

TEST(ParsePositiveCount, AcceptsOnlyPositiveDecimalDigits) {
    struct Case {
        const char* text;
        bool ok;
        std::size_t value;
    };
    // These cases assume a 64-bit std::size_t: 18446744073709551615 is its largest value and one
    // more must be refused. Any sign, blank, exponent or decimal point is refused, as is zero.
    const Case cases[] = {
        {"1", true, 1},
        {"1024", true, 1024},
        {"18446744073709551615", true, 18446744073709551615u},
        {"18446744073709551616", false, 0},
        {"0", false, 0},
        {"-1", false, 0},
        {"+5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1e3", false, 0},
        {"2.0", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        // 77 is a sentinel, so a refused text must leave value unchanged.
        std::size_t value = 77;
        EXPECT_EQ(ParsePositiveCount(c.text, value), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(value, c.ok ? c.value : 77u) << "'" << c.text << "'";
    }
}

}  // namespace
}  // namespace quillon_host
