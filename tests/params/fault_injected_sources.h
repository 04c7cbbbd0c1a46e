#pragma once

// Compiles the parameter-access sources into the including test with every
// calloc and realloc they make routed through a switch that can refuse one
// chosen call.  That is the only way to make a small allocation fail on
// demand (a name copy, a record, the linking stack), and it gives the test
// the file-local state of the message log (its counters and suppress flags)
// to check.  A test that includes this header must not also link
// quillon_params.

// Everything the sources include, before the macros below, so that no
// system header sees them.
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <locale.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <charconv>
#include <cstdlib>
#include <vector>

namespace fault_injection {

// Allocation calls still allowed to succeed before one is refused; negative
// means none is refused.  After the refused call every call succeeds again.
inline long callsBeforeFailure = -1;
// Calls made since the counter was last reset, refused one included.
inline long callsMade = 0;
inline bool failed = false;

inline void FailCallNumber(long index) {
    callsBeforeFailure = index;
    callsMade = 0;
    failed = false;
}
inline void Disarm() { callsBeforeFailure = -1; }

inline bool Refuse() {
    ++callsMade;
    if (callsBeforeFailure < 0) return false;
    if (callsBeforeFailure-- == 0) {
        failed = true;
        return true;
    }
    return false;
}

inline void* Calloc(size_t count, size_t size) { return Refuse() ? nullptr : calloc(count, size); }
inline void* Realloc(void* block, size_t size) { return Refuse() ? nullptr : realloc(block, size); }

}  // namespace fault_injection

#define calloc fault_injection::Calloc
#define realloc fault_injection::Realloc
#include "params/classic_number.cpp"
#include "params/cmn.cpp"
#include "params/errlog.cpp"
#include "params/param_parser.cpp"
#include "params/parse.cpp"
#include "params/tree_parser.cpp"
#undef calloc
#undef realloc
