// Blank-padded text helpers: texts are a pointer and a length, padded on the
// right with blanks and never NUL-terminated.
#include <cstring>

#include "kalends/shell.h"

namespace {

using Byte = unsigned char;
constexpr Byte kBlank = ' ';


Byte ascii_upper(Byte c) { return c >= 'a' && c <= 'z' ? Byte(c - 'a' + 'A') : c; }
Byte ascii_lower(Byte c) { return c >= 'A' && c <= 'Z' ? Byte(c - 'A' + 'a') : c; }

// The host's case-fold table; ASCII upper-casing without one.
struct Fold {
    const uint8_t* table;
    // The table is read when the Fold is built, so a Fold made while no anchor is stored folds
    // ASCII only. A host table is indexed by any byte, so it needs 256 entries.
    Fold() {
        const ControlBlock* cb = v_global_gcb_anchor;
        table = cb != nullptr ? cb->case_fold : nullptr;
    }
    Byte operator()(Byte c) const { return table != nullptr ? table[c] : ascii_upper(c); }
};

struct Same {
    Byte operator()(Byte c) const { return c; }
};

// The answer is the 1-based position of the first difference, negative when a's byte is the
// smaller, clamped to INT32_MAX. For "AB" against "AC", i is 1 and 'B' < 'C', so the answer is -2.
int32_t position(int64_t i, bool a_smaller) {
    const int64_t p = i + 1 > INT32_MAX ? INT32_MAX : i + 1;
    return static_cast<int32_t>(a_smaller ? -p : p);
}

// wzstcom's rule over mapped bytes; the shorter text counts as blank padded.
template <typename Map>
int32_t compare(const char* a, int64_t la, const char* b, int64_t lb, Map map) {
    // A null text or a negative length counts as empty, and an empty text compares like all
    // blanks: "" against "  " gives 0.
    if (a == nullptr || la < 0) la = 0;
    if (b == nullptr || lb < 0) lb = 0;
    const auto* pa = reinterpret_cast<const Byte*>(a);
    const auto* pb = reinterpret_cast<const Byte*>(b);
    const int64_t longer = la > lb ? la : lb;
    // The padding blank goes through the same map as real bytes. For "AB" against "ABC", position
    // 2 compares a blank with 'C', so the answer is -3.
    const Byte blank = map(kBlank);
    for (int64_t i = 0; i < longer; ++i) {
        const Byte ca = i < la ? map(pa[i]) : blank;
        const Byte cb = i < lb ? map(pb[i]) : blank;
        if (ca != cb) return position(i, ca < cb);
    }
    return 0;
}

// Table k is read from slot k + 2 of the host array. A null result means no anchor or no array,
// and the caller then falls back.
const uint8_t* translate_table(int32_t k) {
    const ControlBlock* cb = v_global_gcb_anchor;
    if (cb == nullptr || cb->translate == nullptr) return nullptr;
    return cb->translate[k + 2];
}

}  // namespace

