// Running a job: global statements in order, each step built and driven;
// the data-set options checked before the step that follows them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "kalends/datasets.h"
#include "kalends/host.h"
#include "kalends/interval_names.h"
#if KALENDS_HAVE_EVENT_JOBS
#include "kalends/event_datasets.h"
#include "kalends/events_holidays.h"
#endif
#include "kalends/jobs/parse_tree.h"
#include "kalends/jobs/words.h"
#include "kalends/messages.h"
#include "kalends/shell.h"
#include "upper.h"

namespace kalends::jobs {

namespace {

// Limit for a budget with no event list: take() answers 1 for the first 25 calls, 0 for the 26th
// (the limit message), then -1 for every later call.
constexpr int64_t kDefaultWarningLimit = 25;  // an event list's, as kEvDefaultWarningLimit
// Appended to the locale note by report_locale, after the text RowLocales::unknown gives.
constexpr std::string_view kPredefinedLocales = "; the predefined holidays do not depend on a locale";

// Only spaces are trimmed, not tabs, and an all-space or empty text gives an empty view. Example:
// "  AB " has first 2 and last 3, so substr(2, 2) is "AB".
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The names a datekey reference may take besides the events of the data
// sets: predefined holidays, seasons and nth weekdays of a month.
bool known_datekey(std::string_view key, const std::unordered_set<std::string>& names) {
    // The names set holds upper-case event names already cut to 32 characters, so the key is
    // upper-cased here and cut only for that lookup.
    const std::string k = upper(key);
    // Names and keys alike are cut to 32 characters when read.
    if (names.count(k.substr(0, 32)) != 0) return true;
#if KALENDS_HAVE_EVENT_JOBS
    // Holiday words are matched against the whole key, uncut.
    for (const std::string_view name : events::holiday_words())
        if (k == name) return true;
    int32_t interval_code = 0, n = 0, weekday = 0, month = 0;
    // The season and nth-weekday checks get at most 64 characters of the key. A nonzero answer
    // from either means the key names one.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(k.size(), 64));
    if (ZTSEVSeasNameChk(k.data(), length, &interval_code) != 0) return true;
    if (znwkdomnchk(k.data(), length, &n, &weekday, &month) != 0) return true;
    return false;
#else
    // Without event jobs no key can be checked, so each counts as known and draws no _KEYNAME_
    // warning.
    return true;
#endif
}

// " (did you mean CHRISTMAS?)" when a predefined holiday or an event of the
// data sets lies close to key, else "".
std::string datekey_suggestion(std::string_view key, const std::vector<std::string>& names) {
    // Predefined holidays come first, then the events of the data sets, all offered to
    // did_you_mean together.
    std::vector<std::string_view> candidates;
#if KALENDS_HAVE_EVENT_JOBS
    const auto holidays = events::holiday_words();
    candidates.assign(holidays.begin(), holidays.end());
#endif
    for (const std::string& name : names) candidates.emplace_back(name);
    return did_you_mean(key, candidates);
}

// Whether name may be a built-in interval name: it starts with a base
// name's first letters, after DT or T (a custom name is not looked up, so
// its table is not loaded).
bool may_be_built_in(std::string_view name) {
    // These are prefixes, not whole names: "MONTH" passes by "MON" and "HOUR2" by "HOUR", and a
    // leading digit passes too. Only a name that passes is handed to parse_interval_name.
    static constexpr std::string_view kStarts[] = {"SEC", "MIN", "HOUR", "HR",  "DAY", "WEEK", "TENDAY", "SEMI",
                                                   "MON", "QTR", "QUARTER", "YEAR", "YR", "OBS", "R445", "R454",
                                                   "R544"};
    const std::string n = upper(name);
    const auto starts = [&](std::string_view rest) {
        if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') return true;
        for (std::string_view s : kStarts)
            if (rest.starts_with(s)) return true;
        return false;
    };
    const std::string_view all(n);
    // The name is tried as written, then after a DT prefix, then after a T prefix. Example:
    // "DTMONTH" fails as written, since no entry starts "DT", and passes on "MONTH".
    return starts(all) || (all.starts_with("DT") && starts(all.substr(2))) ||
           (all.starts_with("T") && starts(all.substr(1)));
}

// "" when the data set LIB.MEMBER (or MEMBER) opens for reading (its handle
// in *handle when asked), else why not. What it opens is closed at the end
// of the next step.
std::string why_not_opened(std::string_view word, JobServices& services, void** handle = nullptr) {
    std::string why;
    const std::optional<DataSetName> name = data_set_name(word, &why);
    // An unreadable name is reported without opening anything.
    if (!name) return "not a data set name (LIBRARY.MEMBER or MEMBER)";
    void* opened = nullptr;
    // The data set is opened for input, and the services' reason for a failure is returned as is.
    if (!services.open(*name, JobServices::Mode::Input, &opened, &why)) return why;
    // The handle is stored only when the open succeeded, so a failed item leaves *handle as the
    // caller set it (nullptr in each caller here).
    if (handle != nullptr) *handle = opened;
    return "";
}

// A text that starts a sentence: its first letter upper case.
std::string sentence(std::string text) {
    // Only an ASCII lower-case first letter is raised; anything else is returned unchanged.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Collects problem texts in the order first added and drops repeats, so an item named twice in
// EVENTDS or INTERVALDS is reported once.
class Problems {
public:
    // False when the same text was added before.
    bool add(std::string text) {
        if (!seen_.insert(text).second) return false;
        list_.push_back(std::move(text));
        return true;
    }
    // Moves the list out but keeps seen_, so adding one of those texts again after take() still
    // returns false.
    std::vector<std::string> take() { return std::move(list_); }

private:
    std::set<std::string> seen_;
    std::vector<std::string> list_;
};

// Warnings about the entries of one option share one budget: this many,
// then one line for the rest.
constexpr std::size_t kEntryWarnings = 25;

void eventds_problems(std::string_view given, JobServices& services, Problems* out, std::vector<void*>* opened) {
    // The value is first wrapped in parentheses unless it starts with one, so a bare "A.B" is
    // checked as "(A.B)".
    const std::string value = eventds_value(given);
    const std::string_view v = trimmed(value);
    if (v.empty()) return;
    // Empty for a text under two characters; such a text is rejected by a check below before
    // inside is read.
    const std::string_view inside = v.size() < 2 ? std::string_view() : v.substr(1, v.size() - 2);
    // eventds_value guarantees a leading '(', so no parenthesis after index 0 means the closing
    // one is absent. Example: "(A B" gives npos here.
    if (v.find_first_of("()", 1) == std::string_view::npos) {
        out->add("EVENTDS \"" + shown_word(given) + "\" does not read: the ')' that ends its items is missing");
        return;
    }
    // Only one flat list is accepted: "(A) B" fails on its last character, and "(A (B))" fails on
    // the nested parentheses.
    if (v.size() < 2 || v.back() != ')' || inside.find_first_of("()") != std::string_view::npos) {
        out->add("EVENTDS \"" + shown_word(given) + "\" does not read: it is (ITEM ...), each item a data set, "
                 "DEFAULTS or NODEFAULTS");
        return;
    }
    for (std::string_view item : words_of(inside, " ")) {
        // DEFAULTS and NODEFAULTS are matched case-sensitively here, so a lower-case spelling is
        // tried as a data set.
        if (item == "DEFAULTS" || item == "NODEFAULTS") continue;
        void* handle = nullptr;
        std::string why = why_not_opened(item, services, &handle);
        // An item that opens can still be a problem when it has no _NAME_ variable.
        if (why.empty()) why = no_events_problem(handle);
        // A misspelt DEFAULTS or NODEFAULTS reads as a data set of WORK.
        if (!why.empty() && item.find('.') == std::string_view::npos) {
            static constexpr std::string_view kWords[] = {"DEFAULTS", "NODEFAULTS"};
            why += did_you_mean(item, kWords);
        }
        if (!why.empty()) out->add("EVENTDS item " + shown_word(item) + ": " + why);
        // Only the handles of items that opened and hold events reach the caller's list.
        if (why.empty() && opened != nullptr && handle != nullptr) opened->push_back(handle);
    }
}

void intervalds_problems(std::string_view given, JobServices& services, Problems* out) {
    // Parentheses, commas and equals signs all separate words, so "(A=X.Y, B=Z)" gives the pairs
    // A/X.Y and B/Z.
    const std::vector<std::string_view> words = words_of(given, " (),=");
    // An odd count leaves the last word unpaired. It is reported here and skipped by the loop
    // below, which reads only whole pairs.
    if (words.size() % 2 != 0) {
        out->add("INTERVALDS \"" + shown_word(given) + "\" does not read: it is (NAME=DATASET ...), " +
                 shown_word(words.back()) + " has no data set");
    }
    // said counts warnings actually added, and a repeated text does not count. unsaid counts those
    // past kEntryWarnings, which are reported as one line at the end. The syntax warning above is
    // outside this budget.
    std::size_t said = 0, unsaid = 0;
    const auto warn = [&](std::string text) {
        // From the 26th distinct entry warning on, texts are only counted.
        if (said >= kEntryWarnings) ++unsaid;
        else if (out->add(std::move(text))) ++said;
    };
    // The first entry of each name (upper case), and why each data set named
    // does not open ("" when it does): a data set is opened once however
    // many entries name it, and closed again at once.
    std::unordered_map<std::string, std::size_t> first_entry;
    // Keyed by the upper-case data set name, so spellings that differ only in case share one open
    // attempt.
    std::unordered_map<std::string, std::string> why_not;
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        const std::string entry = "INTERVALDS " + shown_word(words[i]) + "=" + shown_word(words[i + 1]);
        const std::string name = upper(words[i]);
        // A name given before keeps its first data set; a built-in name is
        // never a custom one.
        if (const auto [at, fresh] = first_entry.emplace(name, i); !fresh) {
            warn(entry + ": " + name + " is given before (" + shown_word(words[at->second]) + "=" +
                 shown_word(words[at->second + 1]) + "), so this entry is not used");
            continue;
        }
        IntervalDescriptor d{};
        // The length and prefix tests come first, so only a plausible name is parsed. A name that
        // parses as kIntCustom counts as custom and falls through.
        if (words[i].size() <= 21 && may_be_built_in(words[i]) && parse_interval_name(words[i], &d).code == 0 &&
            d.code != kIntCustom) {
            warn(entry + ": " + name + " is a built-in interval name, so this entry is not used");
            continue;
        }
        // try_emplace inserts an empty reason on first sight, and only then is the data set
        // opened.
        auto [known, fresh] = why_not.try_emplace(upper(words[i + 1]));
        if (fresh) {
            void* handle = nullptr;
            known->second = why_not_opened(words[i + 1], services, &handle);
            // Closed at once, because only whether it opens matters here.
            if (handle != nullptr) services.close(handle);
        }
        // A cached reason repeats the warning for every entry naming that data set, each entry
        // quoted in its own text.
        if (!known->second.empty()) warn(entry + ": " + known->second);
    }
    // The summary uses the plural wording for two or more hidden entries.
    if (unsaid > 0)
        out->add("the warning limit is reached: " + std::to_string(unsaid) + " more INTERVALDS " +
                 (unsaid == 1 ? "entry has a problem that is" : "entries have problems that are") + " not shown");
}

// Only options present in the statement change a setting. EVENTDS is stored in its parenthesized
// form, and the locale goes to the services rather than the host.
void apply(const Options& o, host::StandIn& host, JobServices& services) {
    if (o.eventds) host.set_eventds(eventds_value(*o.eventds));
    if (o.intervalds) host.set_intervalds(*o.intervalds);
    if (o.year_cutoff) host.set_year_cutoff(*o.year_cutoff);
    if (o.locale) services.set_locale(*o.locale);
}

// later: what a failed step leaves undone ("" when nothing is).
bool run_step(const Entry& e, const Step& step, JobServices& services, host::StandIn& host, std::FILE* messages,
              const char* later) {
    const std::string name = step_name(e);
    // Starts empty so the log and exit hooks below can ask tree->building() even before fill runs.
    std::unique_ptr<StepTree> tree = StepTree::empty();
    // Holds the end actions the driver registers through the context. finish runs them last-in
    // first-out, and because each is popped before it is called, an action added while another
    // runs is run as well.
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
            host.set_log_filter(nullptr);
        }
    } handler{host};
    // Null until the driver starts, so during building the filter keeps every message and no row
    // is added.
    StepContext* running = nullptr;
    host.set_log_place([&](std::string_view text) {
        // The place falls back to the step's own statement when neither the statement being built
        // nor the driver names one.
        Position at = e.at;
        const CheckedStatement* s = tree->building();
        if (s == nullptr && running != nullptr && running->handling) s = running->handling(text);
        if (s != nullptr) at = s->at;
        std::string row = running != nullptr && running->row ? running->row() : std::string();
        // A message that names its row itself does not get it twice.
        if (!row.empty() && text.find(row) != std::string_view::npos) row.clear();
        return "kalends: " + where(e.file, at) + ": " + (row.empty() ? "" : row + ": ");
    });
    // A message is kept unless the driver's context supplies keep and keep refuses it.
    host.set_log_filter([&](int32_t catalogue, int32_t number, std::string_view text) {
        return running == nullptr || !running->keep || running->keep(catalogue, number, text);
    });
    host.set_exit_handler([&](int32_t code) {
        // While the tree is still being built, the message names the statement being read;
        // afterwards it names only the step.
        if (const CheckedStatement* s = tree->building()) {
            std::fprintf(messages, "kalends: %s:%d:%d: %s ended by the host with code %d while its %s statement was read\n",
                         e.file.c_str(), s->at.line, s->at.column, name.c_str(), code, upper(s->word).c_str());
        } else {
            std::fprintf(messages, "kalends: %s ended by the host with code %d\n", name.c_str(), code);
        }
        std::fflush(messages);
        // Same order as a normal end: data sets ended as failed, end actions run, tree memory
        // released.
        services.end_step(false);
        finish();
        tree->release();
    });
    BuildError error;
    // On a build failure the driver never ran, so on_end is empty and only the step's data sets
    // need ending.
    if (!tree->fill(e, services, &error)) {
        std::fprintf(messages, "kalends: %s\nkalends: %s not run%s\n", error.text().c_str(), name.c_str(), later);
        services.end_step(false);
        return false;
    }
    StepContext context{host, e, step, *tree, name, on_end};
    running = &context;
    // A procedure without a driver counts as succeeding with status 0.
    const int32_t status = step.procedure->driver ? step.procedure->driver(context) : 0;
    // end_step is told whether the driver succeeded and answers whether every output data set
    // could be written. It runs before the end actions.
    const bool closed = services.end_step(status == 0);
    finish();
    tree->release();
    // A driver failure is reported in preference to a write failure, each with later appended.
    if (status != 0) {
        std::fprintf(messages, "kalends: %s failed%s\n", name.c_str(), later);
        return false;
    }
    if (!closed) {
        std::fprintf(messages, "kalends: %s failed: its output data sets cannot all be written%s\n", name.c_str(),
                     later);
        return false;
    }
    // Runs only when both the driver and the data-set close succeeded.
    if (context.once_written) context.once_written();
    return true;
}

