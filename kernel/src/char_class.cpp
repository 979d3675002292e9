// The eleven character-class predicates and the built-in tables behind them.
#include "kalends/kernel.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel/tables.h"

extern "C" {
#include "unicode_tables.inc"
}

namespace kalends::kernel {

// Binary search over ranges that must be sorted by first code and must not overlap, each range
// inclusive at both ends. An empty table starts with high at -1, so the loop is skipped and the
// result is false. For ranges {0x30–0x39, 0x41–0x5A}, code 0x45 moves low to 1 and then matches
// the second range.
bool in_ranges(std::span<const CodeRange> table, uint32_t code) {
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(table.size()) - 1;
    while (low <= high) {
        int64_t middle = (low + high) / 2;
        const CodeRange& r = table[static_cast<std::size_t>(middle)];
        if (code < r.first) {
            high = middle - 1;
        } else if (code > r.last) {
            low = middle + 1;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace kalends::kernel

namespace {

using namespace kalends::kernel;

// The extension's name as one 32-bit unit per letter, passed to attach together with its element
// count.
constexpr uint32_t kUnicodeDbName[] = {'q', 'v', 'n', 'l', 's', 'u', 'd', 'b'};

// Classification by the kernel's language service: the ASCII row of
// ansi_ccl, or the service's classify operation with the Unicode-database
// extension attached on first use.
int32_t classify(NlsService* service, uint32_t code, uint32_t mask) {
    // ASCII codes never reach the service: column 1 of the code's row in ansi_ccl is tested
    // against the mask. A negative int32 code arrives here as a large unsigned value, so it takes
    // the service path.
    if (code < 128) return (ansi_ccl[code][1] & mask) != 0 ? 1 : 0;
    // The service is read as an array of pointer-sized words, indexed by the slot constants.
    void** words = reinterpret_cast<void**>(service);
    // The attach is tried only while the cache slot is null. A failed attach stores null again, so
    // it is retried on the next non-ASCII call.
    if (words[kNlsUnicodeCache] == nullptr) {
        void* owner = words[kNlsExtensionHandle];
        KernelExtension* ext = nullptr;
        AttachFn attach = owner != nullptr ? op<AttachFn>(owner, kHandleAttach) : nullptr;
        if (attach != nullptr) ext = attach(owner, kUnicodeDbName, std::size(kUnicodeDbName), nullptr);
        words[kNlsUnicodeCache] = ext;
    }
    // Any nonzero answer from the service's classify operation becomes 1.
    return op<NlsClassifyFn>(service, kNlsClassify)(service, code, mask) != 0 ? 1 : 0;
}

template <std::size_t N>
int32_t search(const CodeRange (&table)[N], uint32_t code) {
    return in_ranges(std::span<const CodeRange>(table, N), code) ? 1 : 0;
}

template <std::size_t N>
int32_t predicate(int32_t code, uint32_t mask, const CodeRange (&table)[N]) {
    uint32_t c = static_cast<uint32_t>(code);
    // With a language service the mask decides the answer and the table is not used; without one,
    // only the built-in table is searched.
    if (NlsService* service = nls()) return classify(service, c, mask);
    return search(table, c);
}

// Fixed hex letters: ASCII A–F and a–f, plus their fullwidth forms U+FF21–U+FF26 and
// U+FF41–U+FF46.
bool fixed_hex_letter(uint32_t c) {
    return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || (c >= 0xFF21 && c <= 0xFF26) ||
           (c >= 0xFF41 && c <= 0xFF46);
}

}  // namespace

extern "C" {

int32_t qvnlsisdigit(int32_t code) { return predicate(code, kMaskDigit, digitranges); }
int32_t qvnlsislower(int32_t code) { return predicate(code, kMaskLower, lowerranges); }
int32_t qvnlsisupper(int32_t code) { return predicate(code, kMaskUpper, upperranges); }
int32_t qvnlsisalpha(int32_t code) { return predicate(code, kMaskAlpha, alpharanges); }
int32_t qvnlsisprint(int32_t code) { return predicate(code, kMaskPrint, printranges); }
int32_t qvnlsispunct(int32_t code) { return predicate(code, kMaskPunct, punctranges); }
int32_t qvnlsisgraph(int32_t code) { return predicate(code, kMaskGraph, graphranges); }
int32_t qvnlsiscntrl(int32_t code) { return predicate(code, kMaskControl, controlranges); }

int32_t qvnlsisalnum(int32_t code) {
    uint32_t c = static_cast<uint32_t>(code);
    if (NlsService* service = nls()) return classify(service, c, kMaskAlnum);
    // Without a service the alpha table is searched first and the digit table only on a miss.
    return search(alpharanges, c) != 0 ? 1 : search(digitranges, c);
}

int32_t qvnlsisxdigit(int32_t code) {
    // These letters are accepted before the service is consulted. Every other code is then classed
    // with the digit mask by the service, and xdigitranges is searched only when there is no
    // service.
    if (fixed_hex_letter(static_cast<uint32_t>(code))) return 1;
    return predicate(code, kMaskDigit, xdigitranges);
}

int32_t qvnlsisspace(int32_t code) {
    uint32_t c = static_cast<uint32_t>(code);
    // Codes above 0x3000 are rejected without a scan. A negative code becomes a large unsigned
    // value and is rejected here too.
    if (c > 0x3000) return 0;
    // Linear scan that never consults the service. It relies on ascending range starts: it stops
    // at the first range that begins past c.
    for (const CodeRange& r : spaceranges) {
        if (r.first > c) break;
        if (c <= r.last) return 1;
    }
    return 0;
}

}  // extern "C"
