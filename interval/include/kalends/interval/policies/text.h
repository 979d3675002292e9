// Text policy: the characters of interval, holiday and datekey names.
//
// The host build reads session text (1-byte characters) with the host's
// character classes and translate tables; the kernel build reads 4-byte
// characters with the kernel's Unicode classes and case, and accepts only the
// ASCII digits 0-9 in multipliers and shifts (any other digit is a syntax error).
#pragma once

#include <concepts>
#include <cstdint>

namespace kalends::interval::policies {

template <class P>
concept TextPolicy = requires(typename P::Char c, const typename P::Char* text, typename P::Char* out,
                              int32_t n, int64_t* whole, const char* ascii) {
    typename P::Char;
    { P::is_letter(c) } -> std::same_as<bool>;
    { P::is_digit(c) } -> std::same_as<bool>;
    // Whether multipliers and shifts take only the digits 0-9.
    { P::kAsciiNumberDigits } -> std::convertible_to<bool>;
    // Upper-case copy of a name; upper-casing in place.
    P::upper_copy(text, out, n);
    P::upper(out, n);
    // Equal lengths and equal texts but for case.
    { P::same_name(text, n, text, n) } -> std::same_as<bool>;
    // A whole number from text; false when the text is none.
    { P::to_whole(text, n, whole) } -> std::same_as<bool>;
    // An ASCII catalogue name as session text (at most room characters): its length.
    { P::format_row_text(ascii, n, out, n) } -> std::same_as<int32_t>;
};

}  // namespace kalends::interval::policies