// Reports the problems of the data-set options, from where they were set
// (null: the command line).
void report_options(const host::StandIn& host, JobServices& services, const Entry* set_by, std::FILE* messages) {
    // Both options are checked in one pass, so a problem text repeated between them is printed
    // once.
    for (const std::string& problem : data_set_option_problems(host.eventds(), host.intervalds(), services)) {
        if (set_by != nullptr) {
            std::fprintf(messages, "kalends: %s: warning: %s\n", where(set_by->file, set_by->at).c_str(), problem.c_str());
        } else {
            std::fprintf(messages, "kalends: warning: %s\n", problem.c_str());
        }
    }
}

// The session locale an OPTIONS statement set, when the rows of the EVENTDS
// data sets carry locales and none has it.
void report_locale(const host::StandIn& host, const Entry& set_by, std::FILE* messages) {
    // Without EVENTDS there are no rows whose locales could miss.
    if (!host.eventds()) return;
    // Empty when no row carries a locale, or when one matches the session locale ignoring case.
    const std::string unknown = RowLocales(*host.eventds()).unknown(host.locale());
    if (unknown.empty()) return;
    std::fprintf(messages, "kalends: %s: note: the session locale %s (OPTIONS LOCALE=)%s%s\n",
                 where(set_by.file, set_by.at).c_str(), shown_word(host.locale()).c_str(), unknown.c_str(),
                 std::string(kPredefinedLocales).c_str());
}

}  // namespace

