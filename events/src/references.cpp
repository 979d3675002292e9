// The reference graph below a user event: the events its datekeys name,
// their paths counted ring by ring (followed one by one only within a
// ring), or taken as sets where each date counts once; the expansions a
// scope keeps.
#include "references.h"

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "rules.h"

namespace kalends::events::dummy {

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

namespace {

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
// its own shift, their kinds and counts, and its status.
struct kalends::events::ReferenceReuse::Memo {
    struct Entry {
        kalends::events::dummy::Lents dates;
        int32_t status;
    };
    // What an event lends when each date counts once, shared by the events
    // of its ring.
    struct Shared {
        std::shared_ptr<const kalends::events::dummy::LentSet> dates;
        int32_t status;
    };
    EventList* list;
    bool counts = true;  // expansions that count copies are kept too
    bool bound = false;  // span holds the span the entries are for
    SeriesSpan span{};
    std::unordered_map<const EventItem*, Entry> entries;
    std::unordered_map<const EventItem*, Shared> shared;
    bool banded = false;  // band holds the band of the list over the span
    int64_t band = -1, widest = 0, shifts = 0;
    int64_t shared_dates = 0;  // dates and pieces the shared sets hold
    // By event without a period, its own dates that can reach the span
    // within the band.
    std::unordered_map<const EventItem*, kalends::events::dummy::Lents> near;

    // Whether expansions against the datekeys over the span may be kept and
    // taken: the first span asked for binds the scope.
    bool serves(const EventList* datekeys, const SeriesSpan* over) {
        if (datekeys != list || list == nullptr || over == nullptr) return false;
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
    const Shared* find_shared(const EventItem* event) const {
        const auto it = shared.find(event);
        return it == shared.end() ? nullptr : &it->second;
    }
    // Keeps an expansion with each date once, its counts summed.
    void keep(const EventItem* event, const kalends::events::dummy::Lent* dates, int64_t count, int32_t status) {
        if (entries.count(event) != 0) return;
        kalends::events::dummy::Lents merged(dates, dates + count);
        kalends::events::dummy::merge_copies(&merged, true);
        entries.emplace(event, Entry{std::move(merged), status});
    }
};

namespace kalends::events {

namespace {
thread_local ReferenceReuse::Memo* active_memo = nullptr;
}  // namespace

ReferenceReuse::ReferenceReuse(EventList* list, bool counts) : memo_(new Memo{list}), outer_(active_memo) {
    memo_->counts = counts;
    active_memo = memo_;
}

ReferenceReuse::~ReferenceReuse() {
    active_memo = outer_;
    delete memo_;
}

}  // namespace kalends::events

namespace kalends::events::dummy {
namespace {

// Whether what an item of a chain expands leads on through its datekeys (a
// combination's leads on through its members).
bool through_datekeys(const EventItem* item) {
    return item->event_class == kEvClassSimple || item->event_class == kEvClassDatekey;
}

// A referenced event that is not relative moves the dates it lends to an
// event without a shift of its own by its shift, as observations.
bool lends_shift(const EventItem* referring, const EventItem* referenced, const SeriesSpan* span) {
    return referenced->effective.shift != 0 && !is_relative(referenced, span) && referring->effective.shift == 0;
}

// The user events reachable from one event through the datekeys that name
// them, each once, with what each gives by itself: its own dates (repeated
// by its period) and those of its other datekeys, each with its status.
class ReferenceGraph {
public:
    // A datekey of a node: a node, or one of these.
    enum : int32_t { kNoUser = -1, kUndefined = -2, kOnPath = -3 };

    // A date of an event with a period: the date alone, or its repetitions.
    struct OwnDate {
        Lent date;
        PeriodicRepeats repeats;
        bool repeated;
    };

    struct Node {
        const EventItem* event;
        const ReferenceReuse::Memo::Entry* kept;  // a kept expansion: the node is not opened
        std::vector<int32_t> links;               // one per datekey
        std::vector<OwnDate> own;                 // with a period: the event's dates or their repetitions
        int32_t own_status = 0;
        std::vector<Lents> keyed;                 // the dates of each datekey that names no user event
        std::vector<int32_t> keyed_status;
        const ReferenceReuse::Memo::Shared* shared = nullptr;  // kept, each date once: not opened
    };

