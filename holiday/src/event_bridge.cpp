// The event engine's side of the holiday functions: the holiday datekey list
// of one call, event look-up and the daily occurrences of an event.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "holiday.h"
#include "kalends/event_datasets.h"
#include "kalends/event_model.h"
#include "kalends/events_dummies.h"
#include "kalends/interval_names.h"
#include "kalends/messages.h"
#include "kalends/shell.h"

namespace kalends::holiday {

namespace {

constexpr int32_t kDayCode = 25;

// Closes the list's data sets and then deletes its pools. Both the early exits of build and the
// destructor use it, so a list is torn down the same way wherever it ends.
void abandon(EventList* list) {
    kalends::events::close_data_sets(list);
    kalends::events::delete_list_pools(list);
}

// Only ASCII a to z are raised, and every other byte passes unchanged, so skipped_why matches
// other letters only in their exact case.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A name as the engine looks it up: its first 32 characters, NUL-terminated.
struct LookupName {
    char text[kEvNameBuffer] = {};
    // The buffer starts zeroed, so the bytes after the copied name stay NUL. A negative or zero
    // length copies nothing.
    explicit LookupName(Text name) {
        const int64_t n = std::clamp<int64_t>(name.length, 0, kEvNameRoom);
        if (n > 0) std::memcpy(text, name.data, static_cast<size_t>(n));
    }
};

}  // namespace

// Both members are reset first, so a build that gives up leaves held() false and no skipped rows
// from an earlier build.
void DatekeyList::build(Text locale) {
    list_ = nullptr;
    skipped_.clear();
    EventList* list = kalends::events::new_datekey_list(nullptr, -1);
    if (list == nullptr) return;
    list->kind = kEvListDatekeys;
    // An empty locale leaves locale_given unset, which keeps the rows of every locale.
    const int64_t n = std::clamp<int64_t>(locale.length, 0, kEvLocaleRoom);
    if (n > 0) {
        list->locale_given = 1;
        list->locale_length = static_cast<int16_t>(n);
        vzmp(locale.data, n, list->locale, kEvLocaleRoom);
    }
    // No input chain means no data set opened, so the list is torn down and list_ stays null.
    if (list->input_chain == nullptr) {
        abandon(list);
        return;
    }
    // What the rows hold that their datekeys cannot use is said as a step
    // says it; the rest of the list's work stays quiet.
    const int64_t limit = list->warning_limit;
    // The list's own limit is restored before the events are created, so only the row reading runs
    // under the default limit.
    list->warning_limit = kEvDefaultWarningLimit;
    ZTSEVdsindata(list);
    for (DataSetNode* node = list->input_chain; node != nullptr; node = node->next) ZTSDKGetDKData(list, node);
    list->warning_limit = limit;
    // Skipped rows are copied out before the list can be abandoned, so skipped_why still answers
    // when build ends without a list.
    for (const SkippedRowName* s = list->skipped_rows; s != nullptr; s = s->next) {
        Skipped kept{};
        kept.length = std::clamp<int64_t>(s->name_length, 0, sizeof kept.name);
        std::memcpy(kept.name, s->name, static_cast<size_t>(kept.length));
        kept.status = s->status;
        skipped_.push_back(kept);
    }
    ZTSEVCreateEvents(list, nullptr);
    // A list that yields no event at all is not kept.
    if (list->first == nullptr) {
        abandon(list);
        return;
    }
    list_ = list;
}

DatekeyList::~DatekeyList() {
    if (list_ != nullptr) abandon(list_);
    list_ = nullptr;
}

EventItem* DatekeyList::find(Text name) const {
    // Without a list or with an empty name, the engine is never asked. The engine's status is not
    // passed on.
    if (list_ == nullptr || name.empty()) return nullptr;
    const LookupName key(name);
    int32_t status = 0;
    return ZTSEVFindEvent(list_, key.text, &status);
}

bool DatekeyList::redefines(Text name) const {
    const EventItem* item = find(name);
    return item != nullptr && item->event_class == kEvClassDatekey;
}

EventItem* DatekeyList::first() const { return list_ == nullptr ? nullptr : list_->first; }

EventItem* DatekeyList::next(EventItem* item) const { return item == nullptr ? nullptr : item->next; }

Text DatekeyList::name_of(const EventItem* item) const {
    if (item == nullptr) return {};
    return Text{item->name, std::clamp<int64_t>(item->name_length, 0, kEvNameRoom)};
}

// Matching uses the capped length and upper-cased bytes. For example, "Easter" (length 6) matches
// a stored "EASTER" of length 6. The first match decides, and any status other than the two named
// gets the last text.
const char* DatekeyList::skipped_why(Text name) const {
    const LookupName key(name);
    const int64_t n = std::clamp<int64_t>(name.length, 0, kEvNameRoom);
    for (const Skipped& s : skipped_) {
        if (s.length != n) continue;
        bool same = true;
        for (int64_t i = 0; i < n && same; ++i) same = upper(key.text[i]) == s.name[i];
        if (!same) continue;
        if (s.status == kEvDatesEndBeforeStart) return "a row ends before it starts";
        if (s.status == kEvDatesTooMany) return "its dates would take the event list past its bound";
        return "a row has dates of more than one kind, or a range without an interval";
    }
    return nullptr;
}

DaySeries::DaySeries(const DatekeyList& list, EventItem* event, double first_day, int64_t days,
                     const char* function)
    : list_(list) {
    EventList* owner = list.get();
    // On any of these early returns column_ stays null and days_ stays 0, so occurs answers false
    // for every day.
    if (owner == nullptr || event == nullptr || days <= 0 || is_missing(first_day)) return;
    SeriesSpan span{};
    span.first_time_id = first_day;
    zintic(kDayCode, &span.interval.interval);
    span.observations = days;
    double* column = nullptr;
    const int32_t status = ZTSEVMakeDummy(owner, event, &span, &column, owner->current_pool);
    // The copy stops one byte short of the buffer, so cut always ends in NUL. Any column handed
    // back is freed, and column_ stays null.
    if (status == 16) {
        char cut[kEvNameRoom] = {};
        const int64_t n = std::clamp<int64_t>(event->name_length, 0, kEvNameRoom - 1);
        std::memcpy(cut, event->name, static_cast<size_t>(n));
        // Drawn on the list's warning budget: a call over every event says
        // so many, then that the limit is reached.
        kalends::events::warn_within(owner, kalends::events::limit_even_quiet(owner), messages::kHolidayEventEmpty,
                                     function, cut);
        if (column != nullptr) vmfree_handler(owner->current_pool, column, -1, 4);
        return;
    }
    column_ = column;
    // days_ is set only when a column exists, so occurs never reads a null column.
    days_ = column != nullptr ? days : 0;
}

DaySeries::~DaySeries() {
    // The column belongs to the list's current pool, so the DatekeyList must outlive this series.
    if (column_ != nullptr && list_.get() != nullptr) vmfree_handler(list_.get()->current_pool, column_, -1, 4);
    column_ = nullptr;
}

bool DaySeries::occurs(int64_t i) const {
    // Indices before 0 or at days_ and beyond read as no occurrence.
    if (column_ == nullptr || i < 0 || i >= days_) return false;
    return column_[i] != 0.0;  // a missing value compares unequal to 0
}

}  // namespace kalends::holiday
