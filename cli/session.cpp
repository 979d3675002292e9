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
#include "kalends/jobs/words.h"
#include "kalends/messages.h"
#include "kalends/shell.h"
#include "own_functions.h"
#include "text.h"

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
        jobs::log_event_row_problems(event_data_sets, {}, &budget_);
        if (host_.eventds()) eventds_holidays_ = jobs::eventds_holidays(*host_.eventds(), data_sets);
        data_sets.end_step(true);
        // The rows the calls' readings refuse are told after the call that
        // read them, once.
        if (!event_data_sets.empty()) refused_rows_ = std::make_unique<jobs::RefusedEventRows>();
    }
    host_.set_log_filter([this](int32_t catalogue, int32_t number, std::string_view text) {
        return keep_message(catalogue, number, text);
    });
    register_interval_functions();
    catalogue_.load(settings.plugins ? fs::path(*settings.plugins) : default_plugin_dir(argv0), host_);
    for (const auto& line : catalogue_.problems()) std::fprintf(message_stream(), "kalends: warning: %s\n", line.c_str());
    for (const auto& line : catalogue_.shadowed()) std::fprintf(message_stream(), "kalends: warning: %s\n", line.c_str());
}

Session::~Session() {
    host_.set_log_filter(nullptr);
    refused_rows_.reset();
    host_.end_task();
}

void Session::tell_refused_rows() {
    if (refused_rows_) refused_rows_->tell(&budget_);
}

bool Session::is_eventds_event(std::string_view name) {
    if (!eventds_events_) {
        // What the calls said of the rows they read is not said again.
        reading_ = true;
        eventds_events_ = jobs::eventds_events(host_.eventds().value_or(std::string()));
        reading_ = false;
    }
    return eventds_events_->count(upper(name)) != 0;
}

bool Session::keep_message(int32_t catalogue, int32_t number, std::string_view text) {
    // The event engine's messages, and the holiday functions' note of an
    // event without dates, are about the event data sets.
    constexpr int32_t kEngineCatalogue = messages::kWarningLimit.catalogue;
    if (reading_) return false;
    const auto is = [&](const auto& m) { return m.catalogue == catalogue && m.number == number; };
    if (relaying_ || !(catalogue == kEngineCatalogue || is(messages::kHolidayEventEmpty))) return true;
    // Each call reads the data sets anew: what it says of them was said by
    // an earlier call. A row's message is told apart by its row.
    if (!said_.insert(kalends::host::row_being_read() + '\n' + std::string(text)).second) return false;
    if (is(messages::kWarningLimit)) {
        // A call's own limit ends the budget of all the calls.
        int turn = 0;
        while ((turn = budget_.take()) > 0) {
        }
        return turn == 0;
    }
    const int turn = budget_.take();
    if (turn < 0) return false;
    std::string relayed;
    if (turn == 0) {
        relayed = messages::kWarningLimit.text;
    } else if (is(messages::kEventDefinedTwice)) {
        // Where the definitions are, as a row's warning names its row.
        constexpr std::string_view kStart = "The event ", kEnd = " is defined more than once";
        const std::size_t start = text.find(kStart), end = text.find(kEnd);
        if (start != std::string_view::npos && end != std::string_view::npos && end > start + kStart.size())
            if (const std::string where = definitions_of(text.substr(start + kStart.size(), end - start - kStart.size()));
                !where.empty())
                relayed = where + ": " + std::string(text);
    }
    if (relayed.empty()) return true;
    relaying_ = true;
    xpsprn("%s", relayed.c_str());
    relaying_ = false;
    return false;
}

std::string Session::definitions_of(std::string_view event) {
    if (!definitions_) {
        definitions_.emplace();
        for (const std::string& item : jobs::eventds_data_sets(host_.eventds().value_or(std::string()))) {
            const host::OpenedDataSet data_set = host::open_dataset(item, host::DataSetAccess::read);
            if (!data_set) continue;
            const std::string name = host::dataset_name(data_set.handle);
            // A definition is a run of rows of one name and locale.
            std::string previous;
            host::each_row(data_set.handle, {"_NAME_", "_LOCALE_"},
                           [&](int64_t line, const std::vector<std::string_view>& cells) {
                               std::string key = upper(cells[0].substr(0, 32));
                               const std::string run = key + '\n' + upper(cells[1]);
                               if (!key.empty() && run != previous)
                                   (*definitions_)[std::move(key)].emplace_back(name, line);
                               previous = run;
                           });
            host::close_dataset(data_set.handle);
        }
    }
    const auto found = definitions_->find(upper(event));
    if (found == definitions_->end()) return {};
    std::string where;
    const auto& runs = found->second;
    for (std::size_t i = 0; i < runs.size();) {
        std::size_t j = i;
        while (j < runs.size() && runs[j].first == runs[i].first) ++j;
        if (!where.empty()) where += "; ";
        where += "data set " + runs[i].first + (j - i == 1 ? ", line " : ", lines ");
        for (std::size_t k = i; k < j; ++k)
            where += (k == i ? "" : k + 1 == j ? " and " : ", ") + std::to_string(runs[k].second);
        i = j;
    }
    return where;
}

}  // namespace kalends::cli
