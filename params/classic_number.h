#pragma once

// Number reading of the parameter code, as the C library reads numbers in the
// "C" locale, whatever locale the host process runs in.  The parameter
// string's syntax is fixed; but a simulator that takes its locale from the
// environment (as GUI toolkits do at start-up) may run in one whose decimal
// mark is a comma, where strtod stops at the point of "0.5e12".  These
// functions never change the process's locale, not even for a moment: other
// threads of the host use it.

namespace QuillonModelBuilder {
namespace AMI {

// strtod in the "C" locale: the same value and end pointer, also for hex
// forms, "inf" and "nan" (with its payload), overflow and underflow (ERANGE
// in errno) and text of which only a part is a number.  ppEnd may be null.
double ClassicStrtod(const char* pText, char** ppEnd);

// strtol with base 10 in the "C" locale, likewise.
long ClassicStrtol(const char* pText, char** ppEnd);

}  // namespace AMI
}  // namespace QuillonModelBuilder
