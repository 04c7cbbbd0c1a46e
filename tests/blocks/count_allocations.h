#pragma once

#include <cstddef>

// Number of calls of the global operator new (all forms) made by this test
// program so far.  Lets a test check that a per-sample path allocates
// nothing: read it before and after the loop.
size_t AllocationCount();
