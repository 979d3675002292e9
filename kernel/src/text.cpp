// The wide text kit: blank-padded 4-byte-character texts, case mapping and
// comparison, and number conversion through the kernel's NumberConverter.
#include <algorithm>
#include <cstring>

#include "kalends/kernel.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel/tables.h"

namespace kalends::kernel {

namespace {

// The padding and trimming character, the ASCII space.
constexpr uint32_t kBlank = 32;

// Uses a two-level lookup for codes below 0x10000. rvz_metatable picks a 128-entry block in
// deltas, and c % 128 picks the signed shift added to c. A delta of -128 marks a mapping too far
// for int8, which is looked up in aux: {from, to} pairs ending at a zero from. Codes at or above
// 0x10000, negative block entries and blocks past the table's end map to themselves.
template <std::size_t N>
uint32_t table_map(uint32_t c, const int8_t (&deltas)[N], const int32_t (*aux)[2]) {
    if (c >= 0x10000) return c;
    int32_t entry = rvz_metatable[c / 128];
    if (entry < 0 || static_cast<std::size_t>(entry) + 128 > N) return c;
    int32_t d = deltas[static_cast<std::size_t>(entry) + c % 128];
    if (d != -128) return static_cast<uint32_t>(static_cast<int64_t>(c) + d);
    for (std::size_t i = 0; aux[i][0] != 0; ++i)
        if (static_cast<uint32_t>(aux[i][0]) == c) return static_cast<uint32_t>(aux[i][1]);
    return c;
}

// Uses the same block lookup as table_map, with a 512-block meta table covering 512 * 128 = 65536
// codes. The shifts are 32-bit, so there is no overflow list.
template <std::size_t N>
uint32_t shift_map(uint32_t c, const int32_t (&meta)[512], const int32_t (&shifts)[N]) {
    if (c >= 0x10000) return c;
    int32_t entry = meta[c / 128];
    if (entry < 0 || static_cast<std::size_t>(entry) + 128 > N) return c;
    return static_cast<uint32_t>(static_cast<int64_t>(c) + shifts[static_cast<std::size_t>(entry) + c % 128]);
}

std::size_t count_of(int64_t length) { return length > 0 ? static_cast<std::size_t>(length) : 0; }

// Returns true for an empty range (from >= to).
bool all_blank(const uint32_t* text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (text[i] != kBlank) return false;
    return true;
}

// Case mapping of a text: the service above 127 when there is one.
void map_case(uint32_t* text, int64_t length, bool upper) {
    // The NLS case operation is fetched once per call. Characters above 127 go through it one at a
    // time. ASCII characters, and every character when there is no service, use the built-in
    // tables.
    if (text == nullptr) return;
    NlsService* service = nls();
    NlsCaseFn fn = service != nullptr ? op<NlsCaseFn>(service, upper ? kNlsUpper : kNlsLower)
                                      : nullptr;
    for (std::size_t i = 0; i < count_of(length); ++i) {
        uint32_t c = text[i];
        if (fn != nullptr && c > 127) {
            text[i] = fn(service, c, 1);
        } else {
            text[i] = upper ? table_upper(c) : table_lower(c);
        }
    }
}

// Returns null when no NLS service is available. Every number conversion below then returns
// kStatusNoNls.
NumberConverter* converter() {
    NlsService* service = nls();
    if (service == nullptr) return nullptr;
    return op<NlsConverterFn>(service, kNlsConverter)(service);
}

// Compares as signed 32-bit values, so codes at or above 0x80000000 sort before 0. It never
// returns 0, and callers use it only on unequal values.
int32_t sign_of_difference(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a) < static_cast<int32_t>(b) ? -1 : 1;
}

}  // namespace

uint32_t table_upper(uint32_t code) { return table_map(code, rvz_upshift, rvz_upaux); }
uint32_t table_lower(uint32_t code) { return table_map(code, rvz_downshift, rvz_downaux); }

}  // namespace kalends::kernel

using namespace kalends::kernel;

namespace {

// Runs a value-to-text operation of the converter and reports the characters
// it wrote, also when it fails.
template <class Write>
int32_t write_text(int64_t* length, Write write) {
    // *length receives the count written even when the converter returns a failure status.
    NumberConverter* conv = converter();
    if (conv == nullptr) return kStatusNoNls;
    int64_t written = 0;
    const int32_t rc = write(conv, &written);
    if (length != nullptr) *length = written;
    return rc;
}

}  // namespace

