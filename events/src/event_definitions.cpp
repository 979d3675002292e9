// The definition statements (definition, key, combination, group) shared by
// the EVENT and DATEKEY procedures, and the grammar action that records the
// kinds of date constants and the sizes of date groups while the host parses.
#include <algorithm>
#include <vector>

#include "kalends/events_holidays.h"
#include "kalends/interval_fit.h"
#include "kalends/timeid.h"
#include "statement_support.h"

namespace kalends::events::statements {

namespace {

constexpr int32_t kOutOfMemoryDetail = 9;
constexpr int32_t kAddToLast = 2;  // ZTSEVAddDatesToEvent: the last item of the name

bool has_interval(const IntervalDescriptor& d) { return d.code != 0; }

// Whether the group of n dates at `first` stays one group: one or two dates,
// or dates that fit an interval without gaps. Any other group becomes single
// dates, so no date is lost.
bool regular_group(const EventItem* item, int64_t first, int64_t n) {
    if (n < 3) return true;
    IntervalDescriptor d{};
    const int32_t r = zintdgv(item->dates + first, n, &d, nullptr);
    return has_interval(d) && r != kTimeIdGaps;
}

// The dates of a definition with their kinds and groups: false when the
// lists of the grammar action do not describe them.
bool copy_dates(const StatementNode* s, EventItem* item, MemoryPool* pool) {
    const OptionValue& dates = option(s, kOptSecond);
    const int32_t n = count(dates);
    if (n <= 0) return true;
    const OptionValue& kinds = option(s, kOptDateKinds);
    const OptionValue& groups = option(s, kOptGroupSizes);
    const int32_t g = count(groups);
    if (dates.pointer == nullptr || kinds.pointer == nullptr || count(kinds) != n || groups.pointer == nullptr || g <= 0)
        return false;
    const auto* sizes = static_cast<const double*>(groups.pointer);
    int64_t total = 0;
    for (int32_t i = 0; i < g; ++i) {
        const int64_t size = trunc64(sizes[i]);
        if (size < 0 || size > n) return false;
        total += size;
    }
    if (total != n) return false;
    item->dates = model::copy_array(pool, static_cast<const double*>(dates.pointer), n);
    item->date_kinds = model::copy_array(pool, static_cast<const double*>(kinds.pointer), n);
    item->date_pool = pool;
    item->date_count = n;
    std::vector<int64_t> kept;
    int64_t first = 0;
    for (int32_t i = 0; i < g; ++i) {
        const int64_t size = trunc64(sizes[i]);
        if (regular_group(item, first, size))
            kept.push_back(size);
        else
            kept.insert(kept.end(), static_cast<std::size_t>(size), 1);
        first += size;
    }
    item->group_count = static_cast<int64_t>(kept.size());
    item->group_sizes = model::copy_array(pool, kept.data(), item->group_count);
    return true;
}

// The datekey of a code: user names (19) from option 16 in order, the others
// the catalogue's text of the code.
DatekeyName datekey_text(int64_t code, const OptionValue& names, int64_t* next_name) {
    if (code == kEvDatekeyUserEvent) {
        const StatementName name = list_name(names.pointer, (*next_name)++);
        return model::datekey_of(name.text, name.length);
    }
    const char* text = nullptr;
    int64_t length = 0;
    if (code < 0 || code > INT32_MAX || wkread(model::kCatalogue, static_cast<int32_t>(code), &text, &length) != 0 ||
        text == nullptr)
        return model::datekey_of(nullptr, 0);
    return model::datekey_of(text, std::clamp<int64_t>(length, 0, kEvNameRoom));
}

// A season name the host could not name by its catalogue text (an
// observation or custom-interval season) takes its own code.
int64_t season_code(const DatekeyName& d) {
    int32_t interval = 0;
    const int32_t season = ZTSEVSeasNameChk(d.text, d.length, &interval);
    return season != 0 ? season : kEvDatekeyUserEvent;
}

// The date of an outlier name (AO01MAR2024D, LS12OBS, ...): false when the
// name is no outlier name or gives no date.
struct OutlierDate {
    double date = missing();
    int32_t kind = 0;
};
bool outlier_date(const DatekeyName& d, OutlierDate* out) {
    int64_t duration = 0;
    int32_t status = 0;
    return zoutlnchk(d.text, d.length, 0, &out->date, &out->kind, &duration, &status) != 0 && !is_missing(out->date);
}

// An n-th weekday name given as a user name takes its own code.
int64_t recognised_code(const DatekeyName& d) {
    if (const int64_t season = season_code(d); season != kEvDatekeyUserEvent) return season;
    const int32_t nth = znwkdomnchk(d.text, d.length, nullptr, nullptr, nullptr);
    return nth != 0 ? nth : kEvDatekeyUserEvent;
}

// The datekeys of a definition. In an EVENT step an outlier name among them
// stands for its date, as it does as a key: the date is added to the item
// as a group of its own and the name is no datekey. (A DATEKEY step keeps
// it as a user name, which finishing the list reports when nothing has it.)
void copy_datekeys(const StatementNode* s, EventItem* item, const StatementName& name, EventList* list,
                   MemoryPool* pool, bool datekey) {
    const OptionValue& codes = option(s, kOptDatekeyCodes);
    const int32_t n = count(codes);
    if (!present(codes) || n <= 0 || codes.pointer == nullptr) return;
    const OptionValue& names = option(s, kOptDatekeyNames);
    item->datekey_names = model::allocate_array<DatekeyName>(pool, n, kOutOfMemoryDetail);
    item->datekey_codes = model::allocate_array<int64_t>(pool, n, kOutOfMemoryDetail);
    item->datekey_pool = pool;
    std::vector<OutlierDate> outliers;
    int64_t kept = 0;
    int64_t next_name = 0;
    for (int32_t i = 0; i < n; ++i) {
        int64_t code = trunc64(static_cast<const double*>(codes.pointer)[i]);
        const DatekeyName d = datekey_text(code, names, &next_name);
        if (code == kEvDatekeyUserEvent && !datekey) {
            if (OutlierDate o; outlier_date(d, &o)) {
                outliers.push_back(o);
                continue;
            }
            code = recognised_code(d);
        } else if (code == kEvDatekeyUserEvent) {
            code = season_code(d);
        }
        item->datekey_names[kept] = d;
        item->datekey_codes[kept] = code;
        ++kept;
    }
    item->datekey_count = kept;
    for (const OutlierDate& o : outliers)
        ZTSEVAddDatesToEvent(list, pool, name.text, &o.date, 1, o.kind, kAddToLast);
}

// A locale check of a DATEKEY statement: false when the statement belongs
// to another locale.
bool of_this_locale(const StatementNode* s, EventList* list) {
    LocaleField field{};
    return ZTSEVGetLocaleFld(&option(s, kOptLocale), &field, list) != kLocaleOther;
}

}  // namespace

void define(StatementNode* s, EventList* list, MemoryPool* pool, bool datekey) {
    if (datekey && !of_this_locale(s, list)) return;
    findpool(&pool, list);
    const StatementName name = list_name(option(s, kOptName).pointer, 0);
    EventList* owner = nullptr;
    EventItem* item = model::add_item(list, pool, name.text, datekey ? kEvClassDatekey : kEvClassSimple, &owner);
    if (!copy_dates(s, item, pool)) {
        log_task(messages::kEventDatesUnmatched, item->name_length, item->name);
        statement_error(s, kActionBadDates);
        return;
    }
    copy_datekeys(s, item, name, list, pool, datekey);
    if (item->date_count == 0 && item->datekey_count == 0) {
        if (datekey) log_task(messages::kDatekeyEmpty, item->name_length, item->name);
        else log_task(messages::kEventEmpty, item->name_length, item->name);
        ZTSEVDelItem(list, item, kEvDelFree);
        return;
    }
    copy_qualifiers(s, item);
    const int32_t kind = item->date_count > 0 ? model::stored_kind(item, 0) : kEvKindDate;
    if (item->given.period_flag != 0 &&
        (model::period_finer_than_dates(item->given.period, kind) || model::period_window_too_wide(item->given))) {
        if (datekey) log_task(messages::kDatekeyBadPeriod, item->name_length, item->name);
        else log_task(messages::kEventBadPeriod, item->name_length, item->name);
        item->given.period_flag = 0;
    }
    copy_label(s, item, pool);
    // A DATEKEY statement's locale was reported by its check.
    copy_locale(s, item, !datekey);
}

void key(StatementNode* s, EventList* list, MemoryPool* pool, bool datekey) {
    if (datekey && !of_this_locale(s, list)) return;
    findpool(&pool, list);
    const StatementName n = list_name(option(s, kOptName).pointer, 0);
    const OptionValue& keys = option(s, kOptSecond);
    const bool key_given = count(keys) != 0;
    const StatementName k = key_given ? list_name(keys.pointer, 0) : n.upper();
    int32_t status = kEvOk;
    EventItem* found = ZTSEVFindEvent(list, k.text, &status);
    EventItem* item = nullptr;
    if (found != nullptr && found->event_class != kEvClassComb && found->event_class != kEvClassComplex) {
        if (n.same(k)) {
            item = found;
            if (key_given && std::memcmp(found->name, n.text, static_cast<std::size_t>(n.length)) != 0)
                std::memcpy(found->name, n.text, static_cast<std::size_t>(n.length));
        } else {
            item = ZTSEVNewItem(list, nullptr, n.text, kEvClassNone, &status);
            if (status != kEvOk || item == nullptr) return;
            ZTSEVCopyItem(list, found, item);
            if (datekey) set_class(list, item, kEvClassDatekey);
        }
    } else {
        item = ZTSEVFindKeyword(list, datekey ? nullptr : list->companion, n.text, k.text, &status);
        if (status == kEvNotFound) {
            if (datekey) log_task(messages::kDatekeyEventUndefined, k.text);
            else log_task(messages::kEventKeywordUnknown, k.length, k.text);
            return;
        }
        if (status != kEvOk) {
            xexit(status, 0);
            return;
        }
        if (item == nullptr) return;
        if (datekey) set_class(list, item, kEvClassDatekey);
    }
    copy_qualifiers(s, item);
    copy_label(s, item, pool);
    copy_locale(s, item, !datekey);
}

}  // namespace kalends::events::statements

