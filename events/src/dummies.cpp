// Dummy columns of events by class: SIMPLE and DATEKEY items from their
// dates, periodic repetitions, datekeys and referenced user events (whose
// dates references.cpp gives); COMB items from their members by the rule;
// PREDEF (WEASTER).
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <tuple>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dummy_support.h"
#include "kalends/event_datasets.h"
#include "kalends/events_holidays.h"
#include "model_support.h"
#include "references.h"
#include "rules.h"

namespace kalends::events::dummy {
namespace {

// Restores an item's effective type when it goes.
class TypeFor {
public:
    TypeFor(EventItem* item, bool change, int32_t type) : item_(change ? item : nullptr) {
        if (item_ != nullptr) {
            saved_ = item_->effective.type;
            item_->effective.type = type;
        }
    }
    ~TypeFor() {
        if (item_ != nullptr) item_->effective.type = saved_;
    }
    TypeFor(const TypeFor&) = delete;
    TypeFor& operator=(const TypeFor&) = delete;

private:
    EventItem* item_;
    int32_t saved_ = 0;
};

// The caller's column: allocated from the pool when the pointer is null,
// filled with the missing value.
double* prepare_column(double** column, int64_t n, MemoryPool* pool) {
    if (*column == nullptr) *column = model::allocate_array<double>(pool, n);
    fill(*column, n, missing());
    return *column;
}

// How many times each observation is written by the pulses of an item: as
// ranges of observations with their counts, written out at once.
class Coverage {
public:
    void add(int64_t lo, int64_t hi, int64_t n, uint64_t times) {
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, n - 1);
        if (lo > hi || times == 0) return;
        marks_.push_back(Mark{lo, static_cast<__int128>(times)});
        marks_.push_back(Mark{hi + 1, -static_cast<__int128>(times)});
    }
    // Writes w as many times as each observation was covered through the
    // rule; the status of the writes.
    int32_t write(double* column, int64_t n, double w, int32_t rule) {
        if (marks_.empty()) return 0;
        std::sort(marks_.begin(), marks_.end(), [](const Mark& a, const Mark& b) { return a.at < b.at; });
        int32_t result = 0;
        __int128 covered = 0;
        uint64_t last_k = 0;
        double last_value = missing();
        for (size_t m = 0; m < marks_.size();) {
            const int64_t at = marks_[m].at;
            while (m < marks_.size() && marks_[m].at == at) covered += marks_[m++].change;
            if (covered <= 0 || m == marks_.size()) continue;
            const int64_t end = std::min<int64_t>(marks_[m].at, n);
            const auto k = static_cast<uint64_t>(std::min<__int128>(covered, kMostTimes));
            if (k != last_k) {
                int32_t status = 0;
                last_value = written_times(w, k, rule, &status);
                last_k = k;
                if (status != 0) result = status;
            }
            int32_t status = 0;
            for (int64_t i = at; i < end; ++i) column[i] = value_from_rule(rule, &status, column[i], last_value);
            if (status != 0) result = status;
        }
        marks_.clear();
        return result;
    }

private:
    struct Mark {
        int64_t at;
        __int128 change;
    };
    std::vector<Mark> marks_;
};

// Shapes dates into the column (AND mode: into an operand that is combined
// into the accumulator afterwards); the first 15 stops. A date lent k times
// is shaped as k dates: POINT and LS shapes count the observations each
// covers and write them out at flush; other shapes of a date lent more than
// once go into a column of their own, folded in k times.
struct Shaper {
    EventItem* item;
    const SeriesSpan* span;
    double* column;
    int32_t result = 0;
    bool stopped = false;
    bool pulses = item->effective.type == kEvTypePoint || item->effective.type == kEvTypeLs;
    Coverage coverage;
    std::vector<double> alone;

