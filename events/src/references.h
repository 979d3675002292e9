// The dates user events lend through the datekeys that name them: the
// reference graph below an event, its paths counted ring by ring, each
// date with the number of paths that lend it; shared by the shaping of
// dummy columns.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "dummy_support.h"
#include "kalends/event_datasets.h"
#include "kalends/events_holidays.h"
#include "model_support.h"

namespace kalends::events::dummy {

using model::stored_kind;

constexpr int64_t kFirstRoom = 16;  // dates a user event's arrays start with

// Items whose dates are being produced, innermost first: a user event met
// again through its datekeys adds nothing.
struct Expanding {
    const EventItem* item;
    const Expanding* outer;

    bool holds(const EventItem* other) const {
        for (const Expanding* e = this; e != nullptr; e = e->outer)
            if (e->item == other) return true;
        return false;
    }
};

// Statuses that only mean that a datekey or date gave no dates: they never
// decide the result, so the column does not depend on the order of the
// datekeys.
inline bool no_dates(int32_t status) {
    return status == 0 || status == kUnresolved || status == kNoDatesHere || status == kNoWindow;
}

inline void note(int32_t status, int32_t* result) {
    if (!no_dates(status)) *result = status;
}

// The datekey name as a NUL-terminated name, cut at its first blank.
struct DatekeyText {
    char text[kEvNameBuffer];
    explicit DatekeyText(const DatekeyName& d) {
        std::memcpy(text, d.text, kEvNameRoom);
        text[kEvNameRoom] = '\0';
        text[ZTSEVlenQORname(text)] = '\0';
    }
};

// Dates of one datekey (no user events): a block of the pool or null.
double* datekey_dates(const EventItem* item, int64_t j, const SeriesSpan* span, MemoryPool* pool,
                      int64_t* count, int32_t* kind, int32_t* status);

// The dates of a user event with their kinds, appended to two arrays of the
// output pool. The arrays grow geometrically: room for `capacity` dates.
struct DateList {
    MemoryPool* pool;
    double** dates;
    int64_t* count;
    int32_t** kinds;
    int64_t capacity = 0;

