#pragma once

// The model libraries of this build by their CMake target names.  A target
// that includes this calls quillon_model_library_paths (CMake), which
// generates the list and builds the libraries first.

#include <string>
#include <vector>

#include "model_library_paths.h"  // generated: kModelLibraryPaths

namespace quillon_test {

// The file of `library`; empty when the build makes no such library.
inline std::string LibraryPath(const std::string& library) {
    for (const ModelLibraryPath& entry : kModelLibraryPaths) {
        if (library == entry.name) return entry.path;
    }
    return "";
}

// Every model library of the build, in the order the build defines them.
inline std::vector<std::string> BuiltLibraries() {
    std::vector<std::string> names;
    for (const ModelLibraryPath& entry : kModelLibraryPaths) names.push_back(entry.name);
    return names;
}

}  // namespace quillon_test
