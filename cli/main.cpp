// kalends: lists and calls the functions of the deliverables, loaded by the
// stand-in host exactly as the host loads them, and the command's own ones.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kalends/datasets.h"
#include "kalends/host.h"
#include "kalends/standin_kernel.h"
#include "kalends/loader.h"
#include "kalends/shell.h"
#include "own_functions.h"
#include "run.h"
#include "text.h"

namespace fs = std::filesystem;
using kalends::host::CallResult;
using kalends::host::Deliverable;
using kalends::host::FunctionInfo;
using kalends::host::StandIn;
using kalends::host::Value;

namespace kalends::cli {
namespace {

constexpr int kExitUsage = 2;
constexpr int64_t kDefaultCapacity = 200;
constexpr int64_t kMaxCapacity = 1 << 20;

constexpr const char* kUsage = R"(usage: kalends [OPTION]... functions
       kalends [OPTION]... call NAME [ARG]...
       kalends [OPTION]... call --batch FILE|-
       kalends run [OPTION]... JOB...     (kalends run --help)

Commands:
  functions            list every function: name, module, argument counts,
                       result type and argument types
  call NAME ARG...     call one function; prints one line: its result, then,
                       when the status is not 0, TAB status=N TAB flags=F,...
                       (a line "error: ..." when the call cannot be made)

Options (before or after the command, as --opt VALUE or --opt=VALUE):
  --batch FILE|-       one call per line of FILE (- standard input):
                       NAME ARG..., blank lines and lines starting with # skipped
  --json               one JSON object per call:
                       {"function","result","status","flags","log"}
  --as date|datetime   print a numeric result as an ISO date or datetime
  --capacity N         capacity of a character result in bytes (default 200)
  --plugins DIR        directory of the deliverables (env KALENDS_PLUGINS;
                       default: ../plugins next to the kalends binary)
  --eventds TEXT       EVENTDS option (env KALENDS_EVENTDS)
  --library NAME=DIR   assign a library to an existing directory (repeatable);
                       event data sets named by --eventds are read from it
  --intervalds TEXT    INTERVALDS option (env KALENDS_INTERVALDS)
  --yearcutoff YEAR    two-digit-year cutoff (env KALENDS_YEARCUTOFF; default
                       1926; an empty value leaves the option without a value)
  --help, -h           this text
  --                   the words after it are not options

Arguments are read by the declared type of the function's argument:
  character  the word is the text ("..." quotes it: \" is a quote, \\ a backslash)
  numeric    a number (-1.5, 2e3), an ISO date 2026-12-14 (days from
             1960-01-01), an ISO datetime 2026-12-14T10:30:00[.fff] (seconds),
             or a missing value . ._ .A to .Z
  either     a double-quoted word is a text; a number, date, datetime or
             missing value is numeric; anything else is refused

Exit status: 0 every call was made (whatever its status), 1 a call could not
be made or (functions) a deliverable did not load, 2 usage error, 3 the host
ended the step.
)";

struct Options {
    bool help = false;
    bool json = false;
    std::optional<std::string> batch;
    std::optional<std::string> as;
    std::optional<std::string> capacity;
    std::optional<std::string> plugins;
    std::optional<std::string> eventds;
    std::optional<std::string> intervalds;
    std::optional<std::string> yearcutoff;
    std::vector<std::string> libraries;
    std::vector<std::string> positional;  // command, then NAME and ARGs
};

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// Parses the command line; nullopt and a message in *error on a usage error.
std::optional<Options> parse_options(int argc, char** argv, std::string* error) {
    Options o;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (options_ended || word.size() < 2 || word.substr(0, 2) != "--") {
            if (!options_ended && word == "-h") {
                o.help = true;
                continue;
            }
            o.positional.emplace_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        const std::size_t eq = word.find('=');
        const std::string name(word.substr(0, eq));
        std::optional<std::string> value;
        if (eq != std::string_view::npos) value = std::string(word.substr(eq + 1));
        if (name == "--help" || name == "--json") {
            if (value) {
                *error = name + " takes no value";
                return std::nullopt;
            }
            (name == "--help" ? o.help : o.json) = true;
            continue;
        }
        if (name == "--library") {
            if (!value) {
                if (i + 1 >= argc) {
                    *error = name + " needs a value";
                    return std::nullopt;
                }
                value = std::string(argv[++i]);
            }
            o.libraries.push_back(std::move(*value));
            continue;
        }
        std::optional<std::string>* slot = name == "--batch"        ? &o.batch
                                           : name == "--as"         ? &o.as
                                           : name == "--capacity"   ? &o.capacity
                                           : name == "--plugins"    ? &o.plugins
                                           : name == "--eventds"    ? &o.eventds
                                           : name == "--intervalds" ? &o.intervalds
                                           : name == "--yearcutoff" ? &o.yearcutoff
                                                                    : nullptr;
        if (!slot) {
            *error = "unknown option " + name + " (put -- before words that are not options)";
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= argc) {
                *error = name + " needs a value";
                return std::nullopt;
            }
            value = std::string(argv[++i]);
        }
        *slot = std::move(value);
    }
    return o;
}

// A whole number in [low, high] using all of text.
std::optional<int64_t> whole_number(const std::string& text, int64_t low, int64_t high) {
    int64_t n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || ptr != end || n < low || n > high) return std::nullopt;
    return n;
}

