// The stand-in host of one kalends command, set up from its settings.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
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

private:
    std::vector<std::string> library_problems_;
    std::vector<jobs::HolidayRow> eventds_holidays_;
    kalends::host::StandIn host_;
    kalends::host::StandInKernel kernel_;
    Catalogue catalogue_;
    std::unique_ptr<kalends::jobs::RefusedEventRows> refused_rows_;
};

}  // namespace kalends::cli