    void shape(double date, int32_t kind, EventItem* reference, uint64_t times = 1) {
        if (stopped || times == 0) return;
        const int64_t n = span->observations;
        if (pulses) {
            int64_t lo = 0, hi = -1;
            const int32_t s = pulse_range(&date, kind, item, reference, span, &lo, &hi);
            note(s, &result);
            if (s == kCannotPlace) stopped = true;
            else coverage.add(lo, hi, n, times);
            return;
        }
        if (times == 1) {
            const int32_t s = ZTSEVDate2Shape(&date, kind, item, reference, span, column);
            note(s, &result);
            if (s == kCannotPlace) stopped = true;
            return;
        }
        if (alone.empty()) alone.assign(static_cast<size_t>(n), missing());
        const int32_t s = ZTSEVDate2Shape(&date, kind, item, reference, span, alone.data());
        note(s, &result);
        if (s == kCannotPlace) stopped = true;
        const int32_t rule = item->effective.rule;
        for (int64_t i = 0; i < n; ++i) {
            double& v = alone[static_cast<size_t>(i)];
            if (is_missing(v)) continue;
            int32_t status = 0;
            const double repeated = written_times(v, times, rule, &status);
            note(status, &result);
            column[i] = value_from_rule(rule, &status, column[i], repeated);
            note(status, &result);
            v = missing();
        }
    }
    // Writes the counted pulses into the column.
    void flush() {
        if (pulses) note(coverage.write(column, span->observations, finite_value(item->effective.value), item->effective.rule),
                 &result);
    }
};

// Whether repetitions may be shaped by runs: POINT or LS pulses, and no
// custom interval (whose gaps break the runs) among the series', the
// pulses' and the period's.
bool shaped_by_runs(const Shaper& shaper, const EventItem* reference, const IntervalDescriptor& period) {
    return shaper.pulses && series_interval(shaper.span).code != kIntCustom &&
           shaper.item->effective.pulse.code != kIntCustom && period.code != kIntCustom &&
           (reference == nullptr || reference->effective.pulse.code != kIntCustom);
}

// Shapes the repetitions of a date (moved by `shift` observations when
// `moves`, each lent `times` times). By POINT or LS pulses the observations
// the pulses of consecutive repetitions cover move one way only, so a run of
// repetitions that covers the same ones (those before or after the series,
// or all of it for a window running to both edges) is found by doubling
// steps and a bisection and counted at once: the cost follows the runs, not
// the repetitions.
void shape_repeats(Shaper& shaper, const PeriodicRepeats& r, EventItem* reference, bool moves, int64_t shift,
                   uint64_t times) {
    if (!shaped_by_runs(shaper, reference, *r.period)) {
        if (!summed_shapes(shaper.item)) {
            // Other shapes are folded observation by observation where their
            // windows move one way with the repetitions, else shaped one by one.
            if (ShapeFold::folds(shaper.item) && !shaper.stopped) {
                const auto expected = static_cast<size_t>(r.last >= r.first ? r.last - r.first + 1 : 0);
                ShapeFold fold(shaper.item, reference, shaper.span, times, expected);
                bool stopped = false;
                each_repeat(r, moves, shift, times, shaper.span, [&](const Lent& lent) {
                    if (stopped) return;
                    const int32_t s = fold.add(lent.date, lent.kind);
                    note(s, &shaper.result);
                    if (s == kCannotPlace) stopped = true;
                });
                if (fold.write(shaper.column)) {
                    shaper.stopped = stopped;
                    return;
                }
            }
            each_repeat(r, moves, shift, times, shaper.span,
                        [&](const Lent& lent) { shaper.shape(lent.date, lent.kind, reference, lent.times); });
            return;
        }
        // Shapes that add up are summed in one pass, not written over the
        // series one repetition at a time.
        ShapeSum sum(shaper.span->observations);
        each_repeat(r, moves, shift, times, shaper.span, [&](const Lent& lent) {
            if (shaper.stopped) return;
            const int32_t s = sum_shape(&lent.date, lent.kind, shaper.item, reference, shaper.span, lent.times, &sum);
            note(s, &shaper.result);
            if (s == kCannotPlace) shaper.stopped = true;
        });
        sum.write(shaper.column);
        return;
    }
    struct Held {
        bool none;  // no repetition there
        int32_t status;
        int64_t lo, hi;  // held within [-1, n]
        bool operator==(const Held& o) const {
            return none == o.none && status == o.status && lo == o.lo && hi == o.hi;
        }
    };
    const int64_t n = shaper.span->observations;
    auto date_at = [&](int64_t i) {
        Lent lent{r.at(i), r.kind, times};
        if (moves && !is_missing(lent.date)) lend_shift(shift, shaper.span, &lent);
        return lent;
    };
    auto held = [&](int64_t i) {
        const Lent lent = date_at(i);
        if (is_missing(lent.date)) return Held{true, kDone, 0, 0};
        int64_t lo = 0, hi = -1;
        const int32_t status = pulse_range(&lent.date, lent.kind, shaper.item, reference, shaper.span, &lo, &hi);
        if (lo > hi) lo = 0, hi = -1;
        return Held{false, status, std::clamp<int64_t>(lo, -1, n), std::clamp<int64_t>(hi, -1, n)};
    };
    for (int64_t i = r.first; i <= r.last && !shaper.stopped;) {
        const Held h = held(i);
        if (h.none || h.status != kDone) {
            if (!h.none) {
                const Lent lent = date_at(i);
                shaper.shape(lent.date, lent.kind, reference, times);
            }
            ++i;
            continue;
        }
        int64_t same = i, other = r.last + 1;
        for (int64_t step = 1; step <= r.last - same; step *= 2) {
            if (!(held(same + step) == h)) {
                other = same + step;
                break;
            }
            same += step;
        }
        while (other - same > 1) {
            const int64_t middle = same + (other - same) / 2;
            (held(middle) == h ? same : other) = middle;
        }
        shaper.coverage.add(h.lo, h.hi, n, times_product(static_cast<uint64_t>(same - i + 1), times));
        i = same + 1;
    }
}

// Whether copies of a lent date leave the item's column as one date does:
// a DATEKEY item (0 or 1) and the rules that keep one of two values.
bool lent_once(const EventItem* item) {
    if (item->event_class == kEvClassDatekey) return true;
    const int32_t rule = item->effective.rule;
    return rule == kEvRuleMax || rule == kEvRuleMin || rule == kEvRuleMinNz || rule == kEvRuleMinMag;
}

int32_t dummy_from_dates(EventItem* item, EventList* datekeys, const SeriesSpan* span, double* column,
                         const Expanding* outer) {
    ScratchPool scratch;
    const int32_t type = item->effective.type;
    if (type < kEvTypePoint || type > kEvTypeLog) return kBadType;
    if (item->event_class != kEvClassSimple && item->event_class != kEvClassDatekey) return kWrongClass;
    const int64_t n = span->observations;
    if (item->date_count <= 0 && item->datekey_count <= 0) {
        if (column != nullptr) fill(column, n, missing());
        return kNoDates;
    }
    const Expanding chain{item, outer};
    const bool and_mode = item->effective.rule == kEvRuleAnd;
    double* accumulator = nullptr;
    bool combined = false;
    if (and_mode) {
        accumulator = model::allocate_array<double>(scratch.get(), n);
        fill(accumulator, n, 1.0);
    }
    Shaper shaper{item, span, column};
    bool refused_whole = false;
    auto operand_done = [&] {
        if (!and_mode) return;
        shaper.flush();
        note(ZTSEVCombDummyFromRule(column, accumulator, accumulator, n, kEvRuleAnd), &shaper.result);
        combined = true;
        fill(column, n, missing());
    };

    for (int64_t i = 0; i < item->date_count && !shaper.stopped; ++i) {
        const double date = item->dates[i];
        const int32_t kind = stored_kind(item, i);
        if (item->effective.period.code != kIntNone) {
            // Its repetitions, by runs where the shapes allow, else one by one.
            PeriodicRepeats repeats;
            if (periodic_repeats(span, &item->effective.period, &item->effective, date, kind, &repeats) == 0 &&
                repeats.first <= repeats.last) {
                shape_repeats(shaper, repeats, nullptr, false, 0, 1);
                continue;
            }
        }
        shaper.shape(date, kind, nullptr);
    }
    if (item->date_count > 0 && !shaper.stopped) operand_done();

    for (int64_t j = 0; j < item->datekey_count && !shaper.stopped; ++j) {
        int64_t count = 0;
        int32_t kind = 0, status = 0;
        if (item->datekey_codes[j] == kEvDatekeyUserEvent) {
            // The dates are shaped as they come; the expansion's status is
            // noted before the shapes' own.
            EventItem* reference = nullptr;
            const int32_t before = shaper.result;
            shaper.result = 0;
            const LentSink sink{
                [&](const Lent& lent) { shaper.shape(lent.date, lent.kind, reference, lent.times); },
                [&](const PeriodicRepeats& r, bool moves, int64_t shift, uint64_t times) {
                    shape_repeats(shaper, r, reference, moves, shift, times);
                },
                lent_once(item), item};
            bool refused = false;
            status = referenced_dates(item->datekey_names[j], datekeys, span, &chain, &reference, sink, &refused);
            if (refused) {
                // An event never takes part of its dates.
                note_refused(datekeys, item);
                refused_whole = shaper.stopped = true;
                break;
            }
            // A window that cannot be placed lends nothing; said once.
            if (reference != nullptr && reference->window_unplaced == 1) {
                reference->window_unplaced = 2;
                note_event(datekeys, reference, messages::kDatekeyEventCannotLend);
            }
            const int32_t shaped = shaper.result;
            shaper.result = before;
            note(status, &shaper.result);
            if (shaped != 0) shaper.result = shaped;
        } else {
            double* dates = datekey_dates(item, j, span, scratch.get(), &count, &kind, &status);
            note(status, &shaper.result);
            for (int64_t r = 0; r < count; ++r) shaper.shape(dates[r], kind, nullptr);
            model::release(scratch.get(), dates);
        }
        if (!shaper.stopped) operand_done();
    }
    shaper.flush();
    if (refused_whole) {
        fill(column, n, missing());
    } else if (and_mode) {
        if (!combined)
            fill(column, n, missing());
        else
            std::memcpy(column, accumulator, static_cast<size_t>(n) * sizeof(double));
    }
    return shaper.result;
}

int32_t simple_dummy(EventItem* item, EventList* datekeys, const SeriesSpan* span, double** column,
                     MemoryPool* pool, const Expanding* outer) {
    if (item == nullptr) return kWrongClass;
    const bool datekey = item->event_class == kEvClassDatekey;
    if (!datekey && item->event_class != kEvClassSimple) return kWrongClass;
    const TypeFor point(item, datekey, kEvTypePoint);
    if (pool == nullptr) return kNoPool;
    if (span == nullptr || span->observations < 1) return kNoObservations;
    const int64_t n = span->observations;
    double* c = prepare_column(column, n, pool);
    int32_t code = 0;
    if (item->effective.type >= kEvTypePoint && item->effective.type <= kEvTypeLog)
        code = dummy_from_dates(item, datekeys, span, c, outer);
    if (code == kCannotPlace || code == kNoDates) {
        fill(c, n, 0);
    } else if (datekey) {
        for (int64_t i = 0; i < n; ++i) c[i] = is_missing(c[i]) || c[i] == 0 ? 0.0 : 1.0;
    } else {
        missing_to_zero(c, n);
    }
    return code;
}

struct ColumnCache;

int32_t make_dummy(EventList* list, EventItem* item, const SeriesSpan* span, double** column,
                   MemoryPool* pool, const Expanding* outer, ColumnCache* cache);

thread_local int64_t made_columns = 0;

// The member a combination's name stands for: an event of the list, else a
// keyword; null with *status when there is none.
EventItem* find_member(EventList* list, const EventNameNode* m, int32_t* status) {
    model::Name name = model::name_of(m);
    EventItem* member = ZTSEVFindEvent(list, name.c_str(), status);
    if (member == nullptr) {
        char keyword[kEvNameBuffer];
        std::memcpy(keyword, m->name, kEvNameRoom);
        keyword[m->name_length < 0 ? 0 : m->name_length > kEvNameRoom ? kEvNameRoom : m->name_length] = '\0';
        member = ZTSEVFindKeyword(list, list->companion, keyword, keyword, status);
    }
    return member;
}

bool same_span(const SeriesSpan& a, const SeriesSpan& b) {
    return std::memcmp(&a.first_time_id, &b.first_time_id, sizeof a.first_time_id) == 0 &&
           std::memcmp(&a.interval, &b.interval, sizeof a.interval) == 0 && a.time_ids == b.time_ids &&
           a.observations == b.observations;
}

// The columns of a list's items over one span, each kept from when it is
// made until its last expected use. Uses are the requests expected and the
// names of members in the combinations below them, each combination counted
// once: the first time a counted combination is made spends its members'
// uses (a member it does not reach, after a failure, is let go then). A
// member's column does not depend on the path that reaches it: a member met
// again on its own path fails on every path.
struct ColumnCache {
    struct Entry {
        int64_t uses = 0;  // expected uses not yet taken
        double* column = nullptr;
        int32_t code = 0;
        bool walked = false;  // a combination whose members' names are counted
        bool spent = false;   // ... and were spent by its first making
    };
    EventList* list;
    SeriesSpan span;
    MemoryPool* pool;  // the kept columns'
    std::unordered_map<const EventItem*, Entry> entries;

