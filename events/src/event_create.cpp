// Finishing lists (duplicates, datekey codes, effective qualifiers and
// labels), the builders of complete items, and predefined groups resolved
// for a series.
#include <algorithm>
#include <limits>

#include "model_support.h"

namespace kalends::events::model {

namespace {

constexpr int32_t kMsgUnknownGroup = 303;
constexpr int32_t kMsgDefaultLabel = 441;
constexpr int32_t kMsgTooFewSeasons = 465;
constexpr int32_t kMsgGroupUnresolved = 466;

constexpr int32_t kGroupNotAGroup = 32;
constexpr int32_t kGroupNeedsSeries = 34;
constexpr int32_t kGroupSeasonFailure = 23;

// A given duration counts the date itself as well.
int64_t with_date(int64_t count) {
    // The largest int64_t is returned unchanged, so an unbounded count cannot overflow. Any other
    // count gains one day for the date itself, so a given 3 becomes 4.
    return count == std::numeric_limits<int64_t>::max() ? count : count + 1;
}

// Said by the holiday functions' quiet lists too: the earlier rows are lost.
void budgeted_duplicate_warning(EventList* list, const EventItem* item) {
    // The padded name field is passed with its length after wzstrip, which drops the trailing
    // blanks.
    warn_even_quiet(list, messages::kEventDefinedTwice, wzstrip(item->name, item->name_length), item->name);
}

// The names of items as wzbcup compares them: each byte of the blank-padded
// field mapped by the host's case fold, taken as its difference from the
// fold of byte 0 (two bytes match exactly when these agree).
struct FoldedNames {
    // map[0] stays 0 because byte 0 compared with itself gives no difference, so the loop can
    // start at 1.
    unsigned char map[256] = {};
    FoldedNames() {
        const char zero = '\0';
        for (int c = 1; c < 256; ++c) {
            const char byte = static_cast<char>(c);
            // Comparing one byte with NUL gives that byte's folded difference. The result is
            // narrowed to unsigned char so it fits the table.
            map[c] = static_cast<unsigned char>(wzbcup(&byte, &zero, 1));
        }
    }
    // Writes exactly kEvNameRoom folded bytes with no terminator. The caller's buffer needs that
    // much room, and keys are compared as fixed-length blocks.
    void key(const EventItem* item, char* out) const {
        for (int i = 0; i < kEvNameRoom; ++i)
            out[i] = static_cast<char>(map[static_cast<unsigned char>(item->name[i])]);
    }
};

// Drops every definition that a later one of the same name replaces: every
// item but the last of its name.
void drop_duplicates(EventList* list) {
    const FoldedNames folded;
    MemoryPool* pool = nullptr;
    findpool(&pool, list);
    // The index draws its memory from the list's pool. release_names gives that memory back once
    // both passes are done.
    EventNameIndex last{};
    last.pool = pool;
    char key[kEvNameRoom];
    // First pass: each later item of a folded name overwrites the slot, so every slot ends up
    // holding the last item of its name.
    for (EventItem* b = list->first; b != nullptr; b = b->next) {
        folded.key(b, key);
        name_slot(last, key, true)->last = b;
    }
    EventItem* a = list->first;
    // Second pass: next is saved before a possible delete, so the walk survives a being unlinked.
    // For example, with A, b, a, the first A is warned about and dropped, and the last a stays.
    while (a != nullptr) {
        EventItem* next = a->next;
        folded.key(a, key);
        // This call passes false. By now the first pass has entered every key, so each lookup
        // finds a slot.
        const bool replaced = name_slot(last, key, false)->last != a;
        if (replaced) {
            budgeted_duplicate_warning(list, a);
            ZTSEVDelItem(list, a, kEvDelUnlink);
            ZTSEVDeleteEventP(a);
        }
        a = next;
    }
    release_names(last);
}

// Removes datekey i of an item (the arrays keep their blocks).
void remove_datekey(EventItem* item, int64_t i) {
    // Later entries shift down one place. With count 3, removing entry 0 moves 1 to 0 and 2 to 1,
    // and count becomes 2. The entry that was next now sits at i.
    for (int64_t j = i + 1; j < item->datekey_count; ++j) {
        item->datekey_names[j - 1] = item->datekey_names[j];
        item->datekey_codes[j - 1] = item->datekey_codes[j];
    }
    item->datekey_count -= 1;
}

// Gives every datekey of the item its code against r. A datekey that names
// nothing known, not even a user event of r, is logged and removed; false
// when that leaves the item without dates and datekeys: it is to be dropped.
bool resolve_datekeys(EventList* r, EventItem* item) {
    bool removed = false;
    // i only advances when the entry stays, because removing an entry slides the next one into
    // slot i.
    for (int64_t i = 0; i < item->datekey_count;) {
        DatekeyName& key = item->datekey_names[i];
        Name name = Name::of(key.text, ZTSEVlenQORname(key.text));
        int64_t& code = item->datekey_codes[i];
        int32_t status = kEvOk;
        // Entries already marked as user events skip this block. Every other entry gets a fresh
        // datekey code. When some other item of r bears the same name, that user event takes
        // precedence over the built-in code.
        if (code != kEvDatekeyUserEvent) {
            code = ZTSEVDatekey2Flag(r, key);
            if (code != kEvDatekeyUserEvent) {
                const EventItem* user = ZTSEVFindEvent(r, name.c_str(), &status);
                // The item itself is not taken as its own user event.
                if (user != nullptr && user != item) code = kEvDatekeyUserEvent;
            }
        }
        // A user-event datekey must still find its event in r. Otherwise it is warned about and
        // removed.
        if (code == kEvDatekeyUserEvent) {
            if (ZTSEVFindEvent(r, name.c_str(), &status) == nullptr) {
                warn(r, messages::kDatekeyEventUndefined, name.c_str());
                remove_datekey(item, i);
                removed = true;
            } else {
                ++i;
            }
        } else if (code == 0) {
            // Not a datekey and no user event, even now: it gives no dates.
            warn(r, messages::kDatekeyEventUndefined, name.c_str());
            remove_datekey(item, i);
        } else {
            ++i;
        }
    }
    // If nothing was removed, the result is true. An item with no dates whose only datekey was
    // removed gives false.
    return !removed || item->date_count > 0 || item->datekey_count > 0;
}

// Fills the item's datekey arrays with one datekey.
void give_datekey(EventList* list, EventItem* item, MemoryPool* pool, const DatekeyName& datekey) {
    // Both arrays are allocated with room for a single entry. The pool is also kept in
    // datekey_pool.
    item->datekey_names = allocate_array<DatekeyName>(pool, 1, 9);
    item->datekey_codes = allocate_array<int64_t>(pool, 1, 9);
    item->datekey_pool = pool;
    item->datekey_names[0] = datekey_copy(datekey);
    // The code is taken from the copy, against the list that resolves datekeys for list.
    item->datekey_codes[0] = ZTSEVDatekey2Flag(resolution_list(list), item->datekey_names[0]);
    item->datekey_count = 1;
}

// PREDEF, COMPLEX and COMB items with their first member.
int32_t init_with_member(EventList* list, MemoryPool* pool, const char* name, int32_t event_class,
                         const DatekeyName& member, int32_t mode) {
    EventList* owner = nullptr;
    EventItem* item = add_item(list, pool, name, event_class, &owner);
    // An empty member leaves the item with no members.
    if (!no_datekey(member)) {
        char text[kEvNameBuffer];
        // The padded member text goes into a NUL-terminated buffer of kEvNameRoom characters. mode
        // then decides how ZTSEVAddEventName adds the name.
        vzmp(member.text, kEvNameRoom, text, kEvNameRoom);
        text[kEvNameRoom] = '\0';
        ZTSEVAddEventName(owner, &item->members, text, mode);
    }
    return kEvOk;
}

void log_group(int32_t number, const EventNameNode* member) {
    xpmrlog(task_handle(), kCatalogue, number, static_cast<int64_t>(member->name_length), member->name);
}

}  // namespace

void effective_counts(const GivenQualifiers& g, int64_t* before, int64_t* after) {
    // The cases are tried in order. With a given duration, before and after are the given counts
    // plus the date, or 1 each when a count is not given. A point or pulsed event covers just its
    // date (1, 1). Types from LINEAR to CUBIC get 0 and 0, and any other type gets 1 and 0. For
    // example, a duration with before 2 gives before 3 and after 1.
    const int32_t type = g.type_flag != 0 ? g.type : kEvTypePoint;
    if (g.duration_flag != 0) {
        *before = g.before_flag != 0 ? with_date(g.before) : 1;
        *after = g.after_flag != 0 ? with_date(g.after) : 1;
    } else if (type == kEvTypePoint || g.pulse_flag != 0) {
        *before = 1;
        *after = 1;
    } else if (type >= kEvTypeLinear && type <= kEvTypeCubic) {
        *before = 0;
        *after = 0;
    } else {
        *before = 1;
        *after = 0;
    }
}

void derive_qualifiers(const EventList* list, EventItem* item) {
    const GivenQualifiers& g = item->given;
    EventQualifiers& e = item->effective;
    // Each effective qualifier takes its given value when its flag is set, and a default
    // otherwise.
    e.type = g.type_flag != 0 ? g.type : kEvTypePoint;
    e.value = g.value_flag != 0 ? g.value : 1.0;
    e.tc = g.tc_flag != 0 ? g.tc : 0.5;
    effective_counts(g, &e.before, &e.after);
    e.slope_before = g.slope_before_flag != 0 ? static_cast<int32_t>(g.slope_before) : kEvSlopeGrowth;
    e.slope_after = g.slope_after_flag != 0 ? static_cast<int32_t>(g.slope_after)
                    : e.type == kEvTypeTc   ? kEvSlopeDecay
                                            : kEvSlopeGrowth;
    e.shift = g.shift_flag != 0 ? g.shift : 0;
    // An unset rule defaults to OR in a datekey list. It defaults to ADD anywhere else, including
    // when list is null.
    e.rule = g.rule_flag != 0 ? g.rule
             : (list != nullptr && list->kind == kEvListDatekeys) ? kEvRuleOr
                                                                  : kEvRuleAdd;
    // pulse and period are written only when given, so any value they already hold is kept
    // otherwise.
    if (g.pulse_flag != 0) e.pulse = g.pulse;
    if (g.period_flag != 0) e.period = g.period;
    if (g.label_flag != 0 && g.label_text != nullptr) {
        item->label_present = 1;
        item->label_length = g.label_length;
        item->label_text = g.label_text;
    } else {
        // Without a given label, a catalogue message built from the item's name fills the
        // blank-padded default_label. The returned length is clamped to 0..kEvLabelRoom, and
        // label_text then points into the item's own buffer.
        std::memset(item->default_label, ' ', sizeof item->default_label);
        const int64_t n = xpmrstr(task_handle(), item->default_label, kEvLabelRoom, kCatalogue,
                                  kMsgDefaultLabel, static_cast<int64_t>(item->name_length), item->name);
        item->label_present = 1;
        item->label_length = static_cast<int32_t>(std::clamp<int64_t>(n, 0, kEvLabelRoom));
        item->label_text = item->default_label;
    }
}

}  // namespace kalends::events::model

