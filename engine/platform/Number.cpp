#ifndef _GNU_SOURCE
#define _GNU_SOURCE // strtof_l, strtod_l
#endif
#include "engine/platform/Number.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace vorn {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// The number-like run after an optional '-': decimal characters when it starts with a digit or a
/// point, letters for "inf" and "nan(...)". Nothing else reaches strtod, so it never sees leading
/// space, a '+' sign or hexadecimal.
const char* CandidateEnd(const char* p, const char* last) {
    if (p == last) return p;
    if (IsDigit(*p) || *p == '.') {
        while (p != last && (IsDigit(*p) || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' || *p == '-'))
            ++p;
        // "0x1p3" reads as 0, as std::from_chars does: the run above already stopped at the 'x'.
    } else if (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N') {
        while (p != last && (IsAlnum(*p) || *p == '_' || *p == '(' || *p == ')'))
            ++p;
    }
    return p;
}

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

float StrTo(const char* s, char** end, float*) {
    return strtof_l(s, end, CLocale());
}
double StrTo(const char* s, char** end, double*) {
    return strtod_l(s, end, CLocale());
}

template <class T> std::from_chars_result Parse(const char* first, const char* last, T& value) {
    const char* body = first != last && *first == '-' ? first + 1 : first;
    const char* end = CandidateEnd(body, last);
    if (end == body) return {first, std::errc::invalid_argument};

    // strtod needs a terminated string; numbers are short, so this stays on the stack.
    const std::size_t length = static_cast<std::size_t>(end - first);
    char small[128];
    std::string large;
    char* text = small;
    if (length >= sizeof small) {
        large.assign(first, length);
        text = large.data();
    } else {
        std::memcpy(small, first, length);
        small[length] = '\0';
    }

    char* stop = nullptr;
    errno = 0;
    const T parsed = StrTo(text, &stop, static_cast<T*>(nullptr));
    const int error = errno;
    const std::size_t used = static_cast<std::size_t>(stop - text);
    if (used == 0) return {first, std::errc::invalid_argument}; // "-", ".", "-e5", "infx"...
    const char* ptr = first + used;
    if (error == ERANGE && (std::isinf(parsed) || parsed == 0)) return {ptr, std::errc::result_out_of_range};
    value = parsed;
    return {ptr, std::errc()};
}

} // namespace

std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return Parse(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return Parse(first, last, value);
}

} // namespace vorn
