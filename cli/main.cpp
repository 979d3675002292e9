// kalends: lists and calls the functions of the deliverables, loaded by the
// stand-in host exactly as the host loads them, and the command's own ones.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "batch.h"
#include "caller.h"
#include "catalogue.h"
#include "kalends/datasets.h"
#include "kalends/host.h"
#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends/standin_kernel.h"
#include "options.h"
#include "own_functions.h"
#include "run.h"
#include "text.h"

namespace fs = std::filesystem;
using kalends::host::StandIn;

namespace kalends::cli {
namespace {

constexpr int kExitCallFailed = 1;
constexpr int kExitUsage = 2;

int usage_error(const std::string& text) {
    std::fprintf(stderr, "kalends: %s (kalends --help)\n", text.c_str());
    return kExitUsage;
}

fs::path default_plugin_dir(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    return exe.parent_path() / ".." / "plugins";
}

// The stand-in host with the options set, its kernel, and the functions of
// the plug-in directory. The task ends while the deliverables that made its
// clean-ups are still loaded.
class Session {
public:
    Session(const Settings& settings, const char* argv0) : kernel_(host_) {
        v_global_gcb_anchor = host_.control_block();
        v_global_pidb_anchor = host_.pidb_anchor();
        // The log goes to standard error as it comes, so that a call that
        // ends the step keeps its messages too.
        host_.set_log_echo(stderr);
        if (settings.eventds) host_.set_eventds(*settings.eventds);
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
        // The command's own INTNX and INTCK reach custom intervals through it too.
        Exported_QVHandle = kernel_.handle();
        register_interval_functions();
        catalogue_.load(settings.plugins ? fs::path(*settings.plugins) : default_plugin_dir(argv0), host_);
        for (const auto& line : catalogue_.problems()) std::fprintf(stderr, "kalends: warning: %s\n", line.c_str());
        for (const auto& line : catalogue_.shadowed()) std::fprintf(stderr, "kalends: warning: %s\n", line.c_str());
    }
    ~Session() { host_.end_task(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    StandIn& host() { return host_; }
    const Catalogue& catalogue() const { return catalogue_; }
    // Libraries that could not be assigned, one message each.
    const std::vector<std::string>& library_problems() const { return library_problems_; }

private:
    std::vector<std::string> library_problems_;
    StandIn host_;
    kalends::host::StandInKernel kernel_;
    Catalogue catalogue_;
};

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

// The batch file or standard input ("-"); -1 and a message on stderr when it cannot be read.
int open_batch(const std::string& name) {
    if (name == "-") return STDIN_FILENO;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "kalends: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "kalends: cannot read %s: it is a directory\n", name.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

int run_call(Session& session, const Options& o, const Settings& settings) {
    Caller caller(session.host(), session.catalogue(), settings.call, stdout);
    bool all = true;
    if (o.batch) {
        const int fd = open_batch(*o.batch);
        if (fd < 0) return kExitCallFailed;
        LineReader in(fd, settings.call.max_line);
        bool read_failed = false;
        all = run_batch(in, caller, &read_failed);
        if (fd != STDIN_FILENO) ::close(fd);
        if (read_failed) {
            std::fflush(stdout);
            std::fprintf(stderr, "kalends: reading %s failed: %s\n", o.batch->c_str(), std::strerror(errno));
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
    std::string (*check)(const Options&);  // "" when the words fit the command
    int (*run)(Session&, const Options&, const Settings&);
};

constexpr Command kCommands[] = {
    {"functions", check_functions, run_functions},
    {"call", check_call, run_call},
};

int run(int argc, char** argv) {
    // Batch output to a file or pipe goes out in large writes.
    if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    Options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) return usage_error(error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Settings settings;
    if (!read_settings(options, &settings, &error)) return usage_error(error);
    if (options.positional.empty()) return usage_error("no command given");
    const std::string& name = options.positional.front();
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (name == c.name) command = &c;
    if (command == nullptr) return usage_error("unknown command " + short_word(name));
    error = command->check(options);
    if (!error.empty()) return usage_error(error);

    Session session(settings, argv[0]);
    if (!session.library_problems().empty()) {
        for (const auto& line : session.library_problems()) std::fprintf(stderr, "kalends: %s\n", line.c_str());
        return kExitCallFailed;
    }
    const int code = command->run(session, options, settings);
    std::fflush(stdout);
    return code;
}

}  // namespace
}  // namespace kalends::cli

int main(int argc, char** argv) {
    // kalends run reads its own options (see run.h).
    if (kalends::cli::is_run_command(argc, argv)) return kalends::cli::run_command(argc, argv);
    return kalends::cli::run(argc, argv);
}
