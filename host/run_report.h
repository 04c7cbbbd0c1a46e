#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillon_host {

// How the host shows what happens in a run to the person watching it.

// A model's message text cut into sentences, one per element, without the
// blanks around them: a sentence ends at a period followed by a blank, and
// at a line end.  A text without either is one sentence; empty pieces are
// dropped.
std::vector<std::string> SplitSentences(const std::string& text);

// A progress line for a terminal: nothing during the first `delay_s` seconds
// of a run (a short run stays quiet), then at most one update each
// `interval_s` seconds.  It only builds the texts; the caller writes them to
// standard error, and only when that is a terminal, since the carriage
// returns that redraw the line would litter a log file.
class ProgressLine {
  public:
    static constexpr double kDefaultDelaySeconds = 3.0;
    static constexpr double kDefaultIntervalSeconds = 1.0;

    explicit ProgressLine(double delay_s = kDefaultDelaySeconds,
                          double interval_s = kDefaultIntervalSeconds)
        : delay_s_(delay_s), interval_s_(interval_s) {}

    // The text that redraws the line for `done` of `total` items of the
    // stage `what`, `elapsed_s` seconds into the run; empty when no update
    // is due.
    std::string Update(const char* what, std::size_t done, std::size_t total, double elapsed_s);

    // The text that wipes the line out again; empty when none was shown.
    std::string Clear();

  private:
    double delay_s_;
    double interval_s_;
    double last_shown_s_ = 0.0;
    std::size_t shown_length_ = 0;
};

// True when standard error is a terminal.
bool StderrIsTerminal();

}  // namespace quillon_host
