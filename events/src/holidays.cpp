// Predefined holidays, Easter and the n-th weekday: host build.
#include "host_events.h"

using kalends::interval::HostFlavour;
namespace detail = kalends::events::detail;

extern "C" {

// Checks a holiday name through the HostFlavour instantiation; each entry below only forwards its
// arguments unchanged, so C callers get plain symbols.
int32_t zholnchk(const char* text, int32_t length) {
    return detail::zholnchk<HostFlavour>(text, length);
}

double zholidat(uint32_t code, double year) { return detail::zholidat<HostFlavour>(code, year); }

double zholiday(const char* text, int32_t length, double year) {
    return detail::zholiday<HostFlavour>(text, length, year);
}

// Weekday, n, month and year are passed on as given; nothing here checks their ranges.
double znwdomon(int32_t weekday, double n, double month, double year) {
    return detail::znwdomon<HostFlavour>(weekday, n, month, year);
}

double zeaster(double year) { return detail::zeaster<HostFlavour>(year); }

}  // extern "C"
