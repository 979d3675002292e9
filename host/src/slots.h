// Slot functions of the stand-in's service vectors.
//
// For every service of services.def, slot::<name><F> is the function placed
// in slot S of vector V: it records the service's identification word
// (V << 32 | S) and calls the implementation F with the arguments unchanged.
// Printf-style services receive their fixed arguments followed by a va_list.
//
//   KALENDS_INSTALL(impl, zmdy, &dates::zmdy);
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kalends/abi.h"
#include "standin_impl.h"

namespace kalends::host {

namespace service_id {
#define KALENDS_SERVICE(name, v, s, ret, params, args) \
    constexpr int name##_vector = v;                   \
    constexpr int name##_slot = s;
#define KALENDS_VSERVICE(name, v, s, ret, params, args, last) \
    constexpr int name##_vector = v;                          \
    constexpr int name##_slot = s;
#include "kalends/services.def"
}  // namespace service_id

namespace slot {
// The identification word of the stand-in whose tables hold the slots. Only
// one stand-in exists at a time and its slots are reachable only through its
// own tables, so installing a slot points this at that stand-in's word.
inline uint64_t* g_service_word = nullptr;

inline void note_service(int v, int s) {
    *g_service_word = (static_cast<uint64_t>(v) << 32) | static_cast<uint32_t>(s);
}

#define KALENDS_SLOT_VPARAMS(...) (__VA_ARGS__, va_list ap)
#define KALENDS_SLOT_VARGS(...) (__VA_ARGS__, ap)
#define KALENDS_SERVICE(name, v, s, ret, params, args) \
    template <auto F>                                  \
    ret name params {                                  \
        note_service(v, s);                            \
        return F args;                                 \
    }
#define KALENDS_VSERVICE(name, v, s, ret, params, args, last) \
    template <auto F>                                         \
    ret name KALENDS_SLOT_VPARAMS params {                    \
        note_service(v, s);                                   \
        return F KALENDS_SLOT_VARGS args;                     \
    }
#include "kalends/services.def"
#undef KALENDS_SLOT_VPARAMS
#undef KALENDS_SLOT_VARGS
}  // namespace slot

#define KALENDS_INSTALL(impl, name, fn)                                                  \
    (::kalends::host::slot::g_service_word = &(impl).last_service,                     \
     (impl).install(::kalends::host::service_id::name##_vector,                        \
                    ::kalends::host::service_id::name##_slot,                          \
                    reinterpret_cast<ServiceFn>(&::kalends::host::slot::name<fn>)))

}  // namespace kalends::host
