#include "kalends/shown_word.h"

namespace kalends {

std::string shown_word(std::string_view word) {
    constexpr std::string_view kCut = "...";
    const auto continues = [](unsigned char u) { return (u & 0xC0) == 0x80; };
    std::string out;
    std::size_t fit = 0;   // bytes of out that leave room for kCut
    std::size_t taken = 0; // bytes of word those show
    for (std::size_t i = 0; i < word.size(); ++i) {
        const auto u = static_cast<unsigned char>(word[i]);
        if (u < 0x20 || u == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += {'\\', 'x', kHex[u >> 4], kHex[u & 0xF]};
        } else {
            out += word[i];
        }
        if (out.size() > kShownWordMax) break;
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
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    }
    return out + std::string(kCut);
}

std::string quoted(std::string_view word) { return "'" + shown_word(word) + "'"; }

}  // namespace kalends
