#include "answer_notes.h"

#include <cmath>
#include <string_view>

#include "kalends/calendar_limits.h"
#include "kalends/shell.h"

namespace kalends::cli {

namespace {

bool whole_digits(std::string_view word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string argument(const MadeCall& call, std::size_t index) {
    return "argument " + std::to_string(index + 1) + " of " + call.fn.name + ": " +
           shown_word(call.words[index + 1].text);
}

// A year (1582 to 20000, written as bare digits) where a holiday function
// takes a date: it is read as a day count of the 1960s.
void add_years_as_dates(const MadeCall& call, std::vector<std::string>* notes) {
    if (!std::string_view(call.fn.name).starts_with("HOLIDAY")) return;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const kalends::host::ArgumentView& a = call.args[i];
        const Word& word = call.words[i + 1];
        if (a.is_text || word.quoted || !whole_digits(word.text) || !time_argument(call.fn.name, i + 1)) continue;
        if (a.number < kFirstYear || a.number > kLastYear) continue;
        // The end of a HOLIDAYCK range is the year's last day.
        const bool end = call.fn.name == "HOLIDAYCK" && i == 2;
        const double example = ziddmdy(end ? 12 : 1, end ? 31 : 1, static_cast<int32_t>(a.number));
        notes->push_back("note: " + argument(call, i) + " is read as a day count, the date " +
                         format_date(a.number).value_or("?") + ", not as a year: a date is written as in " +
                         format_date(example).value_or("?"));
    }
}

// HOLIDAYNAME's n below 1 or not whole: no holiday is the n-th.
void add_holiday_name_count(const MadeCall& call, std::vector<std::string>* notes) {
    if (call.fn.name != "HOLIDAYNAME" || call.frame.status() != 0 || call.args.size() < 2) return;
    const kalends::host::ArgumentView& n = call.args[1];
    if (n.is_text || is_missing(n.number) || (n.number >= 1 && std::floor(n.number) == n.number)) return;
    notes->push_back(argument(call, 1) + " is refused: n is a whole number, 1 or more (the n-th holiday on the date)");
}

}  // namespace

void add_answer_notes(const MadeCall& call, std::vector<std::string>* notes) {
    add_holiday_name_count(call, notes);
    add_years_as_dates(call, notes);
}

}  // namespace kalends::cli
