#pragma once

#include <cstdio>
#include <string>

namespace quillon_host {

// The file a run writes.  A regular file (or a name not yet taken) is written
// under "<name>.partial" beside it and renamed over it when complete, so a
// reader never sees half a file, and a run that stops early leaves no earlier
// result behind under the name.  Anything else that is not a folder (a
// terminal, a pipe, a device such as /dev/stdout) is written in place and
// never removed: renaming over it or deleting it would break the system, not
// the run.  Errors are one line of text naming the path as given.
class OutputTarget {
  public:
    OutputTarget() = default;
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Checks that the output can be written and opens the file that the
    // run's result goes to; run before anything else happens.  Fails on a
    // folder and on a file that cannot be opened for writing.
    bool Claim(const std::string& path, std::string& error);

    // The open file, from a successful Claim until Commit or Abandon.
    std::FILE* file() const { return file_; }

    // The file being written under a name of its own ("<name>.partial"),
    // which an interrupted run removes; empty for an output written in place.
    std::string partial_path() const { return in_place_ ? "" : write_path_; }

    // Closes the file and puts it in place.  On failure the output is
    // abandoned.
    bool Commit(std::string& error);

    // Closes the file and, unless it is written in place or already
    // committed, removes the partial file and the result of an earlier run.
    // The destructor abandons an output that is still open.
    void Abandon();

  private:
    std::string shown_;
    std::string target_;
    std::string write_path_;
    std::FILE* file_ = nullptr;
    bool in_place_ = false;
    bool committed_ = false;
};

// True when both paths name one existing file.  Abandoning the output
// removes the file under its name, so it must never be the run's input.
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace quillon_host