using namespace kalends;
using namespace kalends::events;
using namespace kalends::events::statements;

namespace {

// The grammar action's lists.
OptionValue* option_at(StatementNode* s, int32_t k) {
    if (s == nullptr || s->options == nullptr || k < 0 || k >= kStatementOptions) return nullptr;
    return &s->options[k];
}

void mark(OptionValue* o) {
    o->kind = 3;
    o->set = 1;
}

// Records the error and ends the step with it (the anchor still names the
// statement being parsed).
void fail(ParseAnchor* anchor, int16_t code) {
    anchor->pending_error = code;
    xexit(code, 0);
}

// How a combination and a group take the members their statement lists.
// Any other failure leaves the member out.
struct MemberRules {
    using NameMessage = messages::Message<int64_t, const char*>;
    int32_t mode;                     // of ZTSEVAddEventName
    const NameMessage* lists_itself;  // when a member is the item itself
    const NameMessage* not_found;     // when a member is not known
    const NameMessage* listed_twice;  // when a member is listed again
};
constexpr MemberRules kCombinationMembers{kEvAddKeyword, &messages::kCombinationListsItself, &messages::kEventUndefined,
                                          &messages::kMemberListedTwice};
constexpr MemberRules kGroupMembers{kEvAddNamed, &messages::kGroupListsItself, &messages::kEventKeywordUnknown,
                                    &messages::kMemberListedTwice};

// Adds the members to the item named `name`. A member that is the item
// itself deletes the item and gives kEvNamesItself; otherwise the status of
// the last member added.
int32_t add_members(EventList* list, EventItem* item, const StatementName& name, const OptionValue& members,
                    const MemberRules& rules) {
    int32_t status = kEvOk;
    for (int32_t i = 0; i < count(members); ++i) {
        const StatementName m = list_name(members.pointer, i);
        if (m.same(name)) {
            log_task(*rules.lists_itself, m.length, m.text);
            ZTSEVDelItem(list, item, kEvDelFree);
            return kEvNamesItself;
        }
        status = ZTSEVAddEventName(list, &item->members, m.text, rules.mode);
        if (status == kEvNotFound) model::warn(list, *rules.not_found, m.length, m.text);
        else if (status == kEvAlreadyListed && rules.listed_twice != nullptr)
            log_task(*rules.listed_twice, m.length, m.text);
    }
    return status;
}

bool append(ParseAnchor* anchor, OptionValue* list, double value) {
    const int32_t index = zaddlst(list, 8, &value);
    if (index >= 0) return true;
    fail(anchor, index == -1 ? kActionOutOfMemory : kActionBadDates);
    return false;
}

}  // namespace

