// Trace policy: where internal inconsistencies are reported.
//
// The host build writes them to the host's debug trace (xebug); the kernel
// has no trace, so its build compiles every trace line away. A trace line
// never changes a result.
#pragma once

#include <concepts>

namespace kalends::interval::policies {

template <class P>
concept TracePolicy = requires {
    // Whether trace lines are written at all (callers test it with if constexpr).
    { P::kTrace } -> std::convertible_to<bool>;
    // A printf-style trace line.
    P::trace("text");
    P::trace("%i", 1);
};

// A policy for builds without a trace.
struct NoTrace {
    static constexpr bool kTrace = false;
    template <class... A>
    static void trace(const char*, A...) {}
};

}  // namespace kalends::interval::policies
