// The custom-interval layer's entry lookup for seasonality while no custom
// interval is registered: no descriptor has an entry.
#include "kalends/interval/custom_layer.h"

extern "C" int32_t customIntervalBaseName(const IntervalDescriptor*, char* out, int32_t room) {
    if (out != nullptr && room > 0) out[0] = 0;
    return 0;
}
