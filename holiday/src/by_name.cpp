// HOLIDAY, HOLIDAYTEST, HOLIDAYNX, HOLIDAYCK and HOLIDAYNY: questions about a
// holiday given by name, answered from the predefined rules or from an
// event's daily occurrences.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "holiday.h"
#include "kalends/calendar_limits.h"
#include "kalends/interval.h"
#include "kalends/messages.h"
#include "kalends/shell.h"

namespace h = kalends::holiday;
namespace messages = kalends::messages;
using kalends::arg_slot;
using kalends::is_missing;
using kalends::missing;

namespace {

// Events are looked for this many calendar years around a date.
constexpr double kEventYears = 5;

// The outcome of resolving the name argument; the list is torn down when the
// call ends.
struct Resolved {
    h::DatekeyList list;
    EventItem* event = nullptr;
    int32_t code = 0;
    int32_t kind = 0;
};

// Resolves argument 1; the locale is the argument at locale_index when the
// call passes it. False: the name is flagged and the status is 120836.
bool resolve(ArgumentBlock* args, uint64_t locale_index, const char* function, Resolved* r) {
    r->kind = h::datekey_lookup(arg_slot(args, 0), h::optional_slot(args, locale_index), &r->list, &r->event,
                                &r->code, function);
    return r->kind > 0;
}

// n (argument index 2) or 1 when the call does not pass it. False: n is
// missing and flagged.
bool count_argument(ArgumentBlock* args, double* n) {
    *n = 1;
    ArgumentSlot* slot = h::optional_slot(args, 2);
    return slot == nullptr || h::read_number(slot, n);
}

// Number of days from first through last; 0 when there are none.
int64_t span(double first, double last) {
    const int64_t days = kalends::trunc64(last - first + 1);
    return days > 0 ? days : 0;
}

// A date outside 1 January 1582 .. 31 December 20000 moved to the nearer end;
// a missing value stays missing.
double clamp_to_calendar(double date) {
    if (is_missing(date)) return date;
    return std::clamp(date, static_cast<double>(kalends::kFirstDay), static_cast<double>(kalends::kLastDay));
}

// The days of first..last that lie inside the calendar; a window wholly
// outside it keeps none (last before first). A missing bound stays missing.
void keep_to_calendar(double* first, double* last) {
    *first = std::max(*first, static_cast<double>(kalends::kFirstDay));
    *last = std::min(*last, static_cast<double>(kalends::kLastDay));
}

// Date of day i of a daily series that starts on first.
double day_date(double first, int64_t i) {
    IntervalDescriptor day{};
    if (zintic(kIntDay, &day) != 0) return missing();
    return zintnx2(&day, first, static_cast<double>(i));
}

// Index of the k-th occurrence (k >= 1) counting from the start, or from the
// end when backward; -1 when there are fewer.
int64_t nth(const h::DaySeries& days, int64_t k, bool backward) {
    if (k < 1) return -1;
    for (int64_t j = 0; j < days.days(); ++j) {
        const int64_t i = backward ? days.days() - 1 - j : j;
        if (days.occurs(i) && --k == 0) return i;
    }
    return -1;
}

// The k-th occurrence of the event over first..last, as a date; the window
// is kept to the calendar. *searched: the event had days to look at there.
double nth_date(const Resolved& r, double first, double last, int64_t k, bool backward, const char* function,
                bool* searched = nullptr) {
    keep_to_calendar(&first, &last);
    const h::DaySeries days(r.list, r.event, first, span(first, last), function);
    if (searched != nullptr) *searched = days.days() > 0;
    const int64_t i = nth(days, k, backward);
    return i < 0 ? missing() : day_date(first, i);
}

// yyyy-mm-dd of a day of the calendar.
std::string iso_date(double day) {
    int32_t month = 0, mday = 0, year = 0;
    if (zidmdyd(&month, &mday, &year, day) != 0) return "?";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(mday));
    return text;
}

// HOLIDAYNX found no k-th occurrence of an event in its window: where it looked.
void tell_window(const Resolved& r, double first, double last, int64_t k, bool backward) {
    keep_to_calendar(&first, &last);
    const h::Text name = r.list.name_of(r.event);
    const std::string count = k == 1 ? "no occurrence" : "fewer than " + std::to_string(k) + " occurrences";
    messages::log_message(messages::kHolidayNextOutsideWindow, "HOLIDAYNX", static_cast<int32_t>(kEventYears),
                          backward ? "before" : "after", h::clamp32(name.length), name.data, count.c_str(),
                          iso_date(first).c_str(), iso_date(last).c_str());
}

// A year moved into 1582 .. 20000; a missing year stays missing.
double calendar_year(double year) {
    if (is_missing(year)) return year;
    return std::clamp(year, static_cast<double>(kalends::kFirstYear), static_cast<double>(kalends::kLastYear));
}

// The k-th occurrence of the event in a year, as a date.
double nth_in_year(const Resolved& r, double year, int64_t k, const char* function) {
    return nth_date(r, zmdy(1, 1, year), zmdy(12, 31, year), k, false, function);
}

}  // namespace

