#pragma once

#include <charconv>
#include <string>
#include <type_traits>

namespace QuillonModelBuilder {

// A number in a block's message line, as a default C++ stream writes it in
// the classic locale: integers as plain decimals, doubles with six
// significant digits in general notation ("3.753e+14", "710.476", "inf",
// "-nan").  Written without a stream: a stream that writes a double goes
// through the C library's locale machinery, which in the Windows runtime
// switches the process's numeric locale for a moment, under the feet of the
// host's other threads.  Failure paths only.
inline std::string MessageNumber(double value) {
    char text[32];
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, end.ptr);
}

template <class Integer, class = std::enable_if_t<std::is_integral_v<Integer>>>
std::string MessageNumber(Integer value) {
    return std::to_string(value);
}

}  // namespace QuillonModelBuilder
