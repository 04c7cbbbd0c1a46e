#pragma once

#include <cstdio>
#include <exception>
#include <new>

namespace quillon_host {

// The body of a program's main: runs `run` and turns anything that escapes
// it (a failure to allocate the waveforms or a text, above all) into one
// line on standard error and exit status 1, not an abort.
inline int RunGuarded(const char* program, int (*run)(int, char**), int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected error\n", program);
    }
    return 1;
}

}  // namespace quillon_host