std::string eventds_value(std::string_view given) {
    // Trimmed of spaces. An empty or already parenthesized value is returned as is, and any other
    // is wrapped. Example: " A.B C " becomes "(A.B C)".
    const std::string_view v = trimmed(given);
    if (v.empty() || v.front() == '(') return std::string(v);
    return "(" + std::string(v) + ")";
}

std::vector<std::string> data_set_option_problems(const std::optional<std::string>& eventds,
                                                  const std::optional<std::string>& intervalds, JobServices& services,
                                                  std::vector<void*>* event_data_sets) {
    // One Problems object serves both options, so EVENTDS problems come first and a text repeated
    // by INTERVALDS is dropped.
    Problems problems;
    if (eventds) eventds_problems(*eventds, services, &problems, event_data_sets);
    if (intervalds) intervalds_problems(*intervalds, services, &problems);
    return problems.take();
}

std::vector<std::string> event_names(void* handle) {
    std::vector<std::string> names;
    // Rows with an empty _NAME_ are skipped. Names are cut to 32 characters, then upper-cased, and
    // repeats are kept.
    host::each_row(handle, {"_NAME_"}, [&](int64_t, const std::vector<std::string_view>& cells) {
        if (!cells[0].empty()) names.push_back(upper(cells[0].substr(0, 32)));
    });
    return names;
}