// The deliverables of one directory and what failed to load.
struct Catalogue {
    std::vector<std::unique_ptr<Deliverable>> deliverables;
    std::vector<std::string> problems;  // one line each
    std::vector<std::string> shadowed;  // functions offered twice (the first one is called)

    void load(const fs::path& dir, StandIn& host) {
        std::error_code ec;
        std::vector<fs::path> files;
        fs::directory_iterator it(dir, ec);
        if (ec) {
            problems.push_back("cannot read the plug-in directory " + dir.string() + ": " + ec.message());
            return;
        }
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            if (it->path().extension() == ".so") files.push_back(it->path());
        }
        if (ec) problems.push_back("cannot read the plug-in directory " + dir.string() + ": " + ec.message());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::string error;
            auto d = Deliverable::open(file.string(), host, &error);
            if (!d) {
                problems.push_back("cannot load " + file.string() + ": " + (error.empty() ? "unknown reason" : error));
                continue;
            }
            for (const auto& fn : d->functions())
                if (const FunctionInfo* earlier = find(fn.name))
                    shadowed.push_back(fn.name + " of " + file.string() + " is hidden by the one of " +
                                       (earlier->module == kOwnModule ? std::string("kalends") : where(earlier)));
            deliverables.push_back(std::move(d));
        }
    }

    // The file of the deliverable that holds fn.
    std::string where(const FunctionInfo* fn) const {
        for (const auto& d : deliverables)
            for (const auto& f : d->functions())
                if (&f == fn) return d->path();
        return fn->module;
    }

    const FunctionInfo* find(const std::string& name) const {
        if (auto fn = find_own_function(name)) return fn;
        for (const auto& d : deliverables)
            if (auto fn = d->find(name)) return fn;
        return nullptr;
    }
};

fs::path default_plugin_dir(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    return exe.parent_path() / ".." / "plugins";
}

const char* type_name(unsigned type) {
    switch (type) {
        case kArgNumeric: return "numeric";
        case kArgCharacter: return "character";
        case kArgEither: return "either";
        default: return "?";
    }
}

void list_functions(const Catalogue& catalogue) {
    std::vector<const FunctionInfo*> all;
    for (const auto& d : catalogue.deliverables)
        for (const auto& fn : d->functions()) all.push_back(&fn);
    for (const auto& fn : own_functions()) all.push_back(&fn);
    for (const FunctionInfo* fn : all) {
        std::string types;
        for (std::size_t i = 0; i < fn->arg_types.size(); ++i) {
            if (i) types += ",";
            types += type_name(fn->arg_types[i]);
        }
        std::printf("%-14s %-9s %d-%d  %-9s  %s\n", fn->name.c_str(), fn->module.c_str(), fn->min_args,
                    fn->max_args, fn->character_result ? "character" : "numeric", types.c_str());
    }
}

