/*
 * Checks two parts of the host's run report: SplitSentences, which breaks a model's message text
 * into trimmed sentences, and ProgressLine, which limits how often a one-line progress display is
 * redrawn and returns the exact characters to print, carriage returns and blank padding included.
 * Each case or call is compared with an exact expected string.
 */
#include "host/run_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon_host {
namespace {

TEST(SplitSentences, PutsEachSentenceOnItsOwn) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    };
    // As these cases show, a period ends a sentence only where whitespace or the end of the text
    // follows it, so 1.2.3 and Halvern.PRE stay whole, LF and CRLF line ends also split, and input
    // of blanks only gives no sentences.
    const Case cases[] = {
        {"empty", "", {}},
        {"blanks_only", "  \n ", {}},
        {"one_without_end", "Ready", {"Ready"}},
        {"one_with_blank",
         "Fake will fail every AMI_GetWave. ",
         {"Fake will fail every AMI_GetWave."}},
        // The models' own texts: two blanks inside, one at the end.
        {"model_text",
         "The IBIS-AMI model, Halvern, is unable to initialize the parameter PRE from the "
         "AMI_Init arguments.  The model will use the default setting. Error occurred in "
         "Halvern::Setup(). ",
         {"The IBIS-AMI model, Halvern, is unable to initialize the parameter PRE from the "
          "AMI_Init arguments.",
          "The model will use the default setting.", "Error occurred in Halvern::Setup()."}},
        // A period inside a number or a name ends nothing.
        {"inner_periods",
         "Version 1.2.3 of Halvern.PRE is set. Next",
         {"Version 1.2.3 of Halvern.PRE is set.", "Next"}},
        {"line_ends", "first line\r\nsecond line\n", {"first line", "second line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitSentences(c.text), c.expected);
    }
}

TEST(ProgressLine, StaysQuietAtFirstThenUpdatesAtMostOncePerInterval) {
    // The calls show the first argument as the quiet time before any line appears and the second
    // as the least gap between lines: 2.99 s prints nothing, 3.0 s prints, 3.9 s is held back and
    // 4.0 s prints again.
    ProgressLine progress(3.0, 1.0);
    EXPECT_EQ(progress.Clear(), "");  // nothing shown yet, nothing to wipe
    EXPECT_EQ(progress.Update("running", 10, 200, 0.5), "");
    EXPECT_EQ(progress.Update("running", 50, 200, 2.99), "");
    // The percent is right-aligned in three places, so 60 of 200 gives " 30%", and the elapsed
    // time is in whole seconds.
    const std::string first = "ami_host: running  30% (60 of 200), 3 s";
    EXPECT_EQ(progress.Update("running", 60, 200, 3.0), "\r" + first);
    EXPECT_EQ(progress.Update("running", 70, 200, 3.9), "");
    const std::string second = "ami_host: running 100% (200 of 200), 4 s";
    EXPECT_EQ(progress.Update("running", 200, 200, 4.0), "\r" + second);
    // A shorter line blanks out the rest of the longer one before it.
    const std::string third = "ami_host: writing   5% (1 of 20), 5 s";
    // The previous line is 3 characters longer, "(200 of 200)" against "(1 of 20)", so 3 blanks
    // follow.
    EXPECT_EQ(progress.Update("writing", 1, 20, 5.0),
              "\r" + third + std::string(second.size() - third.size(), ' '));
    // Clearing moves to the line start, blanks exactly the last line shown, then returns to the
    // start.
    EXPECT_EQ(progress.Clear(), "\r" + std::string(third.size(), ' ') + "\r");
    EXPECT_EQ(progress.Clear(), "");
}

}  // namespace
}  // namespace quillon_host