std::vector<HolidayRow> eventds_holidays(std::string_view eventds, JobServices& services) {
    std::vector<HolidayRow> rows;
    const std::string value = eventds_value(eventds);
    const std::string_view v = trimmed(value);
    // After eventds_value only an empty value fails this test, giving no rows.
    if (v.size() < 2 || v.front() != '(' || v.back() != ')') return rows;
    // Items are split at spaces and parentheses. DEFAULTS and NODEFAULTS (case-sensitive) and
    // items that do not open are passed over without a message.
    for (std::string_view item : words_of(v.substr(1, v.size() - 2), " ()")) {
        void* handle = nullptr;
        if (item == "DEFAULTS" || item == "NODEFAULTS" || !why_not_opened(item, services, &handle).empty()) continue;
        host::each_row(handle, {"_NAME_", "_CLASS_", "_LOCALE_"},
                       [&](int64_t, const std::vector<std::string_view>& cells) {
                           const std::string kind = upper(cells[1]);
                           // Only rows with a name and a _CLASS_ that is empty, "." or DATEKEY
                           // (any case) count as holiday rows.
                           if (cells[0].empty() || !(kind.empty() || kind == "." || kind == "DATEKEY")) return;
                           // A "." locale is treated as missing and stored as empty.
                           HolidayRow row{upper(cells[0].substr(0, 32)),
                                          std::string(cells[2] == "." ? std::string_view() : cells[2])};
                           // The rows of one event come together: it is kept once.
                           if (rows.empty() || rows.back().name != row.name || rows.back().locale != row.locale)
                               rows.push_back(std::move(row));
                       });
    }
    return rows;
}

