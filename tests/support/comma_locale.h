#pragma once

// Puts the test process into a locale whose decimal mark is a comma, as a
// simulator runs in a German or French session when it takes its locale from
// the environment, and back into "C" when the object goes.  The test is the
// host here and may switch the locale; the libraries never do.
//
// Linux: de_DE.UTF-8, for the C library and, through std::locale::global, for
// C++ streams that use the global locale.  A fresh machine lacks it:
// scripts/setup.sh generates it.
// Windows (under Wine): the C library's locale from the environment, as a
// Windows host gets it with setlocale(LC_ALL, ""); the test's CTest entry
// sets LC_ALL=de_DE.UTF-8, which Wine gives as German_Germany.1252.  MinGW's
// C++ library has no named locale other than "C", so C++ streams stay there.
//
// A missing locale is an error of the test, never a reason to skip it:
//   quillon_test::CommaLocale comma;
//   ASSERT_EQ(comma.error(), "");

#include <clocale>
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>

namespace quillon_test {

#ifdef _WIN32
inline constexpr const char* kCommaLocaleName = "";  // the environment's
#else
inline constexpr const char* kCommaLocaleName = "de_DE.UTF-8";
#endif

class CommaLocale {
  public:
    CommaLocale() {
#ifdef _WIN32
        const char* name = std::setlocale(LC_ALL, kCommaLocaleName);
        if (name == nullptr || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
            error_ = std::string("the environment's locale (") + (name ? name : "none") +
                     ") has no decimal comma; run under Wine with LC_ALL=de_DE.UTF-8, as CTest "
                     "does";
        }
#else
        try {
            std::locale::global(std::locale(kCommaLocaleName));
        } catch (const std::runtime_error&) {
            error_ = std::string("the locale ") + kCommaLocaleName +
                     " is not installed; scripts/setup.sh makes it (the locales package, then "
                     "localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
            return;
        }
        if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
            error_ = std::string("the locale ") + kCommaLocaleName + " has no decimal comma";
        }
#endif
    }
    ~CommaLocale() {
#ifdef _WIN32
        std::setlocale(LC_ALL, "C");
#else
        std::locale::global(std::locale::classic());
#endif
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Empty when the process runs in the comma locale; else why it does not.
    const std::string& error() const { return error_; }

  private:
    std::string error_;
};

}  // namespace quillon_test
