// Dummy columns of events by class: SIMPLE and DATEKEY items from their
// dates, periodic repetitions, datekeys and referenced user events; COMB
// items from their members by the rule; PREDEF (WEASTER).
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dummy_support.h"
#include "kalends/event_datasets.h"
#include "kalends/events_holidays.h"
#include "model_support.h"
#include "rules.h"

namespace kalends::events::dummy {

using model::stored_kind;

namespace {

constexpr int64_t kFirstRoom = 16;  // dates a user event's arrays start with

// Items whose dates are being produced, innermost first: a user event met
// again through its datekeys is unresolved.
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
bool no_dates(int32_t status) {
    return status == 0 || status == kUnresolved || status == kNoDatesHere || status == kNoWindow;
}

void note(int32_t status, int32_t* result) {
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
                      int64_t* count, int32_t* kind, int32_t* status) {
    const int64_t code = item->datekey_codes[j];
    const DatekeyName& name = item->datekey_names[j];
    *count = 0;
    if (code > 10000)
        return ZTSEVCustDatekey2Dates(code, &item->effective, span, count, kind, pool, name, status);
    // An outlier name never stands for an observation season.
    if (code > 100 && code <= 200) {
        int32_t outlier_status = 0;
        const int32_t length = static_cast<int32_t>(wzstrip(name.text, kEvNameRoom));
        if (zoutlnchk(name.text, length, 0, nullptr, nullptr, nullptr, &outlier_status) != 0) {
            *status = kUnresolved;
            return nullptr;
        }
    }
    return ZTSEVDatekey2Dates(code, &item->effective, span, count, kind, pool, status);
}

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

// The user event a datekey of code 19 names; null (logged, 883/602) when
// the list holds no event of that name.
EventItem* find_reference(const DatekeyText& text, EventList* datekeys) {
    int32_t found = 0;
    EventItem* reference = datekeys != nullptr ? ZTSEVFindEvent(datekeys, text.text, &found) : nullptr;
    if (reference == nullptr) model::warn(datekeys, messages::kDatekeyEventUndefined, text.text);
    return reference;
}

}  // namespace
}  // namespace kalends::events::dummy

// The kept expansions of a ReferenceReuse scope: by event, its dates before
// its own shift, their kinds and its status.
struct kalends::events::ReferenceReuse::Memo {
    struct Entry {
        double* dates;
        int32_t* kinds;
        int64_t count;
        int32_t status;
    };
    EventList* list;
    MemoryPool* pool;    // the list's current pool when the scope began
    bool bound = false;  // span holds the span the entries are for
    SeriesSpan span{};
    std::unordered_map<const EventItem*, Entry> entries;

    // Whether expansions against the datekeys over the span may be kept and
    // taken: the first span asked for binds the scope.
    bool serves(const EventList* datekeys, const SeriesSpan* over) {
        if (datekeys != list || list == nullptr || pool == nullptr || over == nullptr) return false;
        if (!bound) {
            span = *over;
            bound = true;
            return true;
        }
        return std::memcmp(&span, over, sizeof span) == 0;
    }
    const Entry* find(const EventItem* event) const {
        const auto it = entries.find(event);
        return it == entries.end() ? nullptr : &it->second;
    }
    void keep(const EventItem* event, const double* dates, const int32_t* kinds, int64_t count, int32_t status) {
        if (entries.count(event) != 0) return;
        Entry e{nullptr, nullptr, count, status};
        if (count > 0) {
            e.dates = kalends::events::model::copy_array(pool, dates, count);
            e.kinds = kalends::events::model::copy_array(pool, kinds, count);
        }
        entries.emplace(event, e);
    }
};

namespace kalends::events {

namespace {
thread_local ReferenceReuse::Memo* active_memo = nullptr;
}  // namespace

ReferenceReuse::ReferenceReuse(EventList* list)
    : memo_(new Memo{list, list != nullptr ? list->current_pool : nullptr}), outer_(active_memo) {
    active_memo = memo_;
}

ReferenceReuse::~ReferenceReuse() {
    active_memo = outer_;
    for (auto& [event, e] : memo_->entries) {
        model::release(memo_->pool, e.dates);
        model::release(memo_->pool, e.kinds);
    }
    delete memo_;
}

}  // namespace kalends::events

