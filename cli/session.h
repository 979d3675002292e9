// The stand-in host of one kalends command, set up from its settings.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "kalends/host.h"
#include "kalends/jobs/job.h"
#include "kalends/standin_kernel.h"
#include "options.h"

namespace kalends::cli {

// Standard error for messages: standard output is flushed before a message
// is written, so that results and messages keep their order in one file.
std::FILE* message_stream();

// What a command needs of the session beside the host and its kernel.
enum class Uses { Host, Functions };

// The stand-in host with the options set and its kernel; with
// Uses::Functions also the command's own functions and the deliverables of
// the plug-in directory. The task ends while the deliverables that made its
// clean-ups are still loaded.
class Session {
public:
    Session(const Settings& settings, const char* argv0, Uses uses);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    kalends::host::StandIn& host() { return host_; }
    const Catalogue& catalogue() const { return catalogue_; }
    // Libraries that could not be assigned, one message each.
    const std::vector<std::string>& library_problems() const { return library_problems_; }
    // Tells the rows of the EVENTDS data sets the calls so far refused.
    void tell_refused_rows();
    // The holidays of the EVENTDS data sets (read with Uses::Functions).
    const std::vector<jobs::HolidayRow>& eventds_holidays() const { return eventds_holidays_; }
    // Whether an event of the EVENTDS data sets (upper case) is found by the
    // calls: its rows are not all skipped. Read once, when first asked.
    bool is_eventds_event(std::string_view name);

private:
    // Whether the log keeps a line: a message about the event data sets is
    // said once a command, drawing on the calls' warning budget.
    bool keep_message(int32_t catalogue, int32_t number, std::string_view text);
    // "data set LIB.MEMBER, lines 2 and 5" for the definitions (runs of rows)
    // of an event of the EVENTDS data sets; "" when none is found.
    std::string definitions_of(std::string_view event);

    std::vector<std::string> library_problems_;
    std::vector<jobs::HolidayRow> eventds_holidays_;
    kalends::host::StandIn host_;
    kalends::host::StandInKernel kernel_;
    Catalogue catalogue_;
    std::unique_ptr<kalends::jobs::RefusedEventRows> refused_rows_;
    // What the calls say of the event data sets' rows and events.
    kalends::jobs::WarningBudget budget_;
    std::unordered_set<std::string> said_;
    bool relaying_ = false;  // a line the filter says itself
    bool reading_ = false;   // the events are read for is_eventds_event: nothing is said
    std::optional<std::unordered_set<std::string>> eventds_events_;
    std::optional<std::unordered_map<std::string, std::vector<std::pair<std::string, int64_t>>>> definitions_;
};

}  // namespace kalends::cli
