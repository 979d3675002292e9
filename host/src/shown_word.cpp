/*
 * Prepares words for messages and suggests close matches. shown_word escapes control bytes as \xHH
 * and, when the result would pass kShownWordMax bytes, cuts it and appends "...", without
 * splitting a UTF-8 character. quoted wraps that in single quotes. closest_word compares
 * case-folded ASCII, and picks the candidate with the fewest edits, counting a word that starts a
 * candidate as one edit and capping a word that holds a candidate at two. did_you_mean turns the
 * pick into a " (did you mean X?)" suffix, or into empty text when nothing is within two edits.
 */
#include "kalends/shown_word.h"

#include <algorithm>
#include <vector>

namespace kalends {

std::string shown_word(std::string_view word) {
    constexpr std::string_view kCut = "...";
    // True for UTF-8 continuation bytes, which have the form 10xxxxxx.
    const auto continues = [](unsigned char u) { return (u & 0xC0) == 0x80; };
    std::string out;
    std::size_t fit = 0;   // bytes of out that leave room for kCut
    std::size_t taken = 0; // bytes of word those show
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto u = static_cast<unsigned char>(word[i]);
        // A tab (0x09) becomes the four bytes \x09, so the output can grow four times faster than
        // the input.
        if (u < 0x20 || u == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += {'\\', 'x', kHex[u >> 4], kHex[u & 0xF]};
        } else {
            out += word[i];
        }
        // Once past the limit the word will be cut, so the remaining bytes need not be read.
        if (out.size() > kShownWordMax) break;
        // Records the last whole input byte after which "..." still fits, so an escape is never
        // cut in half.
        if (out.size() + kCut.size() <= kShownWordMax) {
            fit = out.size();
            taken = i + 1;
        }
    }
    if (out.size() <= kShownWordMax) return out;
    out.resize(fit);
    // Not inside a character: drop the bytes of one the cut splits.
    if (taken < word.size() && continues(static_cast<unsigned char>(word[taken]))) {
        while (!out.empty() && continues(static_cast<unsigned char>(out.back()))) out.pop_back();
        // Drops the lead byte of the split character. For "é" (C3 A9) cut after C3, no
        // continuation bytes trail, and C3 ≥ 0xC0 is removed.
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    }
    return out + std::string(kCut);
}

std::string quoted(std::string_view word) { return "'" + shown_word(word) + "'"; }

namespace {

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

// Levenshtein distance kept in one row; on entry row[j] is the distance from a[0..i-1) to b[0..j),
// and diagonal holds the old row[j-1]. For "DATE" and "DAT" it gives 1.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three choices are deletion, insertion and substitution, which costs 0 for equal
            // bytes.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool holds_known_name(std::string_view word, std::string_view name) {
    const std::string w = upper_ascii(word), n = upper_ascii(name);
    // Example: "MYDATE" holds "DATE", since 4 ≥ 4, 8 ≥ 6, 4 < 6 and the text is found.
    return n.size() >= 4 && 2 * n.size() >= w.size() && n.size() < w.size() && w.find(n) != std::string::npos;
}

std::optional<std::string_view> closest_word(std::string_view word, std::span<const std::string_view> candidates) {
    const std::string w = upper_ascii(word);
    std::optional<std::string_view> closest;
    std::size_t best = 0;
    for (const std::string_view candidate : candidates) {
        // Past two bytes of length apart, only a candidate the word starts or
        // holds lies within two edits: a long word costs no more than its length.
        const std::size_t n = candidate.size();
        const bool near = n + 2 >= w.size() && n <= w.size() + 2;
        const bool may_start = w.size() >= 4 && n > w.size();
        const bool may_hold = n >= 4 && n < w.size() && 2 * n >= w.size();
        if (!near && !may_start && !may_hold) continue;
        const std::string c = upper_ascii(candidate);
        // The word typed is no suggestion of itself.
        if (c == w) continue;
        // A typed prefix of at least 4 bytes counts as one edit, so "DATE" suggests "DATETIME".
        std::size_t d = w.size() >= 4 && c.starts_with(w) ? 1 : edit_distance(w, c);
        if (d > 2 && holds_known_name(w, c)) d = 2;
        // Strict less-than keeps the earliest candidate among equal distances.
        if (!closest || d < best) {
            closest = candidate;
            best = d;
        }
    }
    if (closest && best <= 2) return closest;
    return std::nullopt;
}

std::string did_you_mean(const std::optional<std::string_view>& closest) {
    return closest ? " (did you mean " + std::string(*closest) + "?)" : std::string();
}

std::string did_you_mean(std::string_view word, std::span<const std::string_view> candidates) {
    return did_you_mean(closest_word(word, candidates));
}

}  // namespace kalends
