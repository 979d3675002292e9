// The custom-interval layer as it stands while no custom interval is
// registered: every name is unregistered and every lookup fails.
#include "kalends/interval/custom_layer.h"

#include "kalends/shell.h"

extern "C" {

int32_t getcustomname(const char*, int32_t) { return 0; }

int32_t zcustLoad(const IntervalDescriptor*, CustomIntervalTable** table) {
    if (table != nullptr) *table = nullptr;
    return 0;
}

void zcintcReleaseRef(CustomIntervalTable*) {}

int32_t customINTFMT(ExtendedIntervalDescriptor*, char*, int16_t* name_length, int16_t* width,
                     int16_t* second_width) {
    if (name_length != nullptr) *name_length = 0;
    if (width != nullptr) *width = 0;
    if (second_width != nullptr) *second_width = 0;
    return -1;
}

double customINTNX(ExtendedIntervalDescriptor*, double, double) { return kalends::missing(); }
double customINTNXE(ExtendedIntervalDescriptor*, double, double) { return kalends::missing(); }
double customINTINDEX(ExtendedIntervalDescriptor*, double, double) { return kalends::missing(); }

void customINTNXBES(ExtendedIntervalDescriptor*, double* begin, double* end, double* season, double) {
    if (begin != nullptr) *begin = kalends::missing();
    if (end != nullptr) *end = kalends::missing();
    if (season != nullptr) *season = kalends::missing();
}

double customINTCK(ExtendedIntervalDescriptor*, double, double) { return kalends::missing(); }
double customINTSEAS(ExtendedIntervalDescriptor*) { return kalends::missing(); }

double customFindRawIndexC(ExtendedIntervalDescriptor*, int64_t*, double* begin, double* end, void*,
                           double) {
    if (begin != nullptr) *begin = kalends::missing();
    if (end != nullptr) *end = kalends::missing();
    return kalends::missing();
}

}  // extern "C"
