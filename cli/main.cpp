// kalends: lists and calls the functions of the deliverables, loaded by the
// stand-in host exactly as the host loads them, and the command's own ones.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "caller.h"
#include "catalogue.h"
#include "kalends/jobs/words.h"
#include "options.h"
#include "run.h"
#include "session.h"
#include "text.h"
#include "kalends/shown_word.h"

namespace kalends::cli {
namespace {

constexpr int kExitCallFailed = 1;
constexpr int kExitUsage = 2;

// The message, and where help is (run has its own).
int usage_error(const std::string& text, const std::vector<std::string>& words) {
    const bool run = !words.empty() && words.front() == "run";
    std::fprintf(stderr, "kalends: %s (kalends %s--help)\n", text.c_str(), run ? "run " : "");
    return kExitUsage;
}

// ---- Commands: each checks its words, then runs in a session ----

std::string check_functions(const Options& o) {
    if (o.positional.size() > 1) return "functions takes no arguments";
    if (o.batch) return "--batch goes with call";
    return {};
}

int run_functions(Session& session, const Options&, const Settings& settings) {
    session.catalogue().list(settings.call.json, stdout);
    return session.catalogue().problems().empty() ? 0 : kExitCallFailed;
}

std::string check_call(const Options& o) {
    if (o.batch && o.positional.size() > 1) return "call takes either a function call or --batch, not both";
    if (!o.batch && o.positional.size() < 2) return "call needs a function name";
    return {};
}

int run_call(Session& session, const Options& o, const Settings& settings) {
    Caller caller(session.host(), session.catalogue(), settings.call, stdout, [&session] { session.tell_refused_rows(); });
    caller.set_eventds_holidays(session.eventds_holidays());
    caller.set_event_check([&session](std::string_view name) { return session.is_eventds_event(name); });
    bool all = true;
    if (o.batch) {
        std::string error;
        const int fd = open_input(*o.batch, &error);
        if (fd < 0) {
            std::fprintf(message_stream(), "kalends: %s\n", error.c_str());
            return kExitCallFailed;
        }
        LineReader in(fd, settings.call.max_line);
        bool read_failed = false;
        all = run_batch(in, caller, &read_failed);
        if (fd != STDIN_FILENO) ::close(fd);
        if (read_failed) {
            std::fprintf(message_stream(), "kalends: reading %s failed: %s\n", shown_word(*o.batch).c_str(), std::strerror(errno));
            return kExitCallFailed;
        }
    } else {
        std::vector<std::string> texts(o.positional.begin() + 1, o.positional.end());
        std::vector<Word> words;
        std::string echo;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i) echo += ' ';
            echo += texts[i];
        }
        words.push_back({texts[0], false});
        for (std::size_t i = 1; i < texts.size(); ++i) words.push_back(command_word(texts[i]));
        all = caller.call(words, settings.call.as, echo, 0);
    }
    return all ? 0 : kExitCallFailed;
}

struct Command {
    const char* name;
    const char* const* usage;              // the text of kalends COMMAND --help
    std::string (*check)(const Options&);  // "" when the words fit the command
    int (*run)(Session&, const Options&, const Settings&);
    Uses uses;
};

constexpr Command kCommands[] = {
    {"functions", &kUsage, check_functions, run_functions, Uses::Functions},
    {"call", &kUsage, check_call, run_call, Uses::Functions},
    {"run", &kRunUsage, check_run, run_jobs, Uses::Host},
};

const Command* find_command(const std::vector<std::string>& words) {
    if (words.empty()) return nullptr;
    for (const Command& c : kCommands)
        if (words.front() == c.name) return &c;
    return nullptr;
}

int run(int argc, char** argv) {
    // Batch output to a file or pipe goes out in large writes.
    if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    Options options;
    std::string error;
    const auto& words = options.positional;
    if (!parse_options(argc, argv, &options, &error)) return usage_error(error, words);
    const Command* command = find_command(words);
    if (options.help) {
        std::fputs(command != nullptr ? *command->usage : kUsage, stdout);
        return 0;
    }
    Settings settings;
    if (!read_settings(options, &settings, &error)) return usage_error(error, words);
    if (words.empty()) return usage_error("no command given", words);
    if (command == nullptr) {
        std::vector<std::string_view> names;
        for (const Command& c : kCommands) names.emplace_back(c.name);
        return usage_error("unknown command " + shown_word(words.front()) + jobs::did_you_mean(words.front(), names),
                           words);
    }
    error = command->check(options);
    if (!error.empty()) return usage_error(error, words);

    Session session(settings, argv[0], command->uses);
    if (!session.library_problems().empty()) {
        for (const auto& line : session.library_problems()) std::fprintf(message_stream(), "kalends: %s\n", line.c_str());
        return kExitCallFailed;
    }
    const int code = command->run(session, options, settings);
    std::fflush(stdout);
    return code;
}

}  // namespace
}  // namespace kalends::cli

int main(int argc, char** argv) {
    // Past a file-size limit (ulimit -f) a write fails with EFBIG, which the
    // step reports naming the data set, instead of the signal ending the
    // process with temporaries left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    return kalends::cli::run(argc, argv);
}
