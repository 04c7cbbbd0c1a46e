#pragma once

#include <string>

#include "kernel/message_number.h"

namespace QuillonModelBuilder {

// Message lines for parameter values that pass a block's range test but
// would still make its design or its time axis overflow: "+inf" passes
// "x > 0", and so does a finite value whose products overflow.  Numbers are
// written as a default stream writes them ("inf", "1e+300", see
// kernel/message_number.h), whatever locale the host has set.  Used on the
// failure path of Setup and Initialize only, never per sample.
class ParameterText {
  public:
    // "<name> must be a finite number, not <value>"
    static std::string NotFinite(const char* pName, double dValue) {
        return std::string(pName) + " must be a finite number, not " + MessageNumber(dValue);
    }

    // "<name> must be at most <limit>, not <value>"
    template <typename T>
    static std::string AtMost(const char* pName, T limit, T value) {
        return std::string(pName) + " must be at most " + MessageNumber(limit) + ", not " +
               MessageNumber(value);
    }
};

}  // namespace QuillonModelBuilder
