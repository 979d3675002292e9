// What the command says beside a call's result where the result alone does
// not tell it: why an argument was refused and what it may be, an argument
// or a result outside the calendar, a number cut to a whole one, a locale
// that no event row has, a year written where a date goes. The results stay
// as the functions give them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/host.h"
#include "kalends/interval.h"
#include "kalends/jobs/job.h"
#include "kalends/loader.h"
#include "text.h"

namespace kalends::cli {

// The calendar of a call's time values: the base calendar in days or
// seconds, or the table of a custom interval.
struct Calendar {
    char units = 'd';
    double first = 0, last = 0;  // of a table: its first and last day
    std::string table;           // the custom interval's name, "" for the base calendar

    std::string text() const;
    bool outside(double x) const;
};

// A call as it was made.
struct MadeCall {
    const kalends::host::FunctionInfo& fn;
    std::span<const Word> words;  // words[0] the function name, then one per argument
    std::span<const kalends::host::ArgumentView> args;
    const kalends::host::CallFrame& frame;
};

// Whether argument (from 1) of a function is a time value: of its interval
// (argument 1) for an interval function, a date for a holiday function.
bool time_argument(std::string_view function, std::size_t argument);

// Whether a function answers a count, an index or a test, never a date.
bool answers_count(std::string_view function);

class CallNotes {
public:
    // locale_option: the session locale as --locale or KALENDS_LOCALE gave
    // it, "" when neither did.
    CallNotes(kalends::host::StandIn& host, std::string locale_option);

    // What to say about the call, one line each (without "kalends: ").
    void add(const MadeCall& call, std::vector<std::string>* notes);

private:
    // The interval of a call, read once for calls that repeat its name.
    struct Interval {
        std::string name;  // as written; "" for a slot not used yet
        IntervalDescriptor descriptor{};
        char units = 0;  // 'd', 's' or 'o'; 0 for a name that does not read
        bool custom = false;
        int ranged = 0;  // of a custom interval: 1 its table's range is read, -1 it cannot be
        Calendar range;
    };
    void add_calendar_notes(const MadeCall& call, std::vector<std::string>* notes);
    Interval& interval_of(std::string_view name);
    static bool table_range(const IntervalDescriptor& d, Calendar* calendar);
    void add_locale_notes(const MadeCall& call, std::vector<std::string>* notes);
    // The data sets the EVENTDS option names, read once.
    const std::vector<std::string>& event_data_sets();

    kalends::host::StandIn& host_;
    std::string locale_option_;
    std::array<Interval, 16> intervals_;  // the names read last
    std::size_t next_interval_ = 0;
    bool option_told_ = false;
    std::optional<std::vector<std::string>> event_data_sets_;
    std::optional<jobs::RowLocales> row_locales_;  // read at the first holiday call
};

}  // namespace kalends::cli
