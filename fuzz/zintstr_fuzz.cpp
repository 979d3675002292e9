// zintstr on any bytes: every input gives a result code and never crashes; a
// name that parses and whose canonical name fits in 21 characters parses back
// to the same interval.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kalends/host.h"
#include "kalends/interval_names.h"
#include "kalends/shell.h"

namespace {

void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "zintstr_fuzz: %s for \"%s\"\n", what, name.c_str());
    std::abort();
}

// These are the results the parser may give; any other value aborts the run.
bool known_result(int32_t r) {
    switch (r) {
        case 0: case 1: case 2: case 101: case 102: case 103: case 1001: case -1: return true;
        default: return false;
    }
}

void check(const char* text, int32_t length, const std::string& shown) {
    IntervalDescriptor d;
    const int32_t r = zintstr(text, length, &d);
    if (!known_result(r)) fail("unknown result code", shown);
    if (r != 0) return;
    if (d.name_length < 1 || d.name_length > 21) fail("name length out of range", shown);

    char buffer[22];
    int32_t n = sizeof buffer;
    // n goes in as the buffer's 22 bytes and comes back as the name's length; the round trip is
    // tried only when that length is at most 21.
    if (zinti2s(buffer, &n, &d) == 0 && n <= 21) {
        IntervalDescriptor again;
        if (zintstr(buffer, n, &again) != 0) fail("canonical name does not parse", shown);
        // The name text itself is not compared, only these fields and the seven weekend bytes.
        if (again.code != d.code || again.multiplier != d.multiplier || again.shift != d.shift ||
            again.working_days != d.working_days || std::memcmp(again.weekend, d.weekend, 7) != 0)
            fail("canonical name parses to another interval", shown);
    }

    // The routines that take a parsed descriptor answer without crashing.
    char format[kFormatNameRoom];
    // The results are thrown away: these calls are only required to return.
    int16_t fl = 0, lw = 0, sw = 0;
    zintfmt(&d, format, &fl, &lw, &sw);
    zintfmd(&d, format, &fl, &lw, &sw);
    zintfmm(&d, format, &fl, &lw, &sw, 3600);
    IntervalDescriptor shift;
    zintshft(&d, &shift);
    ExtendedIntervalDescriptor x{};
    x.interval = d;
    zintrsimp(&x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The host is built once and never freed, so the anchors set here stay valid for every input.
    static kalends::host::StandIn* host = [] {
        auto* h = new kalends::host::StandIn();
        v_global_gcb_anchor = h->control_block();
        v_global_pidb_anchor = h->pidb_anchor();
        return h;
    }();
    (void)host;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Sizes past the int32 range are cut to its largest value.
    const int32_t length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
    check(bytes.data(), length, bytes);
    // c_str() stops at the first NUL, so for the bytes "AB\0C" this call sees only "AB" while the
    // call above sees four bytes.
    check(bytes.c_str(), -1, bytes);  // NUL-terminated form
    return 0;
}
