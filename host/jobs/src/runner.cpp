// Running a job: global statements in order, each step built and driven.
#include <algorithm>
#include <cstdio>

#include "kalends/host.h"
#include "kalends/jobs/parse_tree.h"
#include "kalends/shell.h"
#include "upper.h"

namespace kalends::jobs {

namespace {

std::string where(const std::string& file, Position at) {
    return file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

void apply(const Options& o, host::StandIn& host, JobServices& services) {
    if (o.eventds) host.set_eventds(*o.eventds);
    if (o.intervalds) host.set_intervalds(*o.intervalds);
    if (o.year_cutoff) host.set_year_cutoff(*o.year_cutoff);
    if (o.locale) services.set_locale(*o.locale);
}

// later: what a failed step leaves undone ("" when nothing is).
bool run_step(const Entry& e, const Step& step, JobServices& services, host::StandIn& host, std::FILE* messages,
              const char* later) {
    const std::string name = step_name(e);
    std::unique_ptr<StepTree> tree = StepTree::empty();
    std::vector<std::function<void()>> on_end;
    const auto finish = [&] {
        while (!on_end.empty()) {
            std::function<void()> f = std::move(on_end.back());
            on_end.pop_back();
            f();
        }
    };
    // Ending the step: the message, the data sets left as they were, the
    // driver's end actions, the step's memory released; then the host ends
    // the process.
    struct ExitHandler {
        host::StandIn& host;
        ~ExitHandler() {
            host.set_exit_handler(nullptr);
            host.set_log_place(nullptr);
        }
    } handler{host};
    StepContext* running = nullptr;
    host.set_log_place([&] {
        Position at = e.at;
        const CheckedStatement* s = tree->building();
        if (s == nullptr && running != nullptr && running->handling) s = running->handling();
        if (s != nullptr) at = s->at;
        return "kalends: " + where(e.file, at) + ": ";
    });
    host.set_exit_handler([&](int32_t code) {
        if (const CheckedStatement* s = tree->building()) {
            std::fprintf(messages, "kalends: %s:%d:%d: %s ended by the host with code %d while its %s statement was read\n",
                         e.file.c_str(), s->at.line, s->at.column, name.c_str(), code, upper(s->word).c_str());
        } else {
            std::fprintf(messages, "kalends: %s ended by the host with code %d\n", name.c_str(), code);
        }
        std::fflush(messages);
        services.end_step(false);
        finish();
        tree->release();
    });
    BuildError error;
    if (!tree->fill(e, services, &error)) {
        std::fprintf(messages, "kalends: %s\nkalends: %s not run%s\n", error.text().c_str(), name.c_str(), later);
        services.end_step(false);
        return false;
    }
    StepContext context{host, e, step, *tree, name, on_end};
    running = &context;
    const int32_t status = step.procedure->driver ? step.procedure->driver(context) : 0;
    services.end_step(status == 0);
    finish();
    tree->release();
    if (status != 0) {
        std::fprintf(messages, "kalends: %s failed%s\n", name.c_str(), later);
        return false;
    }
    return true;
}

}  // namespace

int run_job(const Job& job, JobServices& services, std::FILE* messages) {
    host::StandIn& host = host::StandIn::current();
    for (auto it = job.entries.begin(); it != job.entries.end(); ++it) {
        const Entry& e = *it;
        if (const auto* library = std::get_if<Library>(&e.what)) {
            std::string why;
            if (!services.assign_library(library->name, library->dir, &why)) {
                std::fprintf(messages, "kalends: %s: %s\n", where(e.file, e.at).c_str(), why.c_str());
                return 1;
            }
        } else if (const auto* options = std::get_if<Options>(&e.what)) {
            apply(*options, host, services);
        } else if (!run_step(e, std::get<Step>(e.what), services, host, messages,
                             std::any_of(it + 1, job.entries.end(),
                                         [](const Entry& later) { return std::holds_alternative<Step>(later.what); })
                                 ? "; steps after this one did not run"
                                 : "")) {
            return 1;
        }
    }
    return 0;
}

}  // namespace kalends::jobs
