// Message catalogues and the printf-style text formatter of the print services.
//
// The texts are those of shell/include/kalends/messages.def, which also lists
// the arguments their callers pass. A name given as a length and a text is %T
// (64-bit length, pointer); event and item names given alone are read as at
// most 32 bytes (%.32s), since they come from 32-byte name fields.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "../standin_kernel/names_table.h"
#include "kalends/messages.h"
#include "kalends/shown_word.h"
#include "standin_impl.h"

namespace kalends::host {

namespace {

// Appends one C conversion, rebuilt with a length modifier that matches the
// value's type.
template <typename T>
void append_conversion(std::string& out, const std::string& spec, T value) {
    char small[128];
    const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    big.resize(static_cast<std::size_t>(n));
    out += big;
}

// The value of a run of decimal digits ("" is 0; too large saturates).
std::size_t digits_value(const std::string& digits) {
    std::size_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        v = v > (SIZE_MAX - 9) / 10 ? SIZE_MAX : v * 10 + static_cast<std::size_t>(c - '0');
    }
    return v;
}

}  // namespace

namespace {

std::optional<std::string> look_up_text(int32_t catalogue, int32_t number) {
    for (const messages::Entry& m : messages::kCatalogue)
        if (m.catalogue == catalogue && m.number == number) return std::string(m.text);
    if (catalogue == 883) {
        // Holiday, interval and season names come from the table the kernel's
        // journal shares, so both spell every name alike.
        if (number >= names::kFirstHoliday && number <= names::kLastHoliday)
            return std::string(names::kHolidays[static_cast<std::size_t>(number - names::kFirstHoliday)]);
        const int32_t label = number - names::kHolidayLabelBase;
        if (label >= names::kFirstHoliday && label <= names::kLastHoliday)
            return std::string(names::kHolidayLabels[static_cast<std::size_t>(label - names::kFirstHoliday)]);
        if (auto name = names::catalogue_season_text(number)) {
            std::array<char, 32> text{};
            return std::string(text.data(), name->write(text));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> catalogue_text(int32_t catalogue, int32_t number) {
    // Each text is looked up once: building an event list asks for many per
    // row.
    static std::mutex guard;
    static auto* known = new std::unordered_map<int64_t, std::optional<std::string>>;
    const int64_t key = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(catalogue)) << 32 |
                                             static_cast<uint32_t>(number));
    const std::lock_guard<std::mutex> lock(guard);
    auto it = known->find(key);
    if (it == known->end()) it = known->emplace(key, look_up_text(catalogue, number)).first;
    return it->second;
}

std::string format_text(const char* format, va_list args, bool shown) {
    std::string out;
    if (format == nullptr) return out;
    va_list ap;
    va_copy(ap, args);
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        std::string flags;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) flags += *p++;
        std::string width;
        bool star_width = false;
        if (*p == '*') {
            width = std::to_string(va_arg(ap, int));
            star_width = true;
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') width += *p++;
        }
        std::string precision;
        bool negative_length = false;
        if (*p == '.') {
            precision = ".";
            ++p;
            if (*p == '*') {
                const int prec = va_arg(ap, int);
                negative_length = prec < 0;
                precision = "." + std::to_string(prec < 0 ? 0 : prec);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision += *p++;
            }
        }
        // Width from '*' may be negative: it means left alignment.
        if (!width.empty() && width[0] == '-') {
            flags += '-';
            width.erase(0, 1);
        }
        // A text given with its length is printed within that length: "%*s"
        // (length, text) reads at most length bytes, and "%.*s" with a
        // negative length prints nothing.
        if (*p == 's' && star_width && precision.empty()) precision = "." + width;
        if (*p == 's' && negative_length) precision = ".0";
        std::string length;
        while (*p != '\0' && std::strchr("hljztL", *p) != nullptr) length += *p++;
        const char conv = *p;
        if (conv == '\0') {
            out.append(start);
            break;
        }
        ++p;
        const std::string base = "%" + flags + width + precision;
        const bool plain = length.empty();
        switch ((conv == 's' || conv == 'c' || conv == 'p') && !plain ? '\0' : conv) {
            case '%':
                out += '%';
                break;
            case 'n':
                out += '\n';
                break;
            case 'T': {
                const auto len = va_arg(ap, int64_t);
                const char* text = va_arg(ap, const char*);
                if (text == nullptr || len <= 0) break;
                const std::string_view t(text, static_cast<std::size_t>(len));
                if (shown) out += shown_word(t);
                else out += t;
                break;
            }
            case 'd':
            case 'i': {
                long long v = 0;
                if (length == "l") v = va_arg(ap, long);
                else if (length == "ll") v = va_arg(ap, long long);
                else if (length == "j") v = va_arg(ap, intmax_t);
                else if (length == "z" || length == "t") v = va_arg(ap, ptrdiff_t);
                else v = va_arg(ap, int);
                if (length == "h") v = static_cast<short>(v);
                if (length == "hh") v = static_cast<signed char>(v);
                append_conversion(out, base + "lld", v);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                unsigned long long v = 0;
                if (length == "l") v = va_arg(ap, unsigned long);
                else if (length == "ll") v = va_arg(ap, unsigned long long);
                else if (length == "j") v = va_arg(ap, uintmax_t);
                else if (length == "z" || length == "t") v = va_arg(ap, size_t);
                else v = va_arg(ap, unsigned int);
                if (length == "h") v = static_cast<unsigned short>(v);
                if (length == "hh") v = static_cast<unsigned char>(v);
                append_conversion(out, base + "ll" + conv, v);
                break;
            }
            case 'c':
                append_conversion(out, base + "c", va_arg(ap, int));
                break;
            case 's': {
                // Written here rather than by snprintf, so that a text given
                // with a precision is never read past it.
                const char* s = va_arg(ap, const char*);
                if (s == nullptr) s = "(null)";
                std::string_view t(s, precision.empty() ? std::strlen(s) : strnlen(s, digits_value(precision.substr(1))));
                std::string kept;
                if (shown) {
                    kept = shown_word(t);
                    t = kept;
                }
                const std::size_t n = t.size();
                const std::size_t w = std::min<std::size_t>(digits_value(width), 65536);
                const std::string fill(w > n ? w - n : 0, ' ');
                const bool left = flags.find('-') != std::string::npos;
                if (!left) out += fill;
                out += t;
                if (left) out += fill;
                break;
            }
            case 'p':
                append_conversion(out, base + "p", va_arg(ap, void*));
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (length == "L") append_conversion(out, base + "L" + conv, va_arg(ap, long double));
                else append_conversion(out, base + conv, va_arg(ap, double));
                break;
            default:
                // Unknown conversion: its argument type is unknown, so nothing
                // further is read; the rest of the format stands as written.
                out.append(start);
                va_end(ap);
                return out;
        }
    }
    va_end(ap);
    return out;
}

}  // namespace kalends::host
