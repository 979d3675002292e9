// Makes calls and writes one line per call: its result, or why it could not
// be made.
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "kalends/host.h"
#include "kalends/jobs/job.h"
#include "kalends/loader.h"
#include "notes.h"
#include "options.h"
#include "text.h"

namespace kalends::cli {

class Caller {
public:
    // after_call runs after every call made (unset: nothing).
    Caller(kalends::host::StandIn& host, const Catalogue& catalogue, const CallSettings& settings, std::FILE* out,
           std::function<void()> after_call = {});

    // words[0] is the function name; `as` how a numeric result is written;
    // `echo` the call as written (shown with --echo); `line` the batch line
    // number (0 on the command line). Answers whether the call was made.
    bool call(std::span<const Word> words, As as, std::string_view echo, long line);

    // The line of a call that cannot be made (error names the line itself).
    void refuse(std::string_view echo, std::string_view error);

    const CallSettings& settings() const { return settings_; }
    // The holidays of the EVENTDS data sets, for the closest holiday name.
    void set_eventds_holidays(std::vector<kalends::jobs::HolidayRow> rows) { eventds_holidays_ = std::move(rows); }
    // Whether a holiday of the rows (upper case) is an event the calls find;
    // unset: every one is.
    void set_event_check(std::function<bool(std::string_view)> check) { is_event_ = std::move(check); }

private:
    bool make(std::span<const Word> words, As as, std::string* error);
    // *literal: 'd' or 's' when the word is an ISO date or datetime, else 0.
    bool read_argument(const Word& word, unsigned type, kalends::host::ArgumentView* arg, char* literal,
                       std::string* error);
    bool check_literal_kinds(std::span<const Word> words, std::string* error);
    bool check_result_kind(As as, std::string* error) const;
    std::string interval_hint(std::size_t index) const;
    std::string nest_hint() const;
    // Where a custom interval of that name would come from, for an unknown name.
    std::string custom_interval_hint(std::string_view name) const;
    std::string holiday_hint() const;
    // An interval function (INT...) whose argument 1 is a text: the interval.
    bool takes_interval() const;
    void start_line(std::string_view echo);
    void append_result(As as);
    void finish_line();
    // The records of a call were echoed while it ran; a long batch keeps no history.
    void forget_records();

    kalends::host::StandIn& host_;
    const Catalogue& catalogue_;
    CallSettings settings_;
    std::FILE* out_;
    std::function<void()> after_call_;
    const kalends::host::FunctionInfo* fn_ = nullptr;  // of the call being made
    // Kept from call to call, so that a call allocates nothing once they are large enough.
    kalends::host::CallFrame frame_;
    std::vector<kalends::host::ArgumentView> args_;
    std::vector<char> literals_;  // of args_, as read_argument tells
    CallNotes notes_;
    std::vector<std::string> note_lines_;
    std::string line_;
    std::string error_;
    std::vector<kalends::jobs::HolidayRow> eventds_holidays_;
    std::function<bool(std::string_view)> is_event_;
};

}  // namespace kalends::cli
