#pragma once

// The transcript of a model library's run, as the golden transcripts hold it
// and as tests that compare two runs bit for bit write it.

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/model_library.h"

namespace quillon_test {

// Everything one call writes to standard output and standard error.  Both
// file descriptors go to temporary files for the call, so the text of the C
// library's streams and of direct writes is caught alike.
class OutputCapture {
  public:
    OutputCapture() {
        std::fflush(stdout);
        std::fflush(stderr);
        Redirect(1, out_);
        Redirect(2, err_);
    }
    // Restores both descriptors and appends what was written, as runs of
    // equal lines, to `transcript`.
    void Finish(std::string& transcript) {
        std::fflush(stdout);
        std::fflush(stderr);
        transcript += Runs("out", Restore(1, out_));
        transcript += Runs("err", Restore(2, err_));
    }

  private:
#ifdef _WIN32
    // Under Wine, msvcrt's tmpfile now and then fails while other test
    // programs make theirs; GetTempFileNameA makes a file of a name no one
    // else has.  "D": deleted when closed.
    static std::FILE* TemporaryFile() {
        char folder[MAX_PATH];
        char path[MAX_PATH];
        if (GetTempPathA(MAX_PATH, folder) == 0) return nullptr;
        if (GetTempFileNameA(folder, "qt", 0, path) == 0) return nullptr;
        return std::fopen(path, "w+bD");
    }
    static int Dup(int fd) { return _dup(fd); }
    static int Dup2(int from, int to) { return _dup2(from, to); }
    static int FileNo(std::FILE* file) { return _fileno(file); }
    static int Close(int fd) { return _close(fd); }
#else
    static std::FILE* TemporaryFile() { return std::tmpfile(); }
    static int Dup(int fd) { return dup(fd); }
    static int Dup2(int from, int to) { return dup2(from, to); }
    static int FileNo(std::FILE* file) { return fileno(file); }
    static int Close(int fd) { return close(fd); }
#endif
    struct Saved {
        int saved_fd = -1;
        std::FILE* file = nullptr;
    };
    static void Redirect(int fd, Saved& s) {
        s.file = TemporaryFile();
        if (s.file == nullptr) ADD_FAILURE() << "no temporary file to capture descriptor " << fd;
        s.saved_fd = Dup(fd);
        if (s.file != nullptr) Dup2(FileNo(s.file), fd);
    }
    static std::string Restore(int fd, Saved& s) {
        std::string text;
        if (s.saved_fd >= 0) {
            Dup2(s.saved_fd, fd);
            Close(s.saved_fd);
        }
        if (s.file != nullptr) {
            std::rewind(s.file);
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, s.file)) > 0) text.append(buffer, n);
            std::fclose(s.file);
        }
        return text;
    }
    // "<tag> <count>x <line>" per run of equal lines; a last line without its
    // newline is marked.
    static std::string Runs(const char* tag, const std::string& text) {
        std::string result;
        std::size_t start = 0;
        std::string previous;
        long count = 0;
        auto flush = [&] {
            if (count > 0)
                result += std::string(tag) + " " + std::to_string(count) + "x " + previous;
        };
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            std::string line = end == std::string::npos ? text.substr(start) + " (no newline)\n"
                                                        : text.substr(start, end - start + 1);
            if (count > 0 && line == previous) {
                ++count;
            } else {
                flush();
                previous = line;
                count = 1;
            }
            start = end == std::string::npos ? text.size() : end + 1;
        }
        flush();
        return result;
    }
    Saved out_;
    Saved err_;
};

inline std::string Hex(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, bits);
    return text;
}

// Block sizes of the AMI_GetWave calls, repeated from the start until the
// wave is used up: single samples, odd sizes and the benchmark's size, so
// that every block boundary a block-wise path has is crossed.
inline constexpr std::size_t kBlockPattern[] = {1, 7, 1024, 3, 999, 16, 17};

// The transcript of one stimulus through one fresh instance: every return
// code, the AMI_Init message, what the library writes to standard output and
// standard error, and every output sample as the hex image of its bits.
inline std::string RunStimulus(const ModelLibrary& lib, const char* parameters, const char* label,
                               std::vector<double> wave) {
    std::string t =
        std::string("stimulus ") + label + " samples " + std::to_string(wave.size()) + "\n";
    Instance i;
    {
        OutputCapture capture;
        i = lib.Open(parameters);
        capture.Finish(t);
    }
    t += "init " + std::to_string(i.init_result) + "\n";
    t += std::string("msg ") + (i.msg != nullptr ? i.msg : "(none)") + "\n";
    std::vector<double> clock;
    std::size_t first = 0;
    for (std::size_t b = 0; first < wave.size(); ++b) {
        const std::size_t length =
            std::min(kBlockPattern[b % (sizeof kBlockPattern / sizeof kBlockPattern[0])],
                     wave.size() - first);
        clock.assign(length + 1, 0.0);
        OutputCapture capture;
        const long rc =
            lib.GetWave(i, wave.data() + first, static_cast<long>(length), clock.data());
        capture.Finish(t);
        t += "getwave " + std::to_string(first) + " " + std::to_string(length) + " " +
             std::to_string(rc) + " clock " + Hex(clock[0]) + "\n";
        first += length;
    }
    {
        OutputCapture capture;
        const long rc = lib.Close(i);
        capture.Finish(t);
        t += "close " + std::to_string(rc) + "\n";
    }
    for (std::size_t n = 0; n < wave.size(); ++n) {
        t += Hex(wave[n]);
        t += (n % 8 == 7 || n + 1 == wave.size()) ? "\n" : " ";
    }
    return t;
}

// The first line where two transcripts differ, for a readable failure.
inline std::string FirstDifference(const std::string& expected, const std::string& actual,
                                   const char* expected_label = "golden",
                                   const char* actual_label = "now") {
    std::istringstream e(expected);
    std::istringstream a(actual);
    std::string le;
    std::string la;
    for (int line = 1;; ++line) {
        const bool he = static_cast<bool>(std::getline(e, le));
        const bool ha = static_cast<bool>(std::getline(a, la));
        if (!he && !ha) return "no difference";
        if (!he || !ha || le != la) {
            return "line " + std::to_string(line) + "\n  " + expected_label + ": " +
                   (he ? le : "(end)") + "\n  " + actual_label + ": " + (ha ? la : "(end)");
        }
    }
}

}  // namespace quillon_test
