// Private state of the stand-in's libraries, data sets and utility files,
// shared by datasets.cpp (files and the C++ API) and dataset_services.cpp
// (the host services).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "commit.h"
#include "csv_file.h"
#include "kalends/datasets.h"
#include "standin_impl.h"

namespace kalends::host {

struct Variable {
    std::string name;  // as written
    std::string key;   // upper case, for lookups
    bool numeric = true;
    int32_t length = 8;
    std::string label;
    std::string format;  // upper case, without width
    int16_t width = 0;
    int16_t decimals = 0;
    bool inferred = false;   // type read from the cells, not from a descriptor
    std::string not_value;   // inferred as text: the first cell that is not a value, e.g. line 3: "n/a"
    std::string not_value_hint;  // and, when it writes a date another way, how to write it
    // No cell holds a value: reported numeric, bound as whichever kind a
    // reader asks for (a missing number, or a text: blank or "." as the cell
    // is written, as a text variable reads it).
    bool untyped = false;
    // The descriptor's type: a cell that does not fit it refuses its row.
    enum class Declared { none, number, integer, date, datetime, string } declared = Declared::none;
    // The descriptor's spellings of missing values that a cell of this
    // variable may take (besides the host's own, for numbers).
    std::vector<std::string> missing;
};

enum class Temporal { none, date, datetime };
Temporal temporal_of(std::string_view format);

struct Schema {
    std::string label;
    std::vector<Variable> vars;  // only added to
    int find(std::string_view name) const;   // index, or -1

    // Upper-case names of vars[0, indexed) to their first index, brought up
    // to date by each lookup.
    mutable std::unordered_map<std::string, int> index_;
    mutable std::size_t indexed_ = 0;
};

struct LibraryDir {
    std::string name;       // upper case
    std::string directory;  // as assigned
    int fd = -1;            // the directory, opened once
    bool temporary = false; // WORK: removed with the store
    ~LibraryDir();
};

struct DataSet;

struct Transfer {
    HostTransfer head{};
    DataSet* ds = nullptr;
    bool output = false;
    bool live = true;
    struct Binding {
        int var;
        char* buffer;
        int32_t width;
        bool as_text = false;  // a text bound to an untyped variable
    };
    std::vector<Binding> bindings;
    int32_t name_width = 32;
    VariableAttributes pending{};
};

struct DataSet {
    HostDataSet head{};
    uint64_t generation = 0;  // tells the data sets a recycled slot held apart
    std::string libref;  // upper case
    std::string member;  // upper case
    std::shared_ptr<LibraryDir> lib;
    bool output = false;
    bool open = true;
    Schema schema;
    double created = 0;
    double modified = 0;

    // Input.
    std::unique_ptr<csv::Reader> reader;
    int csv_fd = -1;      // the file the reader reads (the reader's own)
    int64_t count = -1;   // observations; -1 until known
    int64_t current = -1; // 0-based index of the current observation
    int64_t next = 0;     // 0-based index of the observation the next read gives
    csv::Record record;
    std::vector<double> num;        // current values of numeric variables
    std::vector<std::string> text;  // current values of character variables (padded)
    std::vector<int> by;            // BY variables of a BY-group view
    int64_t group_start = 0;
    std::vector<std::string> group_key;
    bool group_ended = false;
    std::vector<bool> cut_noted;    // a cut of the variable's values has been noted

    // Output.
    std::string temp_name;  // the CSV being written, in the library directory
    int out_fd = -1;
    std::string out;        // bytes not yet written
    bool header_written = false;
    bool defined = false;   // xvpute called
    int64_t written = 0;
    struct Source {
        void* buffer = nullptr;  // bound buffer
        int32_t width = 0;
        DataSet* input = nullptr;  // or the current observation of an input variable
        uint64_t input_generation = 0;
        int input_var = -1;
    };
    std::vector<Source> sources;  // one per variable
    std::string write_error;      // the first failure; such an output is never put in place
    csv::ContentHash written_hash;  // of the bytes written to temp_name
    int64_t written_bytes = 0;      // and their number
    std::string json_temp;        // the descriptor made for it when it is put in place
    int64_t json_bytes = 0;       // the size of the descriptor written there
    std::string restored;         // versions its cleaning put back in place, as the messages name them
    int json_fd = -1;

    std::deque<Transfer> transfers;  // made on this data set; they go with it
};

struct Channel {
    int fd = -1;
    int64_t position = 0;
    bool open = true;
    std::string directory;  // where it was made
    int unmade = 0;         // why it could not be made (an errno): every transfer fails so
};

struct DataStore {
    // Closed data sets keep their slot (name, head, closed state) until
    // kKeptClosed more have closed; then the slot is reused, so the store
    // holds no more slots than were open at once plus kKeptClosed, and a
    // handle stays recognised as closed for that long.
    static constexpr std::size_t kKeptClosed = 64;

