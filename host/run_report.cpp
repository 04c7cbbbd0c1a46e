/*
 * Turns a run's events into text for the person watching. SplitSentences cuts a model's message
 * into trimmed pieces. ProgressLine builds carriage-return redraws and a matching wipe, and
 * StderrIsTerminal tells the caller whether to write them at all. Update and Clear share
 * shown_length_: each Update pads over what the last draw left, and after Clear the next Update
 * skips the interval wait.
 */
#include "host/run_report.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quillon_host {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Narrows [begin, end) past blanks at both ends and keeps the piece only if something remains, so
// blank lines and the blank after ". " add nothing.
void AddTrimmed(std::vector<std::string>& sentences, const std::string& text, std::size_t begin,
                std::size_t end) {
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    if (end > begin) {
        sentences.push_back(text.substr(begin, end - begin));
    }
}

}  // namespace

std::vector<std::string> SplitSentences(const std::string& text) {
    std::vector<std::string> sentences;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            AddTrimmed(sentences, text, begin, i);
            begin = i + 1;
        } else if (text[i] == '.' && i + 1 < text.size() && text[i + 1] == ' ') {
            // The period stays with its sentence: "Done. Next" gives "Done." and "Next", the blank
            // being trimmed from the second piece.
            AddTrimmed(sentences, text, begin, i + 1);
            begin = i + 1;
        }
    }
    // The tail after the last break is a sentence too; an empty text gives an empty vector.
    AddTrimmed(sentences, text, begin, text.size());
    return sentences;
}

std::string ProgressLine::Update(const char* what, std::size_t done, std::size_t total,
                                 double elapsed_s) {
    // The interval test applies only once something is shown, so the first draw comes as soon as
    // delay_s_ has passed.
    if (elapsed_s < delay_s_ || (shown_length_ > 0 && elapsed_s - last_shown_s_ < interval_s_)) {
        return "";
    }
    last_shown_s_ = elapsed_s;
    // With total 0 the stage counts as complete, 100%, instead of dividing by zero.
    const double percent =
        total > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 100.0;
    char text[160];
    const int length = std::snprintf(text, sizeof text, "ami_host: %s %3.0f%% (%zu of %zu), %.0f s",
                                     what, percent, done, total, elapsed_s);
    // snprintf returns the untruncated length, so it is capped at the buffer's 159 characters; a
    // negative result gives an empty line.
    const std::size_t fitted =
        length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof text - 1);
    std::string line(text, fitted);
    const std::size_t drawn = line.size();
    // Blanks over what is left of a longer earlier line.
    if (drawn < shown_length_) {
        // A 38-character line after a 40-character one gets 2 blanks, yet shown_length_ becomes
        // 38, since only the text needs wiping later.
        line.append(shown_length_ - drawn, ' ');
    }
    shown_length_ = drawn;
    return "\r" + line;
}

std::string ProgressLine::Clear() {
    if (shown_length_ == 0) {
        return "";
    }
    // The second carriage return leaves the cursor at column 0 for whatever the caller writes
    // next.
    std::string text = "\r" + std::string(shown_length_, ' ') + "\r";
    shown_length_ = 0;
    return text;
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace quillon_host