    // With `once` the user events being expanded are nodes like any other
    // (each date counts once, so one met again adds nothing new) and the
    // memo's shared expansions are taken.
    ReferenceGraph(const EventItem* event, EventList* datekeys, const SeriesSpan* span,
                   const ReferenceReuse::Memo* memo, const Expanding* chain, bool once = false)
        : datekeys_(datekeys), span_(span), memo_(memo), once_(once) {
        for (const Expanding* e = chain; e != nullptr; e = e->outer)
            if (!once || !through_datekeys(e->item)) blocked_.insert(e->item);
        if (!once) blocked_.insert(event);
        node_of(event);
        for (size_t i = 0; i < nodes_.size(); ++i) resolve(static_cast<int32_t>(i));
    }

    std::vector<Node>& nodes() { return nodes_; }
    const SeriesSpan* span() const { return span_; }

private:
    int32_t node_of(const EventItem* event) {
        const auto [it, added] = index_.emplace(event, static_cast<int32_t>(nodes_.size()));
        if (added) {
            nodes_.push_back(Node{event, memo_ != nullptr && !once_ ? memo_->find(event) : nullptr, {}, {}, 0, {}, {}});
            if (once_ && memo_ != nullptr) nodes_.back().shared = memo_->find_shared(event);
        }
        return it->second;
    }

    void resolve(int32_t i) {
        if (nodes_[static_cast<size_t>(i)].kept != nullptr || nodes_[static_cast<size_t>(i)].shared != nullptr) return;
        const EventItem* event = nodes_[static_cast<size_t>(i)].event;
        std::vector<int32_t> links(static_cast<size_t>(std::max<int64_t>(event->datekey_count, 0)), kNoUser);
        std::vector<Lents> keyed(links.size());
        std::vector<int32_t> keyed_status(links.size(), 0);
        for (size_t j = 0; j < links.size(); ++j) {
            if (event->datekey_codes[j] != kEvDatekeyUserEvent) {
                int64_t n = 0;
                int32_t kind = 0, status = 0;
                double* expanded = datekey_dates(event, static_cast<int64_t>(j), span_, scratch_.get(), &n, &kind,
                                                 &status);
                keyed[j].reserve(static_cast<size_t>(n));
                for (int64_t k = 0; k < n; ++k) keyed[j].push_back(Lent{expanded[k], kind, 1});
                model::release(scratch_.get(), expanded);
                keyed_status[j] = status == kNoDatesHere ? 0 : status;
                continue;
            }
            const EventItem* reference = find_reference(DatekeyText(event->datekey_names[j]), datekeys_);
            links[j] = reference == nullptr              ? kUndefined
                       : blocked_.count(reference) != 0 ? kOnPath
                                                        : node_of(reference);
        }
        Node& node = nodes_[static_cast<size_t>(i)];
        node.links = std::move(links);
        node.keyed = std::move(keyed);
        node.keyed_status = std::move(keyed_status);
        own_dates(&node);
    }

    // The event's own dates, each repeated by its period; the status of the
    // last repetition. A date whose repetitions cannot be placed (a window
    // too wide to repeat, or past the calendar) is lent alone, as the
    // event's own column takes it. Without a period they are read from the
    // event itself.
    void own_dates(Node* node) {
        const EventItem* item = node->event;
        if (item->effective.period.code == kIntNone) return;
        int32_t status = 0;
        for (int64_t i = 0; i < item->date_count; ++i) {
            const double date = item->dates[i];
            const int32_t kind = stored_kind(item, i);
            PeriodicRepeats repeats;
            status = periodic_repeats(span_, &item->effective.period, &item->effective, date, kind, &repeats);
            if (status == 12 || status == kCannotPlace || status == kNoDatesHere || status == 24 || status == kNoWindow) {
                status = 0;
                node->own.push_back(OwnDate{Lent{date, kind, 1}, {}, false});
            } else if (status == 0 && repeats.first <= repeats.last) {
                node->own.push_back(OwnDate{{}, repeats, true});
            }
        }
        node->own_status = status;
    }

