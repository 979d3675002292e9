// Interval names, construction, default formats and the year check: kernel
// build of the interval algorithms over 4-byte characters.
#include <cstring>

#include "kalends/interval/construct.h"
#include "kalends/interval/formats.h"
#include "kalends/kernel/flavour.h"
#include "kalends/interval/names.h"
#include "kalends/interval/yearcheck.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel_interval.h"

namespace kalends::kernel {

namespace {

constexpr int32_t kNameRoom = 22;

}  // namespace

void KernelFlavour::upper_copy(const Char* src, Char* dst, int32_t n) {
    if (n <= 0) return;
    if (n > kNameRoom) n = kNameRoom;
    uint32_t text[kNameRoom];
    for (int32_t i = 0; i < n; ++i) text[i] = static_cast<uint32_t>(src[i]);
    qvzstup(text, n);
    for (int32_t i = 0; i < n; ++i) dst[i] = static_cast<Char>(text[i]);
}

int32_t KernelFlavour::custom_name(const Char*, int32_t) { return qvgetcustomname(nullptr, nullptr, 0); }

// No manager is reached, so no custom name is ever resolved and no table is proved.
int32_t KernelFlavour::custom_prove(const Descriptor&) { return -1; }

int32_t KernelFlavour::format_row_text(const char* row, int32_t n, Char* out, int32_t room) {
    if (n > room) n = room;
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<Char>(static_cast<unsigned char>(row[i]));
    return n < 0 ? 0 : n;
}

bool KernelFlavour::same_name(const Char* a, int32_t la, const Char* b, int32_t lb) {
    if (la != lb || la < 0) return false;
    constexpr int32_t kRoom = 64;
    if (la > kRoom) return false;  // no holiday or interval text is that long
    uint32_t x[kRoom], y[kRoom];
    for (int32_t i = 0; i < la; ++i) {
        x[i] = static_cast<uint32_t>(a[i]);
        y[i] = static_cast<uint32_t>(b[i]);
    }
    return qvzseqn(x, la, y, lb) != 0;
}

KernelFlavour::NameBook::NameBook() : journal_(open_journal("HOLIDAYJnl")) {}

KernelFlavour::NameBook::~NameBook() { release(journal_); }

int32_t KernelFlavour::NameBook::text(uint32_t status, Char* out, int32_t room) const {
    if (journal_ == nullptr || out == nullptr || room <= 0) return -1;
    constexpr int32_t kCapacity = 32;
    uint32_t buffer[kCapacity];
    int64_t length = 0;
    if (qvlStatusToBuf(journal_, status, buffer, kCapacity, &length) != 0) return -1;
    if (length < 0) length = 0;
    if (length > kCapacity) length = kCapacity;
    if (length > room) length = room;
    for (int64_t i = 0; i < length; ++i) out[i] = static_cast<Char>(buffer[i]);
    return static_cast<int32_t>(length);
}

int32_t KernelFlavour::NameBook::holiday(int32_t code, Char* out, int32_t room) const {
    return text(kHolidayJournalBase + static_cast<uint32_t>(code), out, room);
}

}  // namespace kalends::kernel

using kalends::kernel::KernelFlavour;
namespace detail = kalends::interval::detail;

extern "C" {

int32_t qvzintstr(const char32_t* name, int32_t length, WideIntervalDescriptor* out) {
    return detail::zintstr<KernelFlavour>(name, length, out);
}

int32_t qvzintic(int32_t code, WideIntervalDescriptor* out) {
    if (out == nullptr) return kNameNull;
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    return detail::zintic<KernelFlavour>(code, out);
}

int32_t qvzintfmt(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length, int16_t* long_width,
                  int16_t* short_width) {
    return detail::zintfmt<KernelFlavour>(d, name, name_length, long_width, short_width);
}

int32_t qvzintfmm(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length, int16_t* long_width,
                  int16_t* short_width, double x) {
    return detail::zintfmm<KernelFlavour>(d, name, name_length, long_width, short_width, x);
}

int32_t qvzintfmp(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length, int16_t* long_width,
                  int16_t* short_width, double a, double b) {
    return detail::zintfmp<KernelFlavour>(d, name, name_length, long_width, short_width, a, b);
}

int32_t qvzintfmd(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length, int16_t* long_width,
                  int16_t* short_width) {
    return detail::zintfmd<KernelFlavour>(d, name, name_length, long_width, short_width);
}

int32_t qvzdigit(char32_t c) {
    if (qvnlsisdigit(static_cast<int32_t>(c)) == 0) return -1;
    return (c >= U'0' && c <= U'9') ? static_cast<int32_t>(c - U'0') : -1;
}

int32_t qvzyrcheck(double* year, int32_t mode) { return detail::zyrcheck<KernelFlavour>(year, mode); }

}  // extern "C"