std::vector<std::string> eventds_data_sets(std::string_view eventds) {
    std::vector<std::string> items;
    const std::string value = eventds_value(eventds);
    // Unlike eventds_problems, this drops DEFAULTS and NODEFAULTS in any case. Example: "(X.A
    // defaults)" gives just X.A.
    for (const std::string_view item : words_of(value, " ()"))
        if (upper(item) != "DEFAULTS" && upper(item) != "NODEFAULTS") items.emplace_back(item);
    return items;
}

std::unordered_set<std::string> eventds_events(std::string_view eventds) {
    std::unordered_set<std::string> names;
#if KALENDS_HAVE_EVENT_JOBS
    // Read as a holiday call reads them, without a locale.
    if (trimmed(eventds).empty()) return names;
    // A null list means no names.
    EventList* list = events::new_datekey_list(nullptr, -1);
    if (list == nullptr) return names;
    list->kind = kEvListDatekeys;
    // The steps run in order: the data sets are read, each node's datekey data is taken, then the
    // events are built and their names gathered.
    if (list->input_chain != nullptr) {
        ZTSEVdsindata(list);
        for (DataSetNode* node = list->input_chain; node != nullptr; node = node->next) ZTSDKGetDKData(list, node);
        ZTSEVCreateEvents(list, nullptr);
        // Name lengths are clamped to 0..kEvNameRoom before the view is made.
        for (const EventItem* item = list->first; item != nullptr; item = item->next)
            names.insert(upper(std::string_view(item->name, static_cast<std::size_t>(std::clamp<int16_t>(
                                                                 item->name_length, 0, kEvNameRoom)))));
    }
    // The data sets are closed and the pools freed whether or not the list had an input chain.
    events::close_data_sets(list);
    events::delete_list_pools(list);
#else
    (void)eventds;
#endif
    return names;
}

RowLocales::RowLocales(std::string_view eventds) {
    for (const std::string& item : eventds_data_sets(eventds)) {
        // A data set that does not open is skipped without a message.
        const host::OpenedDataSet data_set = host::open_dataset(item, host::DataSetAccess::read);
        if (!data_set) continue;
        host::each_row(data_set.handle, {"_LOCALE_"}, [&](int64_t, const std::vector<std::string_view>& cells) {
            const std::string_view cell = trimmed(cells[0]);
            // Blank and "." cells are skipped. Each locale is kept once, ignoring case, in the
            // spelling first seen.
            if (!cell.empty() && cell != "." && upper_.insert(upper(cell)).second) written_.emplace_back(cell);
        });
        host::close_dataset(data_set.handle);
    }
}