    EventList* datekeys_;
    const SeriesSpan* span_;
    const ReferenceReuse::Memo* memo_;
    bool once_;
    ScratchPool scratch_;
    std::unordered_set<const EventItem*> blocked_;
    std::unordered_map<const EventItem*, int32_t> index_;
    std::vector<Node> nodes_;
};

// Gives a node's own dates, moved by `shift` observations when `moves`,
// each counted `times` times; the repetitions of a date go to `lazy` as one
// piece, or one by one when it declines them.
template <class Give, class Lazy>
void give_own(const ReferenceGraph::Node& node, bool moves, int64_t shift, uint64_t times, const SeriesSpan* span,
              Give give, Lazy lazy) {
    const EventItem* item = node.event;
    if (item->effective.period.code == kIntNone) {
        for (int64_t i = 0; i < item->date_count; ++i) {
            Lent lent{item->dates[i], stored_kind(item, i), times};
            if (moves) lend_shift(shift, span, &lent);
            give(lent);
        }
        return;
    }
    for (const ReferenceGraph::OwnDate& own : node.own) {
        if (own.repeated) {
            if (!lazy(own.repeats, moves, shift, times)) each_repeat(own.repeats, moves, shift, times, span, give);
            continue;
        }
        Lent lent = own.date;
        if (moves) lend_shift(shift, span, &lent);
        lent.times = times;
        give(lent);
    }
}

// The number of a node's own dates, the repetitions of a date counted as
// one when `pieces`.
int64_t own_count(const ReferenceGraph::Node& node, bool pieces = false) {
    if (node.event->effective.period.code == kIntNone) return std::max<int64_t>(node.event->date_count, 0);
    int64_t n = 0;
    for (const ReferenceGraph::OwnDate& own : node.own)
        n += own.repeated && !pieces ? own.repeats.last - own.repeats.first + 1 : 1;
    return n;
}

}  // namespace

// The 883/603 note of a datekey whose user event gives no dates.
void note_unresolved(EventList* datekeys, const DatekeyName& name) {
    model::warn(datekeys, messages::kDatekeyEventNoDates, DatekeyText(name).text);
}

void note_refused(EventList* datekeys, const EventItem* event) {
    note_event(datekeys, event, messages::kDatekeyEventNoDates);
}

// The most dates (counted once however often they are lent) one expansion
// may hold; past it the event's dates are refused.
int64_t most_lent(EventList* datekeys) {
    return datekeys != nullptr ? model::most_list_values(datekeys) : model::kMostEventValues;
}

namespace {

// A node's status, that of its last datekey; a user event's is what
// `lent(r, &clean)` gives (clean false when its dates met something
// unresolved), and one that gives no dates is noted at the datekey naming
// it; one met again on its own path gives nothing and 0, unnoted. False
// when something unresolved or on the path was met.
template <class Lent>
bool link_status(const ReferenceGraph::Node& node, EventList* datekeys, int32_t* status, Lent lent) {
    bool clean = true;
    int32_t s = node.own_status;
    for (size_t j = 0; j < node.links.size(); ++j) {
        const int32_t r = node.links[j];
        if (r == ReferenceGraph::kNoUser) {
            s = node.keyed_status[j];
            continue;
        }
        if (r == ReferenceGraph::kUndefined) {
            s = kUnresolved;
            clean = false;
            continue;
        }
        if (r == ReferenceGraph::kOnPath) {
            // Met again on its own path: adds nothing, but what the node
            // gives depends on the path.
            s = 0;
            clean = false;
            continue;
        }
        bool lent_clean = true;
        const int32_t given = lent(r, &lent_clean);
        if (!lent_clean) clean = false;
        if (given == kUnresolved) {
            note_unresolved(datekeys, node.event->datekey_names[j]);
            clean = false;
        }
        s = given == kNoDatesHere ? 0 : given;
    }
    *status = s;
    return clean;
}

// The observations past either end of the span within which every date
// lent through the list's events can still reach the span, for an item
// that shapes it by a window of its own (see fits_band): each event that
// lends moves it by at most its shift and widens it by at most its counts.
// No band (-1) when an event's window runs to an edge or steps by a pulse.
void find_band(ReferenceReuse::Memo* memo, const SeriesSpan* span) {
    if (memo->banded) return;
    memo->banded = true;
    constexpr int64_t kFar = int64_t{1} << 40;
    int64_t widest = 0, shifts = 0;
    for (const EventItem* item = memo->list->first; item != nullptr; item = item->next) {
        const EventQualifiers q = bounded(item->effective);
        if (uses_pulse(item, span) || q.before < 1 || q.after < 1) return;
        widest = std::max(widest, q.before + q.after);
        shifts = std::min(kFar, shifts + (q.shift < 0 ? -q.shift : q.shift));
    }
    if (widest >= kFar || shifts >= kFar) return;
    memo->band = 2 * widest + 2 * shifts + 4;
    memo->widest = widest;
    memo->shifts = shifts;
}

// Whether an item's pulses over lent dates stay within the memo's band.
bool fits_band(const ReferenceReuse::Memo& memo, const EventItem* item, const SeriesSpan* span) {
    if (memo.band < 0) return true;
    if (item == nullptr) return false;
    const EventQualifiers q = bounded(item->effective);
    return q.type == kEvTypePoint && !uses_pulse(item, span) && q.before >= 1 && q.after >= 1 &&
           q.before + q.after <= memo.widest && (q.shift < 0 ? -q.shift : q.shift) <= memo.shifts;
}

bool in_band(int64_t band, const Lent& lent, const SeriesSpan* span) {
    if (band < 0 || is_missing(lent.date) || (obs_series(span) && lent.kind != kEvKindObs)) return true;
    int64_t raw = 0;
    const int64_t m = date2pos(&lent.date, lent.kind, span, &raw);
    if (m == kCannot || m == kNoBase) return true;
    return raw >= -band && raw <= span->observations - 1 + band;
}

// An event's own dates (it has no period) that can reach the span within
// `band`, kept in the memo for the scope.
const Lents& near_dates(ReferenceReuse::Memo* memo, const EventItem* event, int64_t band, const SeriesSpan* span) {
    const auto [it, added] = memo->near.emplace(event, Lents{});
    if (added)
        for (int64_t i = 0; i < event->date_count; ++i) {
            const Lent lent{event->dates[i], stored_kind(event, i), 1};
            if (in_band(band, lent, span)) it->second.push_back(lent);
        }
    return it->second;
}

// The events of a graph in sets that reach each other (Tarjan's, without
// recursion): each node's set, the sets' members, each set after every set
// it reaches.
struct Rings {
    std::vector<int32_t> of;
    std::vector<std::vector<int32_t>> members;

