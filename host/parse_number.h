#pragma once

#include <cstddef>
#include <string>

namespace quillon_host {

// Strict number parsing for command lines and sample files.  The whole text
// must be the number: no blanks around it, nothing after it.  Parsing uses the
// "C" locale that a program starts in (the host never changes it), so the
// decimal point is always '.'.

// A finite double as strtod reads it ("1e-12", "-0.5", "3").  Rejects empty
// text, trailing characters, inf, nan and values that overflow.
bool ParseFiniteDouble(const std::string& text, double& value);

// A positive whole number written in decimal digits only ("1024").  Rejects
// 0, signs, blanks and values that do not fit in std::size_t.
bool ParsePositiveCount(const std::string& text, std::size_t& value);

}  // namespace quillon_host
