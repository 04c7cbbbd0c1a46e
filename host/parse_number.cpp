#include "host/parse_number.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quillon_host {

bool ParseFiniteDouble(const std::string& text, double& value) {
    // strtod would skip leading blanks; refuse them so " 1" is as malformed as "1 ".
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    // ERANGE also flags underflow to a subnormal or zero; such a value is still
    // a usable number, so only overflow (an infinite result) is refused below.
    if (end == begin || *end != '\0' || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

bool ParsePositiveCount(const std::string& text, std::size_t& value) {
    if (text.empty()) {
        return false;
    }
    // Digits only: strtoull would accept "-1" and wrap it to a huge count.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0' || parsed == 0 ||
        parsed > std::numeric_limits<std::size_t>::max()) {
        return false;
    }
    value = static_cast<std::size_t>(parsed);
    return true;
}

}  // namespace quillon_host