extern "C" {

int32_t wzstcom(const char* a, int64_t la, const char* b, int64_t lb) {
    return compare(a, la, b, lb, Same{});
}

// Only the multi-byte path uses extra. The single-byte path compares the folded bytes with blank
// padding.
int32_t wzstcmn(const char* a, int64_t la, const char* b, int64_t lb, int64_t extra) {
    if (kalends::multibyte_session()) return wzsxcmn(a, la, b, lb, extra);
    return compare(a, la, b, lb, Fold{});
}

// Compares exactly n bytes with no padding and no null checks. It answers the difference of the
// first folded bytes that differ, not a position. Equal raw bytes skip the fold.
int32_t wzbcup(const char* a, const char* b, int64_t n) {
    const Fold fold;
    const auto* pa = reinterpret_cast<const Byte*>(a);
    const auto* pb = reinterpret_cast<const Byte*>(b);
    for (int64_t i = 0; i < n; ++i) {
        if (pa[i] == pb[i]) continue;
        const Byte fa = fold(pa[i]);
        const Byte fb = fold(pb[i]);
        if (fa != fb) return int32_t{fa} - int32_t{fb};
    }
    return 0;
}

// When room >= 0, dst is a fixed field of room bytes, blank padded, and the answer is the number
// of bytes copied: length 5 into room 3 copies 3. memmove lets src and dst overlap.
int64_t wzstmov(const char* src, int64_t length, char* dst, int64_t room) {
    if (dst == nullptr) return 0;
    if (length < 0) length = 0;
    if (room >= 0) {
        if (src == nullptr) {
            std::memset(dst, kBlank, static_cast<std::size_t>(room));
            return 0;
        }
        const int64_t n = length < room ? length : room;
        std::memmove(dst, src, static_cast<std::size_t>(n));
        std::memset(dst + n, kBlank, static_cast<std::size_t>(room - n));
        return n;
    }
    // A NUL-terminated destination with room for -room - 1 characters.
    const int64_t capacity = -(room + 1);
    if (src == nullptr) {
        dst[0] = '\0';
        return 0;
    }
    // Negative room means a NUL-terminated destination: room -11 gives capacity 10, at most 10
    // bytes copied and the NUL at dst[n], so dst needs -room bytes.
    const int64_t n = length < capacity ? length : capacity;
    std::memmove(dst, src, static_cast<std::size_t>(n));
    dst[n] = '\0';
    return n;
}

// Works like wzstmov's fixed-field case, but a room of zero or less writes nothing and no count is
// returned.
void vzmp(const char* src, int64_t length, char* dst, int64_t room) {
    if (dst == nullptr || room <= 0) return;
    int64_t n = 0;
    if (src != nullptr && length > 0) {
        n = length < room ? length : room;
        std::memmove(dst, src, static_cast<std::size_t>(n));
    }
    std::memset(dst + n, kBlank, static_cast<std::size_t>(room - n));
}

void wzstjls(char* text, int64_t length, int32_t mode, int64_t* trimmed, int64_t* first) {
    int64_t lead = 0;
    while (text != nullptr && lead < length && Byte(text[lead]) == kBlank) ++lead;
    if (text == nullptr || lead >= length) {
        if (trimmed != nullptr) *trimmed = 0;
        if (first != nullptr) *first = 0;
        return;
    }
    // kept runs from the first to the last non-blank byte, inner blanks included. For "  ab  "
    // (length 6), lead is 2 and kept is 2: 'R' gives start 4, 'L' gives 0, 'C' gives (6-2)/2 = 2
    // (odd slack rounds left), and any other mode keeps 2.
    const int64_t kept = wzstrip(text, length) - lead;
    int64_t start = lead;
    switch (ascii_upper(static_cast<Byte>(mode))) {
        case 'L': start = 0; break;
        case 'R': start = length - kept; break;
        case 'C': start = (length - kept) / 2; break;
        default: break;
    }
    // The source and target ranges can overlap, hence memmove. The blanks fill both sides only
    // after the move.
    if (start != lead) {
        std::memmove(text + start, text + lead, static_cast<std::size_t>(kept));
        std::memset(text, kBlank, static_cast<std::size_t>(start));
        std::memset(text + start + kept, kBlank, static_cast<std::size_t>(length - start - kept));
    }
    if (trimmed != nullptr) *trimmed = kept;
    if (first != nullptr) *first = start;
}

int64_t wzstjus(char* text, int64_t length, int32_t mode) {
    int64_t trimmed = 0;
    wzstjls(text, length, mode, &trimmed, nullptr);
    return trimmed;
}

// Long texts are scanned from the end a word at a time; every read stays
// inside the text.
int64_t wzstrip(const char* text, int64_t length) {
    // Answers the length without trailing blanks; a non-positive length is returned as it is.
    if (length <= 0) return length;
    if (text == nullptr) return 0;
    const auto* p = reinterpret_cast<const Byte*>(text);
    int64_t end = length;
    // The byte loop walks down until p + end is 8-byte aligned, stopping at any non-blank. Whole
    // words of eight blanks are then skipped, read through memcpy, and the last loop finds the
    // exact end.
    if (length > 16) {
        while (end > 0 && (reinterpret_cast<uintptr_t>(p + end) & 7u) != 0) {
            if (p[end - 1] != kBlank) return end;
            --end;
        }
        constexpr uint64_t kBlanks = 0x2020202020202020ull;
        while (end >= 8) {
            uint64_t word;
            std::memcpy(&word, p + end - 8, sizeof word);
            if (word != kBlanks) break;
            end -= 8;
        }
    }
    while (end > 0 && p[end - 1] == kBlank) --end;
    return end;
}

int64_t wzstlen(const char* text) { return text != nullptr ? int64_t(std::strlen(text)) : 0; }

// Answers the 0-based offset of the first match, or -1. An empty pattern matches at 0 even in an
// empty text, and a negative plength means the pattern is NUL-terminated. "CA" in "ABCAB" gives 2.
int64_t wzstndx(const char* text, int64_t length, const char* pattern, int64_t plength) {
    if (pattern == nullptr || plength == 0) return 0;
    if (plength < 0) {
        plength = int64_t(std::strlen(pattern));
        if (plength == 0) return 0;
    }
    if (text == nullptr || length <= 0 || plength > length) return -1;
    for (int64_t start = 0; start <= length - plength; ++start) {
        if (std::memcmp(text + start, pattern, static_cast<std::size_t>(plength)) == 0) return start;
    }
    return -1;
}

// Only the low 8 bits of byte are searched for; the answer is a 0-based offset or -1.
int64_t wzstpos(const char* text, int64_t length, int32_t byte) {
    if (text == nullptr || length <= 0) return -1;
    const void* hit = std::memchr(text, static_cast<Byte>(byte), static_cast<std::size_t>(length));
    return hit != nullptr ? static_cast<const char*>(hit) - text : -1;
}

// A table outside 0..4 returns kNoSuchTable and writes nothing. In a multi-byte session, tables 0
// to 3 go to the host services, and table 4 always goes through the byte table.
uint32_t wztxxlt(int32_t table, const char* src, char* dst, int64_t length) {
    constexpr uint32_t kNoSuchTable = 0x8000200Au;
    if (table < 0 || table > 4) return kNoSuchTable;
    if (src == nullptr || dst == nullptr || length <= 0) return 0;
    if (kalends::multibyte_session() && table != 4) {
        switch (table) {
            case 0: wzsxcch(src, length, dst, length, 1, v_global_gcb_anchor); break;
            case 1: wzsxrch(src, length, dst, length, 1, v_global_gcb_anchor); break;
            case 2:
                std::memmove(dst, src, static_cast<std::size_t>(length));
                wzstrup(dst, length);
                break;
            default:
                std::memmove(dst, src, static_cast<std::size_t>(length));
                wzstrlo(dst, length);
                break;
        }
        return 0;
    }
    const auto* in = reinterpret_cast<const Byte*>(src);
    auto* out = reinterpret_cast<Byte*>(dst);
    if (const uint8_t* map = translate_table(table); map != nullptr) {
        for (int64_t i = 0; i < length; ++i) out[i] = map[in[i]];
    } else {  // no host tables: ASCII case for tables 2 and 3
        // Without host tables, tables 0, 1 and 4 copy the bytes unchanged.
        for (int64_t i = 0; i < length; ++i)
            out[i] = table == 2 ? ascii_upper(in[i]) : table == 3 ? ascii_lower(in[i]) : in[i];
    }
    return 0;
}

// Writes the sign and digits with no NUL and answers their count. Widening to int64_t lets
// INT32_MIN be negated: -2147483648 writes 11 bytes.
int32_t wzcichr(int32_t value, char* dst) {
    char digits[12];
    int32_t n = 0;
    int64_t v = value;
    const bool negative = v < 0;
    if (negative) v = -v;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    int32_t written = 0;
    if (negative) dst[written++] = '-';
    while (n > 0) dst[written++] = digits[--n];
    return written;
}

void vzfdl(double* array, int64_t count, double value) {
    if (array == nullptr) return;
    for (int64_t i = 0; i < count; ++i) array[i] = value;
}

// The host value blocks: word 1 the next block, word 3 the index of the
// block's last item, items from byte 32 as a length byte and that many bytes.
int32_t zgetnmr(const void* first_block, int64_t n, const char** text, int64_t* length) {
    // n is the 0-based item index across the whole chain. With a first block whose last item is 2
    // and a second whose last is 5, n = 4 moves past the first block (next_index 3) and skips one
    // item in the second. The answer is 0 when found, and 1 for a negative n or one past the
    // chain.
    if (n < 0) return 1;
    int64_t next_index = 0;  // index of the block's first item
    for (const auto* block = static_cast<const Byte*>(first_block); block != nullptr;) {
        int64_t last = 0;
        std::memcpy(&last, block + 24, sizeof last);
        if (last >= n) {
            const Byte* item = block + 32;
            for (int64_t i = next_index; i < n; ++i) item += 1 + item[0];
            if (text != nullptr) *text = reinterpret_cast<const char*>(item + 1);
            if (length != nullptr) *length = item[0];
            return 0;
        }
        next_index = last + 1;
        const Byte* next = nullptr;
        std::memcpy(&next, block + 8, sizeof next);
        block = next;
    }
    return 1;
}

}  // extern "C"

namespace kalends {

// The detail pointer is stored inside the encoding record at kEncodingDetail and is read with
// memcpy. With no anchor, no record or no detail, the session counts as single-byte.
bool multibyte_session() {
    const ControlBlock* cb = v_global_gcb_anchor;
    if (cb == nullptr || cb->session_encoding == nullptr) return false;
    const uint8_t* detail = nullptr;
    std::memcpy(&detail, cb->session_encoding + kEncodingDetail, sizeof detail);
    return detail != nullptr && detail[kEncodingMultiByteFlag] != 0;
}

}  // namespace kalends
