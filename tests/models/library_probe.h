#pragma once

// What the robustness tests learn about a model library without a table
// written for it: its model name and parameter names, from the sentences
// AMI_Init writes for an empty parameter string, and its real parameter
// strings, from the fuzz seed corpus (every seed whose root is the model).
// A library added to the build is covered without editing any test.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/library_path.h"
#include "tests/support/model_library.h"

namespace quillon_test {

struct ProbedLibrary {
    std::string name;
    std::string path;
    std::string model;                    // parameter root
    std::vector<std::string> parameters;  // in reading order
    std::vector<std::string> seeds;       // valid parameter strings of the model
};

// The sentences "The IBIS-AMI model, <model>, is unable to initialize the
// parameter <p> from the AMI_Init arguments.  ..." of an empty string.
inline bool ParseUnreadableSentences(const std::string& msg, ProbedLibrary& out) {
    const std::string head = "The IBIS-AMI model, ";
    const std::string middle = ", is unable to initialize the parameter ";
    const std::string tail =
        " from the AMI_Init arguments.  The model will use the default setting. ";
    size_t pos = 0;
    while (pos < msg.size()) {
        if (msg.compare(pos, head.size(), head) != 0) return false;
        const size_t m = msg.find(middle, pos + head.size());
        const size_t t = msg.find(tail, pos);
        if (m == std::string::npos || t == std::string::npos || t < m) return false;
        out.model = msg.substr(pos + head.size(), m - pos - head.size());
        out.parameters.push_back(msg.substr(m + middle.size(), t - m - middle.size()));
        pos = t + tail.size();
    }
    return !out.model.empty();
}

// Seed files (text up to the first NUL) whose root is `model`.
inline std::vector<std::string> SeedsOf(const std::string& model) {
    std::vector<std::string> seeds;
    const std::string root = std::string(QUILLON_CORPUS_DIR);
    DIR* top = opendir(root.c_str());
    if (top == nullptr) return seeds;
    std::vector<std::string> files;
    while (dirent* d = readdir(top)) {
        if (d->d_name[0] == '.') continue;
        const std::string dir = root + "/" + d->d_name;
        if (DIR* sub = opendir(dir.c_str())) {
            while (dirent* f = readdir(sub)) {
                if (f->d_name[0] != '.') files.push_back(dir + "/" + f->d_name);
            }
            closedir(sub);
        }
    }
    closedir(top);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text = text.substr(0, text.find('\0'));
        const size_t start = text.find_first_not_of(" \t\r\n");
        if (start == std::string::npos || text[start] != '(') continue;
        const size_t name_end = text.find_first_of(" \t\r\n()", start + 1);
        if (name_end == std::string::npos) continue;
        if (text.compare(start + 1, name_end - start - 1, model) != 0) continue;
        seeds.push_back(text);
    }
    return seeds;
}

// Fails the current test (with an empty model name) when the library does
// not load or its empty-string sentences cannot be read.
inline ProbedLibrary Probe(const ModelLibrary& lib, const std::string& name) {
    ProbedLibrary p;
    p.name = name;
    p.path = LibraryPath(name);
    Instance i = lib.Open("");
    EXPECT_EQ(i.init_result, 1);
    const std::string msg = i.msg != nullptr ? i.msg : "";
    EXPECT_EQ(lib.Close(i), 1);
    if (!ParseUnreadableSentences(msg, p)) {
        ADD_FAILURE() << name << ": cannot read the model name from \"" << msg << "\"";
        p.model.clear();
        return p;
    }
    p.seeds = SeedsOf(p.model);
    p.seeds.insert(p.seeds.begin(), "(" + p.model + ")");
    return p;
}

// Sends stderr to /dev/null while it lives.
class SilencedStderr {
  public:
    SilencedStderr() : saved_(dup(2)) {
        std::fflush(stderr);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 2);
            close(null_fd);
        }
    }
    ~SilencedStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
    }
    SilencedStderr(const SilencedStderr&) = delete;
    SilencedStderr& operator=(const SilencedStderr&) = delete;

  private:
    int saved_;
};

// Parameter strings of three families, drawn from `rng`:
//   valid    a real string of the model;
//   partial  a real string cut short, or the root with a few parameters
//            given values of every kind (some in range, some not);
//   broken   wrong roots, unbalanced or deep parentheses, stray bytes,
//            numbers no type holds, a long run of text.
class ParameterStrings {
  public:
    explicit ParameterStrings(const ProbedLibrary& lib) : lib_(lib) {}

    enum Family { kValid, kPartial, kBroken, kFamilyCount };

    std::string Draw(Family family, std::mt19937& rng) const {
        auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
        const std::string& seed = lib_.seeds[pick(lib_.seeds.size())];
        switch (family) {
            case kValid:
                return seed;
            case kPartial: {
                if (rng() % 2 == 0) return seed.substr(0, pick(seed.size() + 1));
                std::string s = "(" + lib_.model;
                const size_t count = pick(lib_.parameters.size() + 1);
                for (size_t k = 0; k < count; ++k) {
                    s += " (" + lib_.parameters[pick(lib_.parameters.size())] + " " +
                         kValues[pick(std::size(kValues))] + ")";
                }
                return s + ")";
            }
            default:
                break;
        }
        const std::string p = lib_.parameters.empty() ? "X" : lib_.parameters[0];
        switch (pick(9)) {
            case 0:
                return "(Other_" + lib_.model + " (" + p + " 1))";
            case 1:
                return std::string(1 + pick(64), '(') + lib_.model;
            case 2:
                return "(" + lib_.model + " (" + p + " 1)))))";
            case 3: {
                std::string s;
                for (size_t n = 0, len = pick(200); n < len; ++n)
                    s += static_cast<char>(1 + pick(255));
                return s;
            }
            case 4: {
                const int depth = 100 + static_cast<int>(pick(2000));
                return std::string(depth, '(') + lib_.model + std::string(depth, ')');
            }
            case 5:
                return "(" + lib_.model + " (" + p + " " + std::string(4000, '9') + "))";
            case 6:
                return "(" + lib_.model + " (" + p + " 1 2 3) (" + p + ") (" + p + " \"\"))";
            case 7:
                return "(" + lib_.model + " (" + p + " \"unterminated))";
            default:
                return std::string(20000, ' ') + "(" + lib_.model + std::string(20000, '\t') + ")";
        }
    }

  private:
    static constexpr const char* kValues[] = {
        "0",     "1",          "2",           "3",           "4",       "-1",       "7",
        "15",    "100",        "1e10",        "-1e10",       "0.5",     "1e308",    "-1e-308",
        "1e999", "2147483647", "-2147483648", "99999999999", "\"Typ\"", "\"Fast\"", "\"Slow\"",
        "\"\"",  "Typ",        "True",        "False",       "nan",     "-inf",     "0x10",
    };
    const ProbedLibrary& lib_;
};

}  // namespace quillon_test
