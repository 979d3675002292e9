// The stand-in language service's number converter.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "kernel_impl.h"

namespace kalends::host::kernel_impl {

namespace {

using namespace kalends::kernel;

// Writes the whole text, or nothing when it does not fit.
int32_t put(const char* text, int n, uint32_t* buffer, int64_t capacity, int64_t* length) {
    // The length pointer is required and is zeroed before any other check, so each failure below
    // leaves a reported length of 0.
    if (length == nullptr) return StandInKernel::kBadArgument;
    *length = 0;
    // snprintf answers a negative count when formatting fails; that is reported as a bad number
    // and nothing is written.
    if (n < 0) return StandInKernel::kBadNumber;
    // All or nothing: the 3-character text "123" with capacity 2 gives kNoRoom and length 0, where
    // widen alone would have written a truncated "12".
    if (buffer == nullptr || capacity < n) return StandInKernel::kNoRoom;
    *length = widen(std::string_view(text, static_cast<std::size_t>(n)), buffer, capacity);
    return 0;
}

// The buffer holds %f of the largest double, about 309 integer digits plus at most 15 decimals.
// Example: decimals 2 and 3.14159 give "3.14"; decimals 20 are held to 15; a negative decimals
// selects the %g form.
int32_t double_to_text(NumberConverter*, int32_t, int32_t decimals, int32_t, uint32_t* buffer,
                       int64_t capacity, int64_t* length, double value) {
    char text[400];
    int n;
    if (std::isnan(value)) {
        n = std::snprintf(text, sizeof text, ".");
    } else if (decimals >= 0) {
        n = std::snprintf(text, sizeof text, "%.*f", decimals > 15 ? 15 : decimals, value);
    } else {
        // %.15g keeps 15 significant digits, drops trailing zeros and switches to exponent form
        // for large or small magnitudes, so 1e20 gives "1e+20".
        n = std::snprintf(text, sizeof text, "%.15g", value);
    }
    return put(text, n, buffer, capacity, length);
}

// 16 characters hold the longest int32 text, "-2147483648", which has 11 characters.
int32_t int_to_text(NumberConverter*, int32_t value, int32_t, int32_t, int32_t, uint32_t* buffer,
                    int64_t capacity, int64_t* length) {
    char text[16];
    return put(text, std::snprintf(text, sizeof text, "%" PRId32, value), buffer, capacity, length);
}

int32_t uint_to_hex(NumberConverter*, uint32_t value, int32_t, int32_t, int32_t, uint32_t* buffer,
                    int64_t capacity, int64_t* length) {
    char text[16];
    return put(text, std::snprintf(text, sizeof text, "%" PRIX32, value), buffer, capacity, length);
}

int32_t long_to_text(NumberConverter*, int64_t value, int32_t, int32_t, int32_t, uint32_t* buffer,
                     int64_t capacity, int64_t* length) {
    char text[32];
    return put(text, std::snprintf(text, sizeof text, "%" PRId64, value), buffer, capacity, length);
}

// Reads a whole number filling the whole text. With blanks, leading and
// trailing blanks are allowed. Answers 0, kBadNumber or kOutOfRange; read
// receives the characters read (up to the offending one on failure).
int32_t parse_integer(const uint32_t* text, int64_t length, bool hex, bool blanks, int64_t low,
                      int64_t high, int64_t* value, int64_t* read) {
    // A negative length reads as empty, which ends in kBadNumber below; a null text with
    // characters is kBadArgument and leaves read untouched.
    int64_t n = length > 0 ? length : 0;
    if (n > 0 && text == nullptr) return StandInKernel::kBadArgument;
    int64_t i = 0;
    auto done = [&](int32_t rc) {
        if (read != nullptr) *read = i;
        return rc;
    };
    if (blanks)
        while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    // At most one sign is taken, and a '+' is consumed as well; start then marks the first digit,
    // so a lone sign fails.
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t start = i;
    // Accumulate toward the sign so that the most negative value reads too.
    int64_t result = 0;
    const int64_t base = hex ? 16 : 10;
    bool overflow = false;
    for (; i < n; ++i) {
        const int64_t c = text[i];
        int64_t d = c >= '0' && c <= '9' ? c - '0'
                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : -1;
        if (d < 0) break;
        // After an overflow the digits are still consumed, so a long but well-formed number is
        // reported as out of range, not as bad.
        if (!overflow) {
            // Example in base 10: negative, result -922337203685477580 and d 8 pass, since (min +
            // 8) / 10 equals result, giving the minimum; positive, the same digits fail because
            // (max - 8) / 10 is 922337203685477579.
            if (negative ? result < (std::numeric_limits<int64_t>::min() + d) / base
                         : result > (std::numeric_limits<int64_t>::max() - d) / base) {
                overflow = true;
            } else {
                result = result * base + (negative ? -d : d);
            }
        }
    }
    if (i == start) return done(StandInKernel::kBadNumber);
    int64_t end = i;
    if (blanks)
        while (i < n && text[i] == ' ') ++i;
    // Any leftover character, such as a letter or an inner blank, fails with read pointing at that
    // character.
    if (i != n) return done(StandInKernel::kBadNumber);
    if (overflow || result < low || result > high) {
        i = end;
        return done(StandInKernel::kOutOfRange);
    }
    if (value != nullptr) *value = result;
    i = end;
    return done(0);
}

// Hex is chosen only by a flag of exactly 1. The 64-bit parse with int32 limits makes "2147483648"
// kOutOfRange, and value changes only on success.
template <bool Blanks>
int32_t text_to_int(NumberConverter*, const uint32_t* text, int64_t length, int32_t hex,
                    int32_t* value, int64_t* read) {
    if (value == nullptr) return StandInKernel::kBadArgument;
    int64_t wide = 0;
    int32_t rc = parse_integer(text, length, hex == 1, Blanks, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max(), &wide, read);
    if (rc == 0) *value = static_cast<int32_t>(wide);
    return rc;
}

template <bool Blanks>
int32_t text_to_long(NumberConverter*, const uint32_t* text, int64_t length, int32_t hex,
                     int64_t* value, int64_t* read) {
    if (value == nullptr) return StandInKernel::kBadArgument;
    return parse_integer(text, length, hex == 1, Blanks, std::numeric_limits<int64_t>::min(),
                         std::numeric_limits<int64_t>::max(), value, read);
}

// The trimmed text may hold only digits, signs, '.', 'e' and 'E', so strtod's other forms such as
// "inf", "nan" or hex never pass; strtod must then consume all of it.
int32_t text_to_double(NumberConverter*, const uint32_t* text, int64_t length, int32_t,
                       double* value) {
    if (value == nullptr) return StandInKernel::kBadArgument;
    auto narrowed = narrow(text, length);
    if (!narrowed) return StandInKernel::kBadNumber;
    std::string s = *narrowed;
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return StandInKernel::kBadNumber;
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    if (s.find_first_not_of("0123456789+-.eE") != std::string::npos) return StandInKernel::kBadNumber;
    char* end = nullptr;
    // strtod only sets errno, so it is cleared first. Overflow such as "1e999" gives an infinity
    // with ERANGE and is kOutOfRange; underflow also sets ERANGE but is accepted with strtod's
    // tiny result.
    errno = 0;
    double result = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return StandInKernel::kBadNumber;
    if (errno == ERANGE && std::isinf(result)) return StandInKernel::kOutOfRange;
    *value = result;
    return 0;
}

template <class T>
void set(void** words, std::size_t index, T fn) {
    words[index] = reinterpret_cast<void*>(fn);
}

}  // namespace

// Each slot of the converter's words gets its operation; the A variants of text-to-int and
// text-to-long allow leading and trailing blanks, the B variants do not.
void fill_converter(void** words) {
    set(words, kConvDoubleToText, &double_to_text);
    set(words, kConvTextToDouble, &text_to_double);
    set(words, kConvIntToText, &int_to_text);
    set(words, kConvIntToHex, &uint_to_hex);
    set(words, kConvTextToIntA, &text_to_int<true>);
    set(words, kConvTextToIntB, &text_to_int<false>);
    set(words, kConvLongToText, &long_to_text);
    set(words, kConvTextToLongA, &text_to_long<true>);
    set(words, kConvTextToLongB, &text_to_long<false>);
}

}  // namespace kalends::host::kernel_impl
