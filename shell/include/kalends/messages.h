// The message catalogue (messages.def) as typed entries: each message knows
// its catalogue, number, text and the argument types its callers pass. The
// texts are checked against the argument types at compile time, and
// log_message accepts exactly the declared arguments.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "kalends/shell.h"

namespace kalends::messages {

template <class... A>
struct Message {
    int32_t catalogue;
    int32_t number;
    const char* text;
};

#define KALENDS_MESSAGE(name, catalogue, number, text, ...) \
    inline constexpr Message<__VA_ARGS__> name{catalogue, number, text};
#include "kalends/messages.def"
#undef KALENDS_MESSAGE

// Every message as plain values, for the host that serves the texts.
struct Entry {
    int32_t catalogue;
    int32_t number;
    const char* text;
};
inline constexpr Entry kCatalogue[] = {
#define KALENDS_MESSAGE(name, catalogue, number, text, ...) {catalogue, number, text},
#include "kalends/messages.def"
#undef KALENDS_MESSAGE
};

// ---- The check of every text against its argument types ----

enum class Arg : uint8_t { kInt32, kInt64, kText };

template <class T>
constexpr Arg arg_of() {
    if constexpr (std::is_same_v<T, int32_t>) return Arg::kInt32;
    else if constexpr (std::is_same_v<T, int64_t>) return Arg::kInt64;
    else {
        static_assert(std::is_same_v<T, const char*>, "message arguments are int32_t, int64_t or const char*");
        return Arg::kText;
    }
}

// Whether the conversions of a text take exactly the arguments A... in order:
// %s and %.Ns a text, %d and %i a 32-bit integer, %.*s a 32-bit length and a
// text, %T a 64-bit length and a text; %% and %n take none.
template <class... A>
constexpr bool conversions_match(std::string_view text) {
    constexpr Arg declared[] = {arg_of<A>()..., Arg::kInt32};  // the last entry only keeps the array non-empty
    constexpr std::size_t n = sizeof...(A);
    std::size_t k = 0;
    auto take = [&](Arg a) { return k < n && declared[k++] == a; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (++i >= text.size()) return false;
        if (text[i] == '%' || text[i] == 'n') continue;
        if (text[i] == '.') {
            if (++i >= text.size()) return false;
            if (text[i] == '*') {
                if (!take(Arg::kInt32)) return false;
                ++i;
            } else {
                while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            }
            if (i >= text.size()) return false;
        }
        switch (text[i]) {
            case 's':
                if (!take(Arg::kText)) return false;
                break;
            case 'd':
            case 'i':
                if (!take(Arg::kInt32)) return false;
                break;
            case 'T':
                if (!take(Arg::kInt64) || !take(Arg::kText)) return false;
                break;
            default:
                return false;  // a conversion this check does not know
        }
    }
    return k == n;
}

#define KALENDS_MESSAGE(name, catalogue, number, text, ...) \
    static_assert(conversions_match<__VA_ARGS__>(text), #name ": the text's conversions and the argument types differ");
#include "kalends/messages.def"
#undef KALENDS_MESSAGE

constexpr bool catalogue_is_unique() {
    for (std::size_t i = 0; i < std::size(kCatalogue); ++i)
        for (std::size_t j = i + 1; j < std::size(kCatalogue); ++j)
            if (kCatalogue[i].catalogue == kCatalogue[j].catalogue && kCatalogue[i].number == kCatalogue[j].number)
                return false;
    return true;
}
static_assert(catalogue_is_unique(), "a message appears twice in the catalogue");

// Issues a message to the log (xpmlog) with exactly its declared arguments.
template <class... A>
void log_message(const Message<A...>& m, std::type_identity_t<A>... args) {
    xpmlog(m.catalogue, m.number, args...);
}

}  // namespace kalends::messages
