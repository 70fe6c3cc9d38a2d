// Forced in front of every source of the browser build. Debian's emscripten
// ships libc++ 13, which has neither std::bit_cast nor from_chars for double;
// both are filled in here so that dsp/ and model/ build unchanged.
#pragma once

#include <version>

#if defined(__cplusplus) && !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From> constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif

#if defined(__cplusplus) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 20000
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
namespace std {
// The display's parse reads plain decimals only; strtod in the C locale (the
// only one this module has) reads them the same way.
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    char text[64];
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n == 0 || n >= sizeof text || *first == '+')
        return {first, errc::invalid_argument};
    // strtod also skips blanks and reads hexadecimal; from_chars does neither.
    for (const char* c = first; c != last; ++c)
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == 'x' || *c == 'X')
            return {first, errc::invalid_argument};
    std::memcpy(text, first, n);
    text[n] = 0;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    if (end == text)
        return {first, errc::invalid_argument};
    if (errno == ERANGE)
        return {first + (end - text), errc::result_out_of_range};
    value = parsed;
    return {first + (end - text), errc{}};
}
} // namespace std
#endif