    std::vector<std::shared_ptr<LibraryDir>> libraries;
    std::deque<DataSet> datasets;  // the slots; stable addresses
    std::deque<DataSet*> closed;   // closed slots, oldest first
    std::vector<DataSet*> unused;  // slots of opens that failed: no handle went out
    uint64_t generations = 0;
    std::deque<Channel> channels;
    std::unordered_map<const void*, DataSet*> by_handle;
    std::unordered_map<const void*, Transfer*> by_transfer;
    std::unordered_map<const void*, Channel*> by_channel;
    uint64_t temp_counter = 0;
    // Notes on the data sets' descriptors given in this step: each is given
    // once, however often a step opens the data set.
    std::unordered_set<std::string> notes_given;
    // Rows refused in this step, as told: each refusal is told once, however
    // often a step reads the row; to the teller when one is set.
    std::unordered_set<std::string> rows_refused;
    std::function<bool(void*, int64_t, const std::string&)> refusal_teller;
    uint64_t channel_failures = 0;  // failed writes, reads and cuts of utility files
    std::function<std::string()> utility_output;  // see set_utility_output
    // The last failure of an opening or a variable service with its reason,
    // for the status log (xprrlog) to print; an opening starts afresh.
    int32_t failure_status = 0;
    std::string failure_detail;
    // The last failure was logged with its reason by the data-set layer (a
    // failed write): the status log adds nothing.
    bool failure_told = false;
    // Why data sets did not open, as open_dataset gave it to a caller that
    // tells the user, by "LIB.MEMBER": when a plug-in's opening fails for the
    // same reason, the status log does not tell it again. An opening that
    // succeeds takes its data set out.
    std::unordered_map<std::string, std::string> open_failures_told;
    // The input whose observation a reader read last, while that observation
    // is current: null after any other read, the end of its data, a rewind,
    // a repositioning or its closing.
    DataSet* row_read = nullptr;

    ~DataStore();

    std::shared_ptr<LibraryDir> library(std::string_view name, std::string& error);
    DataSet* dataset(const void* handle);
    Transfer* transfer(const void* handle);

    // A slot for a data set being opened: unused, the oldest closed one past
    // kKeptClosed (its transfers forgotten), or a new one.
    DataSet& slot();
    // Opens LIB.MEMBER (libref "" = WORK); null and the message on failure.
    DataSet* open(std::string_view libref, std::string_view member, bool output, std::string& error);
    // Closes; an output is committed (0) or dropped (negative, logged).
    int32_t close(DataSet& ds, bool commit);
    // Closes data sets together: the outputs among them are put in place
    // together (every one written and synced before the first is put in
    // place; when one cannot be, those put in place are put back). 0, or a
    // negative status when an output is not in place (each logged).
    int32_t close_together(std::span<DataSet* const> sets, bool commit);

    // Input: reads the next observation (0, kStatusEndOfData or a negative status).
    int32_t read_next(DataSet& ds);
    // Positions the next read at observation index (0-based); false past the end.
    bool point(DataSet& ds, int64_t index);
    int64_t observations(DataSet& ds);  // counts them on first use; -1 on a read error
    void rewind(DataSet& ds);
    bool next_group(DataSet& ds);

    // Output.
    int32_t write_row(DataSet& ds);

    // Keeps a failure that the layer has logged with its reason (the status
    // log adds nothing to it); the status.
    int32_t told_failure(int32_t status);
    // Keeps why LIB.MEMBER (libref "" = WORK) did not open as told, or, with
    // an empty reason, forgets it.
    void keep_open_failure_told(std::string_view libref, std::string_view member, const std::string& why);
    // Whether why is what was told of LIB.MEMBER not opening.
    bool open_failure_told(std::string_view libref, std::string_view member, const std::string& why) const;
};

// A name in lower case (a member's files) and a text between double quotes
// (a file in a message).
std::string lower(std::string_view s);
std::string in_quotes(std::string_view s);

// Opens a member file of the library for reading: never through a symbolic
// link, only a regular file. -1 with errno set when it cannot be (EINVAL
// for a file that is not a regular one). Its state goes to *st when given.
int open_member_file(const LibraryDir& lib, const std::string& file, struct stat* st = nullptr);
// Why `file` (with `what: ` before it unless what is empty) cannot be opened
// so.
std::string open_failure(const std::string& what, const std::string& file, int err);

// Whether the descriptor open on json_fd (the file `json`) records the size
// and hash of the CSV open on csv_fd (the file `csv`): fits, differs, silent
// when it was read and records neither (or is no descriptor), or
// unreadable, with why naming the file and the reason, when either cannot be
// read. Both are read through their descriptors from their start.
enum class Fit { fits, differs, silent, unreadable };
Fit descriptor_fit(int json_fd, const std::string& json, int csv_fd, const std::string& csv, std::string& why);

// "LIB.MEMBER" of a data set, as the layer's messages name it.
std::string where(const DataSet& ds);
// What a failed write of an output says after "data set LIB.MEMBER cannot
// be written: ": the file (as its name and directory) and the reason.
std::string file_failure(const std::string& file, const std::string& directory, int err);
// The name a library is kept under: upper case, WORK for none.
std::string library_key(std::string_view name);
// Logs a message of the data-set layer (catalogue 0).
void log_dataset_error(const std::string& text);
// Logs a note of the data-set layer (catalogue 0).
void log_dataset_note(const std::string& text);
// Logs it unless the store has given it in this step.
void log_dataset_note_once(DataStore& store, const std::string& text);
void log_dataset_warning_once(DataStore& store, const std::string& text);
// The reason of the data-set layer's last failure when it failed with this
// status, taken once: the failure is then told, so that the next status log
// of it says nothing more; empty otherwise.
std::string take_dataset_failure(uint32_t status);
// Whether the data-set layer's last failure, with this status, is one it
// logged with its reason (so however often it is asked, until the next
// failure).
bool take_told_dataset_failure(uint32_t status);
// Notes, once per variable of an input, that its values are cut to `to`
// characters, naming the line of the first one: when value holds more than
// that besides trailing blanks.
void note_cut(DataSet& ds, std::size_t var, std::string_view value, std::size_t to, int64_t line);
// Makes a character variable of an input, typed by its cells, numeric.
void read_as_numbers(DataSet& ds, int32_t var);

}  // namespace kalends::host