    ColumnCache(EventList* l, const SeriesSpan& s, MemoryPool* p) : list(l), span(s), pool(p) {}
    ~ColumnCache() {
        for (auto& [item, e] : entries) model::release(pool, e.column);
    }
    ColumnCache(const ColumnCache&) = delete;
    ColumnCache& operator=(const ColumnCache&) = delete;

    bool serves(const EventList* l, const SeriesSpan* s) const {
        return l == list && l != nullptr && s != nullptr && s->observations >= 1 && same_span(span, *s);
    }
    Entry* find(const EventItem* item) {
        const auto it = entries.find(item);
        return it == entries.end() ? nullptr : &it->second;
    }

    void expect(const EventItem* top) {
        if (top == nullptr) return;
        entries[top].uses += 1;
        if (list == nullptr) return;
        std::vector<const EventItem*> pending{top};
        while (!pending.empty()) {
            const EventItem* item = pending.back();
            pending.pop_back();
            if (item->event_class != kEvClassComb) continue;
            Entry& e = entries[item];
            if (e.walked) continue;
            e.walked = true;
            for (const EventNameNode* m = item->members; m != nullptr; m = m->next) {
                int32_t status = 0;
                EventItem* member = find_member(list, m, &status);
                if (member == nullptr) continue;
                entries[member].uses += 1;
                pending.push_back(member);
            }
        }
    }

