// Libraries and data sets of the stand-in host, for C++ callers (the job
// runner, the command, tests). Plug-ins reach the same data sets through the
// host services of vectors 212 and 48 (kalends/datasets_abi.h).
//
// A library is a directory. A data set LIB.MEMBER is the file
// DIR/member.csv (RFC 4180, UTF-8, a header row of variable names) with an
// optional Frictionless Data descriptor DIR/member.resource.json beside it.
// Names are case-insensitive and files lower case. A one-level name lives in
// WORK, a fresh temporary directory made on first use and removed with the
// stand-in (and when the host ends a step).
//
// Output data sets are written to a temporary file in the library directory
// and renamed into place (descriptor too) when they are closed, under the
// library's lock; until then the old member stays as it was, and readers
// opened on it keep reading it. Readers open a member's CSV and descriptor
// under the same lock, so they never see one writer's CSV with another's
// descriptor.
//
// Every function acts on the stand-in in charge (StandIn::current()) and
// never throws; errors come back as texts fit for the user.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/datasets_abi.h"

namespace kalends::host {

// ---- Names ----

// A libref: 1 to 8 letters, digits or underscores, not starting with a digit.
bool valid_libref(std::string_view name);
// A member or variable name: the same with 1 to 32 characters.
bool valid_member_name(std::string_view name);

// ---- Libraries ----

struct Library {
    std::string name;       // upper case
    std::string directory;  // as assigned
};

// Assigns (or reassigns) the library NAME to an existing directory.
// Returns "" on success, else the message, e.g.
//   library name "1X" is not valid (1 to 8 letters, digits or underscores, not starting with a digit)
//   library MYLIB: the directory "/no/such" does not exist
// WORK cannot be reassigned.
std::string assign_library(std::string_view name, std::string_view directory);

// The libraries assigned so far (WORK included once it has been made), by name.
std::vector<Library> libraries();

// ---- Data sets ----

enum class DataSetAccess { read, write };

struct OpenedDataSet {
    void* handle = nullptr;  // the host data-set handle, as xoopen hands it out
    std::string error;       // "" when handle is set
    explicit operator bool() const { return handle != nullptr; }
};

// Opens "LIB.MEMBER" or "MEMBER" (WORK). Reading needs the member to exist;
// writing creates or replaces it when the handle is closed. The handle is the
// one the services take (xvfind, xvgeti, xvputi, xoclose, ...), so a job
// runner stores it in the parse tree as it stands.
OpenedDataSet open_dataset(std::string_view name, DataSetAccess access);

// Closes a handle as xoclose does: an output data set is renamed into place
// (0), or, when it cannot be, left as it was (negative status, message in the
// stand-in's log). Closing a closed handle does nothing and answers 0.
int32_t close_dataset(void* handle);

// Whether two assigned libraries (names as given, "" for WORK) are one
// directory, whatever names (or symbolic links) lead there: nullopt, with
// why naming the directory, when the identity of one cannot be read. A
// library not assigned (or WORK not yet made) is no other's directory.
std::optional<bool> same_library(std::string_view a, std::string_view b, std::string& why);

// "LIB.MEMBER" of a handle (also after it was closed); "" for an unknown handle.
std::string dataset_name(void* handle);

// "data set LIB.MEMBER, line N": the input observation a reader holds, read last of
// all and not yet passed by the end of its data, a rewind or a close; "" when
// there is none.
std::string row_being_read();
// Whether a message (catalogue, number) is one the event engine logs about a
// row (or a column) of an event data set it reads.
bool is_event_row_message(int32_t catalogue, int32_t number);

// A row an input refuses is told once a step (a "data set LIB.MEMBER, line
// N: ..." error), however often the step reads it. While a teller is set it
// is handed the row first (the input's handle, the line and why it is
// refused); the row is not logged when the teller answers that it told it.
void set_refusal_teller(std::function<bool(void* handle, int64_t line, const std::string& why)> teller);

// Reads every row of an input anew, apart from the handle's own reading:
// for each, its line and the cells of the named columns, blanks trimmed
// ("" for a column the data set lacks). False when the input cannot be read.
bool each_row(void* handle, const std::vector<std::string>& columns,
              const std::function<void(int64_t line, const std::vector<std::string_view>& cells)>& row);

// Why writing the output data set failed: "" while every row was written
// (and for inputs and unknown handles). Such an output is never put in place.
std::string write_failure(void* handle);

// How many writes, reads and cuts of utility files have failed so far. A
// writer that turns columns into rows through them leaves rows out after one.
uint64_t utility_failures();
// Names the output data set ("LIB.MEMBER") that utility files are being
// written for, asked once when one of them fails so that its message names
// the data set; "" or no function when none is known.
void set_utility_output(std::function<std::string()> output);

// For a character variable (1-based number) of an input whose type its cells
// gave: the first cell that is not a number, date or missing value, as
//   line 3: "n/a"
// "" for any other variable. *hint, when asked for, receives how to write
// that cell when it writes a date another way (kalends/date_hint.h), else "".
std::string first_text_cell(void* handle, int32_t number, std::string* hint = nullptr);

// Closes every data set still open and every utility file. A job runner
// calls it at the end of a step. The outputs go in place together: all are
// written and synced first, and when one cannot be put in place those put in
// place are put back (each output left as it was is logged so). Returns 0,
// or a negative status when an output is not in place.
int32_t close_all_datasets();

// What the stand-in does when the host ends a step (xexit): every output
// being written is dropped (its temporary files removed, the member stays as
// it was), inputs and utility files are closed, and WORK is removed.
void abandon_all_datasets();

// BY-group views. Makes an input handle a view of one BY group at a time over
// the named variables (consecutive observations with equal values): reads end
// (end of data) at the end of the current group, xbyrwnd returns to its first
// observation, next_by_group moves to the next group. The first group is
// current after the call. Returns "" or the message.
std::string set_by_groups(void* handle, const std::vector<std::string>& variables);
// Moves the view to the next group; false when there is none.
bool next_by_group(void* handle);

}  // namespace kalends::host