    void append(const double* values, int64_t n, const int32_t* kinds_of, int32_t kind) {
        if (n <= 0) return;
        const int64_t old = *count;
        if (n > std::numeric_limits<int64_t>::max() / 16 - old) model::out_of_memory(n, 0);
        const int64_t now = old + n;
        if (*dates == nullptr) {
            capacity = std::max<int64_t>(now, kFirstRoom);
            *dates = model::allocate_array<double>(pool, capacity);
            *kinds = model::allocate_array<int32_t>(pool, capacity);
        } else if (now > capacity) {
            const int64_t room = std::max(now, std::max(capacity, old) * 2);
            const int64_t held = std::max(capacity, old);
            *dates = static_cast<double*>(xmrealc(pool, *dates, held * 8, room * 8, 4));
            *kinds = static_cast<int32_t*>(xmrealc(pool, *kinds, held * 4, room * 4, 4));
            if (*dates == nullptr || *kinds == nullptr) model::out_of_memory(room * 8, 0);
            capacity = room;
        }
        for (int64_t i = 0; i < n; ++i) {
            (*dates)[old + i] = values[i];
            (*kinds)[old + i] = kinds_of != nullptr ? kinds_of[i] : kind;
        }
        *count = now;
    }
};

// A lent date counts as many times as paths of references lend it; counts
// are held at kMostTimes.
constexpr uint64_t kMostTimes = uint64_t{1} << 62;
inline uint64_t times_sum(uint64_t a, uint64_t b) { return std::min(a + b, kMostTimes); }
inline uint64_t times_product(uint64_t a, uint64_t b) {
    if (a == 0 || b == 0) return 0;
    return a > kMostTimes / b ? kMostTimes : a * b;
}

struct Lent {
    double date;
    int32_t kind;
    uint64_t times;
};
using Lents = std::vector<Lent>;
// Takes the dates of an expansion: one by one, and, when `repeats` is set,
// the repetitions of a periodic date as one piece, moved by `shift`
// observations when `moves`, each counted `times` times.
// With `once`, copies of a date change nothing: the item it shapes for
// (`item`) keeps one of equal values.
struct LentSink {
    std::function<void(const Lent&)> date;
    std::function<void(const PeriodicRepeats&, bool, int64_t, uint64_t)> repeats;
    bool once = false;
    const EventItem* item = nullptr;
};

// The repetitions of a date lent as one piece, moved by `shift`
// observations when `moves`.
struct LentRun {
    PeriodicRepeats repeats;
    bool moves;
    int64_t shift;
};
// What an event lends when each date counts once: its dates, each once,
// and its repetitions as pieces.
struct LentSet {
    Lents dates;
    std::vector<LentRun> runs;
};

// Orders dates by kind and value (missing values last in their kind) and
// merges equal ones: their counts summed when `sum`, else one kept.
inline void merge_copies(Lents* dates, bool sum) {
    const auto key = [](const Lent& l) { return std::make_tuple(l.kind, is_missing(l.date), is_missing(l.date) ? 0.0 : l.date); };
    std::sort(dates->begin(), dates->end(), [&](const Lent& a, const Lent& b) { return key(a) < key(b); });
    size_t kept = 0;
    for (size_t i = 0; i < dates->size(); ++i) {
        const Lent& l = (*dates)[i];
        if (kept > 0 && key((*dates)[kept - 1]) == key(l)) {
            Lent& into = (*dates)[kept - 1];
            into.times = sum ? times_sum(into.times, l.times) : 1;
            continue;
        }
        (*dates)[kept] = l;
        if (!sum) (*dates)[kept].times = 1;
        ++kept;
    }
    dates->resize(kept);
}

// Keeps one of each repetition piece: the same piece reached along several
// paths (a diamond) lends its dates once.
inline void merge_runs(std::vector<LentRun>* runs) {
    const auto key = [](const LentRun& r) {
        return std::make_tuple(r.repeats.period, r.repeats.kind, r.repeats.date, r.repeats.B, r.repeats.E,
                               r.repeats.first, r.repeats.last, r.moves, r.shift);
    };
    std::sort(runs->begin(), runs->end(), [&](const LentRun& a, const LentRun& b) { return key(a) < key(b); });
    runs->erase(std::unique(runs->begin(), runs->end(),
                            [&](const LentRun& a, const LentRun& b) { return key(a) == key(b); }),
                runs->end());
}

// A date lent through references that move it by `by` observations in all.
inline void lend_shift(int64_t by, const SeriesSpan* span, Lent* lent) { shift_observations(by, span, &lent->date, &lent->kind); }

// Gives each repetition, moved by `shift` observations when `moves`,
// counted `times` times.
template <class Give>
void each_repeat(const PeriodicRepeats& r, bool moves, int64_t shift, uint64_t times, const SeriesSpan* span,
                 Give give) {
    for (int64_t i = r.first; i <= r.last; ++i) {
        Lent lent{r.at(i), r.kind, times};
        if (is_missing(lent.date)) continue;
        if (moves) lend_shift(shift, span, &lent);
        give(lent);
    }
}

// The 883/603 note of a datekey whose user event gives no dates.
void note_unresolved(EventList* datekeys, const DatekeyName& name);

// An event whose dates are refused, past the bound, is named even by a
// list that is otherwise quiet (883/603).
template <class M>
void note_event(EventList* datekeys, const EventItem* event, const M& message) {
    char name[kEvNameBuffer] = {};
    std::memcpy(name, event->name, static_cast<size_t>(std::clamp<int16_t>(event->name_length, 0, kEvNameRoom)));
    model::warn_even_quiet(datekeys, message, name);
}
void note_refused(EventList* datekeys, const EventItem* event);

// The most dates (counted once however often they are lent) one expansion
// may hold; past it the event's dates are refused.
int64_t most_lent(EventList* datekeys);

// The dates of a user event with their kinds and counts, following the user
// events its datekeys name (and theirs). An event met again on its own path
// (`chain` holds the events being expanded outside, `event` among them)
// gives no dates, and no word. The status of the last datekey (or period). Dates
// past the bound of the list are refused: 883/603 names the event, 13.
//
// Within a ReferenceReuse scope, an event whose expansion was kept gives the
// kept dates at once. A kept expansion is the one every path reaching the
// event would give: it met no event twice and named nothing unresolved, so
// no path of events that reach it can cut it. Every event of `chain` reaches
// `event` through datekeys unless it is a combination (a member, not a
// datekey, leads on): with one outside, nothing is taken or kept.
int32_t user_dates(const EventItem* event, EventList* datekeys, const SeriesSpan* span, const LentSink& sink,
                   const Expanding* chain, bool* refused = nullptr);

// The referenced user event of a datekey of code 19 and its dates; 13 when
// it is undefined or its dates cannot be produced (*refused set when they
// were refused).
int32_t referenced_dates(const DatekeyName& name, EventList* datekeys, const SeriesSpan* span,
                         const Expanding* chain, EventItem** reference, const LentSink& sink, bool* refused);

}  // namespace kalends::events::dummy
