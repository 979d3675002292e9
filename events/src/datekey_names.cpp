// Datekey name recognisers: host build.
#include "host_events.h"

using kalends::interval::HostFlavour;
namespace detail = kalends::events::detail;

extern "C" {

// Each recogniser hands its arguments unchanged to the shared detail template instantiated with
// HostFlavour and returns that template's code as is.
int32_t ZTSEVSeasNameChk(const char* text, int32_t length, int32_t* interval_code) {
    return detail::seasnchk<HostFlavour>(text, length, interval_code);
}

int32_t znwkdomnchk(const char* text, int32_t length, int32_t* n, int32_t* weekday, int32_t* month) {
    return detail::nwkdomnchk<HostFlavour>(text, length, n, weekday, month);
}

int32_t zoutlnchk(const char* text, int32_t length, int32_t upper_case, double* date,
                  int32_t* date_kind, int64_t* duration, int32_t* status) {
    return detail::outlnchk<HostFlavour>(text, length, upper_case, date, date_kind, duration, status);
}

// A null value or date_kind is swapped for a local dummy, so the extractor always writes through
// valid pointers and a caller may ask for just one of the two results.
int32_t ZTSEVExtractDateInfo(const char* text, int32_t length, double* value, int32_t* date_kind) {
    double ignored_value = 0;
    int32_t ignored_kind = 0;
    // The reader is local, so no reader state carries over from one call to the next.
    HostFlavour::OutlierReader reader;
    return detail::extract_date<HostFlavour>(reader, text, length,
                                             value != nullptr ? value : &ignored_value,
                                             date_kind != nullptr ? date_kind : &ignored_kind);
}

// Only value may be null here; date_kind is taken by value and handed on unchanged.
int32_t ZTSEVExtractDurInfo(const char* text, int32_t length, int32_t date_kind, double* value) {
    double ignored_value = 0;
    HostFlavour::OutlierReader reader;
    return detail::extract_duration<HostFlavour>(reader, text, length, date_kind,
                                                 value != nullptr ? value : &ignored_value);
}

}  // extern "C"