extern "C" {

void ZTSEVGetEventDef(StatementNode* s, EventList* list, MemoryPool* pool) {
    if (s == nullptr || list == nullptr) return;
    define(s, list, pool, false);
}

void ZTSEVGetEventKey(StatementNode* s, EventList* list, MemoryPool* pool) {
    if (s == nullptr || list == nullptr) return;
    key(s, list, pool, false);
}

int32_t ZTSEVGetEventComb(StatementNode* s, EventList* list, EventNameNode**, MemoryPool* pool) {
    if (s == nullptr) return kEvOk;
    if (list == nullptr) return kEvNoList;
    findpool(&pool, list);
    const StatementName name = list_name(option(s, kOptName).pointer, 0);
    EventList* owner = nullptr;
    EventItem* item = model::add_item(list, pool, name.text, kEvClassComb, &owner);
    const int32_t status = add_members(list, item, name, option(s, kOptSecond), kCombinationMembers);
    if (status == kEvNamesItself) return status;
    if ((s->flags2 & kStmtRule) != 0) model::set_given(item, kEvQualRule, number(option(s, kOptRule)));
    copy_label(s, item, pool);
    copy_locale(s, item, true);
    return status;
}

int32_t ZTSEVGetEventGroup(StatementNode* s, EventList* list, EventNameNode**, MemoryPool* pool) {
    if (s == nullptr) return kEvOk;
    if (list == nullptr) return kEvNoList;
    findpool(&pool, list);
    const StatementName name = list_name(option(s, kOptName).pointer, 0);
    int32_t status = kEvOk;
    EventItem* group = ZTSEVNewItem(list, pool, name.text, kEvClassComplex, &status);
    if (group == nullptr) return status;
    const OptionValue& second = option(s, kOptSecond);
    if ((s->flags1 & kStmtInput) != 0) {
        status = add_members(list, group, name, second, kGroupMembers);
        if (status == kEvNamesItself) return status;
    } else {
        const StatementName predefined = (s->flags1 & kStmtOutput) != 0 ? list_name(second.pointer, 0) : name.upper();
        status = ZTSEVFindGroup(list, nullptr, predefined.text, &group->members);
        if (status == 34) {
            // The predefined group it stands for is its member, resolved
            // once there is a series.
            if (group->members == nullptr)
                ZTSEVAddEventName(list, &group->members, predefined.text, kEvAddNamedTolerant);
            set_class(list, group, kEvClassPredefComp);
        } else if (status != kEvOk) {
            log_task(messages::kGroupUnknown, predefined.length, predefined.text);
        }
    }
    copy_label(s, group, pool);
    copy_locale(s, group, true);
    return status;
}

int32_t ZTSEVCustom(void*, const ActionToken* token, const ActionRecord* action) {
    ParseAnchor* anchor = parse_anchor();
    if (anchor == nullptr) return 0;
    if (anchor->pending_error != 0) {
        xexit(anchor->pending_error, 0);
        return 0;
    }
    if (action == nullptr || action->kind != kDateAction) return 0;
    StatementNode* s = anchor->current;
    if (action->step == 1) {
        anchor->kind_list = option_at(s, action->kind_option);
        anchor->group_list = option_at(s, action->group_option);
        if (anchor->kind_list == nullptr || anchor->group_list == nullptr) fail(anchor, kActionBadDates);
        return 0;
    }
    if (action->step != 2 && action->step != 3) return 0;
    OptionValue* kinds = anchor->kind_list;
    OptionValue* groups = anchor->group_list;
    const OptionValue* parsed = option_at(s, anchor->option_number);
    if (kinds == nullptr || groups == nullptr || parsed == nullptr) {
        fail(anchor, kActionBadDates);
        return 0;
    }
    const double held = count(*parsed);
    if (action->step == 2) {
        if (token == nullptr) {
            fail(anchor, kActionBadDates);
            return 0;
        }
        const int16_t kind = token->date_kind;
        mark(kinds);
        if (!append(anchor, kinds, kind * kEvKindScale + token->sub_kind) || !append(anchor, kinds, held)) return 0;
        mark(groups);
        if (kind != kEvKindObs && kind != kEvKindDate && kind != kEvKindDatetime) {
            log_task(messages::kEventDateKindUnknown, int32_t{kind});
            fail(anchor, kActionBadDates);
        }
        return 0;
    }
    // The end of a group: its size, and its kind once per date.
    const int32_t n = count(*kinds);
    if (n < 2 || kinds->pointer == nullptr) {
        fail(anchor, kActionBadDates);
        return 0;
    }
    const double code = static_cast<const double*>(kinds->pointer)[n - 2];
    const double size = held - static_cast<const double*>(kinds->pointer)[n - 1];
    if (!(size >= 0)) {
        fail(anchor, kActionBadDates);
        return 0;
    }
    if (!append(anchor, groups, size)) return 0;
    set_count(*kinds, n - 2);
    for (int64_t i = 0; i < static_cast<int64_t>(size); ++i)
        if (!append(anchor, kinds, code)) return 0;
    return 0;
}

}  // extern "C"