    // Keeps a copy of a column made while uses of it remain.
    void keep(Entry* e, const double* column, int32_t code) {
        if (e == nullptr || e->uses <= 0 || column == nullptr || e->column != nullptr) return;
        e->column = model::copy_array(pool, column, span.observations);
        e->code = code;
    }
    // Gives back a kept column without uses left.
    void settle(Entry* e) {
        if (e != nullptr && e->uses <= 0 && e->column != nullptr) {
            model::release(pool, e->column);
            e->column = nullptr;
        }
    }

    // A request's column into *column (allocated from `into` when null); its code.
    int32_t request(EventItem* item, double** column, MemoryPool* into) {
        Entry* e = find(item);
        if (e != nullptr && e->column != nullptr && into != nullptr && column != nullptr) {
            if (*column == nullptr) *column = model::allocate_array<double>(into, span.observations);
            std::memcpy(*column, e->column, static_cast<size_t>(span.observations) * sizeof(double));
            const int32_t code = e->code;
            if (e->uses > 0) e->uses -= 1;
            settle(e);
            return code;
        }
        const int32_t code = make_dummy(list, item, &span, column, into, nullptr, this);
        if (e != nullptr) {
            if (e->uses > 0) e->uses -= 1;
            if (column != nullptr) keep(e, *column, code);
        }
        return code;
    }

