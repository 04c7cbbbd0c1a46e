#pragma once

// Caps the instruction-set level of the block-wise kernels inside a loaded
// model library, or sets it to the per-sample level at which the entry
// points fire Run once per sample, so a test or benchmark can run every
// path through the real entry points.  The library exports the cap as
// kCapSimdLevelHook (blocks/fir_kernel.h).  Instances initialised afterwards
// use the capped level.

#include <dlfcn.h>

#include <string>

#include "blocks/fir_kernel.h"

namespace quillon_test {

inline bool CapLibrarySimdLevel(const std::string& library_path,
                                QuillonModelBuilder::SimdLevel level) {
    void* handle = dlopen(library_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;  // not loaded
    using Cap = void (*)(int);
    auto cap = reinterpret_cast<Cap>(dlsym(handle, kCapSimdLevelHook));
    if (cap != nullptr) cap(static_cast<int>(level));
    dlclose(handle);
    return cap != nullptr;
}

}  // namespace quillon_test
