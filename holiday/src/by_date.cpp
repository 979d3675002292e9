// HOLIDAYCOUNT and HOLIDAYNAME: the holidays that fall on a date, in scan
// order: the predefined holidays in table order (those an event of the data
// sets redefines left out), then the events of the data sets in list order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "holiday.h"
#include "kalends/event_datasets.h"
#include "kalends/events_holidays.h"
#include "kalends/messages.h"
#include "kalends/shell.h"

namespace h = kalends::holiday;
namespace messages = kalends::messages;
using kalends::arg_slot;
using kalends::is_missing;
using kalends::missing;

namespace {

constexpr int32_t kFirstCode = 20;
constexpr int32_t kLastCode = 44;
constexpr int64_t kTableNameRoom = sizeof datekeyname[0];

// Calls visit(name) for each holiday on the date until it answers true.
template <class Visit>
void scan(h::Mode mode, const h::DatekeyList& list, double date, const char* function, Visit visit) {
    if (mode != h::Mode::kEventsOnly) {
        const double year = zyear(date);
        for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
            const int32_t row = code - kFirstCode;
            const h::Text name{datekeyname[row], std::clamp<int64_t>(datekeynamel[row], 0, kTableNameRoom)};
            if (mode == h::Mode::kBoth && list.held() && list.redefines(name)) continue;
            if (h::holiday_date(code, year) == date && visit(name)) return;
        }
    }
    if (mode == h::Mode::kDefaults || !list.held()) return;
    // Events that name others share their expansions over the day.
    const kalends::events::ReferenceReuse reuse(list.get());
    for (EventItem* item = list.first(); item != nullptr; item = list.next(item)) {
        const h::DaySeries day(list, item, date, 1, function);
        if (day.occurs(0) && visit(list.name_of(item))) return;
    }
}

}  // namespace

extern "C" {

int32_t qekholCount(ArgumentBlock* args, double* result) {
    *result = missing();
    if (args->count < 1) return kStatusMissingArg;
    double date = 0;
    if (!h::read_number(arg_slot(args, 0), &date)) return kStatusInvalidArg;
    date = std::floor(date);  // once, so both branches count the same day
    const h::Text locale = h::trimmed(h::optional_slot(args, 1));
    const h::Mode mode = h::eventds_mode();
    h::DatekeyList list;
    if (mode != h::Mode::kDefaults) list.build(locale);
    if (mode == h::Mode::kEventsOnly && !list.held()) {
        if (!locale.empty()) {
            log_message(messages::kCountNoEventDataInLocale, "HOLIDAYCOUNT", h::clamp32(locale.length), locale.data);
        } else {
            log_message(messages::kCountNoEventData, "HOLIDAYCOUNT");
        }
        return kStatusOk;
    }
    int64_t count = 0;
    scan(mode, list, date, "HOLIDAYCOUNT", [&count](h::Text) {
        ++count;
        return false;
    });
    *result = static_cast<double>(count);
    return kStatusOk;
}

int32_t qekholName(ArgumentBlock* args, CharValue* result) {
    result->length = 0;
    if (args->count < 1) return kStatusMissingArg;
    double date = 0;
    if (!h::read_number(arg_slot(args, 0), &date)) return kStatusInvalidArg;
    double n = 1;
    if (ArgumentSlot* slot = h::optional_slot(args, 1); slot != nullptr && !h::read_number(slot, &n))
        return kStatusInvalidArg;
    const h::Text locale = h::trimmed(h::optional_slot(args, 2));
    const h::Mode mode = h::eventds_mode();
    h::DatekeyList list;
    if (mode != h::Mode::kDefaults) list.build(locale);
    if (mode == h::Mode::kEventsOnly && !list.held()) return kStatusOk;
    // Only a whole n of 1 or more is ever reached by the running count.
    int64_t count = 0;
    scan(mode, list, date, "HOLIDAYNAME", [&](h::Text name) {
        if (static_cast<double>(++count) != n) return false;
        h::put_text(result, name.data, name.length);
        return true;
    });
    return kStatusOk;
}

}  // extern "C"