struct CallSettings {
    bool json = false;
    enum class As { Number, Date, Datetime } as = As::Number;
    int64_t capacity = kDefaultCapacity;
};

// Makes calls and writes one line per call to standard output.
class Caller {
public:
    Caller(StandIn& host, const Catalogue& catalogue, CallSettings settings)
        : host_(host), catalogue_(catalogue), settings_(settings) {}

    // words[0] is the function name. Answers whether the call was made.
    bool call(const std::vector<Word>& words, const std::string& where) {
        std::string error;
        if (run(words, &error)) return true;
        refuse(where.empty() ? error : where + ": " + error);
        return false;
    }

    // The line of a call that cannot be made.
    void refuse(const std::string& error) {
        if (settings_.json)
            out("{\"error\":" + json_string(error) + "}\n");
        else
            out("error: " + error + "\n");
    }

private:
    bool run(const std::vector<Word>& words, std::string* error) {
        const std::string& name = words.at(0).text;
        const FunctionInfo* fn = catalogue_.find(name);
        if (!fn) {
            *error = "unknown function " + name;
            if (!catalogue_.problems.empty())
                *error += " (" + std::to_string(catalogue_.problems.size()) + " plug-in load problem" +
                          (catalogue_.problems.size() == 1 ? "" : "s") + ": " + catalogue_.problems.front() + ")";
            return false;
        }
        const std::size_t given = words.size() - 1;
        if (given < static_cast<std::size_t>(fn->min_args) || given > static_cast<std::size_t>(fn->max_args)) {
            *error = fn->name + " takes " + count_text(*fn) + ", " + std::to_string(given) + " given";
            return false;
        }
        std::vector<Value> args;
        args.reserve(given);
        for (std::size_t i = 0; i < given; ++i) {
            const unsigned type = i < fn->arg_types.size() ? fn->arg_types[i] : 0;
            auto value = read_argument(words[i + 1], type, error);
            if (!value) {
                *error = "argument " + std::to_string(i + 1) + " of " + fn->name + ": " + *error;
                return false;
            }
            args.push_back(std::move(*value));
        }
        std::optional<CallResult> result = kalends::host::call(host_, *fn, args, settings_.capacity, error);
        // The records are in the result (and were echoed); a long batch keeps no history.
        host_.clear_log();
        host_.clear_trace();
        if (!result) {
            if (error->empty()) *error = "the call of " + fn->name + " failed";
            return false;
        }
        write(*fn, *result);
        return true;
    }