namespace kalends::events::dummy {
namespace {

// The dates of a user event with their kinds, following the user events its
// datekeys name (and theirs) without recursion: one frame per event being
// expanded, all appending to the same arrays. A frame's dates are the
// event's own (repeated by its period), then those of each datekey in
// order; when a frame ends, its event's shift moves the dates it gave, as
// the referring event lends them. An event met again on its own path
// (`chain` holds the events being expanded outside, `event` among them)
// gives no dates and 13. The status of the last datekey (or period).
//
// Within a ReferenceReuse scope, an event whose expansion was kept gives the
// kept dates at once. A kept expansion is the one every path reaching the
// event would give: it met no event twice and named nothing unresolved, so
// no path of events that reach it can cut it. Every event of `chain` reaches
// `event` through datekeys unless it is a combination (a member, not a
// datekey, leads on): with one outside, nothing is taken or kept.
int32_t user_dates(const EventItem* event, EventList* datekeys, const SeriesSpan* span,
                   MemoryPool* pool, double** dates, int64_t* count, int32_t** kinds,
                   const Expanding* chain) {
    struct Frame {
        const EventItem* event;
        int64_t next_datekey;  // the datekey to expand next
        int64_t start;         // the first of the dates this frame gave
        int32_t status;
        DatekeyText name;      // the datekey that named the event (for 603)
        bool keepable;         // nothing unresolved or logged below it so far
    };
    ScratchPool scratch;
    DateList out{pool, dates, count, kinds};
    std::unordered_set<const EventItem*> on_path;
    bool through_datekeys = true;
    for (const Expanding* e = chain; e != nullptr; e = e->outer) {
        on_path.insert(e->item);
        if (e->item->event_class != kEvClassSimple && e->item->event_class != kEvClassDatekey)
            through_datekeys = false;
    }
    on_path.insert(event);
    ReferenceReuse::Memo* memo =
        through_datekeys && active_memo != nullptr && active_memo->serves(datekeys, span) ? active_memo
                                                                                           : nullptr;
    std::vector<Frame> frames;

    // The kept expansion of an event, appended; false when there is none.
    // *start: where its dates begin.
    auto reuse = [&](const EventItem* item, int64_t* start, int32_t* status) {
        const ReferenceReuse::Memo::Entry* kept = memo != nullptr ? memo->find(item) : nullptr;
        if (kept == nullptr) return false;
        *start = *count;
        out.append(kept->dates, kept->count, kept->kinds, 0);
        *status = kept->status;
        return true;
    };
    // Opens a frame: the event's own dates go out at once.
    auto open = [&](const EventItem* item, const DatekeyText& name) {
        const int64_t start = *count;
        int32_t status = 0;
        for (int64_t i = 0; i < item->date_count; ++i) {
            const double date = item->dates[i];
            const int32_t kind = stored_kind(item, i);
            if (item->effective.period.code == kIntNone) {
                out.append(&date, 1, nullptr, kind);
                continue;
            }
            int64_t n = 0;
            int32_t k = kind;
            double* repeated = ZTSEVMakePeriodicDates(span, &item->effective.period, &item->effective, &n,
                                                      &k, scratch.get(), date, &status);
            if (status == 12 || status == kCannotPlace || status == kNoDatesHere || status == 24) {
                status = 0;
                out.append(&date, 1, nullptr, kind);
            } else {
                out.append(repeated, n, nullptr, k);
            }
            model::release(scratch.get(), repeated);
        }
        frames.push_back(Frame{item, 0, start, status, name, true});
    };
    // A referenced event's result as the referring frame takes it.
    auto take = [&](Frame& frame, int32_t status, const DatekeyText& name) {
        if (status == kUnresolved) {
            model::warn(datekeys, messages::kDatekeyEventNoDates, name.text);
            frame.keepable = false;
        }
        frame.status = status == kNoDatesHere ? 0 : status;
    };
    // The referring frame takes the dates from `start` on, all that a
    // referenced event gave (its own and its datekeys'): the event's shift
    // moves them, as it does those of an event referring to it directly (only
    // a nonzero shift of an event that is not relative moves anything).
    auto lend = [&](Frame& referring, const EventItem* referenced, int64_t start, int32_t status,
                    const DatekeyText& name) {
        if (referenced->effective.shift != 0 && !is_relative(referenced, span)) {
            for (int64_t i = start; i < *count; ++i) {
                EventItem* shifting = const_cast<EventItem*>(referenced);
                take_reference_shift(referring.event, &shifting, span, &(*dates)[i], &(*kinds)[i]);
            }
        }
        take(referring, status, name);
    };

    int64_t kept_start = 0;
    if (int32_t status = 0; reuse(event, &kept_start, &status)) return status;
    DatekeyName none{};
    open(event, DatekeyText(none));
    for (;;) {
        Frame& top = frames.back();
        if (top.next_datekey >= top.event->datekey_count) {
            const Frame done = top;
            frames.pop_back();
            if (memo != nullptr && done.keepable)
                memo->keep(done.event, *dates + done.start, *kinds + done.start, *count - done.start, done.status);
            if (frames.empty()) return done.status;
            on_path.erase(done.event);
            Frame& referring = frames.back();
            if (!done.keepable) referring.keepable = false;
            lend(referring, done.event, done.start, done.status, done.name);
            continue;
        }
        const int64_t j = top.next_datekey++;
        if (top.event->datekey_codes[j] != kEvDatekeyUserEvent) {
            int64_t n = 0;
            int32_t kind = 0;
            double* expanded = datekey_dates(top.event, j, span, scratch.get(), &n, &kind, &top.status);
            out.append(expanded, n, nullptr, kind);
            model::release(scratch.get(), expanded);
            if (top.status == kNoDatesHere) top.status = 0;
            continue;
        }
        const DatekeyText name(top.event->datekey_names[j]);
        EventItem* reference = find_reference(name, datekeys);
        if (reference == nullptr) {
            top.status = kUnresolved;
            top.keepable = false;
        } else if (!on_path.insert(reference).second) {
            take(top, kUnresolved, name);
        } else {
            int64_t start = 0;
            int32_t status = 0;
            if (reuse(reference, &start, &status)) {
                on_path.erase(reference);
                lend(top, reference, start, status, name);
            } else {
                open(reference, name);
            }
        }
    }
}

// The referenced user event of a datekey of code 19 and its dates (into the
// pool); 13 when it is undefined or its dates cannot be produced.
int32_t referenced_dates(const DatekeyName& name, EventList* datekeys, const SeriesSpan* span,
                         MemoryPool* pool, const Expanding* chain, EventItem** reference,
                         double** dates, int64_t* count, int32_t** kinds) {
    const DatekeyText text(name);
    *reference = find_reference(text, datekeys);
    if (*reference == nullptr) return kUnresolved;
    int32_t result = kUnresolved;
    if (!chain->holds(*reference)) {
        const Expanding inner{*reference, chain};
        result = user_dates(*reference, datekeys, span, pool, dates, count, kinds, &inner);
    }
    if (result == kUnresolved) model::warn(datekeys, messages::kDatekeyEventNoDates, text.text);
    return result;
}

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

// Shapes dates into the column (AND mode: into an operand that is combined
// into the accumulator afterwards); the first 15 stops.
struct Shaper {
    EventItem* item;
    const SeriesSpan* span;
    double* column;
    int32_t result = 0;
    bool stopped = false;

