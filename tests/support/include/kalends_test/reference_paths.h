// Paths of references followed one by one: the oracle the tests hold the
// engine's counted paths against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kalends::test {

// Calls visit(e, moved) at each event e that ends a path from `top` along
// the events each names (an Event's `names`, indexes into `events`) that
// meets no event twice; top itself ends the empty path. moved: the sum of
// the shifts of the events passed through that are named by events without
// a shift (an Event's `shift`).
template <class Event, class Visit>
void each_reference_path(const std::vector<Event>& events, int top, Visit visit) {
    std::vector<char> path(events.size(), 0);
    const std::function<void(int, int64_t)> walk = [&](int e, int64_t moved) {
        const Event& ev = events[static_cast<std::size_t>(e)];
        visit(e, moved);
        path[static_cast<std::size_t>(e)] = 1;
        for (const int r : ev.names) {
            if (path[static_cast<std::size_t>(r)] != 0) continue;
            const int s = events[static_cast<std::size_t>(r)].shift;
            walk(r, moved + (ev.shift == 0 && s != 0 ? s : 0));
        }
        path[static_cast<std::size_t>(e)] = 0;
    };
    walk(top, 0);
}

}  // namespace kalends::test
