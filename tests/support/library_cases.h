#pragma once

// The table of library cases: one row per model library of the Linux build,
// written in tests/library_cases.cmake (which describes the fields) and
// generated into library_case_rows.h.  A target that includes this links
// quillon_library_cases (CMake).

#include <string>
#include <vector>

namespace quillon_test {

// A parameter string whose selector names no input of its multiplexer.
struct FailingRun {
    const char* parameters;
    const char* mux_line;  // what the multiplexer writes on each call, without the newline
};

struct LibraryCase {
    const char* library;                     // CMake target name
    const char* model;                       // parameter root, named in every sentence
    std::vector<const char*> parameters;     // in reading order
    const char* full;                        // every parameter given, all readable and valid
    std::vector<const char*> varied;         // valid settings away from the defaults
    std::vector<const char*> failing_setup;  // values that Setup refuses
    std::vector<FailingRun> failing_run;     // AMI_Init succeeds, every Run fails
    const char* unbalanced;                  // closing bracket missing: the parser rejects it
};

}  // namespace quillon_test

#include "library_case_rows.h"  // generated: quillon_test::LibraryCases()

namespace quillon_test {

// The row of `library`, or null when it has none.
inline const LibraryCase* FindLibraryCase(const std::string& library) {
    for (const LibraryCase& row : LibraryCases()) {
        if (library == row.library) return &row;
    }
    return nullptr;
}

}  // namespace quillon_test