extern "C" {

// ---- Blank-padded wide text ----

int64_t qvzsmov(const uint32_t* src, int64_t length, uint32_t* dst, int64_t room) {
    // A null dst returns 0. When room >= 0, up to room characters are copied and dst is
    // blank-padded to exactly room. For length 3 and room 5, it copies 3, adds 2 blanks and
    // returns 3.
    if (dst == nullptr) return 0;
    std::size_t n = count_of(length);
    if (room >= 0) {
        std::size_t cap = static_cast<std::size_t>(room);
        std::size_t copied = src == nullptr ? 0 : std::min(n, cap);
        if (copied > 0) std::memmove(dst, src, copied * sizeof(uint32_t));
        std::fill(dst + copied, dst + cap, kBlank);
        return static_cast<int64_t>(copied);
    }
    // A negative room encodes capacity -(room + 1) with a zero terminator instead of padding. For
    // room -6 it copies at most 5 and writes dst[copied] = 0, so dst needs capacity + 1 units.
    std::size_t cap = static_cast<std::size_t>(-(room + 1));
    std::size_t copied = src == nullptr ? 0 : std::min(n, cap);
    if (copied > 0) std::memmove(dst, src, copied * sizeof(uint32_t));
    dst[copied] = 0;
    return static_cast<int64_t>(copied);
}

// Returns the 0-based index of the first exact occurrence, or -1. A null or empty pattern matches
// at 0, and a negative plength means the pattern is zero-terminated.
int64_t qvzsndx(const uint32_t* text, int64_t length, const uint32_t* pattern, int64_t plength) {
    if (pattern == nullptr || plength == 0) return 0;
    if (plength < 0) plength = rvStrTLen(pattern);
    if (plength == 0) return 0;
    if (text == nullptr || length <= 0 || plength > length) return -1;
    std::size_t n = static_cast<std::size_t>(length);
    std::size_t m = static_cast<std::size_t>(plength);
    for (std::size_t start = 0; start + m <= n; ++start)
        if (std::equal(pattern, pattern + m, text + start)) return static_cast<int64_t>(start);
    return -1;
}

// Modes 'L', 'R' and 'C' move the text to the start, to the end or to the centre. Any other mode
// only reports. For "  ab      " (n 10, lead 2, a 2), 'R' gives to 8 and 'C' gives to 4. A blank
// or empty text reports 0 and 0 and is not touched.
void qvzsjls(uint32_t* text, int64_t length, int32_t mode, int64_t* trimmed, int64_t* first) {
    std::size_t n = text == nullptr ? 0 : count_of(length);
    std::size_t lead = 0;
    while (lead < n && text[lead] == kBlank) ++lead;
    if (lead == n) {
        if (trimmed != nullptr) *trimmed = 0;
        if (first != nullptr) *first = 0;
        return;
    }
    std::size_t end = n;
    while (end > lead && text[end - 1] == kBlank) --end;
    std::size_t a = end - lead;
    std::size_t to = lead;
    switch (mode) {
        case 'L': case 'l': to = 0; break;
        case 'R': case 'r': to = n - a; break;
        case 'C': case 'c': to = (n - a) / 2; break;
        default: break;
    }
    // memmove is used because the old and new places may overlap. Both sides are then re-blanked
    // so no stale characters remain.
    if (to != lead) {
        std::memmove(text + to, text + lead, a * sizeof(uint32_t));
        std::fill(text, text + to, kBlank);
        std::fill(text + to + a, text + n, kBlank);
    }
    if (trimmed != nullptr) *trimmed = static_cast<int64_t>(a);
    if (first != nullptr) *first = static_cast<int64_t>(to);
}

// ---- Number conversion ----

int32_t qvzs2l(const uint32_t* text, int64_t length, int32_t flag, int64_t* a, int64_t* value) {
    NumberConverter* conv = converter();
    if (conv == nullptr) return kStatusNoNls;
    // flag selects between the two text-to-long operations. Note that value is passed before a in
    // the converter call.
    auto fn = op<ConvTextToLongFn>(conv, flag != 0 ? kConvTextToLongA : kConvTextToLongB);
    return fn(conv, text, length, 0, value, a);
}

int32_t qvzs2i(const uint32_t* text, int64_t length, int32_t flag, int64_t* a, int32_t* value) {
    NumberConverter* conv = converter();
    if (conv == nullptr) return kStatusNoNls;
    auto fn = op<ConvTextToIntFn>(conv, flag != 0 ? kConvTextToIntA : kConvTextToIntB);
    return fn(conv, text, length, 0, value, a);
}

int32_t qvzh2i(const uint32_t* text, int64_t length, int64_t* a, int32_t* value) {
    NumberConverter* conv = converter();
    if (conv == nullptr) return kStatusNoNls;
    // Uses the same operation as qvzs2i with a zero flag, but with 1 instead of 0 in the fourth
    // argument.
    return op<ConvTextToIntFn>(conv, kConvTextToIntB)(conv, text, length, 1, value, a);
}

int32_t qvzs2d(const uint32_t* text, int64_t length, double* a, int32_t b) {
    NumberConverter* conv = converter();
    if (conv == nullptr) return kStatusNoNls;
    return op<ConvTextToDoubleFn>(conv, kConvTextToDouble)(conv, text, length, b, a);
}

// Goes through write_text, so *length is set even when the conversion fails.
int32_t qvzi2s(int32_t value, uint32_t* buffer, int64_t capacity, int64_t* length) {
    return write_text(length, [&](NumberConverter* conv, int64_t* written) {
        return op<ConvIntToTextFn>(conv, kConvIntToText)(conv, value, 0, 1, 0x40000, buffer, capacity,
                                                         written);
    });
}

int32_t qvzi2h(uint32_t value, uint32_t* buffer, int64_t capacity, int64_t* length) {
    return write_text(length, [&](NumberConverter* conv, int64_t* written) {
        return op<ConvUIntToTextFn>(conv, kConvIntToHex)(conv, value, 0, 1, 0x40080, buffer, capacity,
                                                         written);
    });
}

int32_t qvzl2s(int64_t value, uint32_t* buffer, int64_t capacity, int64_t* length) {
    return write_text(length, [&](NumberConverter* conv, int64_t* written) {
        return op<ConvLongToTextFn>(conv, kConvLongToText)(conv, value, 0, 1, 0, buffer, capacity,
                                                           written);
    });
}

int32_t qvzd2s(int32_t a, uint32_t* buffer, int64_t capacity, int64_t* length, double value) {
    return write_text(length, [&](NumberConverter* conv, int64_t* written) {
        return op<ConvDoubleToTextFn>(conv, kConvDoubleToText)(conv, 0, a, 1, buffer, capacity, written,
                                                               value);
    });
}

// ---- Case and comparison ----

void qvzstup(uint32_t* text, int64_t length) { map_case(text, length, true); }
void qvzstlo(uint32_t* text, int64_t length) { map_case(text, length, false); }

// Texts are equal only when their lengths match and each pair matches after table lowering. Unlike
// qvzsncmp, trailing blanks are not ignored, and the NLS service is never used.
int32_t qvzseqn(const uint32_t* a, int64_t la, const uint32_t* b, int64_t lb) {
    if (la != lb) return 0;
    for (std::size_t i = 0; i < count_of(la); ++i)
        if (table_lower(a[i]) != table_lower(b[i])) return 0;
    return 1;
}

// Returns ±2 when the texts differ after lowering, ±1 when they differ only in case (the sign of
// the first exact difference), and 0 when identical. Extra trailing blanks on the longer text are
// ignored. For example, "abc" against "aBc" gives 1, and "abd" against "abc" gives 2.
int32_t qvzsncmp(const uint32_t* a, int64_t la, const uint32_t* b, int64_t lb) {
    // Negative lengths count as empty texts.
    std::size_t na = count_of(la);
    std::size_t nb = count_of(lb);
    std::size_t m = std::min(na, nb);
    int32_t r = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (a[i] == b[i]) continue;
        if (r == 0) r = sign_of_difference(a[i], b[i]);
        uint32_t x = table_lower(a[i]);
        uint32_t y = table_lower(b[i]);
        if (x != y) return sign_of_difference(x, y) * 2;
    }
    if (na == nb) return r;
    bool a_longer = na > nb;
    if (a_longer ? all_blank(a, m, na) : all_blank(b, m, nb)) return r;
    return a_longer ? 2 : -2;
}

// An exact comparison by signed code, returning -1, 0 or 1. Extra trailing blanks on the longer
// text do not count as a difference.
int32_t qv_zstrcom(const uint32_t* a, int64_t la, const uint32_t* b, int64_t lb) {
    std::size_t na = count_of(la);
    std::size_t nb = count_of(lb);
    std::size_t m = std::min(na, nb);
    for (std::size_t i = 0; i < m; ++i)
        if (a[i] != b[i]) return sign_of_difference(a[i], b[i]);
    if (na > nb && !all_blank(a, m, na)) return 1;
    if (nb > na && !all_blank(b, m, nb)) return -1;
    return 0;
}

// Each character is replaced through shift_map with the min tables; qvzstmax does the same with
// the max tables.
void qvzstmin(uint32_t* text, int64_t length) {
    if (text == nullptr) return;
    for (std::size_t i = 0; i < count_of(length); ++i)
        text[i] = shift_map(text[i], rvz_min_meta, rvz_minshift);
}

void qvzstmax(uint32_t* text, int64_t length) {
    if (text == nullptr) return;
    for (std::size_t i = 0; i < count_of(length); ++i)
        text[i] = shift_map(text[i], rvz_max_meta, rvz_maxshift);
}

}  // extern "C"