    static std::string count_text(const FunctionInfo& fn) {
        const auto plural = [](int n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); };
        if (fn.min_args == fn.max_args) return plural(fn.max_args);
        return std::to_string(fn.min_args) + " to " + plural(fn.max_args);
    }

    static std::optional<Value> read_argument(const Word& word, unsigned type, std::string* error) {
        if (type == kArgCharacter) return Value(word.text);
        if (type == kArgEither && word.quoted) return Value(word.text);
        if (type == kArgNumeric && word.quoted) {
            *error = json_string(word.text) + " is a quoted text where a number is needed";
            return std::nullopt;
        }
        if (type != kArgNumeric && type != kArgEither) {
            *error = "the function declares an unknown argument type";
            return std::nullopt;
        }
        NumericWord n = read_numeric(word.text);
        if (n.value) return Value(*n.value);
        *error = json_string(word.text) + " " + n.problem;
        if (type == kArgEither) *error += " (a text goes in double quotes: " + json_string(word.text) + ")";
        return std::nullopt;
    }

    // The result as JSON value or plain text.
    std::string result_text(const Value& result, bool json) const {
        if (const auto* text = std::get_if<std::string>(&result)) return json ? json_string(*text) : *text;
        const double x = std::get<double>(result);
        std::optional<std::string> shown;
        if (!missing_code(x)) {
            if (settings_.as == CallSettings::As::Date) shown = format_date(x);
            if (settings_.as == CallSettings::As::Datetime) shown = format_datetime(x);
        }
        if (shown) return json ? json_string(*shown) : *shown;
        std::string number = format_number(x);
        if (json && (missing_code(x) || !std::isfinite(x))) return json_string(number);
        return number;
    }

    static void append_flags(std::string& line, const std::vector<int>& flags) {
        for (std::size_t i = 0; i < flags.size(); ++i) {
            if (i) line.push_back(',');
            line.append(std::to_string(flags[i]));
        }
    }

    void write(const FunctionInfo& fn, const CallResult& r) {
        std::string line;
        if (settings_.json) {
            line.append("{\"function\":").append(json_string(fn.name));
            line.append(",\"result\":").append(result_text(r.result, true));
            line.append(",\"status\":").append(std::to_string(r.status));
            line.append(",\"flags\":[");
            append_flags(line, r.flags);
            line.append("],\"log\":[");
            for (std::size_t i = 0; i < r.log.size(); ++i) {
                const auto& rec = r.log[i];
                if (i) line.push_back(',');
                line.append("{\"catalogue\":").append(std::to_string(rec.catalogue));
                line.append(",\"number\":").append(std::to_string(rec.number));
                line.append(",\"text\":").append(json_string(rec.text)).append("}");
            }
            line.append("]}\n");
        } else {
            line = result_text(r.result, false);
            if (r.status != 0) {
                line.append("\tstatus=").append(std::to_string(r.status)).append("\tflags=");
                append_flags(line, r.flags);
            }
            line.push_back('\n');
        }
        out(line);
    }

    static void out(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    StandIn& host_;
    const Catalogue& catalogue_;
    CallSettings settings_;
};

// Runs the calls of a batch; answers whether every line was called.
bool run_batch(std::istream& in, Caller& caller) {
    bool all = true;
    std::string line;
    for (long number = 1; std::getline(in, line); ++number) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const std::string where = "line " + std::to_string(number);
        std::string error;
        auto words = split_line(line, &error);
        if (!words) {
            all = false;
            caller.refuse(where + ": " + error);
            continue;
        }
        if (!caller.call(*words, where)) all = false;
    }
    return all;
}

