// Datekey name recognisers: kernel build over 4-byte characters, with the
// season and interval names from the kernel journal "HOLIDAYJnl" and outlier
// dates read through the kernel's format extension.
#include <array>

#include "kalends/events/datekey_names.h"
#include "kalends/kernel/flavour.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel_interval.h"

namespace kalends::kernel {

namespace {

constexpr int32_t kRoom = KernelFlavour::kDatekeyNameRoom;

// A bounded 4-byte copy of a wide text for the kernel kit.
struct KitText {
    uint32_t text[kRoom];
    int32_t length = 0;

    KitText(const char32_t* src, int32_t n) {
        length = n < 0 ? 0 : (n > kRoom ? kRoom : n);
        for (int32_t i = 0; i < length; ++i) text[i] = static_cast<uint32_t>(src[i]);
    }
};

template <std::size_t N>
constexpr std::array<uint32_t, N - 1> wide(const char (&s)[N]) {
    std::array<uint32_t, N - 1> out{};
    for (std::size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<unsigned char>(s[i]);
    return out;
}

}  // namespace

void KernelFlavour::upper(Char* text, int32_t n) {
    if (text == nullptr || n <= 0) return;
    KitText t(text, n);
    qvzstup(t.text, t.length);
    for (int32_t i = 0; i < t.length; ++i) text[i] = static_cast<Char>(t.text[i]);
}

bool KernelFlavour::to_whole(const Char* text, int32_t n, int64_t* value) {
    if (text == nullptr || n <= 0 || n > kRoom || value == nullptr) return false;
    KitText t(text, n);
    int64_t read = 0;
    int64_t v = 0;
    if (qvzs2l(t.text, t.length, 0, &read, &v) != 0) return false;
    *value = v;
    return true;
}

int32_t KernelFlavour::NameBook::season(int32_t row, int32_t k, Char* out, int32_t room) const {
    if (row < 0 || row >= events::detail::kSeasonRowCount || k < 0) return -1;
    return text(kHolidayJournalBase + static_cast<uint32_t>(events::detail::kSeasonJournal[row] + k), out,
                room);
}

KernelFlavour::OutlierReader::OutlierReader() {
    static constexpr auto kFormats = wide("qvefmt");
    static constexpr auto kLocale = wide("en_US");
    extension_ = attach_extension(kFormats, nullptr);
    locale_ = open_locale(kLocale);
}

KernelFlavour::OutlierReader::~OutlierReader() {
    release(locale_);
    release(extension_);
}

int32_t KernelFlavour::OutlierReader::read(events::detail::Read kind, const Char* text, int32_t n,
                                           double* value) const {
    *value = missing();
    if (!ok() || text == nullptr || n < 0) return 1;
    KitText t(text, n);
    if (kind == events::detail::Read::kInt) {
        int64_t used = 0;
        int32_t v = 0;
        const int32_t rc = qvzs2i(t.text, t.length, 1, &used, &v);
        if (rc == 0) *value = v;
        return rc;
    }
    static constexpr auto kDate = wide("DATE");
    static constexpr auto kDatetime = wide("DATETIME");
    KernelInformat* informat = kind == events::detail::Read::kDate ? make_informat(extension_, kDate, locale_)
                                                                   : make_informat(extension_, kDatetime, locale_);
    if (informat == nullptr) return 1;
    *value = read_with_informat(informat, t.text, t.length);
    return 0;
}

}  // namespace kalends::kernel

using kalends::kernel::KernelFlavour;
namespace ev = kalends::events::detail;

extern "C" {

int32_t qvznwkdomnchk(const char32_t* name, int32_t length, int32_t* n, int32_t* weekday, int32_t* month) {
    return ev::nwkdomnchk<KernelFlavour>(name, length, n, weekday, month);
}

int32_t qvzseasnchk(const char32_t* name, int32_t length, int32_t* interval_code) {
    return ev::seasnchk<KernelFlavour>(name, length, interval_code);
}

int32_t qvzoutlnchk(const char32_t* name, int32_t length, int32_t upper_case, double* date, int32_t* date_kind,
                    int64_t* duration, int32_t* status) {
    return ev::outlnchk<KernelFlavour>(name, length, upper_case, date, date_kind, duration, status);
}

}  // extern "C"
