// The event engine's side of the holiday functions: the holiday datekey list
// of one call, event look-up and the daily occurrences of an event.
//
// The event engine and the stand-in's event data sets join the deliverable
// later. Until then the list is never built (as when no data set named by
// EVENTDS opens), so mode 2 answers from the predefined holidays and mode 1
// finds no name; the operations on a held list below are not reached.
#include <cstdint>

#include "holiday.h"
#include "kalends/shell.h"

namespace kalends::holiday {

void DatekeyList::build(Text /*locale*/) {
    // New datekey list of kind 2 over the EVENTDS data sets, warning limit
    // -1, locale filter when the locale is not empty; rows read, events
    // created. A list with no data set or no item is abandoned.
    list_ = nullptr;
}

DatekeyList::~DatekeyList() {
    // Tear-down: close the input data sets, delete the list's pool.
    list_ = nullptr;
}

EventItem* DatekeyList::find(Text /*name*/) const { return nullptr; }

bool DatekeyList::redefines(Text /*name*/) const { return false; }

EventItem* DatekeyList::first() const { return nullptr; }

EventItem* DatekeyList::next(EventItem* /*item*/) const { return nullptr; }

Text DatekeyList::name_of(const EventItem* /*item*/) const { return {}; }

DaySeries::DaySeries(const DatekeyList& list, EventItem* /*event*/, double /*first_day*/, int64_t /*days*/,
                     const char* /*function*/)
    : list_(list) {}

DaySeries::~DaySeries() { column_ = nullptr; }

bool DaySeries::occurs(int64_t i) const {
    if (column_ == nullptr || i < 0 || i >= days_) return false;
    return column_[i] != 0.0;  // a missing value compares unequal to 0
}

}  // namespace kalends::holiday
