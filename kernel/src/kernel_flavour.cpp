// Out-of-line members of KernelFlavour's policies.
#include <array>

#include "kalends/events/datekey_names.h"
#include "kalends/interval/construct.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel/kernel_flavour.h"
#include "kalends/kernel_interval.h"

namespace kalends::kernel {

namespace {

// Capacity of a kit text, taken from KernelFlavour::kDatekeyNameRoom.
constexpr int32_t kRoom = KernelFlavour::kDatekeyNameRoom;
constexpr int32_t kNameRoom = 22;

// A bounded 4-byte copy of a wide text for the kernel kit.
struct KitText {
    uint32_t text[kRoom];
    int32_t length = 0;

    KitText(const char32_t* src, int32_t n) {
        // The length is clamped to 0..kRoom, so longer text is cut off rather than rejected.
        length = n < 0 ? 0 : (n > kRoom ? kRoom : n);
        for (int32_t i = 0; i < length; ++i) text[i] = static_cast<uint32_t>(src[i]);
    }
};

template <std::size_t N>
constexpr std::array<uint32_t, N - 1> wide(const char (&s)[N]) {
    std::array<uint32_t, N - 1> out{};
    // The trailing NUL is dropped, giving N-1 units, each char widened as unsigned.
    for (std::size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<unsigned char>(s[i]);
    return out;
}

}  // namespace

// ---- Calendar ----

double KernelCalendar::year_of(double date) {
    int32_t y = 0;
    // The year comes from qvzidmdyd; a date it rejects gives missing.
    if (qvzidmdyd(nullptr, nullptr, &y, date) != 0) return missing();
    return y;
}

// ---- Text ----

void KernelText::upper_copy(const Char* src, Char* dst, int32_t n) {
    if (n <= 0) return;
    // Only the first 22 characters are uppercased and written back to dst.
    if (n > kNameRoom) n = kNameRoom;
    uint32_t text[kNameRoom];
    for (int32_t i = 0; i < n; ++i) text[i] = static_cast<uint32_t>(src[i]);
    qvzstup(text, n);
    for (int32_t i = 0; i < n; ++i) dst[i] = static_cast<Char>(text[i]);
}

void KernelText::upper(Char* text, int32_t n) {
    if (text == nullptr || n <= 0) return;
    KitText t(text, n);
    qvzstup(t.text, t.length);
    for (int32_t i = 0; i < t.length; ++i) text[i] = static_cast<Char>(t.text[i]);
}

bool KernelText::same_name(const Char* a, int32_t la, const Char* b, int32_t lb) {
    // Lengths must match exactly, and texts longer than 64 characters are never equal here.
    if (la != lb || la < 0) return false;
    constexpr int32_t kLongest = 64;
    if (la > kLongest) return false;  // no holiday or interval text is that long
    uint32_t x[kLongest], y[kLongest];
    for (int32_t i = 0; i < la; ++i) {
        x[i] = static_cast<uint32_t>(a[i]);
        y[i] = static_cast<uint32_t>(b[i]);
    }
    return qvzseqn(x, la, y, lb) != 0;
}

bool KernelText::to_whole(const Char* text, int32_t n, int64_t* value) {
    // Text longer than kRoom is rejected here instead of being truncated by KitText.
    if (text == nullptr || n <= 0 || n > kRoom || value == nullptr) return false;
    KitText t(text, n);
    int64_t read = 0;
    int64_t v = 0;
    if (qvzs2l(t.text, t.length, 0, &read, &v) != 0) return false;
    *value = v;
    return true;
}

int32_t KernelText::format_row_text(const char* row, int32_t n, Char* out, int32_t room) {
    if (n > room) n = room;
    // Bytes are widened as unsigned. A negative n copies nothing and returns 0.
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<Char>(static_cast<unsigned char>(row[i]));
    return n < 0 ? 0 : n;
}

// ---- Entries ----

int32_t KernelEntries::shift_interval(const WideIntervalDescriptor& d, WideIntervalDescriptor* out) {
    return interval::detail::zintshft<KernelFlavour>(&d, out);
}

// ---- Names ----

KernelNames::NameBook::NameBook() : journal_(open_journal("HOLIDAYJnl")) {}

// The journal opened by the constructor is released here.
KernelNames::NameBook::~NameBook() { release(journal_); }

int32_t KernelNames::NameBook::text(uint32_t status, char32_t* out, int32_t room) const {
    if (journal_ == nullptr || out == nullptr || room <= 0) return -1;
    constexpr int32_t kCapacity = 32;
    uint32_t buffer[kCapacity];
    int64_t length = 0;
    if (qvlStatusToBuf(journal_, status, buffer, kCapacity, &length) != 0) return -1;
    // The reported length is clamped to 0, then to the 32-unit buffer, then to the caller's room.
    if (length < 0) length = 0;
    if (length > kCapacity) length = kCapacity;
    if (length > room) length = room;
    for (int64_t i = 0; i < length; ++i) out[i] = static_cast<char32_t>(buffer[i]);
    return static_cast<int32_t>(length);
}

int32_t KernelNames::NameBook::holiday(int32_t code, char32_t* out, int32_t room) const {
    // Each holiday code is an offset from kHolidayJournalBase.
    return text(kHolidayJournalBase + static_cast<uint32_t>(code), out, room);
}

int32_t KernelNames::NameBook::season(int32_t row, int32_t k, char32_t* out, int32_t room) const {
    // The row must lie within the season table and k must not be negative; the journal status is
    // then the row's base plus k.
    if (row < 0 || row >= events::detail::kSeasonRowCount || k < 0) return -1;
    return text(kHolidayJournalBase + static_cast<uint32_t>(events::detail::kSeasonJournal[row] + k), out,
                room);
}

KernelNames::OutlierReader::OutlierReader() {
    static constexpr auto kFormats = wide("qvefmt");
    static constexpr auto kLocale = wide("en_US");
    // Both handles are released in the destructor, the locale before the extension.
    extension_ = attach_extension(kFormats, nullptr);
    locale_ = open_locale(kLocale);
}

KernelNames::OutlierReader::~OutlierReader() {
    release(locale_);
    release(extension_);
}

int32_t KernelNames::OutlierReader::read(events::detail::Read kind, const char32_t* text, int32_t n,
                                         double* value) const {
    *value = missing();
    if (!ok() || text == nullptr || n < 0) return 1;
    KitText t(text, n);
    if (kind == events::detail::Read::kInt) {
        int64_t used = 0;
        int32_t v = 0;
        // The integer path uses only qvzs2i. value is set only when it returns 0, and its status
        // is passed back.
        const int32_t rc = qvzs2i(t.text, t.length, 1, &used, &v);
        if (rc == 0) *value = v;
        return rc;
    }
    static constexpr auto kDate = wide("DATE");
    static constexpr auto kDatetime = wide("DATETIME");
    // Read::kDate selects the DATE informat; any other non-integer kind selects DATETIME.
    KernelInformat* informat = kind == events::detail::Read::kDate ? make_informat(extension_, kDate, locale_)
                                                                   : make_informat(extension_, kDatetime, locale_);
    if (informat == nullptr) return 1;
    *value = read_with_informat(informat, t.text, t.length);
    return 0;
}

}  // namespace kalends::kernel