    // A member's column: the kept one, else made into *scratch; its code.
    // `spend` takes one of its uses.
    int32_t member(EventItem* item, double** scratch, const Expanding* chain, bool spend, const double** column) {
        Entry* e = find(item);
        if (e != nullptr && spend) e->uses -= 1;
        if (e != nullptr && e->column != nullptr) {
            *column = e->column;
            return e->code;
        }
        const int32_t code = make_dummy(list, item, &span, scratch, pool, chain, this);
        *column = *scratch;
        keep(e, *scratch, code);
        return code;
    }

    // Spends the uses of members a combination does not reach: a combination
    // left without uses before it was made lets its own members go.
    void let_go(const EventNameNode* from) {
        std::vector<const EventNameNode*> pending{from};
        while (!pending.empty()) {
            const EventNameNode* m = pending.back();
            pending.pop_back();
            if (m == nullptr) continue;
            pending.push_back(m->next);
            int32_t status = 0;
            EventItem* item = find_member(list, m, &status);
            Entry* e = item != nullptr ? find(item) : nullptr;
            if (e == nullptr) continue;
            e->uses -= 1;
            settle(e);
            if (e->uses <= 0 && e->walked && !e->spent) {
                e->spent = true;
                pending.push_back(item->members);
            }
        }
    }
};

int32_t comb_dummy(EventList* list, EventItem* item, const SeriesSpan* span, double* c,
                   MemoryPool* pool, const Expanding* outer, ColumnCache* cache) {
    const int64_t n = span->observations;
    const int32_t rule = item->effective.rule;
    if (rule == kEvRuleMult || rule == kEvRuleAnd) fill(c, n, 1.0);
    const Expanding chain{item, outer};
    // The first making of a counted combination spends its members' uses.
    ColumnCache::Entry* own = cache->find(item);
    const bool spend = own != nullptr && own->walked && !own->spent;
    if (spend) own->spent = true;
    double* member_column = model::allocate_array<double>(pool, n);
    int32_t code = 0;
    const EventNameNode* m = item->members;
    for (; m != nullptr; m = m->next) {
        int32_t status = 0;
        EventItem* member = find_member(list, m, &status);
        if (member != nullptr && chain.holds(member)) member = nullptr, status = kEvNotFound;
        if (member == nullptr) {
            code = status != 0 ? status : kEvNotFound;
            break;
        }
        const double* column = nullptr;
        const int32_t member_code = cache->member(member, &member_column, &chain, spend, &column);
        if (member_code != 0) {
            code = member_code;
            cache->settle(cache->find(member));
            m = m->next;
            break;
        }
        code = ZTSEVCombDummyFromRule(c, column, c, n, rule);
        cache->settle(cache->find(member));
    }
    if (spend) cache->let_go(m);
    model::release(pool, member_column);
    if (code != 0 && code != kBadRuleCode) {
        fill(c, n, 0);
        return code;
    }
    missing_to_zero(c, n);
    return code;
}

int32_t make_dummy(EventList* list, EventItem* item, const SeriesSpan* span, double** column,
                   MemoryPool* pool, const Expanding* outer, ColumnCache* cache) {
    if (pool == nullptr) return kNoPool;
    if (span == nullptr || span->observations < 1) return kNoObservations;
    if (column == nullptr) return kNoPool;
    const int64_t n = span->observations;
    ++made_columns;
    if (item != nullptr && (item->event_class == kEvClassSimple || item->event_class == kEvClassDatekey)) {
        // The SIMPLE and DATEKEY routine fills the column itself and leaves
        // no missing value in it.
        if (*column == nullptr) *column = model::allocate_array<double>(pool, n);
        const int32_t code = simple_dummy(item, model::resolution_list(list), span, column, pool, outer);
        if (code != 0) fill(*column, n, 0);
        return code;
    }
    double* c = prepare_column(column, n, pool);
    if (item == nullptr) return kDone;
    switch (item->event_class) {
        case kEvClassPredef: {
            const int32_t code = ZTSEVMakePredefDummy(item, span, column, pool);
            missing_to_zero(c, n);
            return code;
        }
        case kEvClassComb:
            if (list == nullptr) {
                fill(c, n, 0);
                return kEvNoList;
            }
            return comb_dummy(list, item, span, c, pool, outer, cache);
        default:
            return kDone;
    }
}

}  // namespace

}  // namespace kalends::events::dummy

