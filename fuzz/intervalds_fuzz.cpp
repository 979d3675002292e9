// The INTERVALDS option on any bytes: parsing ends, every entry's lengths fit
// its fields, and the entry lookup of a custom interval never crashes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kalends/host.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Keeps the bytes before the first NUL, or all of them when there is none, matching what
    // c_str() passes on.
    text = text.substr(0, text.find('\0'));
    const char* cursor = nullptr;
    IntervalDsEntry e{};
    // The cursor carries the parse position between calls; guard aborts once the loop has run more
    // times than the input has bytes.
    for (int guard = 0; parseIntervalDS(text.c_str(), &e, &cursor) == 0; ++guard) {
        if (e.name_length < 1 || e.name_length > 32 || e.libref_length < 0 || e.libref_length > 8 ||
            e.member_length < 0 || e.member_length > 32 || guard > static_cast<int>(size))
            std::abort();
    }
    // One host serves the whole run; the anchors are set again for each input.
    static kalends::host::StandIn host;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    host.set_intervalds(text);
    // Entry e still holds whatever the last successful parse left in it.
    for (const char* name : {"A", "MYINT3.2", "X1.", "FISCAL"}) {
        IntervalDescriptor d{};
        d.code = kIntCustom;
        d.multiplier = 3;
        d.shift = 1;
        std::strncpy(d.name, name, 21);
        d.name_length = static_cast<int16_t>(std::strlen(name));
        int32_t m = 0, s = 0;
        getCustomIntervalDSRef(&e, &d, &m, &s);
    }
    return 0;
}