    explicit Rings(const std::vector<ReferenceGraph::Node>& nodes) : of(nodes.size(), -1) {
        const size_t n = nodes.size();
        std::vector<int32_t> index(n, -1), low(n, 0), stack;
        std::vector<char> on(n, 0);
        std::vector<std::pair<int32_t, size_t>> calls;
        int32_t counter = 0;
        auto enter = [&](int32_t v) {
            index[static_cast<size_t>(v)] = low[static_cast<size_t>(v)] = counter++;
            stack.push_back(v);
            on[static_cast<size_t>(v)] = 1;
            calls.emplace_back(v, 0);
        };
        if (n > 0) enter(0);
        while (!calls.empty()) {
            const int32_t v = calls.back().first;
            const auto& links = nodes[static_cast<size_t>(v)].links;
            if (calls.back().second < links.size()) {
                const int32_t w = links[calls.back().second++];
                if (w < 0) continue;
                if (index[static_cast<size_t>(w)] < 0) enter(w);
                else if (on[static_cast<size_t>(w)] != 0)
                    low[static_cast<size_t>(v)] = std::min(low[static_cast<size_t>(v)], index[static_cast<size_t>(w)]);
                continue;
            }
            calls.pop_back();
            if (!calls.empty()) {
                const auto u = static_cast<size_t>(calls.back().first);
                low[u] = std::min(low[u], low[static_cast<size_t>(v)]);
            }
            if (low[static_cast<size_t>(v)] != index[static_cast<size_t>(v)]) continue;
            const auto set = static_cast<int32_t>(members.size());
            members.emplace_back();
            for (;;) {
                const int32_t w = stack.back();
                stack.pop_back();
                on[static_cast<size_t>(w)] = 0;
                of[static_cast<size_t>(w)] = set;
                members.back().push_back(w);
                if (w == v) break;
            }
        }
    }
};

// Statuses bottom up, each ring after those it reaches: a node's is that
// of its last datekey, a user event's its own (kept or shared: as kept),
// and a link within a ring lends 0; a user event that gives no dates is
// noted at each datekey naming it. `clean`: nothing unresolved or on the
// path was met in the node's ring or below it.
void ring_statuses(const std::vector<ReferenceGraph::Node>& nodes, const Rings& rings, EventList* datekeys,
                   std::vector<int32_t>* statuses, std::vector<char>* clean) {
    const auto& of = rings.of;
    statuses->assign(nodes.size(), 0);
    clean->assign(nodes.size(), 1);
    for (const auto& ring : rings.members) {
        bool ring_clean = true;
        for (const int32_t i : ring) {
            const ReferenceGraph::Node& node = nodes[static_cast<size_t>(i)];
            if (node.kept != nullptr || node.shared != nullptr) {
                (*statuses)[static_cast<size_t>(i)] = node.kept != nullptr ? node.kept->status : node.shared->status;
                continue;
            }
            const bool met_nothing =
                link_status(node, datekeys, &(*statuses)[static_cast<size_t>(i)], [&](int32_t r, bool* lent_clean) {
                    if (of[static_cast<size_t>(r)] == of[static_cast<size_t>(i)]) return 0;
                    *lent_clean = (*clean)[static_cast<size_t>(r)] != 0;
                    return (*statuses)[static_cast<size_t>(r)];
                });
            if (!met_nothing) ring_clean = false;
        }
        for (const int32_t i : ring) (*clean)[static_cast<size_t>(i)] = ring_clean ? 1 : 0;
    }
}

using Shift = std::pair<bool, int64_t>;  // moved, and by how many observations

// A path's shift carried on to `referenced`, moved by its shift when it
// `moves` what it lends (lends_shift).
Shift carried(const Shift& shift, bool moves, const EventItem* referenced) {
    return moves ? Shift{true, model::far_bounded(shift.second + referenced->effective.shift)} : shift;
}

// The work ring_paths may do for one expansion: past it the paths through
// the rings truly explode (a ring that is not a simple one, over many
// events: the complete graph of 12 has 10^8 paths from each event) and the
// expansion is refused.
constexpr int64_t kRingWork = int64_t{1} << 20;

// The paths within ring k: each event the ring is entered at (its entry
// paths in `paths`) is followed along every path that stays in the ring and
// meets no event twice, one step at a time, and each event reached takes
// the entry paths moved by the shifts of the way. False past kRingWork
// steps or `most` shifts held.
bool ring_paths(const std::vector<ReferenceGraph::Node>& nodes, const Rings& rings, size_t k, const SeriesSpan* span,
                int64_t most, int64_t* held, int64_t* work, std::vector<std::map<Shift, uint64_t>>* paths) {
    const auto& ring = rings.members[k];
    const auto& of = rings.of;
    std::vector<std::pair<int32_t, std::map<Shift, uint64_t>>> entered;
    for (const int32_t i : ring) {
        auto& at = (*paths)[static_cast<size_t>(i)];
        *held -= static_cast<int64_t>(at.size());
        if (!at.empty()) entered.emplace_back(i, std::move(at));
        at.clear();
    }
    struct Step {
        int32_t node;
        size_t next;  // the link to follow next
        Shift shift;  // within the ring so far
    };
    std::vector<char> on(nodes.size(), 0);
    std::vector<Step> steps;
    for (const auto& [entry, from] : entered) {
        std::map<std::pair<int32_t, Shift>, uint64_t> reached;
        reached[{entry, Shift{false, 0}}] = 1;
        steps.assign(1, Step{entry, 0, Shift{false, 0}});
        on[static_cast<size_t>(entry)] = 1;
        while (!steps.empty()) {
            Step& step = steps.back();
            const ReferenceGraph::Node& node = nodes[static_cast<size_t>(step.node)];
            if (step.next >= node.links.size()) {
                on[static_cast<size_t>(step.node)] = 0;
                steps.pop_back();
                continue;
            }
            const int32_t r = node.links[step.next++];
            if (r < 0 || of[static_cast<size_t>(r)] != static_cast<int32_t>(k) || on[static_cast<size_t>(r)] != 0)
                continue;
            if (++*work > kRingWork) return false;
            const EventItem* referenced = nodes[static_cast<size_t>(r)].event;
            const Shift next = carried(step.shift, lends_shift(node.event, referenced, span), referenced);
            auto& times = reached[{r, next}];
            times = times_sum(times, 1);
            on[static_cast<size_t>(r)] = 1;
            steps.push_back(Step{r, 0, next});
        }
        for (const auto& [where, times] : reached) {
            const auto& [i, inner] = where;
            auto& into = (*paths)[static_cast<size_t>(i)];
            for (const auto& [shift, n] : from) {
                const Shift lent{shift.first || inner.first, model::far_bounded(shift.second + inner.second)};
                auto [at, added] = into.emplace(lent, 0);
                at->second = times_sum(at->second, times_product(n, times));
                if (added && ++*held > most) return false;
            }
        }
    }
    return true;
}

// The dates of the top node, given to the sink (and kept in `copy` when it
// is not null): the nodes' own dates and datekeys' once each, with the
// number of paths of references from the top that meet no event twice and
// lend them under each shift, so that shared references cost once. A path
// leaves a ring for good, so the paths are counted ring by ring: only
// within a ring are they followed one by one (ring_paths).
// False (nothing given) when the dates would pass `most`. With `near`, an
// event's own dates that cannot reach the span within its band are left
// out (counted in `dropped`).
bool counted_dates(ReferenceGraph& graph, EventList* datekeys, int64_t most,
                   const LentSink& sink, Lents* copy, int32_t* status, bool* keepable, ReferenceReuse::Memo* near,
                   int64_t* dropped) {
    auto& nodes = graph.nodes();
    const SeriesSpan* span = graph.span();
    const Rings rings(nodes);
    std::vector<int32_t> statuses;
    std::vector<char> clean;
    ring_statuses(nodes, rings, datekeys, &statuses, &clean);
    // Paths top down, by the observations their shifts move the dates: a
    // ring before the rings it reaches, each followed within from the
    // events it is entered at.
    std::vector<std::map<Shift, uint64_t>> paths(nodes.size());
    paths[0][Shift{false, 0}] = 1;
    int64_t held = 1, work = 0;
    for (size_t k = rings.members.size(); k-- > 0;) {
        if (rings.members[k].size() > 1 && !ring_paths(nodes, rings, k, span, most, &held, &work, &paths)) return false;
        for (const int32_t i : rings.members[k]) {
            const ReferenceGraph::Node& node = nodes[static_cast<size_t>(i)];
            if (node.kept != nullptr) continue;
            for (const int32_t r : node.links) {
                if (r < 0 || rings.of[static_cast<size_t>(r)] == static_cast<int32_t>(k)) continue;
                const EventItem* referenced = nodes[static_cast<size_t>(r)].event;
                const bool moves = lends_shift(node.event, referenced, span);
                auto& into = paths[static_cast<size_t>(r)];
                for (const auto& [shift, times] : paths[static_cast<size_t>(i)]) {
                    const Shift lent = carried(shift, moves, referenced);
                    auto [at, added] = into.emplace(lent, 0);
                    at->second = times_sum(at->second, times);
                    if (added && ++held > most) return false;
                }
            }
        }
    }
    // Within the bound?
    int64_t total = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const ReferenceGraph::Node& node = nodes[i];
        int64_t size = node.kept != nullptr ? static_cast<int64_t>(node.kept->dates.size())
                                            : own_count(node, copy == nullptr && sink.repeats);
        if (node.kept == nullptr)
            for (const Lents& dates : node.keyed) size += static_cast<int64_t>(dates.size());
        const auto shifts = static_cast<int64_t>(paths[i].size());
        total += std::min(size, most) * std::min(shifts, most);
        if (total > most) return false;
    }
    // The dates, node by node.
    auto give = [&](const Lent& lent) {
        sink.date(lent);
        if (copy != nullptr) copy->push_back(lent);
    };
    auto lazy = [&](const PeriodicRepeats& r, bool moves, int64_t shift, uint64_t times) {
        if (copy != nullptr || !sink.repeats) return false;
        sink.repeats(r, moves, shift, times);
        return true;
    };
    auto give_all = [&](const Lents& dates, const std::map<Shift, uint64_t>& by) {
        for (const auto& [shift, times] : by) {
            for (Lent lent : dates) {
                if (shift.first) lend_shift(shift.second, span, &lent);
                lent.times = times_product(lent.times, times);
                give(lent);
            }
        }
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const ReferenceGraph::Node& node = nodes[i];
        const auto& by = paths[i];
        if (node.kept != nullptr) {
            give_all(node.kept->dates, by);
            continue;
        }
        if (near != nullptr && node.event->effective.period.code == kIntNone) {
            const Lents& close = near_dates(near, node.event, near->band, span);
            *dropped += std::max<int64_t>(node.event->date_count, 0) - static_cast<int64_t>(close.size());
            give_all(close, by);
        } else {
            for (const auto& [shift, times] : by) give_own(node, shift.first, shift.second, times, span, give, lazy);
        }
        for (const Lents& dates : node.keyed) give_all(dates, by);
    }
    *status = statuses[0];
    *keepable = clean[0] != 0;
    return true;
}

enum class SetAnswer { kDone, kRefused, kShiftsChange };

// The dates of the top node when each counts once: every event the top
// reaches lends its own dates and its datekeys' once under each shift its
// paths give, and the events of a ring, which reach each other, are taken
// at once under the shifts that reach the ring (its own links must move
// nothing, else kShiftsChange). Dates outside `band` are left out. The
// status of the top, whether nothing unresolved was met, and the top's ring
// with the status of each.
SetAnswer set_dates(ReferenceGraph& graph, EventList* datekeys, int64_t most, int64_t band, LentSet* out,
                    int32_t* status, bool* keepable, std::vector<std::pair<int32_t, int32_t>>* top_ring) {
    auto& nodes = graph.nodes();
    const SeriesSpan* span = graph.span();
    const Rings rings(nodes);
    const auto& of = rings.of;
    for (size_t i = 0; i < nodes.size(); ++i)
        for (const int32_t r : nodes[i].links)
            if (r >= 0 && of[static_cast<size_t>(r)] == of[i] && lends_shift(nodes[i].event, nodes[static_cast<size_t>(r)].event, span))
                return SetAnswer::kShiftsChange;
    std::vector<int32_t> statuses;
    std::vector<char> clean;
    ring_statuses(nodes, rings, datekeys, &statuses, &clean);
    // Shifts top down: a ring before the rings it reaches.
    std::vector<std::set<Shift>> paths(rings.members.size());
    paths[static_cast<size_t>(of[0])].insert(Shift{false, 0});
    int64_t held = 1;
    for (size_t k = rings.members.size(); k-- > 0;) {
        for (const int32_t i : rings.members[k]) {
            const ReferenceGraph::Node& node = nodes[static_cast<size_t>(i)];
            for (const int32_t r : node.links) {
                if (r < 0 || of[static_cast<size_t>(r)] == static_cast<int32_t>(k)) continue;
                const EventItem* referenced = nodes[static_cast<size_t>(r)].event;
                const bool moves = lends_shift(node.event, referenced, span);
                auto& into = paths[static_cast<size_t>(of[static_cast<size_t>(r)])];
                for (const Shift& shift : paths[k]) {
                    const Shift lent = carried(shift, moves, referenced);
                    if (into.insert(lent).second && ++held > most) return SetAnswer::kRefused;
                }
            }
        }
    }
    // The dates, each once.
    bool over = false;
    auto give = [&](Lent lent, const Shift& shift) {
        if (shift.first) lend_shift(shift.second, span, &lent);
        lent.times = 1;
        if (!in_band(band, lent, span)) return;
        out->dates.push_back(lent);
        if (static_cast<int64_t>(out->dates.size()) > 2 * most) {
            merge_copies(&out->dates, false);
            over = static_cast<int64_t>(out->dates.size()) > most;
        }
    };
    auto run = [&](const LentRun& piece, const Shift& shift) {
        if (!shift.first || !piece.moves) {
            out->runs.push_back(shift.first ? LentRun{piece.repeats, true, shift.second} : piece);
            return;
        }
        each_repeat(piece.repeats, true, piece.shift, 1, span, [&](const Lent& lent) { give(lent, shift); });
    };
    for (size_t k = 0; k < rings.members.size() && !over; ++k) {
        for (const Shift& shift : paths[k]) {
            for (const int32_t i : rings.members[k]) {
                const ReferenceGraph::Node& node = nodes[static_cast<size_t>(i)];
                if (node.shared != nullptr) {
                    for (const Lent& lent : node.shared->dates->dates) give(lent, shift);
                    for (const LentRun& piece : node.shared->dates->runs) run(piece, shift);
                    continue;
                }
                give_own(node, false, 0, 1, span, [&](const Lent& lent) { give(lent, shift); },
                         [&](const PeriodicRepeats& r, bool, int64_t, uint64_t) {
                             run(LentRun{r, false, 0}, shift);
                             return true;
                         });
                for (const Lents& dates : node.keyed)
                    for (const Lent& lent : dates) give(lent, shift);
            }
        }
    }
    merge_copies(&out->dates, false);
    merge_runs(&out->runs);
    if (over || static_cast<int64_t>(out->dates.size() + out->runs.size()) > most) return SetAnswer::kRefused;
    *status = statuses[0];
    *keepable = clean[0] != 0;
    for (const int32_t i : rings.members[static_cast<size_t>(of[0])])
        top_ring->emplace_back(i, statuses[static_cast<size_t>(i)]);
    return SetAnswer::kDone;
}

// Gives a set of dates to a sink, each once.
void give_set(const LentSet& set, const LentSink& sink, const SeriesSpan* span) {
    for (const Lent& lent : set.dates) sink.date(lent);
    for (const LentRun& piece : set.runs) {
        if (sink.repeats) sink.repeats(piece.repeats, piece.moves, piece.shift, 1);
        else each_repeat(piece.repeats, piece.moves, piece.shift, 1, span, sink.date);
    }
}

// The dates of a user event when each counts once (set_dates); within a
// ReferenceReuse scope whose band the item fits, an event's set is kept for
// every event of its ring and taken whole by any later expansion. Returns
// kShiftsChange when shifts change round a ring.
constexpr int32_t kShiftsChange = -1000;
constexpr int64_t kMostSharedDates = int64_t{1} << 22;  // kept in one scope

int32_t once_dates(const EventItem* event, EventList* datekeys, const SeriesSpan* span, const LentSink& sink,
                   const Expanding* chain, ReferenceReuse::Memo* memo, bool* refused) {
    if (memo != nullptr) {
        find_band(memo, span);
        if (!fits_band(*memo, sink.item, span)) memo = nullptr;
    }
    if (const auto* kept = memo != nullptr ? memo->find_shared(event) : nullptr; kept != nullptr) {
        give_set(*kept->dates, sink, span);
        return kept->status;
    }
    ReferenceGraph graph(event, datekeys, span, memo, chain, true);
    auto set = std::make_shared<LentSet>();
    int32_t status = 0;
    bool keepable = false;
    std::vector<std::pair<int32_t, int32_t>> ring;
    const SetAnswer answer = set_dates(graph, datekeys, most_lent(datekeys), memo != nullptr ? memo->band : -1,
                                       set.get(), &status, &keepable, &ring);
    if (answer == SetAnswer::kShiftsChange) return kShiftsChange;
    if (answer == SetAnswer::kRefused) {
        if (refused != nullptr) *refused = true;
        note_refused(datekeys, event);
        return kUnresolved;
    }
    give_set(*set, sink, span);
    const auto size = static_cast<int64_t>(set->dates.size() + set->runs.size());
    if (memo != nullptr && keepable && size <= kMostSharedDates - memo->shared_dates) {
        memo->shared_dates += size;
        const std::shared_ptr<const LentSet> kept = std::move(set);
        for (const auto& [i, s] : ring)
            memo->shared.emplace(graph.nodes()[static_cast<size_t>(i)].event, ReferenceReuse::Memo::Shared{kept, s});
    }
    return status;
}

}  // namespace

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
                   const Expanding* chain, bool* refused) {
    bool all_through_datekeys = true;
    for (const Expanding* e = chain; e != nullptr; e = e->outer)
        if (!through_datekeys(e->item)) all_through_datekeys = false;
    ReferenceReuse::Memo* memo =
        all_through_datekeys && active_memo != nullptr && active_memo->serves(datekeys, span) ? active_memo
                                                                                               : nullptr;
    if (sink.once) {
        const int32_t status = once_dates(event, datekeys, span, sink, chain, memo, refused);
        if (status != kShiftsChange) return status;
    }
    // Within a band, the counted paths leave out the own dates of events
    // that cannot reach the span.
    ReferenceReuse::Memo* near = nullptr;
    if (memo != nullptr) {
        find_band(memo, span);
        if (memo->band >= 0 && fits_band(*memo, sink.item, span)) near = memo;
    }
    if (memo != nullptr && !memo->counts) memo = nullptr;
    if (const auto* kept = memo != nullptr ? memo->find(event) : nullptr; kept != nullptr) {
        for (const Lent& lent : kept->dates) sink.date(lent);
        return kept->status;
    }
    const int64_t most = most_lent(datekeys);
    ReferenceGraph graph(event, datekeys, span, memo, chain);
    int32_t status = 0;
    bool keepable = false;
    Lents copy;
    int64_t dropped = 0;
    const bool done = counted_dates(graph, datekeys, most, sink, memo != nullptr ? &copy : nullptr, &status, &keepable,
                                    near, &dropped);
    if (done && memo != nullptr && keepable && dropped == 0)
        memo->keep(event, copy.data(), static_cast<int64_t>(copy.size()), status);
    if (done) return status;
    if (refused != nullptr) *refused = true;
    note_refused(datekeys, event);
    return kUnresolved;
}

// The referenced user event of a datekey of code 19 and its dates; 13 when
// it is undefined or its dates cannot be produced (*refused set when they
// were refused).
int32_t referenced_dates(const DatekeyName& name, EventList* datekeys, const SeriesSpan* span,
                         const Expanding* chain, EventItem** reference, const LentSink& sink, bool* refused) {
    const DatekeyText text(name);
    *reference = find_reference(text, datekeys);
    if (*reference == nullptr) return kUnresolved;
    // An event met again on its own path adds nothing.
    if (chain->holds(*reference)) return 0;
    const Expanding inner{*reference, chain};
    const int32_t result = user_dates(*reference, datekeys, span, sink, &inner, refused);
    if (result == kUnresolved && !*refused) note_unresolved(datekeys, name);
    return result;
}

}  // namespace kalends::events::dummy