extern "C" {

int32_t qekholid(ArgumentBlock* args, double* result) {
    *result = missing();
    if (args->count < 2) return kStatusMissingArg;
    Resolved r;
    if (!resolve(args, 2, "HOLIDAY", &r)) return kStatusInvalidArg;
    double year = 0;
    if (const int32_t status = h::check_year(arg_slot(args, 1), &year)) return status;
    if (r.kind == h::kLookupPredefined) {
        *result = h::holiday_date(r.code, year);
    } else {
        *result = nth_in_year(r, year, 1, "HOLIDAY");
    }
    return kStatusOk;
}

int32_t qekholTest(ArgumentBlock* args, double* result) {
    *result = missing();
    if (args->count < 2) return kStatusMissingArg;
    Resolved r;
    if (!resolve(args, 2, "HOLIDAYTEST", &r)) return kStatusInvalidArg;
    double date = 0;
    if (!h::read_number(arg_slot(args, 1), &date)) return kStatusInvalidArg;
    date = std::floor(date);  // once, so both branches test the same day
    if (r.kind == h::kLookupPredefined) {
        // A year the rules reject gives a missing date, which equals nothing.
        *result = h::holiday_date(r.code, zyear(date)) == date ? 1 : 0;
    } else {
        const h::DaySeries day(r.list, r.event, date, 1, "HOLIDAYTEST");
        *result = day.occurs(0) ? 1 : 0;
    }
    return kStatusOk;
}

int32_t qekholNX(ArgumentBlock* args, double* result) {
    *result = missing();
    if (args->count < 2) return kStatusMissingArg;
    Resolved r;
    if (!resolve(args, 3, "HOLIDAYNX", &r)) return kStatusInvalidArg;
    double date = 0;
    if (!h::read_number(arg_slot(args, 1), &date)) return kStatusInvalidArg;
    double n = 1;
    if (!count_argument(args, &n)) return kStatusInvalidArg;
    n = std::trunc(n);  // once, before the branches
    const double y = zyear(date);
    if (r.kind == h::kLookupPredefined) {
        const double here = h::holiday_date(r.code, y);
        if (here > date) {
            *result = n == 1 ? here : h::holiday_date(r.code, y + n - 1);
        } else {
            *result = n == 0 ? here : h::holiday_date(r.code, y + n);
        }
    } else {
        // n >= 1: the n-th occurrence after the date; n = 0: the latest
        // occurrence on or before it; -1 the one before that.
        const bool backward = n < 1;
        const int64_t k = kalends::trunc64(n);
        const int64_t nth_one = !backward ? k : k > -(int64_t{1} << 40) ? 1 - k : -1;
        const double first = backward ? zmdy(1, 1, calendar_year(y - kEventYears)) : date + 1;
        const double last = backward ? date : zmdy(12, 31, calendar_year(y + kEventYears));
        bool searched = false;
        *result = nth_date(r, first, last, nth_one, backward, "HOLIDAYNX", &searched);
        if (is_missing(*result) && searched && nth_one >= 1) tell_window(r, first, last, nth_one, backward);
    }
    return kStatusOk;
}

int32_t qekholCK(ArgumentBlock* args, double* result) {
    *result = missing();
    if (args->count < 3) return kStatusMissingArg;
    Resolved r;
    if (!resolve(args, 3, "HOLIDAYCK", &r)) return kStatusInvalidArg;
    double start = 0, end = 0;
    if (!h::read_number(arg_slot(args, 1), &start) || !h::read_number(arg_slot(args, 2), &end))
        return kStatusInvalidArg;
    int64_t count = 0;
    if (r.kind == h::kLookupPredefined) {
        // A bound outside the calendar counts the part of the range inside it.
        const double first = zyear(clamp_to_calendar(start));
        const double last = zyear(clamp_to_calendar(end));
        // Years outside the rules' range have no date, so the loop keeps to it.
        if (!is_missing(first) && !is_missing(last)) {
            for (int64_t y = std::max<int64_t>(kalends::trunc64(first), kalends::kFirstYear),
                         stop = std::min<int64_t>(kalends::trunc64(last), kalends::kLastYear);
                 y <= stop; ++y) {
                const double day = h::holiday_date(r.code, static_cast<double>(y));
                if (start <= day && day <= end) ++count;
            }
        }
    } else {
        // The event branch counts the days that lie inside the calendar.
        double first = start, last = end;
        keep_to_calendar(&first, &last);
        const h::DaySeries days(r.list, r.event, first, span(first, last), "HOLIDAYCK");
        for (int64_t i = 0; i < days.days(); ++i) count += days.occurs(i) ? 1 : 0;
    }
    *result = static_cast<double>(count);
    return kStatusOk;
}

int32_t qekholNY(ArgumentBlock* args, double* result) {
    *result = missing();
    if (args->count < 2) return kStatusMissingArg;
    Resolved r;
    if (!resolve(args, 3, "HOLIDAYNY", &r)) return kStatusInvalidArg;
    double year = 0;
    if (const int32_t status = h::check_year(arg_slot(args, 1), &year)) return status;
    double n = 1;
    if (!count_argument(args, &n)) return kStatusInvalidArg;
    n = std::trunc(n);  // once, before the branches
    if (r.kind == h::kLookupPredefined) {
        if (n == 1) *result = h::holiday_date(r.code, year);
    } else {
        *result = nth_in_year(r, year, kalends::trunc64(n), "HOLIDAYNY");
    }
    return kStatusOk;
}

}  // extern "C"
