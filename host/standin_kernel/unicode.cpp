// The stand-in language service's Unicode 9.0 data: general categories and
// simple case mappings.
#include <algorithm>
#include <span>

#include "kernel_impl.h"

namespace kalends::host::kernel_impl {

namespace {

// One closed run of code points, from first to last inclusive, that share one general category.
// The category() lookup only works if the kCategoryRanges entries are sorted by first and do not
// overlap.
struct CategoryRange {
    uint32_t first;
    uint32_t last;
    uint8_t category;
};

// One code point with its simple upper-case and lower-case mappings. find_case binary-searches
// kCaseMappings, so the entries must be sorted by code with no code repeated.
struct CaseMapping {
    uint32_t code;
    uint32_t upper;
    uint32_t lower;
};

#include "unicode_data.inc"

// Category reported for any code point that no range covers. In classify it becomes bit 16, just
// like a real category.
constexpr int kUnassigned = 16;
// Extra bit that classify sets for ASCII A-F and a-f, so a mask can ask for hex letters alongside
// categories. It only stays separate while every category number is below 30.
constexpr uint32_t kHexLetter = 0x40000000;

const CaseMapping* find_case(uint32_t code) {
    std::span<const CaseMapping> all(kCaseMappings);
    auto it = std::lower_bound(all.begin(), all.end(), code,
                               [](const CaseMapping& m, uint32_t c) { return m.code < c; });
    return it != all.end() && it->code == code ? &*it : nullptr;
}

}  // namespace

int category(uint32_t code) {
    std::span<const CategoryRange> all(kCategoryRanges);
    // upper_bound returns the first range that starts after code, so the range just before it is
    // the only one that can contain code. Example: with ranges [0x41,0x5A] and [0x61,0x7A], code
    // 0x60 lands on the second range. Stepping back gives the first range, and since 0x60 > 0x5A
    // the result is kUnassigned.
    auto it = std::upper_bound(all.begin(), all.end(), code,
                               [](uint32_t c, const CategoryRange& r) { return c < r.first; });
    if (it == all.begin()) return kUnassigned;
    --it;
    return code <= it->last ? it->category : kUnassigned;
}

uint32_t simple_upper(uint32_t code) {
    const CaseMapping* m = find_case(code);
    return m != nullptr ? m->upper : code;
}

uint32_t simple_lower(uint32_t code) {
    const CaseMapping* m = find_case(code);
    return m != nullptr ? m->lower : code;
}

int32_t classify(uint32_t code, uint32_t mask) {
    // The shift needs a category below 32; a category of 32 or more would be undefined behaviour
    // here.
    uint32_t bits = 1u << category(code);
    if ((code >= 'A' && code <= 'F') || (code >= 'a' && code <= 'f')) bits |= kHexLetter;
    return (bits & mask) != 0 ? 1 : 0;
}

}  // namespace kalends::host::kernel_impl
