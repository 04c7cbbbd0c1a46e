#include "host/wave_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillon_host {
namespace {

// Writes each case's text to a file of its own in the test's temporary folder.
class WaveFile : public testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& text) {
        // The process id keeps parallel runs of these tests off each other's files.
        const std::string path =
            testing::TempDir() + "host_wave_" + std::to_string(getpid()) + "_" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (file != nullptr) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        return path;
    }
};

TEST_F(WaveFile, ReadsTheColumnFromTheFilesPeopleHave) {
    struct Case {
        const char* name;
        std::string text;
        std::string column;
        std::vector<double> expected;
        std::size_t expected_column;
        std::string expected_name;
    };
    const std::string kBom = "\xEF\xBB\xBF";
    const std::string host_output =
        "index,time_s,input,output,output_2\n"
        "0,0,1,0,0\n"
        "1,0.5,-0.5,2,0\n"
        "2,1,0.25,-1,4\n";
    const Case cases[] = {
        {"plain", "1\n-0.5\n2.5e-3\n", "", {1.0, -0.5, 2.5e-3}, 1, ""},
        {"no_final_newline", "4\n5", "", {4.0, 5.0}, 1, ""},
        {"csv_first_column", "1,2,3\n-4,x,y\n", "", {1.0, -4.0}, 1, ""},
        {"csv_third_column", "1,2,3\n-4,x,7\n", "3", {3.0, 7.0}, 3, ""},
        {"blanks_and_crlf", "\n  7 \r\n\t8\r\n\n", "", {7.0, 8.0}, 1, ""},
        {"one_sample", "0\n", "", {0.0}, 1, ""},
        {"blank_separated", "1 2\n3\t\t4\r\n", "2", {2.0, 4.0}, 2, ""},
        {"csv_header_by_name", "index,value\n1,2\n3,4\n", "value", {2.0, 4.0}, 2, "value"},
        {"csv_header_by_number", "index,value\n1,2\n3,4\n", "2", {2.0, 4.0}, 2, "value"},
        {"header_and_comments",
         "# scope capture\n"
         "time  volts   # volts in V\n"
         "0     0.5\n"
         "   # a comment line between samples\n"
         "\n"
         "1e-12 -0.5    # trailing comment\n",
         "volts",
         {0.5, -0.5},
         2,
         "volts"},
        {"quoted_header", "\"t\",\"v\"\n0,1\n1,\"2\"\n", "v", {1.0, 2.0}, 2, "v"},
        {"header_with_empty_name", "time,,v\n0,9,1\n", "v", {1.0}, 3, "v"},
        {"host_output_by_name", host_output, "output", {0.0, 2.0, -1.0}, 4, "output"},
        {"host_output_second_stage", host_output, "output_2", {0.0, 0.0, 4.0}, 5, "output_2"},
        {"host_output_by_number", host_output, "3", {1.0, -0.5, 0.25}, 3, "input"},
        // A UTF-8 byte-order mark in front, as spreadsheets save "CSV UTF-8",
        // is neither a header nor part of the first sample or name.
        {"bom", kBom + "1\n2\n", "", {1.0, 2.0}, 1, ""},
        {"bom_crlf", kBom + "1\r\n2\r\n", "", {1.0, 2.0}, 1, ""},
        {"bom_header", kBom + "volts\n1\n", "", {1.0}, 1, "volts"},
        {"bom_header_by_name",
         kBom + "time,voltage\r\n0,1\r\n1,2\r\n",
         "time",
         {0.0, 1.0},
         1,
         "time"},
        // Only the first line decides whether a comma separates columns.
        {"csv_line_without_comma", "t,v\n0,1\n1 2\n", "v", {1.0, 2.0}, 2, "v"},
        {"fewer_fields_with_the_column", "1,2,3\n4,5\n", "2", {2.0, 5.0}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> samples;
        WaveFileInfo info;
        std::string error;
        EXPECT_TRUE(ReadWaveFile(Write(c.name, c.text), c.column, samples, info, error)) << error;
        EXPECT_EQ(samples, c.expected);
        EXPECT_EQ(info.column, c.expected_column);
        EXPECT_EQ(info.column_name, c.expected_name);
    }
}

TEST_F(WaveFile, TellsHowManyColumnsTheFirstLineHas) {
    std::vector<double> samples;
    WaveFileInfo info;
    std::string error;
    ASSERT_TRUE(ReadWaveFile(Write("fields", "# c\ntime volts\n0 1\n"), "", samples, info, error));
    EXPECT_EQ(info.first_line_fields, 2u);
    EXPECT_EQ(info.header, (std::vector<std::string>{"time", "volts"}));
    ASSERT_TRUE(ReadWaveFile(Write("one_field", "1\n2\n"), "", samples, info, error));
    EXPECT_EQ(info.first_line_fields, 1u);
    EXPECT_TRUE(info.header.empty());
}

TEST_F(WaveFile, RejectsMalformedFilesWithTheirLineNumber) {
    struct Case {
        const char* name;
        std::string text;
        std::string column;
        std::string error_tail;  // after "input file '<path>' "
    };
    const std::string kBom = "\xEF\xBB\xBF";
    const std::string kPoint = "the decimal mark must be a point";
    const Case cases[] = {
        {"word", "1\n2\nabc\n", "", "line 3: 'abc' is not a finite number"},
        // Starts like a number, so it is a mistyped sample, not a header.
        {"trailing_text", "1.5x\n", "", "line 1: '1.5x' is not a finite number"},
        {"two_numbers_in_a_field", "1,2 3\n", "2", "line 1: '2 3' is not a finite number"},
        {"empty_first_column", "1,1\n,2\n", "", "line 2: '' is not a finite number"},
        {"nan", "nan\n", "", "line 1: 'nan' is not a finite number"},
        {"inf", "1\n-inf\n", "", "line 2: '-inf' is not a finite number"},
        {"overflow", "1e999\n", "", "line 1: '1e999' is not a finite number"},
        {"second_header", "a,b\nc,d\n", "", "line 2: 'c' is not a finite number"},
        {"long_line", std::string(60, '7') + "z\n", "",
         "line 1: '" + std::string(40, '7') + "...' is not a finite number"},
        {"nul_byte", std::string("1\n2\0\n", 5), "", "line 2: not a text line"},
        {"short_line", "1 2\n3\n", "2", "line 2: no column 2 (the line has 1)"},
        {"no_such_name", "a,b\n1,2\n", "c", "has no column named 'c' (its columns: a, b)"},
        {"name_without_header", "1\n2\n", "v",
         "has no header line to find column 'v' in; give the column's number instead"},
        {"empty", "", "", "holds no samples"},
        {"only_blank_lines", "\n \n\t\n", "", "holds no samples"},
        {"only_comments", "# a\n  # b\n", "", "holds no samples"},
        {"only_header", "time,volts\n", "volts", "holds no samples"},
        {"only_bom", kBom, "", "holds no samples"},
        {"bom_not_at_the_start", "1\n" + kBom + "2\n", "",
         "line 2: '" + kBom + "2' is not a finite number"},
        {"bom_header_no_such_name", kBom + "time,voltage\n0,1\n", "Time",
         "has no column named 'Time' (its columns: time, voltage)"},
        {"utf16_little_endian",
         std::string("\xFF\xFE"
                     "1\0\n\0",
                     6),
         "", "is UTF-16 text; save it as UTF-8 or plain text"},
        {"utf16_big_endian",
         std::string("\xFE\xFF\0"
                     "1\0\n",
                     6),
         "", "is UTF-16 text; save it as UTF-8 or plain text"},
        // A field after the last column is refused, not dropped; outside CSV
        // a comma belongs to its field.
        {"decimal_comma", "0\n0,5\n", "", "line 2: '0,5' is not a finite number; " + kPoint},
        {"decimal_comma_after_header", "volts\n0,5\n", "",
         "line 2: '0,5' is not a finite number; " + kPoint},
        {"decimal_comma_in_blank_columns", "0 1\n1 1,5\n", "2",
         "line 2: '1,5' is not a finite number; " + kPoint},
        {"decimal_commas_and_a_blank", "0\n0,5 1,5\n", "",
         "line 2: '0,5 1,5' has 2 fields, but the file has 1 column; " + kPoint},
        {"decimal_comma_short_line", "0 1\n0,5\n", "2",
         "line 2: no column 2 (the line has 1); " + kPoint},
        {"trailing_comma", "7\r\n\t8,\r\n", "", "line 2: '8,' is not a finite number"},
        {"trailing_word", "0\n0.5 trailing\r\n", "",
         "line 2: '0.5 trailing' has 2 fields, but the file has 1 column"},
        {"trailing_word_after_comment", "# c\n\n0\n  0.5 volts  # c\n", "",
         "line 4: '0.5 volts' has 2 fields, but the file has 1 column"},
        {"more_fields_than_first_line", "0 1\n0 1 2\n", "1",
         "line 2: '0 1 2' has 3 fields, but the file has 2 columns"},
        // In CSV the commas separate: no hint at a decimal mark there.
        {"more_fields_than_header", "time,volts\n0,1\n1,2,3\n", "volts",
         "line 3: '1,2,3' has 3 fields, but the file has 2 columns"},
        {"bom_crlf_trailing_word", kBom + "1\r\n2 V\r\n", "",
         "line 2: '2 V' has 2 fields, but the file has 1 column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        std::vector<double> samples;
        WaveFileInfo info;
        std::string error;
        EXPECT_FALSE(ReadWaveFile(path, c.column, samples, info, error));
        EXPECT_EQ(error, "input file '" + path + "' " + c.error_tail);
    }
}

// Asked for the only column, the reader refuses a file of several columns
// and lists them; a given column, or a file of one column, reads as ever.
TEST_F(WaveFile, ListsTheColumnsWhenTheOnlyColumnIsAskedOfSeveral) {
    struct Case {
        const char* name;
        std::string text;
        std::string column;
        std::string error_tail;  // after "input file '<path>' "; empty when the read succeeds
    };
    std::string wide_header;
    for (int k = 1; k <= 14; ++k) {
        wide_header += (k == 1 ? "c" : ",c") + std::to_string(k);
    }
    const Case cases[] = {
        {"one_column", "1\n2\n", "", ""},
        // The first line with content decides, as it decides the header: the
        // file has one column, so a later line of more is refused, not listed.
        {"more_fields_later", "# c\n1\n2,3\n", "",
         "line 3: '2,3' is not a finite number; the decimal mark must be a point"},
        {"more_blank_separated_fields_later", "# c\n1\n2 3\n", "",
         "line 3: '2 3' has 2 fields, but the file has 1 column"},
        {"column_given", "time,volts\n0,1\n", "volts", ""},
        {"column_given_by_number", "0 1\n", "2", ""},
        {"header", "# c\ntime volts\n0 1\n", "",
         "has 2 columns: 1 time, 2 volts; choose one with --column"},
        {"header_with_empty_name", "time,,v\n0,9,1\n", "",
         "has 3 columns: 1 time, 2 (no name), 3 v; choose one with --column"},
        {"bom_header", "\xEF\xBB\xBFtime,voltage\n0,1\n", "",
         "has 2 columns: 1 time, 2 voltage; choose one with --column"},
        {"no_header", "0, 0.5\n1e-12, -0.5\n", "",
         "has 2 columns, no header line names them: 1 (first value 0), 2 (first value 0.5); "
         "choose one with --column"},
        // Checked before any sample, so a bad later line does not hide it.
        {"bad_line_later", "0 1\nx y\n", "",
         "has 2 columns, no header line names them: 1 (first value 0), 2 (first value 1); "
         "choose one with --column"},
        {"wide", wide_header + "\n", "",
         "has 14 columns: 1 c1, 2 c2, 3 c3, 4 c4, 5 c5, 6 c6, 7 c7, 8 c8, 9 c9, 10 c10, 11 c11, "
         "12 c12 and 2 more; choose one with --column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        std::vector<double> samples;
        WaveFileInfo info;
        std::string error;
        const bool read = ReadWaveFile(path, c.column, samples, info, error, EmptyColumn::kOnly);
        EXPECT_EQ(read, c.error_tail.empty()) << error;
        if (!read) {
            EXPECT_EQ(error, "input file '" + path + "' " + c.error_tail);
        }
        // The columns are listed before any sample is read.
        if (c.error_tail.find("choose one with --column") != std::string::npos) {
            EXPECT_TRUE(samples.empty());
        }
    }
}

TEST_F(WaveFile, ReportsFilesThatCannotBeRead) {
    std::vector<double> samples;
    WaveFileInfo info;
    std::string error;
    const std::string missing = testing::TempDir() + "host_wave_does_not_exist";
    EXPECT_FALSE(ReadWaveFile(missing, "", samples, info, error));
    EXPECT_EQ(error, "cannot open input file '" + missing + "': No such file or directory");

    // Linux opens a folder and fails the first read; Windows refuses to open it.
    const std::string folder = testing::TempDir();
    EXPECT_FALSE(ReadWaveFile(folder, "", samples, info, error));
#ifdef _WIN32
    EXPECT_EQ(error, "cannot open input file '" + folder + "': Permission denied");
#else
    EXPECT_EQ(error, "cannot read input file '" + folder + "': Is a directory");
#endif
}

// The reader takes the file in chunks; lines that straddle a chunk's end
// must come out whole.  Line k holds k, so every sample checks itself.
TEST_F(WaveFile, ReadsLinesAcrossItsReadChunks) {
    constexpr std::size_t kLines = 100000;  // about 590 kB: several chunks
    std::string text;
    for (std::size_t k = 0; k < kLines; ++k) {
        text += std::to_string(k) + "\n";
    }
    std::vector<double> samples;
    WaveFileInfo info;
    std::string error;
    ASSERT_TRUE(ReadWaveFile(Write("long", text), "", samples, info, error)) << error;
    ASSERT_EQ(samples.size(), kLines);
    for (std::size_t k = 0; k < kLines; ++k) {
        ASSERT_EQ(samples[k], static_cast<double>(k)) << "line " << k + 1;
    }
}

TEST(ColumnNumber, IsDecimalDigitsOnly) {
    EXPECT_TRUE(IsColumnNumber("1"));
    EXPECT_TRUE(IsColumnNumber("12"));
    EXPECT_FALSE(IsColumnNumber(""));
    EXPECT_FALSE(IsColumnNumber("output"));
    EXPECT_FALSE(IsColumnNumber("-1"));
    EXPECT_FALSE(IsColumnNumber("2a"));
}

}  // namespace
}  // namespace quillon_host
