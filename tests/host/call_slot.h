// Calls stand-in services as a deliverable's service entries do: clear the
// vector's byte, then enter the slot of the control block's service table
// with the signature of services.def. svc::zmdy(1, 1, 1960) and so on.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kalends/abi.h"
#include "kalends/host.h"

namespace kalends::test {

template <typename Fn>
Fn slot_fn(int vector, int slot) {
    ControlBlock* cb = host::StandIn::current().control_block();
    cb->vector_bytes[vector] = 0;
    return reinterpret_cast<Fn>(cb->vectors[vector][slot]);
}

namespace svc {
struct VaEnd {
    va_list& ap;
    ~VaEnd() { va_end(ap); }
};
#define KALENDS_TEST_VPARAMS(...) (__VA_ARGS__, va_list)
#define KALENDS_TEST_VARGS(...) (__VA_ARGS__, ap)
#define KALENDS_TEST_FIXED(...) __VA_ARGS__
#define KALENDS_SERVICE(name, v, s, ret, params, args) \
    inline ret name params { return slot_fn<ret(*) params>(v, s) args; }
#define KALENDS_VSERVICE(name, v, s, ret, params, args, last)      \
    inline ret name(KALENDS_TEST_FIXED params, ...) {                 \
        va_list ap;                                                   \
        va_start(ap, last);                                           \
        VaEnd guard{ap};                                              \
        return slot_fn<ret(*) KALENDS_TEST_VPARAMS params>(v, s)      \
            KALENDS_TEST_VARGS args;                                  \
    }
#include "kalends/services.def"
#undef KALENDS_TEST_VPARAMS
#undef KALENDS_TEST_VARGS
#undef KALENDS_TEST_FIXED
}  // namespace svc

inline bool same_bits(double a, double b) {
    uint64_t x = 0, y = 0;
    static_assert(sizeof x == sizeof a);
    __builtin_memcpy(&x, &a, 8);
    __builtin_memcpy(&y, &b, 8);
    return x == y;
}

constexpr uint64_t kMissing = 0xFFFFFE0000000000ull;
inline double missing() { return __builtin_bit_cast(double, kMissing); }
inline bool is_missing(double x) { return same_bits(x, missing()); }

}  // namespace kalends::test