using namespace kalends;
using namespace kalends::events::model;

extern "C" {

int32_t ZTSEVCreateQual(EventList* list, EventItem* item) {
    // list may be null; derive_qualifiers then uses the non-datekey rule default.
    if (item == nullptr) return kEvNotFound;
    derive_qualifiers(list, item);
    return kEvOk;
}

int32_t ZTSEVCreateEvent(EventList* list, const char* name) {
    int32_t status = kEvOk;
    EventItem* item = ZTSEVFindEvent(list, name, &status);
    // A failed lookup passes on the status set by ZTSEVFindEvent.
    if (item == nullptr) return status;
    return ZTSEVCreateQual(list, item);
}

int32_t ZTSEVCreateEventDup(EventList* list, const char* name, int32_t* occurrence) {
    int32_t status = kEvOk;
    EventItem* item = ZTSEVFindEventDup(list, name, occurrence, &status);
    // A miss that set no status still reports kEvNotFound.
    if (item == nullptr) return status != kEvOk ? status : kEvNotFound;
    return ZTSEVCreateQual(list, item);
}

// The steps run in a fixed order. The companion is finished first, as a datekey list, so its unset
// rules default to OR. Then duplicates are dropped, and each item's datekeys are resolved against
// resolution_list before its qualifiers are derived. An item left without dates or datekeys is
// unlinked and freed.
void ZTSEVCreateEvents(EventList* list, MemoryPool* pool) {
    if (list == nullptr) return;
    findpool(&pool, list);
    if (EventList* companion = list->companion; companion != nullptr) {
        // The companion counts the warnings of both (warnings_issued).
        companion->warning_limit = list->warning_limit;
        companion->kind = kEvListDatekeys;
        ZTSEVCreateEvents(companion, nullptr);
    }
    drop_duplicates(list);
    EventList* r = resolution_list(list);
    EventItem* item = list->first;
    while (item != nullptr) {
        // next is saved before the item may be deleted.
        EventItem* next = item->next;
        if (resolve_datekeys(r, item)) {
            derive_qualifiers(list, item);
        } else {
            ZTSEVDelItem(list, item, kEvDelUnlink);
            ZTSEVDeleteEventP(item);
        }
        item = next;
    }
}

int32_t ZTSEVInitSimpleEvent(EventList* list, MemoryPool* pool, const char* name, const double* dates,
                             int64_t count, int32_t date_kind, DatekeyName datekey, int32_t) {
    EventList* owner = nullptr;
    EventItem* item = add_item(list, pool, name, kEvClassSimple, &owner);
    // Dates are allocated from the item's own pool, not from the pool passed in.
    pool = item->item_pool;
    if (count >= 1 && dates != nullptr) {
        // Guards count times 8 bytes against overflow before allocating; larger counts go to
        // out_of_memory.
        if (count > std::numeric_limits<int64_t>::max() / 8) out_of_memory(count, 9);
        item->dates = allocate_array<double>(pool, count, 9);
        item->date_kinds = allocate_array<double>(pool, count, 9);
        item->group_sizes = allocate_array<int64_t>(pool, 1, 9);
        // Every date gets the same kind, which is date_kind scaled by kEvKindScale and stored as a
        // double.
        const double kind = static_cast<double>(date_kind) * kEvKindScale;
        for (int64_t i = 0; i < count; ++i) {
            item->dates[i] = dates[i];
            item->date_kinds[i] = kind;
        }
        // All the dates form one group of count dates.
        item->group_sizes[0] = count;
        item->group_count = 1;
        item->date_count = count;
        item->date_pool = pool;
    }
    // The datekey is coded against owner, the list that add_item reported.
    if (!no_datekey(datekey)) give_datekey(owner, item, pool, datekey);
    return kEvOk;
}

int32_t ZTSEVInitPredefEvent(EventList* list, MemoryPool* pool, const char* name, int32_t, DatekeyName member) {
    // The three member builders differ only in event class and in the mode used to add the member
    // name.
    return init_with_member(list, pool, name, kEvClassPredef, member, kEvAddKeyword);
}

int32_t ZTSEVInitCompEvent(EventList* list, MemoryPool* pool, const char* name, int32_t, DatekeyName member) {
    return init_with_member(list, pool, name, kEvClassComplex, member, kEvAddNamed);
}

int32_t ZTSEVInitCombEvent(EventList* list, MemoryPool* pool, const char* name, int32_t, DatekeyName member) {
    return init_with_member(list, pool, name, kEvClassComb, member, kEvAddKeywordTolerant);
}

// Walks the items present on entry and makes each PREDEFCOMP item concrete. ZTSEVFindGroupPredef
// maps its first member's name to a concrete group name for span. Unless another item already
// bears that name, a COMPLEX item is created under it, and ZTSEVFindGroup fills in its members.
int32_t ZTSEVCreateGroupEvents(EventList* list, const SeriesSpan* span, MemoryPool* pool) {
    if (list == nullptr) return kEvNoList;
    findpool(&pool, list);
    // Items made here come after `end` and are not resolved again, so a group
    // that stays predefined cannot make the walk go on for ever.
    const EventItem* end = list->last;
    EventItem* p = list->first;
    while (p != nullptr) {
        EventItem* next = p->next;
        const bool at_end = p == end;
        if (p->event_class == kEvClassPredefComp) {
            static const EventNameNode kNoMember = {};
            // An item without members uses an empty name node.
            const EventNameNode* member = p->members != nullptr ? p->members : &kNoMember;
            char group[kEvNameBuffer];
            vzmp(member->name, member->name_length, group, kEvNameRoom);
            // The string is terminated after the member name; a length of zero or less gives an
            // empty string.
            group[member->name_length > 0 ? member->name_length : 0] = '\0';
            char concrete[kEvGroupNameBuffer] = {};
            const int32_t found = ZTSEVFindGroupPredef(group, concrete, span);
            if (found != kEvOk) {
                log_group(found == kGroupSeasonFailure ? kMsgTooFewSeasons : kMsgGroupUnresolved, member);
                // A failed mapping is logged and stops the whole walk, yet the function still
                // returns kEvOk.
                break;
            }
            int32_t status = kEvOk;
            EventItem* existing = ZTSEVFindEvent(list, concrete, &status);
            // Finding p itself means the concrete name equals p's name. p is then unlinked and
            // replaced by the new item.
            const bool replaces = existing == p;
            if (replaces) ZTSEVDelItem(list, p, kEvDelUnlink);
            // When a different item already has the name, nothing is created and p stays as it is.
            if (existing == nullptr || replaces) {
                EventItem* g = ZTSEVNewItem(list, pool, concrete, kEvClassComplex, &status);
                const int32_t filled = g != nullptr ? ZTSEVFindGroup(list, span, concrete, &g->members) : status;
                // A group that needs the series is left with class PREDEFCOMP.
                if (filled == kGroupNeedsSeries) {
                    g->event_class = kEvClassPredefComp;
                } else if (filled != kEvOk && g != nullptr) {
                    if (filled == kGroupNotAGroup) log_group(kMsgUnknownGroup, member);
                    if (filled == kGroupSeasonFailure) log_group(kMsgTooFewSeasons, member);
                    // Any other failure frees the new item. The not-a-group and season cases are
                    // logged first.
                    ZTSEVDelItem(list, g, kEvDelFree);
                }
            }
            // p is freed only at this point because member may point into p's members.
            if (replaces) ZTSEVDeleteEventP(p);
        }
        // at_end is taken before any deletion, so reaching the last original item ends the walk.
        if (at_end) break;
        p = next;
    }
    return kEvOk;
}

}  // extern "C"
