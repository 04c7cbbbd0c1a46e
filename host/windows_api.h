#pragma once

// The Windows API for the host's platform layers (loader, output file,
// interrupts), without the parts of windows.h that clash with C++: min and
// max macros, and the rarely used headers.

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
