// Interval names: host build.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/names.h"

using kalends::interval::HostFlavour;
namespace detail = kalends::interval::detail;

extern "C" {

// Parses the name into out through the detail template built on HostFlavour.
int32_t zintstr(const char* name, int32_t length, IntervalDescriptor* out) {
    return detail::zintstr<HostFlavour>(name, length, out);
}

// Forwards to the detail getname template unchanged.
int32_t getname(const char* name, int32_t length) {
    return detail::getname<HostFlavour>(name, length);
}

}  // extern "C"