std::string RowLocales::unknown(std::string_view locale) const {
    locale = trimmed(locale);
    // With no row locales there is nothing to compare against, so there is no note; a match
    // ignoring case also gives none.
    if (written_.empty() || upper_.count(upper(locale)) != 0) return {};
    std::vector<std::string_view> locales(written_.begin(), written_.end());
    // Suggestions are drawn from the spellings as written in the rows.
    return ": no row of the EVENTDS data sets has that locale" + did_you_mean(locale, locales);
}

std::string no_events_problem(void* handle) {
    // Its events are named by _NAME_: without it the data set gives none.
    int32_t number = 0;
    // A null handle is no problem. Otherwise _NAME_ counts as present when xvfind returns 0 with a
    // number of at least 1.
    if (handle == nullptr || (xvfind(handle, "_NAME_", 6, &number, 0) == 0 && number >= 1)) return {};
    return "data set " + host::dataset_name(handle) + " has no variable _NAME_, so it holds no events";
}

std::vector<RowProblem> event_row_problems(void* handle, const std::vector<std::string>& names) {
    // At most this many rows get their own text; the rest are summed in one closing row.
    constexpr std::size_t kMostNamed = 10;
    std::vector<RowProblem> out;
    std::size_t more = 0;
    const std::string data_set = host::dataset_name(handle);
    const std::unordered_set<std::string> known(names.begin(), names.end());
    // Past the rows named, a row is only counted: its text is not made.
    const auto counted = [&] {
        if (out.size() < kMostNamed) return false;
        ++more;
        return true;
    };
    const auto add = [&](int64_t line, std::string what, std::string keyname = {}) {
        out.push_back({"data set " + data_set + ", line " + std::to_string(line), std::move(what), std::move(keyname)});
    };
    static const char* const kColumns[] = {"_DATEINTRVL_", "_DTINTRVL_"};
    static const char* const kDurations[] = {"_DUR_BEFORE_", "_DUR_AFTER_"};
    host::each_row(handle, {"_NAME_", kColumns[0], kColumns[1], "_KEYNAME_", kDurations[0], kDurations[1]},
                   [&](int64_t line, const std::vector<std::string_view>& cells) {
                       // A count below 0 is no window: the event takes the date alone.
                       for (std::size_t k = 4; k < 6; ++k) {
                           const std::string text(cells[k]);
                           char* end = nullptr;
                           // Only a whole, finite, negative number is a problem. "-2" is one,
                           // while "" is skipped and "." and "-2x" fail the end check, all passing
                           // silently.
                           const double x = text.empty() ? 0 : std::strtod(text.c_str(), &end);
                           if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(x) || x >= 0 ||
                               counted())
                               continue;
                           add(line, std::string("the ") + kDurations[k - 4] + " value " + text + " of the event " +
                                         shown_word(cells[0]) + " is below 0, so it is taken as 0");
                       }
                       for (std::size_t k = 1; k < 3; ++k) {
                           const std::string_view text = cells[k];
                           if (text.empty() || text == ".") continue;
                           IntervalDescriptor d{};
                           const IntervalParse parse = parse_interval_name(text, &d);
                           // A value that parses with a nonzero code is fine. Otherwise the
                           // parse's own suggestion is preferred over interval_suggestion's.
                           if ((parse.code == 0 && d.code != 0) || counted()) continue;
                           const std::string suggestion =
                               parse.suggestion.empty() ? interval_suggestion(text) : parse.suggestion;
                           add(line, std::string("the ") + kColumns[k - 1] + " value " + quoted(text) +
                                         " of the event " + shown_word(cells[0]) +
                                         " names no interval, so its dates step by days" + suggestion);
                       }
                       const std::string_view key = cells[3];
                       // Empty and "." key names are not checked. A key problem also records the
                       // upper-case key for the caller.
                       if (key.empty() || key == "." || known_datekey(key, known) || counted()) return;
                       add(line,
                           "the _KEYNAME_ value " + quoted(key) + " of the event " + shown_word(cells[0]) +
                               " is no predefined holiday, season or datekey, so the event takes no dates from it" +
                               datekey_suggestion(key, names),
                           upper(key));
                   });
    // The summary row names the data set alone, with no line.
    if (more > 0)
        out.push_back({"data set " + data_set,
                       std::to_string(more) + (more == 1 ? " more row holds" : " more rows hold") +
                           " values their events cannot use as written"});
    return out;
}

