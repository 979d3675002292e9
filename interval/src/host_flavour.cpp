// Out-of-line members of HostFlavour's policies.
#include <cmath>
#include <cstring>

#include "custom_internal.h"
#include "kalends/interval/custom_model.h"
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/names.h"
#include "kalends/interval_arith.h"
#include "kalends/interval_fit.h"
#include "kalends/interval_names.h"

namespace kalends::interval {

// ---- Text ----

bool HostText::to_whole(const Char* text, int32_t n, int64_t* value) {
    // Null text or output, or a non-positive length, fails before any conversion.
    if (text == nullptr || n <= 0 || value == nullptr) return false;
    // A zeroed, 8-aligned 64-byte work area is handed to wzrlchr with the text.
    alignas(8) unsigned char work[64] = {};
    double v = 0;
    if (wzrlchr(text, n, 0, work, &v) != 0) return false;
    // Only finite whole values up to 9e15 in magnitude pass, which is below 2^53, so the
    // truncation is exact. A read value of 12.5 fails and 12.0 gives 12.
    if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 9.0e15) return false;
    *value = trunc64(v);
    return true;
}

// Catalogue names are ASCII; only a multi-byte session needs them converted.
int32_t HostText::format_row_text(const char* row, int32_t n, Char* out, int32_t room) {
    const char* text = row;
    int64_t length = n;
    // Text is converted only in a multibyte session, and a failed conversion keeps the row as
    // given.
    if (kalends::multibyte_session()) {
        const char* converted = nullptr;
        int64_t converted_length = 0;
        if (wztxcm2s(row, n, &converted, &converted_length) >= 0 && converted != nullptr &&
            converted_length >= 0) {
            text = converted;
            length = converted_length;
        }
    }
    // The copy is clipped to room and not terminated, and the copied length is the answer.
    if (length > room) length = room;
    std::memcpy(out, text, static_cast<size_t>(length));
    return static_cast<int32_t>(length);
}

// ---- Custom intervals ----

// A table the task found before answers at once; the layer's entries load one.
double HostCustomIntervals::custom_step(const Descriptor& d, double start, double n, bool end) {
    // When a kept view exists, the step is done in that table. A failed step answers missing, and
    // end chooses the end bound over the begin.
    if (custom::View v; custom::kept_view(d, &v)) {
        custom::Bounds b;
        if (custom::step(v, start, n, &b) != 0) return missing();
        return end ? b.end : b.begin;
    }
    // Otherwise a temporary extended copy is stepped through the layer's entries and then
    // released.
    Extended x{};
    x.interval = d;
    const double result = end ? customINTNXE(&x, start, n) : customINTNX(&x, start, n);
    custom_release(&x);
    return result;
}

double HostCustomIntervals::custom_count(const Descriptor& d, double a, double b) {
    // Same two routes as custom_step: the kept table first, otherwise a temporary copy that is
    // released after the count.
    if (custom::View v; custom::kept_view(d, &v)) return custom::count(v, a, b);
    Extended x{};
    x.interval = d;
    const double result = customINTCK(&x, a, b);
    custom_release(&x);
    return result;
}

// ---- Entries ----

double HostEntries::intck(const IntervalDescriptor* d, double a, double b) { return zintck2(d, a, b); }

int32_t HostEntries::shift_interval(const IntervalDescriptor& d, IntervalDescriptor* out) {
    return zintshft(&d, out);
}

// ---- Seasonality ----

double HostSeasonality::custom_seasons(const IntervalDescriptor& d) {
    // The seasons come from a temporary extended copy, whose table reference is released before
    // returning.
    ExtendedIntervalDescriptor x{};
    x.interval = d;
    const double s = customINTSEAS(&x);
    HostCustomIntervals::custom_release(&x);
    return s;
}

int32_t HostSeasonality::custom_base(const IntervalDescriptor& d, char* out, int32_t room) {
    // A base name longer than room answers 0 instead of its length.
    const int32_t n = customIntervalBaseName(&d, out, room);
    return n > room ? 0 : n;
}

int32_t HostSeasonality::fit(char units, double a, double b, IntervalDescriptor* out, int16_t* width, char* name,
                             int16_t* name_length) {
    IntervalGuessInfo info{};
    // The units letter is passed as a one-character terminated string.
    const char u[2] = {units, 0};
    const int32_t r = zintfit(u, out, &info, a, b);
    // On failure the width and name outputs are left untouched.
    if (r != 0) return r;
    *width = info.long_width;
    int16_t n = info.format_name_length;
    // The name length is clamped to 0..9 and only that many characters are copied, with no
    // terminator.
    if (n < 0) n = 0;
    if (n > 9) n = 9;
    for (int16_t i = 0; i < n; ++i) name[i] = info.format_name[i];
    *name_length = n;
    return 0;
}

double HostSeasonality::nest(const IntervalDescriptor& a, const IntervalDescriptor& b) { return zintc(&a, &b); }

}  // namespace kalends::interval
