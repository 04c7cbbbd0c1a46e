// The inputs the entry-point fuzzer once failed on (fuzz/regressions) and its
// seed corpus (fuzz/corpus), replayed through every model library of this
// build, loaded as a simulator loads it.  A broken promise aborts (see
// fuzz/ami_drive.h); the last file named on stdout is the input.

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/ami_drive.h"
#include "tests/models/library_probe.h"

namespace {

// Returns the path of every file under dir, searching subdirectories to any depth and skipping
// each entry whose name starts with a dot, which covers "." and "..". A dir that cannot be opened
// gives an empty list, so a missing directory looks the same as an empty one.
std::vector<std::string> FilesUnder(const std::string& dir) {
    std::vector<std::string> files;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return files;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string path = dir + "/" + e->d_name;
        // Whether opendir succeeds is the test for a directory. The handle is closed at once,
        // because the recursive call opens the directory again.
        if (DIR* sub = opendir(path.c_str())) {
            closedir(sub);
            const std::vector<std::string> inner = FilesUnder(path);
            files.insert(files.end(), inner.begin(), inner.end());
        } else {
            files.push_back(path);
        }
    }
    closedir(d);
    // Sorting gives a replay order that does not depend on readdir order, so the file printed last
    // before an abort is the same input on every run.
    std::sort(files.begin(), files.end());
    return files;
}

class AmiFuzzRegression : public testing::TestWithParam<std::string> {};

TEST_P(AmiFuzzRegression, SavedInputsKeepEveryPromise) {
    quillon_test::ModelLibrary lib(quillon_test::LibraryPath(GetParam()));
    ASSERT_TRUE(lib.loaded());
    const quillon_fuzz::AmiEntryPoints ami = {lib.library().init_function(),
                                              lib.library().get_wave_function(),
                                              lib.library().close_function()};
    std::vector<std::string> inputs = FilesUnder(QUILLON_REGRESSIONS_DIR);
    // Only the regressions directory must hold something. The seed corpus may be empty, and its
    // files run after the regressions.
    ASSERT_FALSE(inputs.empty()) << "no inputs in " << QUILLON_REGRESSIONS_DIR;
    const std::vector<std::string> seeds = FilesUnder(QUILLON_CORPUS_DIR);
    inputs.insert(inputs.end(), seeds.begin(), seeds.end());

    const quillon_test::SilencedStderr silenced;  // the models' own diagnostics
    for (const std::string& file : inputs) {
        // The name is flushed before Drive runs, so it has reached stdout even if Drive aborts
        // partway through this input.
        std::printf("replaying %s\n", file.c_str());
        std::fflush(stdout);
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        quillon_fuzz::Drive(ami, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

// Each instance is named after its library name. Google Test accepts such a name only if it
// contains letters, digits and underscores alone.
INSTANTIATE_TEST_SUITE_P(EveryLibrary, AmiFuzzRegression,
                         testing::ValuesIn(quillon_test::BuiltLibraries()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
