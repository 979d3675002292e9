// Job files: reading them whole into steps, before anything runs.
//
// A job is a sequence of statements, each ended by ';'. Keywords are read in
// any case. Between statements and tokens, /* ... */ is a comment; a
// statement that starts with '*' is a comment up to the next ';'. Tokens:
//   words      a letter or '_' then letters, digits, '_' and '.' (MONTH2.3, LIB.MEMBER)
//   texts      "..." ("" stands for one quote; line breaks are kept)
//   numbers    12, -1.5, .5, 2e3
//   dates      2026-12-14 (days from 1960-01-01)
//   datetimes  2026-12-14T10:30:00[.fff] (seconds from 1960-01-01T00:00:00)
//   = ( ) ,    in options and lists
// Statements:
//   LIBRARY NAME "DIR";
//   OPTIONS EVENTDS="..." INTERVALDS="..." YEARCUTOFF=n LOCALE=name;
//   PROC NAME [options];  statements of that procedure...  [RUN;]
// A step is a PROC statement and the statements that follow it up to RUN,
// the next PROC, LIBRARY or OPTIONS statement or the end of its file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "kalends/jobs/procedure.h"
#include "kalends/parse_tree_abi.h"

struct EventList;

namespace kalends::jobs {

struct Position {
    int32_t line = 1;    // 1-based
    int32_t column = 1;  // 1-based, in bytes
};

// "FILE:LINE:COLUMN" of a place in a job file.
std::string where(const std::string& file, Position at);

// A value of a statement: a scalar or a list (whose items may be lists one
// level deep, as date groups are).
struct Value {
    enum class Kind : uint8_t { Word, Text, Number, Date, Datetime, List };
    Kind kind = Kind::Word;
    std::string text;     // Word as written, Text decoded; the lexeme of numbers
    double number = 0;    // Number, Date (days), Datetime (seconds)
    std::vector<Value> items;
    Position at;

    bool numeric() const { return kind == Kind::Number || kind == Kind::Date || kind == Kind::Datetime; }
};

// A word or value of a statement checked against its table.
struct Setting {
    const OptionSpec* spec = nullptr;
    std::optional<Value> value;  // none for a flag word
    Position at;                 // of the option word or the value
};

struct CheckedStatement {
    const StatementSpec* spec = nullptr;
    std::string word;  // as written
    Position at;
    std::vector<Setting> settings;
};

struct StepContext;
using Driver = std::function<int32_t(StepContext& step)>;
// The grammar action the host calls while it reads a statement:
// (an argument not read, token record, action record).
using GrammarAction = int32_t (*)(void* unused, const ActionToken* token, const ActionRecord* action);

struct Procedure {
    const ProcedureSpec* spec = nullptr;
    Driver driver;
    GrammarAction action = nullptr;  // none: DateGroups options are only written
};

// Procedure name -> table and driver.
class Registry {
public:
    void add(Procedure procedure);
    const Procedure* find(std::string_view name) const;  // any case
    std::vector<std::string_view> names() const;         // as the tables spell them

private:
    std::map<std::string, Procedure, std::less<>> procedures_;
};

struct Library {
    std::string name;  // upper case
    std::string dir;
};

struct Options {
    std::optional<std::string> eventds;
    std::optional<std::string> intervalds;
    std::optional<int32_t> year_cutoff;
    std::optional<std::string> locale;
};

struct Step {
    const Procedure* procedure = nullptr;
    int32_t number = 0;                       // 1-based over the whole job
    std::vector<CheckedStatement> statements;  // the PROC statement first
};

struct Entry {
    std::string file;
    Position at;
    std::variant<Library, Options, Step> what;
};

struct Job {
    std::vector<Entry> entries;
};

struct ReadError {
    std::string file;
    Position at;          // line 0: the file as a whole
    std::string message;  // names the offending word

