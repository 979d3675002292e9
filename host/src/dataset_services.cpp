// The host services of data sets (vector 212), utility files and variable
// attributes (vector 48), two-level names (znamdiv) and the session
// locale (vector 21).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "datasets_impl.h"
#include "kalends/shown_word.h"
#include "slots.h"

namespace kalends::host {

namespace {

// Turns a fixed-width field of `length` bytes into text. Everything from the first NUL on is
// dropped, and then the leading and trailing blanks. Tabs are kept. Null text, a length of 0 or
// less, or an all-blank field gives an empty string. For example, "  AB  " with length 6 gives
// "AB", and "AB\0CD" with length 5 gives "AB".
std::string trimmed(const char* text, int64_t length) {
    if (text == nullptr || length <= 0) return {};
    std::string_view s(text, static_cast<std::size_t>(length));
    const std::size_t nul = s.find('\0');
    if (nul != std::string_view::npos) s = s.substr(0, nul);
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// Copies text into a field of `room` bytes, blank padded; the length copied.
int16_t put_padded(char* field, std::size_t room, std::string_view text) {
    // A text longer than the field is cut to `room` bytes, so the length returned is never more
    // than room. With room 8 and "LIBRARY12", the field holds "LIBRARY1" and 8 is returned. An
    // empty text leaves the field all blank with length 0.
    const std::size_t n = std::min(room, text.size());
    std::memcpy(field, text.data(), n);
    std::memset(field + n, ' ', room - n);
    return static_cast<int16_t>(n);
}

// A handle is usable here only when the store knows it and its data set is still open. A closed
// data set that the store keeps for reuse gives null, and callers answer kStatusNotOpen.
DataSet* open_dataset_of(const void* handle) {
    DataSet* ds = current_store().dataset(handle);
    return ds != nullptr && ds->open ? ds : nullptr;
}

// A transfer is usable only while it is live and the data set it was made for is still open.
// close_together marks every transfer of a closing data set not live, so a handle kept past a
// close is refused here.
Transfer* live_transfer(const void* handle) {
    Transfer* t = current_store().transfer(handle);
    return t != nullptr && t->live && t->ds != nullptr && t->ds->open ? t : nullptr;
}

// The handle given to callers is the address of the new transfer's head. by_transfer maps that
// address back to the transfer, and both lookup paths (live_transfer and xvgett) go through it.
Transfer& new_transfer(DataStore& store, DataSet& ds, bool output) {
    Transfer& t = ds.transfers.emplace_back();
    t.head.magic = kHostTransferMagic;
    t.ds = &ds;
    t.output = output;
    store.by_transfer[&t.head] = &t;
    return t;
}

// A failure kept with its reason for the status log; the status.
int32_t failed(int32_t status, std::string detail) {
    // Keeps the status and its reason in the store, for take_dataset_failure to hand to the status
    // log later. failure_told false marks the reason as not yet logged. failed(0, {}) clears
    // whatever an earlier call kept, which is how xoopen starts.
    DataStore& store = current_store();
    store.failure_status = status;
    store.failure_detail = std::move(detail);
    store.failure_told = false;
    return status;
}

// ---- Vector 212: opening, closing, information ----

int32_t xoopen(void** handle, const HostOpenBlock* block) {
    // Without a place for the handle there is nothing to return. Once past this check, *handle is
    // null on every failure path.
    if (handle == nullptr) return kStatusBadArgument;
    *handle = nullptr;
    if (block == nullptr) return kStatusBadArgument;
    // Clears a failure kept from an earlier call, so that a later status log does not show a stale
    // reason for this open.
    failed(0, {});
    // The libref is a fixed 8-byte field. The member's length comes from the block and is held to
    // 0..32, so a negative or oversized length cannot read past the field.
    const std::string libref = trimmed(block->libref, 8);
    const std::string member = trimmed(block->member, std::clamp<int64_t>(block->member_length, 0, 32));
    std::string error;
    DataStore& store = current_store();
    // The data set is opened for output only when access is kOpenOutput. Any other access value
    // opens it for reading.
    DataSet* ds = store.open(libref, member, block->access == kOpenOutput, error);
    if (ds == nullptr) {
        // Why a data set does not open is told once.
        if (store.open_failure_told(libref, member, error)) return store.told_failure(kStatusDataSetFailed);
        return failed(kStatusDataSetFailed, std::move(error));
    }
    // A successful open forgets any reason kept for this name, so a later failure of the same name
    // is told again.
    store.keep_open_failure_told(libref, member, {});
    *handle = &ds->head;
    return 0;
}

// The close commits an output, because store.close is called with commit true. An unknown handle
// is not an error and gives 0, and the second argument is ignored.
int32_t xoclose(void* handle, int32_t) {
    DataStore& store = current_store();
    DataSet* ds = store.dataset(handle);
    return ds != nullptr ? store.close(*ds, true) : 0;
}

// Answers one item about an open data set. Most items copy a value to out and return 0. The
// observation count and the current line are both copied (when out is given) and returned, so
// callers may pass a null out for them.
int64_t xoinfo(void* handle, int32_t item, void* out) {
    DataSet* ds = open_dataset_of(handle);
    if (ds == nullptr) return kStatusNotOpen;
    switch (item) {
        case kInfoObservations:
        case kInfoObservationsExact: {
            // observations() may read the whole file once to count its rows. A negative count
            // means the file could not be read.
            const int64_t n = current_store().observations(*ds);
            if (n < 0) return failed(kStatusDataSetFailed, {});
            if (out != nullptr) std::memcpy(out, &n, sizeof n);
            return n;
        }
        case kInfoCreated:
        case kInfoModified:
            if (out == nullptr) return kStatusBadArgument;
            // Both times are doubles counted in seconds from 1960, as file_time in datasets.cpp
            // makes them from the file's or the clock's seconds.
            std::memcpy(out, item == kInfoCreated ? &ds->created : &ds->modified, sizeof(double));
            return 0;
        case kInfoLabel: {
            if (out == nullptr) return kStatusBadArgument;
            // The label goes into a zeroed DataSetLabel, blank padded, with the length put_padded
            // returns, which is cut to the size of the field.
            DataSetLabel label{};
            label.length = put_padded(label.text, sizeof label.text, ds->schema.label);
            std::memcpy(out, &label, sizeof label);
            return 0;
        }
        case kInfoSetLabel: {
            // Only an output takes a new label. descriptor_text writes it as the "title" when the
            // output is committed.
            if (out == nullptr || !ds->output) return kStatusBadArgument;
            DataSetLabel label{};
            std::memcpy(&label, out, sizeof label);
            // The caller's length is held to 0..256 and the text is trimmed, so padding blanks
            // never become part of the label.
            ds->schema.label = trimmed(label.text, std::clamp<int64_t>(label.length, 0, 256));
            return 0;
        }
        case kInfoLine: {
            // Before the first row is read, or after a rewind (current is -1), the line is 0.
            const int64_t line = ds->current >= 0 ? ds->record.line : 0;
            if (out != nullptr) std::memcpy(out, &line, sizeof line);
            return line;
        }
        case kInfoArea81: {
            if (out == nullptr) return kStatusBadArgument;
            // The area is zeroed first. Bytes 0..7 take the blank-padded libref and the next 32
            // bytes the blank-padded member. Any bytes past those stay zero.
            uint8_t area[kInfoArea81Size] = {};
            put_padded(reinterpret_cast<char*>(area), 8, ds->libref);
            put_padded(reinterpret_cast<char*>(area) + 8, 32, ds->member);
            std::memcpy(out, area, sizeof area);
            return 0;
        }
        default:
            return kStatusBadArgument;
    }
}

// ---- Vector 212: variables ----

int32_t xvfind(void* handle, const char* name, int64_t length, int32_t* number, int32_t) {
    // *number is 0 on every failure path, so a caller that ignores the status sees no variable.
    if (number != nullptr) *number = 0;
    DataSet* ds = open_dataset_of(handle);
    if (ds == nullptr) return kStatusNotOpen;
    if (number == nullptr) return kStatusBadArgument;
    // Schema::find compares upper-cased keys, so "age" finds a variable named AGE. The name is
    // trimmed of blanks first.
    const int i = ds->schema.find(trimmed(name, length));
    if (i < 0)
        return failed(kStatusNoSuchVariable, "data set " + where(*ds) + " has no variable " + shown_word(trimmed(name, length)));
    *number = i + 1;
    return 0;
}

// Turns a 1-based variable number into its schema entry. A number of 0, a negative number or one
// past the last variable gives null.
const Variable* variable_of(DataSet& ds, int32_t number) {
    if (number < 1 || static_cast<std::size_t>(number) > ds.schema.vars.size()) return nullptr;
    return &ds.schema.vars[static_cast<std::size_t>(number - 1)];
}

// Builds the whole VariableAttributes in a local copy and copies it out in one step. A caller's
// structure is only written on success.
int32_t xvname(void* handle, int32_t number, VariableAttributes* attributes) {
    DataSet* ds = open_dataset_of(handle);
    if (ds == nullptr) return kStatusNotOpen;
    const Variable* v = variable_of(*ds, number);
    if (v == nullptr || attributes == nullptr) return kStatusNoSuchVariable;
    VariableAttributes a{};
    a.type = v->numeric ? kVariableNumeric : kVariableCharacter;
    a.length = v->length;
    a.name_length = put_padded(a.name, sizeof a.name, v->name);
    // A variable with no format reports a format length of 0 and an all-blank field. The same
    // holds for the label below.
    a.format_length = v->format.empty() ? 0 : put_padded(a.format, sizeof a.format, v->format);
    if (v->format.empty()) std::memset(a.format, ' ', sizeof a.format);
    a.format_width = v->width;
    a.format_decimals = v->decimals;
    a.label_length = v->label.empty() ? 0 : put_padded(a.label, sizeof a.label, v->label);
    if (v->label.empty()) std::memset(a.label, ' ', sizeof a.label);
    std::memcpy(attributes, &a, sizeof a);
    return 0;
}

// Only a data set opened for reading gives read transfers. An output answers kStatusNotOpen.
int32_t xvgeti(void* handle, int32_t, void** transfer) {
    if (transfer != nullptr) *transfer = nullptr;
    DataSet* ds = open_dataset_of(handle);
    if (ds == nullptr || ds->output) return kStatusNotOpen;
    if (transfer == nullptr) return kStatusBadArgument;
    *transfer = &new_transfer(current_store(), *ds, false).head;
    return 0;
}

// Binds variable `number` to buffer. The type the caller expects is the
// seventh argument (kVariableNumeric or kVariableCharacter), or with 0 the
// width: 8 a number, any other width a text. A mismatch binds nothing. A
// variable no cell gives a value binds as either kind: as a text it is
// blank, or "." where the cell is.
int32_t xvgetd(void* transfer, int32_t number, int32_t, void* buffer, int32_t width, int32_t, int32_t type, int32_t) {
    Transfer* t = live_transfer(transfer);
    if (t == nullptr || t->output) return kStatusNotOpen;
    const Variable* v = variable_of(*t->ds, number);
    if (v == nullptr) return kStatusNoSuchVariable;
    if (buffer == nullptr || width <= 0) return kStatusBadArgument;
    // With type 0, or any value other than the two kinds, the width decides. For example, width 8
    // with type 0 asks for a number, and width 20 with type 0 asks for a text.
    const bool wants_number = type == kVariableNumeric || (type != kVariableCharacter && width == 8);
    // A variable made text by its cells is read as numbers when the caller
    // says it is numeric: a cell that is not a value then refuses its row.
    if (type == kVariableNumeric && width == 8 && !v->numeric && v->inferred) read_as_numbers(*t->ds, number - 1);
    // An untyped variable that is asked for as text is bound as text and skips the type check
    // below. Asked for as a number, it is numeric already and passes.
    const bool as_text = v->untyped && !wants_number;
    // A numeric variable asked for with width 4 fails with "is numeric and takes 8 bytes, not 4".
    // failed() keeps that reason for the status log.
    if (!as_text && (wants_number != v->numeric || (v->numeric && width != 8)))
        return failed(kStatusTypeMismatch, "the variable " + v->name + " of data set " + where(*t->ds) +
                                               (!v->numeric       ? " is a character variable, not numeric"
                                                : !wants_number ? " is numeric, not a character variable"
                                                                : " is numeric and takes 8 bytes, not " +
                                                                      std::to_string(width)));
    // Binding the same variable again replaces its earlier buffer, width and kind instead of
    // adding a second binding, so each variable is copied at most once per row.
    for (Transfer::Binding& b : t->bindings) {
        if (b.var == number - 1) {
            b.buffer = static_cast<char*>(buffer);
            b.width = width;
            b.as_text = as_text;
            return 0;
        }
    }
    // Bindings hold the 0-based schema index, which xyvget uses directly on num and text.
    t->bindings.push_back(Transfer::Binding{number - 1, static_cast<char*>(buffer), width, as_text});
    return 0;
}

// Only checks that the transfer is still live. Its bindings stay in effect until xvgett ends it.
int32_t xvgete(void* transfer) { return live_transfer(transfer) != nullptr ? 0 : kStatusNotOpen; }

// Ends a transfer even after its data set has closed, because it looks the handle up without the
// live check. From then on, live_transfer refuses the handle.
int32_t xvgett(void* transfer) {
    Transfer* t = current_store().transfer(transfer);
    if (t == nullptr) return kStatusNotOpen;
    t->live = false;
    return 0;
}

int32_t xvsele(void* handle) { return open_dataset_of(handle) != nullptr ? 0 : kStatusNotOpen; }

// ---- Vector 212: reading ----

int32_t xybyget(ReaderBlock* block) {
    // Reports the read both in the block and as the return value. On success, observation points
    // at the record just read; on any other status it is null.
    if (block == nullptr) return kStatusBadArgument;
    DataSet* ds = open_dataset_of(block->handle);
    int32_t status = kStatusNotOpen;
    // read_next may return kStatusRowRefused for a single bad row, and calling again goes on after
    // that row.
    if (ds != nullptr) status = current_store().read_next(*ds);
    block->observation = status == 0 ? static_cast<void*>(&ds->record) : nullptr;
    block->status = status;
    return status;
}

// Copies the current row into each bound buffer. Numbers go in as the 8 raw bytes of a double, and
// texts are blank padded or cut to the width of the binding.
int32_t xyvget(void* transfer, int32_t) {
    Transfer* t = live_transfer(transfer);
    if (t == nullptr || t->output) return kStatusNotOpen;
    DataSet& ds = *t->ds;
    // Without a current row (none read yet, or after a rewind), nothing is copied.
    if (ds.current < 0) return kStatusEndOfData;
    for (const Transfer::Binding& b : t->bindings) {
        const auto i = static_cast<std::size_t>(b.var);
        // An untyped numeric variable that is bound as text takes the text branch and gives its
        // cell as written.
        if (ds.schema.vars[i].numeric && !b.as_text) {
            std::memcpy(b.buffer, &ds.num[i], sizeof(double));
        } else {
            const std::string& text = ds.text[i];
            // A text longer than the buffer is cut, and note_cut logs this once per variable. With
            // width 3 and "ABCDE", the buffer holds "ABC".
            const std::size_t n = std::min(text.size(), static_cast<std::size_t>(b.width));
            note_cut(ds, i, text, n, ds.record.line);
            std::memcpy(b.buffer, text.data(), n);
            std::memset(b.buffer + n, ' ', static_cast<std::size_t>(b.width) - n);
        }
    }
    return 0;
}

// Reads one numeric value of the current row directly, without a transfer.
int32_t xvget1f(void* handle, int32_t number, double* value) {
    DataSet* ds = open_dataset_of(handle);
    if (ds == nullptr || ds->output) return kStatusNotOpen;
    const Variable* v = variable_of(*ds, number);
    if (v == nullptr || value == nullptr) return kStatusNoSuchVariable;
    if (!v->numeric) return kStatusTypeMismatch;
    if (ds->current < 0) return kStatusEndOfData;
    *value = ds->num[static_cast<std::size_t>(number - 1)];
    return 0;
}

// Sets the next read back to the start of the file, or to the start of the current BY group. The
// second argument is ignored.
int32_t xbyrwnd(void* handle, int32_t) {
    DataSet* ds = open_dataset_of(handle);
    if (ds == nullptr || ds->output) return kStatusNotOpen;
    current_store().rewind(*ds);
    return 0;
}

int32_t xopnt(ReaderBlock* block) {
    if (block == nullptr) return kStatusBadArgument;
    DataSet* ds = open_dataset_of(block->handle);
    if (ds == nullptr || ds->output) return kStatusNotOpen;
    DataStore& store = current_store();
    // Observation numbers are 1-based. kLastObservation asks for the last one, which needs the row
    // count and may read the whole file. point refuses a negative index or one at or past the
    // count, and the store keeps a failure with no detail.
    int64_t index = block->observation_number - 1;
    if (block->observation_number == kLastObservation) index = store.observations(*ds) - 1;
    return store.point(*ds, index) ? 0 : failed(kStatusDataSetFailed, {});
}

int32_t xofprc(void*, int32_t status, int32_t) { return status; }

// ---- Vector 212: writing ----

int32_t xvputi(void* handle, int32_t, int32_t name_width, void** transfer) {
    if (transfer != nullptr) *transfer = nullptr;
    DataSet* ds = open_dataset_of(handle);
    if (ds == nullptr || !ds->output) return kStatusNotOpen;
    if (transfer == nullptr) return kStatusBadArgument;
    Transfer& t = new_transfer(current_store(), *ds, true);
    // A name width outside 1..32 becomes 32. xvputd trims each variable name to this width.
    t.name_width = name_width > 0 && name_width <= 32 ? name_width : 32;
    *transfer = &t.head;
    return 0;
}

// Resets the pending attributes to a numeric variable of length 0 with a blank name, format and
// label. The caller fills the returned structure and then calls xvputd, which reads it.
VariableAttributes* xvnamei(void* transfer) {
    Transfer* t = live_transfer(transfer);
    if (t == nullptr || !t->output) return nullptr;
    t->pending = VariableAttributes{};
    t->pending.type = kVariableNumeric;
    t->pending.length = 0;
    std::memset(t->pending.name, ' ', sizeof t->pending.name);
    std::memset(t->pending.format, ' ', sizeof t->pending.format);
    std::memset(t->pending.label, ' ', sizeof t->pending.label);
    return &t->pending;
}

// Adds one output variable together with where its values come from. The variables are fixed once
// the header row is written. A name that is not valid, or that matches an existing one in any
// case, gives kStatusBadName. sources[i] goes with schema.vars[i], because both are pushed
// together.
int32_t define_output(DataSet& ds, Variable v, DataSet::Source source) {
    if (ds.header_written) return kStatusBadArgument;
    if (!valid_member_name(v.name)) return kStatusBadName;
    if (ds.schema.find(v.key) >= 0) return kStatusBadName;
    ds.schema.vars.push_back(std::move(v));
    ds.sources.push_back(source);
    return 0;
}

int32_t xvputd(void* transfer, const char* name, int32_t, void* buffer, int32_t width, int32_t, int32_t) {
    Transfer* t = live_transfer(transfer);
    if (t == nullptr || !t->output) return kStatusNotOpen;
    if (buffer == nullptr || width <= 0) return kStatusBadArgument;
    const VariableAttributes& a = t->pending;
    Variable v;
    v.name = trimmed(name, t->name_width);
    // The key is the name upper-cased in ASCII, which is what Schema::find compares.
    for (char c : v.name) v.key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // Any type other than kVariableCharacter makes a number.
    v.numeric = a.type != kVariableCharacter;
    if (v.numeric && width != 8) return kStatusTypeMismatch;
    // A text's length comes from the pending attributes when it is set, and otherwise from the
    // buffer width, held to 1..32767. For example, length 0 with width 40 makes a variable 40
    // long.
    v.length = v.numeric ? 8 : std::clamp<int32_t>(a.length > 0 ? a.length : width, 1, 32767);
    v.label = trimmed(a.label, std::clamp<int64_t>(a.label_length, 0, 256));
    // The format is trimmed to at most 50 characters and upper-cased, so temporal_of can match it
    // exactly.
    v.format = trimmed(a.format, std::clamp<int64_t>(a.format_length, 0, 50));
    for (char& c : v.format)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // A negative width or decimal count becomes 0.
    v.width = a.format_width > 0 ? a.format_width : 0;
    v.decimals = a.format_decimals > 0 ? a.format_decimals : 0;
    DataSet::Source source;
    source.buffer = buffer;
    source.width = width;
    return define_output(*t->ds, std::move(v), source);
}

// Adds output variables copied from an open input, one for each number given. Each source records
// the input's generation. If the slot is later reused for another data set, write_row sees the
// change and falls back.
int32_t xvputcv(void* transfer, void* input, const int32_t* numbers, int32_t count, int32_t) {
    Transfer* t = live_transfer(transfer);
    if (t == nullptr || !t->output) return kStatusNotOpen;
    DataSet* in = open_dataset_of(input);
    if (in == nullptr || in->output) return kStatusNotOpen;
    if (count < 0 || (count > 0 && numbers == nullptr)) return kStatusBadArgument;
    for (int32_t k = 0; k < count; ++k) {
        const Variable* v = variable_of(*in, numbers[k]);
        if (v == nullptr) return kStatusNoSuchVariable;
        DataSet::Source source;
        source.input = in;
        source.input_generation = in->generation;
        source.input_var = numbers[k] - 1;
        // A failure stops the loop, and the variables defined before it stay defined.
        if (const int32_t s = define_output(*t->ds, *v, source); s != 0) return s;
    }
    return 0;
}

// Only marks the output's variables as defined. Nothing is written until the first row or the
// close.
int32_t xvpute(void* transfer) {
    Transfer* t = live_transfer(transfer);
    if (t == nullptr || !t->output) return kStatusNotOpen;
    t->ds->defined = true;
    return 0;
}

int32_t xyvput(void* transfer, int32_t) {
    Transfer* t = live_transfer(transfer);
    if (t == nullptr || !t->output) return kStatusNotOpen;
    return current_store().write_row(*t->ds);
}

// ---- Vector 48: utility files ----

Channel* open_channel(const void* handle) {
    // A closed channel stays in by_channel but is refused here.
    DataStore& store = current_store();
    auto it = store.by_channel.find(handle);
    return it != store.by_channel.end() && it->second->open ? it->second : nullptr;
}

// A utility file that cannot be made is still a channel: each transfer
// through it fails, saying why, as a write that fails does.
int32_t xcopen(void** channel, const HostOpenBlock*) {
    if (channel == nullptr) return kStatusBadArgument;
    *channel = nullptr;
    // The file is made in $TMPDIR when it is set and not empty, and otherwise in /tmp.
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    // An unnamed file is tried first. Where that fails, a named file is made and unlinked at once,
    // so no name is left behind either way.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string path = dir + "/kalends-utility-XXXXXX";
        fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(path.c_str());
    }
    DataStore& store = current_store();
    Channel& c = store.channels.emplace_back();
    c.fd = fd;
    c.directory = dir;
    // errno is kept only when both attempts have failed. Each later transfer reports it through
    // channel_failure.
    c.unmade = fd < 0 ? errno : 0;
    store.by_channel[&c] = &c;
    *channel = &c;
    return 0;
}

// A failed transfer of a utility file, counted for utility_failures() and
// logged naming the output it was written for: the status log says no more.
int32_t channel_failure(const Channel& c, const char* what, int error) {
    DataStore& store = current_store();
    ++store.channel_failures;
    // The output's name comes from the callback given to set_utility_output. Without one, the
    // message names no data set.
    const std::string output = store.utility_output ? store.utility_output() : std::string();
    // For a channel that could not be made, the reason is the error kept at open. Otherwise it is
    // `what` followed by the error, as in "it cannot be read: " and the error text, or either one
    // alone when the other is empty.
    const std::string reason = c.unmade != 0 ? std::strerror(c.unmade)
                               : std::string(what) + (*what != '\0' && error != 0 ? ": " : "") +
                                     (error != 0 ? std::strerror(error) : "");
    if (c.unmade != 0) {
        // Utility files that cannot be made are told once a step.
        if (!store.notes_given.insert("unmade utility file").second) return store.told_failure(kStatusDataSetFailed);
        const std::string file = "a utility file cannot be made in " + in_quotes(c.directory);
        log_dataset_error((output.empty() ? "" : "data set " + output + " cannot be written: ") + file + ": " + reason);
    } else if (output.empty()) {
        log_dataset_error("a utility file in " + in_quotes(c.directory) + " cannot be used: " + reason);
    } else {
        log_dataset_error("data set " + output + " cannot be written: a utility file in " + in_quotes(c.directory) +
                          ": " + reason);
    }
    // Every path ends with the failure marked as told, so take_dataset_failure does not log it
    // again.
    return store.told_failure(kStatusDataSetFailed);
}

// Writes with pwrite at the channel's own position, looping until all the bytes are out. The
// position moves by what was written.
int32_t xcwrite(void* channel, const void* buffer, int64_t bytes) {
    Channel* c = open_channel(channel);
    if (c == nullptr) return kStatusNotOpen;
    if (bytes < 0 || (bytes > 0 && buffer == nullptr)) return kStatusBadArgument;
    const auto* p = static_cast<const char*>(buffer);
    int64_t left = bytes;
    while (left > 0) {
        const ssize_t w = ::pwrite(c->fd, p, static_cast<std::size_t>(left), c->position);
        // An interrupted write is retried.
        if (w < 0 && errno == EINTR) continue;
        // A write of 0 bytes is taken as ENOSPC, so the loop cannot spin without progress.
        if (w <= 0) return channel_failure(*c, "", w < 0 ? errno : ENOSPC);
        p += w;
        left -= w;
        c->position += w;
    }
    return 0;
}

// Reads `bytes` at the channel's position. When nothing at all is read, kStatusEndOfData is
// returned and the position stays. A partial read moves the position and counts as a failure.
int32_t xcread(void* channel, void* buffer, int64_t bytes) {
    Channel* c = open_channel(channel);
    if (c == nullptr) return kStatusNotOpen;
    if (bytes < 0 || (bytes > 0 && buffer == nullptr)) return kStatusBadArgument;
    auto* p = static_cast<char*>(buffer);
    int64_t got = 0;
    while (got < bytes) {
        const ssize_t r = ::pread(c->fd, p + got, static_cast<std::size_t>(bytes - got), c->position + got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return channel_failure(*c, "it cannot be read", errno);
        // End of file stops the loop early.
        if (r == 0) break;
        got += r;
    }
    // bytes 0 reads nothing and succeeds.
    if (got == 0 && bytes > 0) return kStatusEndOfData;
    c->position += got;
    return got == bytes ? 0 : channel_failure(*c, "a record read back is cut short", 0);
}

// Position -2 cuts the file at the current position, and any other negative position is refused.
// Any other position is only stored: the next read or write goes there. The third argument is
// ignored.
int32_t xcpoint(void* channel, int64_t position, int64_t) {
    Channel* c = open_channel(channel);
    if (c == nullptr) return kStatusNotOpen;
    if (position == -2) return ::ftruncate(c->fd, c->position) == 0 ? 0 : channel_failure(*c, "it cannot be cut", errno);
    if (position < 0) return kStatusBadArgument;
    c->position = position;
    return 0;
}

// Closing an unknown or already closed channel gives 0.
int32_t xcclose(void* channel, int32_t) {
    Channel* c = open_channel(channel);
    if (c == nullptr) return 0;
    ::close(c->fd);
    c->fd = -1;
    c->open = false;
    return 0;
}

// ---- Vector 39: two-level names ----

int32_t znamdiv(int32_t, const char* text, int64_t length, int32_t, int32_t, HostName* first, HostName* second) {
    // Splits the name at its first dot into library and member; without a dot, the library is
    // empty. Both parts are checked as member names of 1 to 32 characters. For example, "a.b.c"
    // gives the member "b.c", which is refused.
    const std::string name = trimmed(text, length);
    const std::size_t dot = name.find('.');
    const std::string lib = dot == std::string::npos ? std::string() : name.substr(0, dot);
    const std::string member = dot == std::string::npos ? name : name.substr(dot + 1);
    if (dot != std::string::npos && !valid_member_name(lib)) return kStatusBadName;
    if (!valid_member_name(member)) return kStatusBadName;
    // An empty library gives length 0 and an all-blank field.
    if (first != nullptr) first->length = lib.empty() ? 0 : put_padded(first->text, sizeof first->text, lib);
    if (first != nullptr && lib.empty()) std::memset(first->text, ' ', sizeof first->text);
    if (second != nullptr) second->length = put_padded(second->text, sizeof second->text, member);
    return 0;
}

// ---- Vector 21: the session locale ----

constexpr int64_t kSessionLocaleId = 1;

// The session has a single locale, id 1. Its name is the locale of the current implementation,
// blank padded into the record.
int32_t wztxgcli(TaskHandle*, LocaleRecord* record) {
    if (record == nullptr) return kStatusBadArgument;
    LocaleRecord r{};
    r.id = static_cast<int32_t>(kSessionLocaleId);
    r.length = put_padded(r.name, sizeof r.name, current_impl().locale);
    std::memcpy(record, &r, sizeof r);
    return 0;
}

// Copies at most 32 bytes of the locale name into field. When fill is not 0, the rest of the 32
// bytes takes that byte. Any id other than the session's, or a null field, fails with *length 0.
int32_t wztxgln(int64_t locale, int32_t, char* field, int64_t* length, int32_t fill) {
    if (length != nullptr) *length = 0;
    if (locale != kSessionLocaleId || field == nullptr) return kStatusFailed;
    const std::string& name = current_impl().locale;
    const std::size_t n = std::min<std::size_t>(32, name.size());
    std::memcpy(field, name.data(), n);
    if (fill != 0) std::memset(field + n, fill, 32 - n);
    if (length != nullptr) *length = static_cast<int64_t>(n);
    return 0;
}

}  // namespace

// Hands a failure's reason to the status log once, and only for the status that was kept. A reason
// is returned and the failure is then marked told with no detail, so a second call returns "". A
// failure without a reason is cleared.
std::string take_dataset_failure(uint32_t status) {
    DataStore& store = current_store();
    if (store.failure_status == 0 || static_cast<uint32_t>(store.failure_status) != status) return {};
    std::string detail = std::move(store.failure_detail);
    if (detail.empty()) store.failure_status = 0;
    else store.told_failure(store.failure_status);
    return detail;
}

// Registers each service of this file on impl through KALENDS_INSTALL, under its own name.
void install_dataset_services(StandIn::Impl& impl) {
    KALENDS_INSTALL(impl, xoopen, &xoopen);
    KALENDS_INSTALL(impl, xoclose, &xoclose);
    KALENDS_INSTALL(impl, xoinfo, &xoinfo);
    KALENDS_INSTALL(impl, xvfind, &xvfind);
    KALENDS_INSTALL(impl, xvname, &xvname);
    KALENDS_INSTALL(impl, xvgeti, &xvgeti);
    KALENDS_INSTALL(impl, xvgetd, &xvgetd);
    KALENDS_INSTALL(impl, xvgete, &xvgete);
    KALENDS_INSTALL(impl, xvgett, &xvgett);
    KALENDS_INSTALL(impl, xvsele, &xvsele);
    KALENDS_INSTALL(impl, xybyget, &xybyget);
    KALENDS_INSTALL(impl, xyvget, &xyvget);
    KALENDS_INSTALL(impl, xvget1f, &xvget1f);
    KALENDS_INSTALL(impl, xbyrwnd, &xbyrwnd);
    KALENDS_INSTALL(impl, xopnt, &xopnt);
    KALENDS_INSTALL(impl, xofprc, &xofprc);
    KALENDS_INSTALL(impl, xvputi, &xvputi);
    KALENDS_INSTALL(impl, xvnamei, &xvnamei);
    KALENDS_INSTALL(impl, xvputd, &xvputd);
    KALENDS_INSTALL(impl, xvputcv, &xvputcv);
    KALENDS_INSTALL(impl, xvpute, &xvpute);
    KALENDS_INSTALL(impl, xyvput, &xyvput);
    KALENDS_INSTALL(impl, xcopen, &xcopen);
    KALENDS_INSTALL(impl, xcwrite, &xcwrite);
    KALENDS_INSTALL(impl, xcread, &xcread);
    KALENDS_INSTALL(impl, xcpoint, &xcpoint);
    KALENDS_INSTALL(impl, xcclose, &xcclose);
    KALENDS_INSTALL(impl, znamdiv, &znamdiv);
    KALENDS_INSTALL(impl, wztxgcli, &wztxgcli);
    KALENDS_INSTALL(impl, wztxgln, &wztxgln);
}

}  // namespace kalends::host