    void shape(double date, int32_t kind, EventItem* reference) {
        if (stopped) return;
        const int32_t s = ZTSEVDate2Shape(&date, kind, item, reference, span, column);
        note(s, &result);
        if (s == kCannotPlace) stopped = true;
    }
};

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
    auto operand_done = [&] {
        if (!and_mode) return;
        note(ZTSEVCombDummyFromRule(column, accumulator, accumulator, n, kEvRuleAnd), &shaper.result);
        combined = true;
        fill(column, n, missing());
    };

    for (int64_t i = 0; i < item->date_count && !shaper.stopped; ++i) {
        const double date = item->dates[i];
        const int32_t kind = stored_kind(item, i);
        if (item->effective.period.code != kIntNone) {
            int64_t count = 0;
            int32_t k = kind, status = 0;
            double* repeated = ZTSEVMakePeriodicDates(span, &item->effective.period, &item->effective,
                                                      &count, &k, scratch.get(), date, &status);
            if (repeated != nullptr && status == 0) {
                for (int64_t r = 0; r < count; ++r) shaper.shape(repeated[r], k, nullptr);
                model::release(scratch.get(), repeated);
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
            EventItem* reference = nullptr;
            double* dates = nullptr;
            int32_t* kinds = nullptr;
            status = referenced_dates(item->datekey_names[j], datekeys, span, scratch.get(), &chain,
                                      &reference, &dates, &count, &kinds);
            note(status, &shaper.result);
            for (int64_t r = 0; r < count; ++r) shaper.shape(dates[r], kinds[r], reference);
            model::release(scratch.get(), dates);
            model::release(scratch.get(), kinds);
        } else {
            double* dates = datekey_dates(item, j, span, scratch.get(), &count, &kind, &status);
            note(status, &shaper.result);
            for (int64_t r = 0; r < count; ++r) shaper.shape(dates[r], kind, nullptr);
            model::release(scratch.get(), dates);
        }
        if (!shaper.stopped) operand_done();
    }
    if (and_mode) {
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

int32_t make_dummy(EventList* list, EventItem* item, const SeriesSpan* span, double** column,
                   MemoryPool* pool, const Expanding* outer);

int32_t comb_dummy(EventList* list, EventItem* item, const SeriesSpan* span, double* c,
                   MemoryPool* pool, const Expanding* outer) {
    const int64_t n = span->observations;
    const int32_t rule = item->effective.rule;
    if (rule == kEvRuleMult || rule == kEvRuleAnd) fill(c, n, 1.0);
    const Expanding chain{item, outer};
    double* member_column = model::allocate_array<double>(pool, n);
    int32_t code = 0;
    for (const EventNameNode* m = item->members; m != nullptr; m = m->next) {
        model::Name name = model::name_of(m);
        int32_t status = 0;
        EventItem* member = ZTSEVFindEvent(list, name.c_str(), &status);
        if (member == nullptr) {
            char keyword[kEvNameBuffer];
            std::memcpy(keyword, m->name, kEvNameRoom);
            keyword[m->name_length < 0 ? 0 : m->name_length > kEvNameRoom ? kEvNameRoom : m->name_length] = '\0';
            member = ZTSEVFindKeyword(list, list->companion, keyword, keyword, &status);
        }
        if (member != nullptr && chain.holds(member)) member = nullptr, status = kEvNotFound;
        if (member == nullptr) {
            code = status != 0 ? status : kEvNotFound;
            break;
        }
        const int32_t member_code = make_dummy(list, member, span, &member_column, pool, &chain);
        if (member_code != 0) {
            code = member_code;
            break;
        }
        code = ZTSEVCombDummyFromRule(c, member_column, c, n, rule);
    }
    model::release(pool, member_column);
    if (code != 0 && code != kBadRuleCode) {
        fill(c, n, 0);
        return code;
    }
    missing_to_zero(c, n);
    return code;
}

int32_t make_dummy(EventList* list, EventItem* item, const SeriesSpan* span, double** column,
                   MemoryPool* pool, const Expanding* outer) {
    if (pool == nullptr) return kNoPool;
    if (span == nullptr || span->observations < 1) return kNoObservations;
    if (column == nullptr) return kNoPool;
    const int64_t n = span->observations;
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
            return comb_dummy(list, item, span, c, pool, outer);
        default:
            return kDone;
    }
}

}  // namespace

}  // namespace kalends::events::dummy

using namespace kalends;
using namespace kalends::events;
using namespace kalends::events::dummy;

extern "C" {

int32_t ZTSEVMakeDummy(EventList* list, EventItem* item, const SeriesSpan* span, double** column,
                       MemoryPool* pool) {
    return make_dummy(list, item, span, column, pool, nullptr);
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
    return user_dates(event, datekeys, span, pool, dates, count, kinds, &chain);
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
