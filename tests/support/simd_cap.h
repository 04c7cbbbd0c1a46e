#pragma once

// Caps the instruction-set level of the block-wise kernels inside a loaded
// model library, so a test or benchmark can run every path the processor
// offers through the real entry points.  The library exports its global
// symbols; the cap is its QuillonModelBuilder::CapSimdLevel, found by its
// mangled name.  Instances initialised afterwards use the capped level.

#include <dlfcn.h>

#include <string>

#include "blocks/fir_kernel.h"

namespace quillon_test {

inline bool CapLibrarySimdLevel(const std::string& library_path,
                                QuillonModelBuilder::SimdLevel level) {
    void* handle = dlopen(library_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;  // not loaded
    using Cap = void (*)(QuillonModelBuilder::SimdLevel);
    auto cap = reinterpret_cast<Cap>(
        dlsym(handle, "_ZN19QuillonModelBuilder12CapSimdLevelENS_9SimdLevelE"));
    if (cap != nullptr) cap(level);
    dlclose(handle);
    return cap != nullptr;
}

}  // namespace quillon_test