int WarningBudget::take() {
    // Without an event list the budget keeps its own count against kDefaultWarningLimit.
    int64_t limit = kDefaultWarningLimit;
    int64_t* issued = &issued_;
#if KALENDS_HAVE_EVENT_JOBS
    if (list_ != nullptr) {
        // A negative list limit silences every warning.
        if (list_->warning_limit < 0) return -1;
        limit = list_->warning_limit;
        issued = &events::warnings_issued(list_);
    }
#endif
    if (*issued > limit) return -1;
    // Example with limit 25: counts 0 to 24 give 1, count 25 gives 0 and becomes 26, and every
    // later call gives -1.
    return (*issued)++ == limit ? 0 : 1;
}

bool WarningBudget::spent() const {
#if KALENDS_HAVE_EVENT_JOBS
    // Spent means the limit message has already had its turn, or the list's limit is negative.
    if (list_ != nullptr) return list_->warning_limit < 0 || events::warnings_issued(list_) > list_->warning_limit;
#endif
    return issued_ > kDefaultWarningLimit;
}

bool WarningBudget::say(std::string_view row, std::string_view text) {
    const int turn = take();
    if (turn < 0) return false;
    const std::string place = row.empty() ? std::string() : std::string(row) + ": ";
    // On the limit turn the standard limit message replaces the text, still after the row place.
    xpsprn("%s", (place + (turn > 0 ? std::string(text) : std::string(messages::kWarningLimit.text))).c_str());
    // True only when the given text itself was printed.
    return turn > 0;
}

std::set<std::string, std::less<>> log_event_row_problems(const std::vector<void*>& handles,
                                                          std::vector<std::string> names, WarningBudget* budget) {
    // A row may name an event of any of the data sets.
    for (void* handle : handles)
        for (std::string& name : event_names(handle)) names.push_back(std::move(name));
    // Sorted with a transparent comparator, so callers can look up string views without building
    // strings.
    std::set<std::string, std::less<>> keynames;
    for (void* handle : handles) {
        // Every data set is checked against the names of all of them.
        for (const RowProblem& problem : event_row_problems(handle, names)) {
            const std::string text = "WARNING: " + sentence(problem.what);
            // Without a budget, each data set prints up to kMostNamed row texts and its summary.
            if (budget == nullptr) xpsprn("%s", (problem.row + ": " + text).c_str());
            else if (!budget->say(problem.row, text)) continue;
            if (!problem.keyname.empty()) keynames.insert(problem.keyname);
        }
    }
    return keynames;
}

RefusedEventRows::RefusedEventRows() {
    // The host calls this for each row it refuses. True means the row is held here for tell();
    // false lets the host report it itself.
    host::set_refusal_teller([this](void* handle, int64_t line, const std::string& why) {
        // Another data set (a custom interval's table) tells its rows itself.
        int32_t number = 0;
        // A handle already seen is taken without looking for _NAME_ again.
        if (!data_sets_.contains(handle) && (xvfind(handle, "_NAME_", 6, &number, 0) != 0 || number < 1))
            return false;
        // The cells are read while the data set is open: once for all its rows.
        auto [at, added] = data_sets_.try_emplace(handle);
        if (added)
            host::each_row(handle, {"_NAME_", "_STARTDATE_", "_ENDDATE_"},
                           [&rows = at->second](int64_t row, const std::vector<std::string_view>& cells) {
                               rows.cells[row] = {std::string(cells[0]), std::string(cells[1]), std::string(cells[2])};
                               ++rows.named[upper(cells[0])];
                           });
        // The name is taken once, while the handle is still open.
        if (at->second.name.empty()) at->second.name = host::dataset_name(handle);
        held_.push_back({handle, line, why});
        return true;
    });
}

// Removes the teller, whose lambda holds this object's address.
RefusedEventRows::~RefusedEventRows() { host::set_refusal_teller(nullptr); }

