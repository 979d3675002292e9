// Custom-interval policy: interval code 65, whose boundaries come from a
// table the user registers instead of from the calendar.
//
// The host build reaches the custom-interval layer of the interval engine
// (getcustomname, zcustLoad, customINTNX, ...) on an extended record that
// holds a table reference; the kernel build reaches the kernel's
// custom-interval manager (qvgetcustomname, qvcustomINTNX, ...) on the wide
// descriptor, which keeps its table and manager. Every other code never
// touches this policy.
#pragma once

#include <concepts>
#include <cstdint>

namespace kalends::interval::policies {

template <class P>
concept CustomIntervalPolicy = requires(const typename P::Descriptor& d, typename P::Descriptor* parsed,
                                        typename P::CustomMemo& memo, typename P::Extended* x,
                                        const typename P::Char* name, typename P::Char* out, int16_t* w,
                                        int32_t n, double v, bool end) {
    typename P::Descriptor;
    typename P::Extended;
    // What a parse keeps of the record it overwrites (made from the record
    // before it is zeroed) until the parse ends.
    requires std::constructible_from<typename P::CustomMemo, const typename P::Descriptor&>;
    // Whether a custom interval asks its table for its format whatever its units.
    { P::kCustomFormatFirst } -> std::convertible_to<bool>;
    // 65 when a custom interval is registered under the name, else 0 or < 0;
    // what knows the name is noted in the parsed record.
    { P::custom_name(memo, name, n, parsed) } -> std::same_as<int32_t>;
    // Makes sure the parsed interval's table loads and, when the record has
    // no units yet, gives it 'd' or 's' by the table's bounds: 0, or the
    // parse's result.
    { P::custom_prove(memo, parsed) } -> std::same_as<int32_t>;
    // BEGIN format of a custom interval: 0 or -1.
    { P::custom_format(x, out, w, w, w) } -> std::same_as<int32_t>;
    // Drops the table reference x holds, if any.
    P::custom_release(x);
    // BEGIN (or END) of the interval n from the one holding start; count from a to b.
    { P::custom_step(d, v, v, end) } -> std::same_as<double>;
    { P::custom_count(d, v, v) } -> std::same_as<double>;
};

}  // namespace kalends::interval::policies