    // FILE:LINE:COLUMN: message (FILE: message for the file as a whole)
    std::string text() const;
};

// The most bytes a job file holds: reading one takes memory in proportion.
constexpr std::size_t kJobFileMax = std::size_t{4} << 20;

// Reads one job file's text and appends its entries to *job. Dates are read
// with the host's date service, so a stand-in host must be in charge.
// Steps are numbered on from the steps already in *job. On an error nothing
// is appended; a text past kJobFileMax bytes is refused whole.
std::optional<ReadError> read_job(std::string_view text, const std::string& file, const Registry& registry, Job* job);

// The longest libref and member names.
constexpr std::size_t kLibrefMax = 8;
constexpr std::size_t kMemberMax = 32;

// Whether name is a valid libref (1-8) or member (1-32): letters, digits and
// '_', not starting with a digit.
bool valid_name(std::string_view name, std::size_t longest);

// LIB.MEMBER or MEMBER (libref empty), checked; nullopt and *error when not valid.
struct DataSetName {
    std::string libref;  // upper case, empty for a one-level name
    std::string member;  // upper case
};
std::optional<DataSetName> data_set_name(std::string_view word, std::string* error);

// EVENTDS as the command takes it: a value without its parentheses gets
// them, as INTERVALDS may be written with or without them.
std::string eventds_value(std::string_view given);
// What is wrong with EVENTDS and INTERVALDS values, each problem once: a
// value that does not parse, an item that names no data set that opens
// through services (an EVENTDS data set that opens stays open until services
// end a step; an INTERVALDS one is opened once, however many entries name
// it, and closed at once). The warnings about INTERVALDS entries share one
// budget: 25, then one line counting the rest. With
// event_data_sets, the handles of the EVENTDS data sets that open and hold
// events are appended to it.
class JobServices;
std::vector<std::string> data_set_option_problems(const std::optional<std::string>& eventds,
                                                  const std::optional<std::string>& intervalds, JobServices& services,
                                                  std::vector<void*>* event_data_sets = nullptr);

// The _NAME_ values of an open event data set, upper case.
std::vector<std::string> event_names(void* handle);
// The holidays the EVENTDS data sets (as the command takes the value) add
// to the predefined ones: each DATEKEY row and row without a _CLASS_, its
// name upper case and its _LOCALE_ ("" for none), the rows of one event
// once. Data sets that do not open through services give none.
struct HolidayRow {
    std::string name;
    std::string locale;
};
std::vector<HolidayRow> eventds_holidays(std::string_view eventds, JobServices& services);

// The data-set items of the EVENTDS value (the command's form of it), as
// written: DEFAULTS and NODEFAULTS left out.
std::vector<std::string> eventds_data_sets(std::string_view eventds);

// The names (upper case) of the events a holiday call finds in the EVENTDS
// data sets (the command's form of the value): a name whose rows were all
// skipped is none. Empty without the event engine.
std::unordered_set<std::string> eventds_events(std::string_view eventds);

// The locales the rows of the EVENTDS data sets carry (the command's form
// of the option's value), read once: distinct in any case, as first written.
class RowLocales {
public:
    explicit RowLocales(std::string_view eventds);
    // No data set is given, or none of their rows carries a locale: no
    // locale selects anything, so none is noted.
    bool empty() const { return written_.empty(); }
    // "" when a row has the locale (or none carries one), else ": no row of
    // the EVENTDS data sets has that locale" with the closest row locale.
    std::string unknown(std::string_view locale) const;

private:
    std::unordered_set<std::string> upper_;
    std::vector<std::string> written_;
};
// "data set LIB.MEMBER has no variable _NAME_, so it holds no events" for an
// open event data set without _NAME_, else "".
std::string no_events_problem(void* handle);
// What the rows of an open event data set hold that the events cannot use
// as written, each as "data set LIB.MEMBER, line N: " and what: an interval
// text naming no interval (the range then steps by days), with the closest
// interval name; a _KEYNAME_ that is no predefined holiday, season or event
// of names (upper case), with the closest one. At most a few rows are named,
// then how many more there are.
struct RowProblem {
    std::string row;
    std::string what;
    std::string keyname;  // the _KEYNAME_ value it names unknown, upper case; else ""
};
std::vector<RowProblem> event_row_problems(void* handle, const std::vector<std::string>& names);

// The warnings about an event list's events and rows, those the host says
// as those the engine says, draw on one budget: 25 lines, then the line
// saying the limit is reached in place of the 26th, then nothing. In a step
// it is the list's own budget (shared with the engine); the calls of one
// command share one of their own.
class WarningBudget {
public:
    WarningBudget() = default;
    // From now on, the budget of the list (nothing is said for a quiet one).
    void follow(EventList* list) { list_ = list; }
    // Logs "row: WARNING: ..." (row may be "") while the budget allows, or
    // the limit line in its place; false when the text was not logged.
    bool say(std::string_view row, std::string_view text);
    // What say does without logging: 1 the text is to be said, 0 the limit
    // line goes in its place, -1 nothing is said.
    int take();
    // Whether nothing more is said.
    bool spent() const;

private:
    EventList* list_ = nullptr;
    int64_t issued_ = 0;
};

// Logs the event_row_problems of open event data sets, each as the event
// engine logs a row's warning ("data set LIB.MEMBER, line N: WARNING: The
// ..."); a row's _KEYNAME_ may name an event of any of them or of names.
// The lines draw on budget when one is given. The _KEYNAME_ values it said
// are unknown, upper case.
std::set<std::string, std::less<>> log_event_row_problems(const std::vector<void*>& handles,
                                                          std::vector<std::string> names,
                                                          WarningBudget* budget = nullptr);

// While it lives, the rows the data-set layer refuses are held instead of
// logged (each once a step), and tell() logs those held as the event engine
// logs a row's warning: why, for an impossible date why it is none, that the
// row is left out and, when no other row of its data set names its event,
// that the event goes with it. Only rows of event data sets (with _NAME_)
// are held.
class RefusedEventRows {
public:
    RefusedEventRows();
    ~RefusedEventRows();
    RefusedEventRows(const RefusedEventRows&) = delete;
    RefusedEventRows& operator=(const RefusedEventRows&) = delete;
    // Logs the rows held, drawing on budget when one is given.
    void tell(WarningBudget* budget = nullptr);

private:
    struct RefusedRow {
        void* handle;
        int64_t line;
        std::string why;  // as the layer gives it
    };
    struct DataSetRows {
        std::string name;                                              // LIB.MEMBER
        std::unordered_map<int64_t, std::array<std::string, 3>> cells;  // by line: _NAME_ and the two dates
        std::unordered_map<std::string, int64_t> named;                // rows per event, upper case
    };
    std::vector<RefusedRow> held_;
    std::unordered_map<void*, DataSetRows> data_sets_;
};

// "step N (PROC NAME at FILE:LINE:COLUMN)"
std::string step_name(const Entry& entry);

}  // namespace kalends::jobs