// A scope's cache with the pool of its kept columns.
// The dates each referenced event lends once are shared too.
struct kalends::events::ColumnReuse::Cache {
    kalends::events::dummy::ScratchPool scratch;
    kalends::events::dummy::ColumnCache columns;
    kalends::events::ReferenceReuse references;
    Cache(EventList* list, const SeriesSpan& span)
        : columns(list, span, scratch.get()), references(kalends::events::model::resolution_list(list), false) {}
};

namespace kalends::events {

namespace {
thread_local ColumnReuse::Cache* active_columns = nullptr;
}  // namespace

ColumnReuse::ColumnReuse(EventList* list, const SeriesSpan& span) : cache_(nullptr), outer_(active_columns) {
    if (outer_ != nullptr && outer_->columns.serves(list, &span)) return;
    cache_ = new Cache(list, span);
    active_columns = cache_;
}

ColumnReuse::~ColumnReuse() {
    if (cache_ == nullptr) return;
    active_columns = outer_;
    delete cache_;
}

void ColumnReuse::expect(const EventItem* item) {
    if (cache_ != nullptr) cache_->columns.expect(item);
}

int64_t columns_made() { return dummy::made_columns; }

}  // namespace kalends::events

using namespace kalends;
using namespace kalends::events;
using namespace kalends::events::dummy;

