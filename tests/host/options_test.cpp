/*
 * Tests the command-line parser of ami_host through a helper that supplies the program name, so
 * each case lists only the arguments. Each case starts from a fresh Options and error string, and
 * checks either the fields ParseArguments filled or the exact error text it returned. The tests
 * cover options read into fields, defaults, pairing of --params with --lib by order, --help taking
 * precedence, checks on numbers, options missing their value, rules that span the whole line, and
 * how --out takes its name. Together they show that number and value errors are reported as each
 * option is read, ahead of the rules checked once the line is done.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon_host {
namespace {

// Runs the parser on a command line given without the program name.
bool Parse(const std::vector<std::string>& line, Options& options, std::string& error) {
    // argv[0] holds the program name, as main receives it, so the parser sees the same layout as a
    // real command line. The pointers point into `line`, which outlives the call.
    std::vector<const char*> argv = {"ami_host"};
    for (const std::string& argument : line) {
        argv.push_back(argument.c_str());
    }
    // The size goes in as argc, and this count includes the program name.
    return ParseArguments(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(ParseArguments, ReadsEveryOptionIntoItsField) {
    Options options;
    std::string error;
    ASSERT_TRUE(
        Parse({"--lib", "tx.so", "--prbs", "31", "--bits", "5", "--sample-interval", "2e-12",
               "--bit-time", "5e-11", "--block", "7", "--amplitude", "-0.25", "--out", "r.csv"},
              options, error))
        << error;
    // A single --lib with no --params still makes one library, and its parameters are empty.
    ASSERT_EQ(options.libraries.size(), 1u);
    EXPECT_EQ(options.libraries[0].path, "tx.so");
    EXPECT_EQ(options.libraries[0].parameters, "");
    EXPECT_EQ(options.stimulus, StimulusKind::kPrbs);
    EXPECT_EQ(options.prbs_order, 31);
    EXPECT_EQ(options.prbs_bits, 5u);
    EXPECT_EQ(options.sample_interval_s, 2e-12);
    EXPECT_EQ(options.bit_time_s, 5e-11);
    EXPECT_EQ(options.block_size, 7u);
    EXPECT_EQ(options.amplitude, -0.25);
    EXPECT_EQ(options.out_path, "r.csv");
    EXPECT_FALSE(options.help);

    // A second, separate Options shows that --wave selects the file stimulus, and that --column
    // sets both the column text and column_given.
    Options wave;
    ASSERT_TRUE(Parse({"--lib", "rx.so", "--wave", "in.csv", "--column", "volts"}, wave, error))
        << error;
    EXPECT_EQ(wave.stimulus, StimulusKind::kFile);
    EXPECT_EQ(wave.input_path, "in.csv");
    EXPECT_EQ(wave.column, "volts");
    EXPECT_TRUE(wave.column_given);
    // The defaults of everything the line leaves out.
    EXPECT_EQ(wave.sample_interval_s, 1e-12);
    EXPECT_EQ(wave.bit_time_s, 1e-10);
    EXPECT_EQ(wave.block_size, 1024u);
    EXPECT_EQ(wave.amplitude, 0.5);
    EXPECT_EQ(wave.out_path, "out.csv");
}

// The k-th --params belongs to the k-th --lib wherever each stands on the line, so params_first
// pairs (A) with a.so. Libraries beyond the last --params get an empty string. More --params than
// --lib is an error, which RejectsLinesThatMakeNoRun checks.
TEST(ParseArguments, PairsTheNthParamsWithTheNthLib) {
    struct Case {
        const char* name;
        std::vector<std::string> line;
        std::vector<ChainLibrary> expected;
    };
    const Case cases[] = {
        {"interleaved",
         {"--lib", "a.so", "--params", "(A)", "--lib", "b.so", "--params", "(B)", "--step", "4"},
         {{"a.so", "(A)"}, {"b.so", "(B)"}}},
        {"params_first",
         {"--params", "(A)", "--params", "(B)", "--lib", "a.so", "--lib", "b.so", "--step", "4"},
         {{"a.so", "(A)"}, {"b.so", "(B)"}}},
        {"fewer_params",
         {"--lib", "a.so", "--lib", "b.so", "--params", "(A)", "--step", "4"},
         {{"a.so", "(A)"}, {"b.so", ""}}},
        // Blanks and brackets pass untouched, and an empty string is a string.
        {"kept_as_given",
         {"--lib", "a.so", "--params", " (A (x \"1 2\")) ", "--lib", "a.so", "--params", "",
          "--step", "4"},
         {{"a.so", " (A (x \"1 2\")) "}, {"a.so", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        std::string error;
        ASSERT_TRUE(Parse(c.line, options, error)) << error;
        ASSERT_EQ(options.libraries.size(), c.expected.size());
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(options.libraries[k].path, c.expected[k].path);
            EXPECT_EQ(options.libraries[k].parameters, c.expected[k].parameters);
        }
    }
}

TEST(ParseArguments, HelpWinsOverTheRestOfTheLine) {
    const std::vector<std::string> lines[] = {
        {"--help"}, {"-h"}, {"--step", "4", "--help", "--bogus"}, {"--lib", "a.so", "-h"}};
    for (const std::vector<std::string>& line : lines) {
        // The last argument labels each line, for example "--bogus" for the third line and "-h"
        // for the fourth.
        SCOPED_TRACE(line.back());
        Options options;
        std::string error;
        // An unknown option after --help does not make the parse fail, as the third line shows.
        EXPECT_TRUE(Parse(line, options, error));
        EXPECT_TRUE(options.help);
    }
    // Read in order: a bad option before --help is still an error.
    Options options;
    std::string error;
    EXPECT_FALSE(Parse({"--bogus", "--help"}, options, error));
    EXPECT_EQ(error, "unknown option '--bogus'");
}

// Every case follows a valid --lib and --wave, so the bad value is the only fault on the line. The
// results show that these checks run as each option is read. "--bits -3" gives the number error
// rather than "--bits goes only with --prbs". Counts have a limit of 100000000, and a value too
// large for any integer still gets that limit message. An over-large --prbs, by contrast, is
// simply a wrong order.
TEST(ParseArguments, RejectsBadNumbersWithTheOptionAndTheText) {
    struct Case {
        std::string option;
        std::string value;
        std::string error;
    };
    const std::string seconds = " needs a positive number of seconds, not '";
    const std::string count = " needs a positive whole number, not '";
    const std::string order = "--prbs needs an order of 7, 9, 11, 15, 23 or 31, not '";
    const std::string column = "--column needs a column number from 1 or a column name, not '";
    const Case cases[] = {
        {"--sample-interval", "-1e-12", "--sample-interval" + seconds + "-1e-12'"},
        {"--sample-interval", "0", "--sample-interval" + seconds + "0'"},
        {"--sample-interval", "1e-12s", "--sample-interval" + seconds + "1e-12s'"},
        {"--sample-interval", " 1e-12", "--sample-interval" + seconds + " 1e-12'"},
        {"--sample-interval", "", "--sample-interval" + seconds + "'"},
        {"--bit-time", "nan", "--bit-time" + seconds + "nan'"},
        {"--bit-time", "inf", "--bit-time" + seconds + "inf'"},
        {"--bit-time", "1e999", "--bit-time" + seconds + "1e999'"},
        {"--block", "0", "--block" + count + "0'"},
        {"--block", "-5", "--block" + count + "-5'"},
        {"--block", "+5", "--block" + count + "+5'"},
        {"--block", "1.5", "--block" + count + "1.5'"},
        {"--block", "12abc", "--block" + count + "12abc'"},
        // Too large for any count is over the limit, not malformed.
        {"--block", "99999999999999999999999",
         "--block 99999999999999999999999 is over the limit of 100000000 samples"},
        {"--block", "100000001", "--block 100000001 is over the limit of 100000000 samples"},
        {"--step", "100000001", "--step 100000001 is over the limit of 100000000 samples"},
        {"--impulse", "0", "--impulse" + count + "0'"},
        {"--bits", "-3", "--bits" + count + "-3'"},
        {"--bits", "000", "--bits" + count + "000'"},
        {"--bits", "100000001", "--bits 100000001 is over the limit of 100000000 bits"},
        {"--bits", "99999999999999999999",
         "--bits 99999999999999999999 is over the limit of 100000000 bits"},
        {"--prbs", "8", order + "8'"},
        {"--prbs", "0", order + "0'"},
        {"--prbs", "7.0", order + "7.0'"},
        {"--prbs", "99999999999999999999", order + "99999999999999999999'"},
        {"--amplitude", "inf", "--amplitude needs a finite number, not 'inf'"},
        {"--amplitude", "0.5V", "--amplitude needs a finite number, not '0.5V'"},
        {"--column", "0", column + "0'"},
        {"--column", "00", column + "00'"},
        {"--column", "", column + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option + " '" + c.value + "'");
        Options options;
        std::string error;
        // --column is allowed here only because --wave comes before it.
        EXPECT_FALSE(
            Parse({"--lib", "a.so", "--wave", "in.csv", c.option, c.value}, options, error));
        EXPECT_EQ(error, c.error);
    }
}

// Each option is the last argument, with nothing after it to take as its value. The line before it
// is already a complete run, so "needs a value" is the only error possible.
TEST(ParseArguments, EveryOptionWithAValueNeedsOne) {
    const char* const value_options[] = {
        "--lib",       "--params", "--sample-interval", "--bit-time", "--block", "--prbs",
        "--bits",      "--step",   "--impulse",         "--wave",     "--input", "--column",
        "--amplitude", "--out"};
    for (const char* option : value_options) {
        SCOPED_TRACE(option);
        Options options;
        std::string error;
        EXPECT_FALSE(Parse({"--lib", "a.so", "--step", "4", option}, options, error));
        EXPECT_EQ(error, std::string(option) + " needs a value");
    }
}

// Each line fails a single rule, and the error names that rule. "-x" is called an unexpected
// argument rather than an unknown option, so a single-dash word other than -h is not read as an
// option.
TEST(ParseArguments, RejectsLinesThatMakeNoRun) {
    struct Case {
        const char* name;
        std::vector<std::string> line;
        std::string error;
    };
    const Case cases[] = {
        {"unknown_option",
         {"--lib", "a.so", "--step", "4", "--speed", "3"},
         "unknown option '--speed'"},
        {"stray_argument",
         {"--lib", "a.so", "--step", "4", "extra"},
         "unexpected argument 'extra'"},
        {"single_dash", {"--lib", "a.so", "--step", "4", "-x"}, "unexpected argument '-x'"},
        {"no_lib", {"--step", "4"}, "give at least one --lib"},
        {"too_many_params",
         {"--lib", "a.so", "--params", "a", "--params", "b", "--step", "4"},
         "more --params than --lib"},
        {"no_stimulus",
         {"--lib", "a.so"},
         "give a stimulus: --prbs ORDER --bits N, --step N, --impulse N or --wave FILE"},
        {"two_stimuli",
         {"--lib", "a.so", "--step", "4", "--impulse", "4"},
         "give only one of --prbs, --step, --impulse, --wave"},
        {"wave_and_input",
         {"--lib", "a.so", "--wave", "a", "--input", "b"},
         "give only one of --prbs, --step, --impulse, --wave"},
        {"prbs_without_bits", {"--lib", "a.so", "--prbs", "7"}, "--prbs needs --bits N"},
        {"bits_without_prbs",
         {"--lib", "a.so", "--step", "4", "--bits", "3"},
         "--bits goes only with --prbs"},
        {"column_without_wave",
         {"--lib", "a.so", "--step", "4", "--column", "2"},
         "--column goes only with --wave"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        std::string error;
        EXPECT_FALSE(Parse(c.line, options, error));
        EXPECT_EQ(error, c.error);
    }
}

// --out takes the next argument as its file name, whatever it looks like;
// only an empty name is refused, after the rest of the line is read.
TEST(ParseArguments, OutTakesAnyNonEmptyName) {
    struct Case {
        const char* name;
        std::vector<std::string> line;
        bool ok;
        std::string out_or_error;
    };
    // dash_name shows that "--help" after --out is a file name, so help stays unset.
    // empty_then_other_error shows that the empty name is checked last, so the --bits rule is
    // reported first. In option_taken_as_name, --out takes "--step" as its name, which leaves "4"
    // as a stray argument.
    const Case cases[] = {
        {"default", {"--lib", "a.so", "--step", "4"}, true, "out.csv"},
        {"last_one_counts",
         {"--lib", "a.so", "--out", "a.csv", "--step", "4", "--out", "b.csv"},
         true,
         "b.csv"},
        {"dash_name", {"--lib", "a.so", "--step", "4", "--out", "--help"}, true, "--help"},
        {"device", {"--lib", "a.so", "--step", "4", "--out", "/dev/stdout"}, true, "/dev/stdout"},
        {"empty", {"--lib", "a.so", "--step", "4", "--out", ""}, false, "--out needs a file name"},
        {"empty_then_other_error",
         {"--lib", "a.so", "--out", "", "--bits", "3", "--step", "4"},
         false,
         "--bits goes only with --prbs"},
        {"option_taken_as_name",
         {"--lib", "a.so", "--out", "--step", "4"},
         false,
         "unexpected argument '4'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        std::string error;
        EXPECT_EQ(Parse(c.line, options, error), c.ok);
        // A run that succeeds is judged by out_path and a run that fails by its error, so the one
        // string in each case serves both.
        EXPECT_EQ(c.ok ? options.out_path : error, c.out_or_error);
    }
}

}  // namespace
}  // namespace quillon_host
