#include "session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <system_error>

#include "kalends/datasets.h"
#include "kalends/jobs/host_datasets.h"
#include "kalends/jobs/job.h"
#include "kalends/messages.h"
#include "kalends/shell.h"
#include "own_functions.h"

namespace fs = std::filesystem;

namespace kalends::cli {
namespace {

ssize_t write_message(void*, const char* bytes, size_t size) {
    std::fflush(stdout);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDERR_FILENO, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

fs::path default_plugin_dir(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    return exe.parent_path() / ".." / "plugins";
}

}  // namespace

std::FILE* message_stream() {
    static std::FILE* const stream = [] {
        std::FILE* f = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, write_message, nullptr, nullptr});
        if (f == nullptr) return stderr;
        // A message goes out whole, at its line break.
        std::setvbuf(f, nullptr, _IOLBF, BUFSIZ);
        return f;
    }();
    return stream;
}

Session::Session(const Settings& settings, const char* argv0, Uses uses) : kernel_(host_) {
    v_global_gcb_anchor = host_.control_block();
    v_global_pidb_anchor = host_.pidb_anchor();
    // The log goes to standard error as it comes, so that a call or step
    // that ends the task keeps its messages too.
    host_.set_log_echo(message_stream());
    if (settings.eventds) host_.set_eventds(jobs::eventds_value(*settings.eventds));
    if (settings.intervalds) host_.set_intervalds(*settings.intervalds);
    if (settings.yearcutoff_set) host_.set_year_cutoff(settings.yearcutoff);
    host_.set_locale(settings.locale);
    for (const auto& [name, directory] : settings.libraries) {
        std::string problem = kalends::host::assign_library(name, directory);
        if (!problem.empty()) library_problems_.push_back(std::move(problem));
    }
    // The kernel the deliverables reach through their kernel handle is in
    // the control block before any deliverable is loaded.
    host_.set_kernel_handle(kernel_.handle());
    // The engine linked into the command (its own INTNX and INTCK, job
    // steps) reaches custom intervals through it too.
    Exported_QVHandle = kernel_.handle();
    // A job checks them before its first step, when its libraries are in.
    if (uses != Uses::Functions) return;
    // Each call reads the event data sets anew: what their rows hold that
    // the datekeys cannot use is said once a run, at its row.
    host_.set_log_filter([said = std::make_shared<std::unordered_set<std::string>>()](
                             int32_t catalogue, int32_t number, std::string_view text) {
        const bool limit = catalogue == messages::kWarningLimit.catalogue && number == messages::kWarningLimit.number;
        if (!limit && !kalends::host::is_event_row_message(catalogue, number)) return true;
        return said->insert(kalends::host::row_being_read() + "\n" + std::string(text)).second;
    });
    if (library_problems_.empty()) {
        jobs::HostDataSets data_sets;
        std::vector<void*> event_data_sets;
        for (const auto& line :
             jobs::data_set_option_problems(host_.eventds(), host_.intervalds(), data_sets, &event_data_sets))
            std::fprintf(message_stream(), "kalends: warning: %s\n", line.c_str());
        // What the rows hold that their events cannot use: as the engine
        // logs a row's warning, before the first call.
        jobs::log_event_row_problems(event_data_sets, {});
        if (host_.eventds()) eventds_holidays_ = jobs::eventds_holidays(*host_.eventds(), data_sets);
        data_sets.end_step(true);
        // The rows the calls' readings refuse are told after the call that
        // read them, once.
        if (!event_data_sets.empty()) refused_rows_ = std::make_unique<jobs::RefusedEventRows>();
    }
    register_interval_functions();
    catalogue_.load(settings.plugins ? fs::path(*settings.plugins) : default_plugin_dir(argv0), host_);
    for (const auto& line : catalogue_.problems()) std::fprintf(message_stream(), "kalends: warning: %s\n", line.c_str());
    for (const auto& line : catalogue_.shadowed()) std::fprintf(message_stream(), "kalends: warning: %s\n", line.c_str());
}

Session::~Session() {
    refused_rows_.reset();
    host_.end_task();
}

void Session::tell_refused_rows() {
    if (refused_rows_) refused_rows_->tell();
}

}  // namespace kalends::cli