extern "C" {

int32_t ZTSEVMakeDummy(EventList* list, EventItem* item, const SeriesSpan* span, double** column,
                       MemoryPool* pool) {
    if (active_columns != nullptr && active_columns->columns.serves(list, span))
        return active_columns->columns.request(item, column, pool);
    // Only a combination has members to share.
    if (span == nullptr || item == nullptr || item->event_class != kEvClassComb)
        return make_dummy(list, item, span, column, pool, nullptr, nullptr);
    // The members a combination shares below it are made once for the call.
    ColumnCache own(list, *span, pool);
    if (pool != nullptr && column != nullptr) own.expect(item);
    return own.request(item, column, pool);
}

int32_t ZTSEVMakeSimpleDummy(EventItem* item, EventList* datekeys, const SeriesSpan* span,
                             double** column, MemoryPool* pool) {
    if (column == nullptr) return kNoPool;
    return simple_dummy(item, datekeys, span, column, pool, nullptr);
}

int32_t ZTSEVMakeDummyFromDates(EventItem* item, EventList* datekeys, const SeriesSpan* span,
                                double* column) {
    if (item == nullptr) return kWrongClass;
    if (span == nullptr || span->observations < 1) return kNoObservations;
    if (column == nullptr) {
        if (item->date_count <= 0 && item->datekey_count <= 0) return kNoDates;
        return kNoPool;
    }
    return dummy_from_dates(item, datekeys, span, column, nullptr);
}

int32_t ZTSEVDatesFromUserDatekey(EventItem* event, EventList* datekeys, const SeriesSpan* span,
                                  MemoryPool* pool, double** dates, int64_t* count, int32_t** kinds,
                                  int32_t, int32_t* zero) {
    if (zero != nullptr) *zero = 0;
    if (event == nullptr || span == nullptr || pool == nullptr || dates == nullptr ||
        count == nullptr || kinds == nullptr)
        return kUnresolved;
    const Expanding chain{event, nullptr};
    Lents lent;
    const LentSink sink{[&lent](const Lent& l) { lent.push_back(l); }, nullptr};
    const int32_t status = user_dates(event, datekeys, span, sink, &chain);
    // Each date as many times as it is lent, within the list's bound.
    uint64_t total = 0;
    for (const Lent& l : lent) total = times_sum(total, l.times);
    if (total > static_cast<uint64_t>(most_lent(datekeys))) {
        note_refused(datekeys, event);
        return kUnresolved;
    }
    DateList out{pool, dates, count, kinds};
    for (const Lent& l : lent)
        for (uint64_t k = 0; k < l.times; ++k) out.append(&l.date, 1, nullptr, l.kind);
    return status;
}

int32_t ZTSEVMakePredefDummy(EventItem* item, const SeriesSpan* span, double** column,
                             MemoryPool* pool) {
    ScratchPool scratch;
    if (item == nullptr || item->event_class != kEvClassPredef) return kWrongClass;
    if (pool == nullptr || column == nullptr) return kNoPool;
    if (span == nullptr || span->observations < 1) return kNoObservations;
    const int64_t n = span->observations;
    double* c = prepare_column(column, n, pool);
    const EventNameNode* member = item->members;
    if (member == nullptr || member->name_length != 7 || std::memcmp(member->name, "WEASTER", 7) != 0) {
        missing_to_zero(c, n);
        return kEvNotFound;
    }
    DatekeyName easter;
    std::memset(easter.text, ' ', sizeof easter.text);
    std::memcpy(easter.text, member->name + 1, 6);
    easter.length = 6;
    const int64_t flag = ZTSEVDatekey2Flag(nullptr, easter);
    int64_t count = 0;
    int32_t kind = kEvKindDate, status = 0;
    double* dates = flag > 10000 ? ZTSEVCustDatekey2Dates(flag, &item->effective, span, &count, &kind,
                                                          scratch.get(), easter, &status)
                                 : ZTSEVDatekey2Dates(flag, &item->effective, span, &count, &kind,
                                                      scratch.get(), &status);
    if (status == kNoDatesHere) status = 0;
    for (int64_t i = 0; i < count; ++i) {
        status = ZTSEVDate2Pulse(&dates[i], kind, item, nullptr, span, c);
        if (status == kCannotPlace) return status;
    }
    missing_to_zero(c, n);
    return status;
}

}  // extern "C"
