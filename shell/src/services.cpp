// One entry per host service: clear the vector's byte, then enter slot S of
// vector V with the caller's arguments unchanged. The stand-in (or the host)
// instantiates each slot per (vector, slot), so the service knows its own
// identification word (V << 32 | S) without help from the entry.
#include <cstdarg>
#include <type_traits>

#include "kalends/shell.h"

namespace {

ServiceFn enter(unsigned vector, unsigned slot) {
    ControlBlock* cb = v_global_gcb_anchor;
    cb->vector_bytes[vector] = 0;
    return cb->vectors[vector][slot];
}

// Holds a result across va_end, also for services that return nothing.
template <typename R>
struct Held {
    R value;
    R get() { return value; }
};
template <>
struct Held<void> {
    void get() {}
};

template <typename R, typename Fn, typename... A>
Held<R> invoke(Fn fn, A... args) {
    if constexpr (std::is_void_v<R>) {
        fn(args...);
        return {};
    } else {
        return {fn(args...)};
    }
}

}  // namespace

#define KALENDS_VPARAMS(...) __VA_ARGS__

#define KALENDS_SERVICE(name, v, s, ret, params, args)            \
    extern "C" ret name params {                                  \
        using Fn = ret(*) params;                                 \
        return reinterpret_cast<Fn>(enter(v, s)) args;            \
    }

#define KALENDS_VSERVICE(name, v, s, ret, params, args, last)                 \
    extern "C" ret name(KALENDS_VPARAMS params, ...) {                        \
        using Fn = ret (*)(KALENDS_VPARAMS params, va_list);                  \
        Fn fn = reinterpret_cast<Fn>(enter(v, s));                            \
        va_list rest;                                                         \
        va_start(rest, last);                                                 \
        auto held = invoke<ret>(fn, KALENDS_VPARAMS args, rest);              \
        va_end(rest);                                                         \
        return held.get();                                                    \
    }

#include "kalends/services.def"
#undef KALENDS_VPARAMS
