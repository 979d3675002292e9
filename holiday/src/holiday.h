// What the seven holiday functions share: argument access, the EVENTDS mode,
// the holiday datekey list of one call, name resolution and messages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "kalends/abi.h"
#include "kalends/plugin_args.h"

// The event engine's records, opaque to the holiday functions.
struct EventList;
struct EventItem;

namespace kalends::holiday {

// A length as the 32-bit count of a %.*s conversion (0 .. INT32_MAX).
inline int32_t clamp32(int64_t n) {
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, std::numeric_limits<int32_t>::max()));
}

// ---- Arguments ----

using plugin_args::check_year;
using plugin_args::flag;
using plugin_args::optional_slot;
using plugin_args::put_text;
using plugin_args::read_number;
using plugin_args::Text;
using plugin_args::trimmed;

// ---- The EVENTDS mode ----

enum class Mode : int32_t {
    kDefaults = 0,    // the predefined holidays only
    kEventsOnly = 1,  // the events of the data sets only
    kBoth = 2,        // the events first, then the predefined holidays
};
// Reads the option and computes the mode; done on every call.
Mode eventds_mode();

// ---- The holiday datekey list of one call ----

// Owns the list for one call and tears it down (closes its data sets and
// deletes its pool) when it goes out of scope.
class DatekeyList {
public:
    DatekeyList() = default;
    ~DatekeyList();
    DatekeyList(const DatekeyList&) = delete;
    DatekeyList& operator=(const DatekeyList&) = delete;

    // Builds the list from the data sets named by EVENTDS, keeping only rows
    // of the locale when it is not empty. Holds no list when no data set
    // opens or no DATEKEY row is read.
    void build(Text locale);
    bool held() const { return list_ != nullptr; }
    EventList* get() const { return list_; }

    // The event of a name (its first 31 characters, any case), or null.
    EventItem* find(Text name) const;
    // True when an item of that name is a DATEKEY event, which replaces the
    // predefined holiday of the name.
    bool redefines(Text name) const;
    // The items in chain order.
    EventItem* first() const;
    EventItem* next(EventItem* item) const;
    Text name_of(const EventItem* item) const;
    // Why the rows of a name (its first 32 characters, any case) were
    // skipped while reading, or null when none was.
    const char* skipped_why(Text name) const;

private:
    struct Skipped {
        char name[32];  // upper case
        int64_t length;
        int32_t status;
    };
    EventList* list_ = nullptr;
    std::vector<Skipped> skipped_;  // kept when the list is not
};

// Occurrences of an event over consecutive days, from its daily dummy series.
class DaySeries {
public:
    // An event without dates and datekeys is logged (1023/354, with the
    // function name) and has no occurrence.
    DaySeries(const DatekeyList& list, EventItem* event, double first_day, int64_t days,
              const char* function);
    ~DaySeries();
    DaySeries(const DaySeries&) = delete;
    DaySeries& operator=(const DaySeries&) = delete;

    int64_t days() const { return days_; }
    // Day i (0-based) is an occurrence: its value is not 0 (missing counts).
    bool occurs(int64_t i) const;

private:
    [[maybe_unused]] const DatekeyList& list_;
    double* column_ = nullptr;
    int64_t days_ = 0;
};

// ---- Name resolution ----

enum Lookup : int32_t {
    kLookupEvent = 2,        // an event of the data sets
    kLookupPredefined = 1,   // a predefined holiday, code 20..44
    kLookupNoOutput = -1,    // modes 1 and 2 without a list or event out-pointer
    kLookupNoEvent = -2,     // mode 1, no event of the name
    kLookupUnknown = -3,     // neither an event nor a predefined holiday
};

// Resolves the name argument against the events of the EVENTDS data sets and
// the predefined holidays. An unresolved name is flagged and, when a function
// name is given, logged (1023/352, or 1023/353 with a locale slot).
int32_t datekey_lookup(ArgumentSlot* name, const ArgumentSlot* locale, DatekeyList* list,
                       EventItem** event, int32_t* code, const char* function);

// The date of predefined holiday code in a year (kernel rules), missing when
// the code or the year is outside its range.
double holiday_date(int32_t code, double year);

}  // namespace kalends::holiday
