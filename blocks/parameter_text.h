#pragma once

#include <locale>
#include <sstream>
#include <string>

namespace QuillonModelBuilder {

// Message lines for parameter values that pass a block's range test but
// would still make its design or its time axis overflow: "+inf" passes
// "x > 0", and so does a finite value whose products overflow.  Numbers are
// written as a default stream writes them ("inf", "1e+300"), in the classic
// locale so that a host's global locale cannot change the text.  Used on the
// failure path of Setup and Initialize only, never per sample.
class ParameterText {
  public:
    // "<name> must be a finite number, not <value>"
    static std::string NotFinite(const char* pName, double dValue) {
        std::ostringstream os = Stream();
        os << pName << " must be a finite number, not " << dValue;
        return os.str();
    }

    // "<name> must be at most <limit>, not <value>"
    template <typename T>
    static std::string AtMost(const char* pName, T limit, T value) {
        std::ostringstream os = Stream();
        os << pName << " must be at most " << limit << ", not " << value;
        return os.str();
    }

    // A stream for any other such line: numbers as above.
    static std::ostringstream Stream() {
        std::ostringstream os;
        os.imbue(std::locale::classic());
        return os;
    }
};

}  // namespace QuillonModelBuilder