void RefusedEventRows::tell(WarningBudget* budget) {
    // The rows of each event refused: when they are all its rows, the event goes too.
    std::map<std::pair<void*, std::string>, int64_t> refused;
    // A first pass counts refused rows per data set and event, so the second pass can tell whether
    // all of an event's rows went.
    for (const RefusedRow& r : held_) {
        const auto& cells = data_sets_[r.handle].cells[r.line];
        ++refused[{r.handle, upper(cells[0])}];
    }
    for (const RefusedRow& r : held_) {
        DataSetRows& rows = data_sets_[r.handle];
        const auto& cells = rows.cells[r.line];
        std::string what = sentence(r.why);
        // A date that is none: why, as a call says it.
        for (std::size_t k = 1; k < 3; ++k) {
            const std::string& date = cells[k];
            int32_t year = 0, month = 0, day = 0;
            char rest = 0;
            // A date is explained only when it is ten characters long, quoted in the reason, and
            // scans as year-month-day with nothing after. A trailing character would make sscanf's
            // count 4.
            if (date.size() != 10 || what.find("\"" + date + "\"") == std::string::npos ||
                std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3)
                continue;
            const std::string problem = date_problem(year, month, day);
            // A leading "is " is dropped from the problem text to fit inside the parentheses, and
            // only the first date that qualifies is explained.
            what += " (" + (problem.starts_with("is ") ? problem.substr(3) : problem) + ")";
            break;
        }
        what += ", so the row is left out";
        const std::string event = upper(cells[0]);
        // Example: an event with three rows, all three refused, is named as gone too. With two of
        // three refused, only the rows are named.
        if (!event.empty() && rows.named[event] == refused[{r.handle, event}])
            what += ", and with it the event " + shown_word(cells[0]);
        const std::string row = "data set " + rows.name + ", line " + std::to_string(r.line);
        // With a budget, a row may go unprinted once the limit is reached.
        if (budget != nullptr) budget->say(row, "WARNING: " + what + ".");
        else xpsprn("%s", (row + ": WARNING: " + what + ".").c_str());
    }
    // Cleared so a later tell starts fresh; the teller stays installed until destruction.
    held_.clear();
    data_sets_.clear();
}

int run_job(const Job& job, JobServices& services, std::FILE* messages) {
    host::StandIn& host = host::StandIn::current();
    // The options are checked before the step that follows where they were
    // set, when the job's libraries are assigned, or at the end of the job
    // when no step follows.
    bool unchecked = true;
    // Because unchecked starts true, command-line settings are checked before the first step,
    // located by this null set_by, until an OPTIONS statement sets EVENTDS or INTERVALDS.
    const Entry* set_by = nullptr;
    const Entry* locale_by = nullptr;  // an OPTIONS LOCALE= not yet checked
    for (auto it = job.entries.begin(); it != job.entries.end(); ++it) {
        const Entry& e = *it;
        if (const auto* library = std::get_if<Library>(&e.what)) {
            std::string why;
            // A library that cannot be assigned ends the job with status 1 before any later entry
            // runs.
            if (!services.assign_library(library->name, library->dir, &why)) {
                std::fprintf(messages, "kalends: %s: %s\n", where(e.file, e.at).c_str(), why.c_str());
                return 1;
            }
        } else if (const auto* options = std::get_if<Options>(&e.what)) {
            apply(*options, host, services);
            // Either data-set option moves the reported location to this statement.
            if (options->eventds || options->intervalds) {
                unchecked = true;
                set_by = &e;
            }
            if (options->locale) {
                // A locale change also sets unchecked, so the data-set options are checked again
                // before the next step.
                unchecked = true;
                locale_by = &e;
            }
        } else {
            // Checks come just before the step, and each change is checked only once.
            if (unchecked) report_options(host, services, set_by, messages);
            if (locale_by != nullptr) report_locale(host, *locale_by, messages);
            locale_by = nullptr;
            unchecked = false;
            // Decides the tail of a failure message: whether later steps are being skipped.
            const bool steps_follow = std::any_of(it + 1, job.entries.end(), [](const Entry& later) {
                return std::holds_alternative<Step>(later.what);
            });
            // A failed step ends the job with status 1.
            if (!run_step(e, std::get<Step>(e.what), services, host, messages,
                          steps_follow ? "; steps after this one did not run" : ""))
                return 1;
        }
    }
    // Settings no step followed are checked all the same.
    if (unchecked) report_options(host, services, set_by, messages);
    // A locale set after the last step is still checked here.
    if (locale_by != nullptr) report_locale(host, *locale_by, messages);
    return 0;
}

}  // namespace kalends::jobs