int run(int argc, char** argv) {
    std::string error;
    auto parsed = parse_options(argc, argv, &error);
    if (!parsed) {
        std::fprintf(stderr, "kalends: %s\n", error.c_str());
        return kExitUsage;
    }
    Options& o = *parsed;
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const auto usage_error = [](const std::string& text) {
        std::fprintf(stderr, "kalends: %s (kalends --help)\n", text.c_str());
        return kExitUsage;
    };
    if (o.positional.empty()) return usage_error("no command given");
    const std::string command = o.positional.front();
    if (command != "functions" && command != "call") return usage_error("unknown command " + command);
    if (command == "functions" && o.positional.size() > 1) return usage_error("functions takes no arguments");
    if (command == "call" && o.batch && o.positional.size() > 1)
        return usage_error("call takes either a function call or --batch, not both");
    if (command == "call" && !o.batch && o.positional.size() < 2) return usage_error("call needs a function name");
    if (command == "functions" && o.batch) return usage_error("--batch goes with call");

    CallSettings settings;
    settings.json = o.json;
    if (o.as) {
        if (*o.as == "date")
            settings.as = CallSettings::As::Date;
        else if (*o.as == "datetime")
            settings.as = CallSettings::As::Datetime;
        else
            return usage_error("--as takes date or datetime, not \"" + *o.as + "\"");
    }
    if (o.capacity) {
        auto n = whole_number(*o.capacity, 0, kMaxCapacity);
        if (!n) return usage_error("--capacity takes a whole number from 0 to " + std::to_string(kMaxCapacity));
        settings.capacity = *n;
    }
    const auto from_env = [](std::optional<std::string>& flag, const char* name) {
        if (!flag) flag = env(name);
    };
    from_env(o.eventds, "KALENDS_EVENTDS");
    from_env(o.intervalds, "KALENDS_INTERVALDS");
    from_env(o.yearcutoff, "KALENDS_YEARCUTOFF");
    if (!o.plugins) {
        auto value = env("KALENDS_PLUGINS");
        if (value && !value->empty()) o.plugins = value;
    }
    std::optional<int64_t> cutoff;
    if (o.yearcutoff && !o.yearcutoff->empty()) {
        cutoff = whole_number(*o.yearcutoff, 1582, 20000);
        if (!cutoff) return usage_error("the year cutoff must be a year from 1582 to 20000, not \"" + *o.yearcutoff + "\"");
    }

    StandIn host;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    // The log goes to standard error as it comes, so that a call that ends the
    // step keeps its messages too.
    host.set_log_echo(stderr);
    if (o.eventds) host.set_eventds(*o.eventds);
    for (const std::string& library : o.libraries) {
        const std::size_t eq = library.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == library.size())
            return usage_error("--library takes NAME=DIR, not \"" + library + "\"");
        const std::string problem = kalends::host::assign_library(library.substr(0, eq), library.substr(eq + 1));
        if (!problem.empty()) {
            std::fprintf(stderr, "kalends: --library %s: %s\n", library.c_str(), problem.c_str());
            return 1;
        }
    }
    if (o.intervalds) host.set_intervalds(*o.intervalds);
    if (o.yearcutoff) host.set_year_cutoff(cutoff ? std::optional<int32_t>(static_cast<int32_t>(*cutoff)) : std::nullopt);

    // The kernel the deliverables reach through their kernel handle; it is in
    // the control block before any deliverable is loaded.
    kalends::host::StandInKernel kernel(host);
    host.set_kernel_handle(kernel.handle());

    register_interval_functions();
    Catalogue catalogue;
    catalogue.load(o.plugins ? fs::path(*o.plugins) : default_plugin_dir(argv[0]), host);
    // The task ends while the deliverables that made its clean-ups are loaded.
    struct TaskEnd {
        StandIn& host;
        ~TaskEnd() { host.end_task(); }
    } task_end{host};
    for (const auto& problem : catalogue.problems) std::fprintf(stderr, "kalends: warning: %s\n", problem.c_str());
    for (const auto& line : catalogue.shadowed) std::fprintf(stderr, "kalends: warning: %s\n", line.c_str());

    if (command == "functions") {
        list_functions(catalogue);
        std::fflush(stdout);
        return catalogue.problems.empty() ? 0 : 1;
    }

    Caller caller(host, catalogue, settings);
    bool all = true;
    if (o.batch) {
        if (*o.batch == "-") {
            all = run_batch(std::cin, caller);
        } else {
            std::error_code ec;
            if (fs::is_directory(*o.batch, ec)) {
                std::fprintf(stderr, "kalends: cannot read %s: it is a directory\n", o.batch->c_str());
                return 1;
            }
            std::ifstream in(*o.batch);
            if (!in) {
                std::fprintf(stderr, "kalends: cannot open %s: %s\n", o.batch->c_str(), std::strerror(errno));
                return 1;
            }
            all = run_batch(in, caller);
            if (in.bad()) {
                std::fflush(stdout);
                std::fprintf(stderr, "kalends: reading %s failed\n", o.batch->c_str());
                return 1;
            }
        }
    } else {
        std::vector<Word> words;
        words.push_back({o.positional[1], false});
        for (std::size_t i = 2; i < o.positional.size(); ++i) words.push_back(command_word(o.positional[i]));
        all = caller.call(words, "");
    }
    std::fflush(stdout);
    return all ? 0 : 1;
}

}  // namespace
}  // namespace kalends::cli

int main(int argc, char** argv) {
    std::ios_base::sync_with_stdio(true);
    if (kalends::cli::is_run_command(argc, argv)) return kalends::cli::run_command(argc, argv);
    return kalends::cli::run(argc, argv);
}
