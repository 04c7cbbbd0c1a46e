#include "params/classic_number.h"

#include <errno.h>
#include <limits.h>
#include <locale.h>
#include <stdlib.h>

#include <charconv>

namespace QuillonModelBuilder {
namespace AMI {

#ifndef _WIN32

namespace {

// The "C" locale object, made on first use (a function-local static is
// initialised once, also when threads race for it) and kept for the life of
// the process.  glibc hands out its built-in object for "C" and allocates
// nothing.
locale_t ClassicLocale() {
    static const locale_t kClassic = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return kClassic;
}

}  // namespace

// newlocale can fail for "C" only when memory runs out; the number is then
// read in the process's locale, as the plain functions read it.
double ClassicStrtod(const char* pText, char** ppEnd) {
    const locale_t classic = ClassicLocale();
    if (classic == (locale_t)0) return strtod(pText, ppEnd);
    return strtod_l(pText, ppEnd, classic);
}

long ClassicStrtol(const char* pText, char** ppEnd) {
    const locale_t classic = ClassicLocale();
    if (classic == (locale_t)0) return strtol(pText, ppEnd, 10);
    return strtol_l(pText, ppEnd, 10, classic);
}

#else  // _WIN32

// The DLLs read numbers with MinGW's strtod (gdtoa, linked into each DLL),
// which takes its decimal mark from localeconv() on every call and has no
// form that takes a locale; msvcrt's _strtod_l reads no hex forms, "inf" or
// "nan", so it would read other numbers than the DLLs read.  The syntax is
// therefore followed here, and strtod is handed only a text without a decimal
// mark: the significant digits without the point, and the exponent shifted to
// match.  Such a text reads alike in every locale, and the value, errno and a
// NaN's payload remain strtod's own.

namespace {

// isspace in the "C" locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigitOf(char c, int base) {
    if (c >= '0' && c <= '9') return true;
    const char lower = static_cast<char>(c | 0x20);
    return base == 16 && lower >= 'a' && lower <= 'f';
}

// Significant digits handed on.  Every double rounds alike for all texts
// that agree with the exact value in the first 767 significant digits and in
// whether a nonzero digit follows (20 hex digits are 80 bits, 53 needed), so
// a longer mantissa is cut, and a nonzero tail leaves a 1 behind.
constexpr int kMaxDecimalDigits = 800;
constexpr int kMaxHexDigits = 20;

// gdtoa takes a decimal exponent beyond 19999 (or of more than 8 digits) as
// 19999 before it adds the places the point moves; the same cap here keeps
// that reading.  The exponent written after the shift may lie beyond 19999
// again and be capped, but with at most 801 digits the value then over- or
// underflows either way.  A binary exponent gdtoa reads in full up to about
// 1.3e9 (above it, the value over- or underflows); the cap only keeps the sum
// in range.
constexpr long long kDecimalExponentCap = 19999;
constexpr long long kBinaryExponentCap = 1LL << 40;

// The digits of a mantissa [pBegin, pEnd), which holds at most one point,
// without the point and leading zeros and cut as above, into pOut (room for
// limit + 1 digits).  Returns how many; *pShift receives the places the
// digits' point lies right of the last digit (negative for fraction digits).
int CollectDigits(const char* pBegin, const char* pEnd, int limit, char* pOut, long long* pShift) {
    int count = 0;
    long long dropped = 0;
    long long fraction = 0;
    bool bAfterPoint = false;
    bool bNonzeroTail = false;
    for (const char* p = pBegin; p != pEnd; ++p) {
        if (*p == '.') {
            bAfterPoint = true;
            continue;
        }
        if (bAfterPoint) ++fraction;
        if (count == 0 && *p == '0') continue;
        if (count < limit) {
            pOut[count++] = *p;
        } else {
            ++dropped;
            bNonzeroTail = bNonzeroTail || *p != '0';
        }
    }
    if (bNonzeroTail) {
        pOut[count++] = '1';
        --dropped;
    }
    *pShift = dropped - fraction;
    return count;
}

// An exponent's optional sign and digits at p.  False when no digit follows;
// else *ppAfter is past the digits and *pValue the exponent, its magnitude
// capped at cap.
bool ReadExponent(const char* p, long long cap, long long* pValue, const char** ppAfter) {
    bool bNegative = false;
    if (*p == '+' || *p == '-') {
        bNegative = *p == '-';
        ++p;
    }
    if (!IsDigitOf(*p, 10)) return false;
    long long value = 0;
    for (; IsDigitOf(*p, 10); ++p) {
        if (value <= cap) value = value * 10 + (*p - '0');
    }
    if (value > cap) value = cap;
    *pValue = bNegative ? -value : value;
    *ppAfter = p;
    return true;
}

void SetEnd(char** ppEnd, const char* p) {
    if (ppEnd != nullptr) *ppEnd = const_cast<char*>(p);
}

}  // namespace

double ClassicStrtod(const char* pText, char** ppEnd) {
    const char* p = pText;
    while (IsBlank(*p)) ++p;
    const char* const pSign = p;
    const bool bNegative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const bool bHex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    const int base = bHex ? 16 : 10;

    const char* const pMantissa = bHex ? p + 2 : p;
    const char* q = pMantissa;
    bool bDigits = false;
    while (IsDigitOf(*q, base)) {
        ++q;
        bDigits = true;
    }
    if (*q == '.') {
        ++q;
        while (IsDigitOf(*q, base)) {
            ++q;
            bDigits = true;
        }
    }

    if (!bDigits) {
        if (bHex) {  // "0x" without a digit: the number is the 0
            SetEnd(ppEnd, p + 1);
            return bNegative ? -0.0 : 0.0;
        }
        // "inf", "infinity", "nan" and "nan(...)" hold no decimal mark.
        const char lower = static_cast<char>(*p | 0x20);
        if (lower == 'i' || lower == 'n') {
            char* pEnd = nullptr;
            const double value = strtod(pSign, &pEnd);
            if (pEnd != pSign) {
                SetEnd(ppEnd, pEnd);
                return value;
            }
        }
        // No number.  gdtoa keeps the sign of the zero unless the sign
        // ends the text.
        SetEnd(ppEnd, pText);
        return bNegative && pSign[1] != '\0' ? -0.0 : 0.0;
    }

    const char* const pMantissaEnd = q;
    long long exponent = 0;
    const char exponentMark = bHex ? 'p' : 'e';
    const char* pAfter = nullptr;
    if ((*q | 0x20) == exponentMark &&
        ReadExponent(q + 1, bHex ? kBinaryExponentCap : kDecimalExponentCap, &exponent, &pAfter)) {
        q = pAfter;
    }
    SetEnd(ppEnd, q);

    // "-0x<digits>p<exponent>" or "-<digits>e<exponent>".
    char text[kMaxDecimalDigits + 40];
    char* w = text;
    if (bNegative) *w++ = '-';
    if (bHex) {
        *w++ = '0';
        *w++ = 'x';
    }
    long long shift = 0;
    const int count =
        CollectDigits(pMantissa, pMantissaEnd, bHex ? kMaxHexDigits : kMaxDecimalDigits, w, &shift);
    if (count == 0) {
        *w++ = '0';
        shift = 0;
    }
    w += count;
    *w++ = exponentMark;
    // A hex digit moves the binary point four places.
    exponent += bHex ? 4 * shift : shift;
    w = std::to_chars(w, text + sizeof text - 1, exponent).ptr;
    *w = '\0';
    return strtod(text, nullptr);
}

long ClassicStrtol(const char* pText, char** ppEnd) {
    const char* p = pText;
    while (IsBlank(*p)) ++p;
    const bool bNegative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (!IsDigitOf(*p, 10)) {
        SetEnd(ppEnd, pText);
        return 0;
    }
    // The magnitude in unsigned arithmetic: LONG_MIN has one more than LONG_MAX.
    const unsigned long limit =
        bNegative ? static_cast<unsigned long>(LONG_MAX) + 1 : static_cast<unsigned long>(LONG_MAX);
    unsigned long magnitude = 0;
    bool bOverflow = false;
    for (; IsDigitOf(*p, 10); ++p) {
        const unsigned long digit = static_cast<unsigned long>(*p - '0');
        if (bOverflow || magnitude > (limit - digit) / 10) {
            bOverflow = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    SetEnd(ppEnd, p);
    if (bOverflow) {
        errno = ERANGE;
        return bNegative ? LONG_MIN : LONG_MAX;
    }
    if (!bNegative) return static_cast<long>(magnitude);
    return magnitude == 0 ? 0 : -static_cast<long>(magnitude - 1) - 1;
}

#endif  // _WIN32

}  // namespace AMI
}  // namespace QuillonModelBuilder
