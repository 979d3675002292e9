// Message catalogues and the printf-style text formatter of the print services.
//
// Catalogue texts take their arguments in the order the callers pass them.
// A name given as a length and a text is %T (64-bit length, pointer); event
// and item names given alone are read as at most 32 bytes (%.32s), since they
// come from 32-byte name fields.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "../kernel/names_table.h"
#include "standin_impl.h"

namespace kalends::host {

namespace {

constexpr Message kMessages[] = {
    // Interval and holiday functions.
    {744, 14, "NOTE: Invalid arguments to %s: the second value must lie at least one unit after "
              "the first (first=%s, second=%s)."},
    {744, 350, "NOTE: %s cannot count: the EVENTDS option names no event data."},
    {744, 351, "NOTE: %s cannot count for the locale %.*s: the EVENTDS option names no event data."},
    {1023, 352, "NOTE: Invalid argument to %s: %s is neither a holiday nor an event."},
    {1023, 353, "NOTE: Invalid argument to %s: %s is neither a holiday nor an event of the locale %.*s."},
    {1023, 354, "NOTE: %s: the event %.32s has no dates and no datekeys."},
    {208, 176, "WARNING: The %.*s beginning \"%.20s\" is too long and has been cut to \"%.*s\"."},

    // Event engine: messages.
    {883, 3, "WARNING: The warning limit has been reached; further warnings are not shown."},
    {883, 301, "ERROR: Out of memory while creating an event list."},
    {883, 302, "WARNING: %T is not a recognised event keyword."},
    {883, 303, "WARNING: The group %T is not recognised."},
    {883, 304, "WARNING: The event %T is not defined."},
    {883, 305, "WARNING: The event %T is selected more than once."},
    {883, 306, "WARNING: The combination %T lists itself as a member."},
    {883, 307, "WARNING: The group %T lists itself as a member."},
    {883, 308, "WARNING: The event %T has no dates and no datekeys and is ignored."},
    {883, 460, "WARNING: An event data set row has a blank _NAME_ and is ignored."},
    {883, 461, "WARNING: A repeated event data set row has qualifiers that differ from the previous row."},
    {883, 462, "WARNING: The dummy variable for %T is zero everywhere."},
    {883, 463, "WARNING: The dummy variable for %T is constant."},
    {883, 465, "WARNING: The seasonal group %T has fewer than two seasons for this series."},
    {883, 466, "WARNING: The group %T cannot be resolved for this series."},
    {883, 467, "WARNING: The event %T ends before it starts (dates)."},
    {883, 468, "WARNING: The event %T ends before it starts (datetimes)."},
    {883, 469, "WARNING: The event %T ends before it starts (observation numbers)."},
    {883, 471, "WARNING: The event %T has an unknown class."},
    {883, 472, "WARNING: The dummy variable for %T could not be computed."},
    {883, 473, "WARNING: The event %T has an invalid _PULSE_ interval."},
    {883, 474, "WARNING: The event %T has an invalid _PERIOD_ interval."},
    {883, 475, "EVENT"},
    {883, 476, "DATEKEY"},
    {883, 477, "event"},
    {883, 478, "datekey"},
    {883, 479, "WARNING: %T: this %T has no dates and no datekeys, so the %T is skipped and no %T "
               "row is written to the %T data set."},
    {883, 480, "WARNING: %T: this %T has no members, so the %T is skipped: a %T without members "
               "cannot be combined, no %T row is made, and the %T is left out of the %T data set."},
    {883, 500, "WARNING: The event %T is defined more than once; the last definition is used."},
    {883, 601, "ERROR: Out of memory while creating a datekey list."},
    {883, 602, "WARNING: The event %.32s named by a datekey is not defined."},
    {883, 603, "WARNING: The dates of the event %.32s could not be produced."},
    {883, 608, "WARNING: The datekey %T has no dates and no datekeys and is ignored."},
    {883, 673, "WARNING: The datekey %T has an invalid _PULSE_ interval."},
    {883, 674, "WARNING: The datekey %T has an invalid _PERIOD_ interval."},

    // Event engine: data-set and variable labels.
    {883, 300, "Event definitions"},
    {883, 310, "Event dummy variables"},
    {883, 311, "Datekey periods"},
    {883, 312, "Datekey dummy variables"},
    {883, 313, "Datekey definitions"},
    {883, 410, "Event name"},
    {883, 411, "Start date"},
    {883, 412, "End date"},
    {883, 413, "Date interval"},
    {883, 414, "Start datetime"},
    {883, 415, "End datetime"},
    {883, 416, "Datetime interval"},
    {883, 417, "Start observation"},
    {883, 418, "End observation"},
    {883, 419, "Observation interval"},
    {883, 420, "Event type"},
    {883, 421, "Event value"},
    {883, 422, "Pulse interval"},
    {883, 423, "Duration before"},
    {883, 424, "Duration after"},
    {883, 425, "TC parameter"},
    {883, 426, "Combination rule"},
    {883, 427, "Event class"},
    {883, 428, "Datekey name"},
    {883, 429, "Period interval"},
    {883, 430, "Shift"},
    {883, 431, "Event label"},
    {883, 432, "Slope before"},
    {883, 433, "Slope after"},
    {883, 434, "Locale"},
    {883, 440, "Time ID"},
    {883, 441, "Dummy variable for %T"},
    {883, 443, "Sum of the dummy variables"},

};

constexpr bool catalogue_is_unique() {
    constexpr std::size_t n = sizeof kMessages / sizeof kMessages[0];
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (kMessages[i].catalogue == kMessages[j].catalogue && kMessages[i].number == kMessages[j].number)
                return false;
    return true;
}
static_assert(catalogue_is_unique(), "a message appears twice in the catalogue");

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

std::optional<std::string> catalogue_text(int32_t catalogue, int32_t number) {
    for (const Message& m : kMessages)
        if (m.catalogue == catalogue && m.number == number) return std::string(m.text);
    if (catalogue == 883) {
        // Holiday, interval and season names come from the table the kernel's
        // journal shares, so both spell every name alike.
        if (number >= names::kFirstHoliday && number <= names::kLastHoliday)
            return std::string(names::kHolidays[static_cast<std::size_t>(number - names::kFirstHoliday)]);
        if (auto name = names::catalogue_season_text(number)) {
            std::array<char, 32> text{};
            return std::string(text.data(), name->write(text));
        }
    }
    return std::nullopt;
}

std::string format_text(const char* format, va_list args) {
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
                if (text != nullptr && len > 0) out.append(text, static_cast<std::size_t>(len));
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
                const std::size_t n = precision.empty() ? std::strlen(s) : strnlen(s, digits_value(precision.substr(1)));
                const std::size_t w = std::min<std::size_t>(digits_value(width), 65536);
                const std::string fill(w > n ? w - n : 0, ' ');
                const bool left = flags.find('-') != std::string::npos;
                if (!left) out += fill;
                out.append(s, n);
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
