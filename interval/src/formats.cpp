// Default interval formats and the format catalogue: host build.
#include <cstring>

#include "kalends/interval/flavour.h"
#include "kalends/interval/formats.h"
#include "kalends/interval_names.h"
#include "kalends/interval_arith.h"

namespace kalends::interval {

// Catalogue names are ASCII; only a multi-byte session needs them converted.
int32_t HostFlavour::format_row_text(const char* row, int32_t n, Char* out, int32_t room) {
    const char* text = row;
    int64_t length = n;
    if (kalends::multibyte_session()) {
        const char* converted = nullptr;
        int64_t converted_length = 0;
        if (wztxcm2s(row, n, &converted, &converted_length) >= 0 && converted != nullptr &&
            converted_length >= 0) {
            text = converted;
            length = converted_length;
        }
    }
    if (length > room) length = room;
    std::memcpy(out, text, static_cast<size_t>(length));
    return static_cast<int32_t>(length);
}

double HostFlavour::intck(const Descriptor* d, double a, double b) { return zintck2(d, a, b); }

}  // namespace kalends::interval

using kalends::interval::HostFlavour;
namespace detail = kalends::interval::detail;

extern "C" {

int32_t zintfmt(const IntervalDescriptor* d, char* name, int16_t* name_length, int16_t* long_width,
                int16_t* short_width) {
    return detail::zintfmt<HostFlavour>(d, name, name_length, long_width, short_width);
}

int32_t zintfmm(const IntervalDescriptor* d, char* name, int16_t* name_length, int16_t* long_width,
                int16_t* short_width, double x) {
    return detail::zintfmm<HostFlavour>(d, name, name_length, long_width, short_width, x);
}

int32_t zintfmp(const IntervalDescriptor* d, char* name, int16_t* name_length, int16_t* long_width,
                int16_t* short_width, double a, double b) {
    return detail::zintfmp<HostFlavour>(d, name, name_length, long_width, short_width, a, b);
}

int32_t zintfmd(const IntervalDescriptor* d, char* name, int16_t* name_length, int16_t* long_width,
                int16_t* short_width) {
    return detail::zintfmd<HostFlavour>(d, name, name_length, long_width, short_width);
}

int32_t zfmttype(const char* name, int32_t length) { return detail::zfmttype<HostFlavour>(name, length); }

int32_t zfmtunits(const char* name, int32_t length) { return detail::zfmtunits<HostFlavour>(name, length); }

}  // extern "C"
