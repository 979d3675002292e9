// Libraries and data sets: CSV members with Frictionless descriptors, read
// as streams and written through temporary files renamed into place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "datasets_impl.h"
#include "kalends/date_hint.h"
#include "kalends/shown_word.h"

namespace kalends::host {

namespace {

constexpr double kUnixEpochIn1960 = 315619200.0;  // 1970-01-01 in seconds since 1960
// write_row builds rows in ds.out and writes them once at least 1 MiB is held, so a large output
// goes out in big pieces.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;
constexpr int32_t kMaxCharacterLength = 32767;

// Upper-cases ASCII letters only; other bytes, UTF-8 among them, stay as they are.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// A name is 1 to `max` ASCII letters, digits or underscores and does not start with a digit. For
// example, "_x1" is valid, while "1x" and "a-b" are not.
bool valid_name(std::string_view name, std::size_t max) {
    if (name.empty() || name.size() > max) return false;
    if (name[0] >= '0' && name[0] <= '9') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Trims blanks and tabs. trimmed in dataset_services.cpp trims blanks only.
std::string_view trimmed_view(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string trim_blanks(std::string_view s) { return std::string(trimmed_view(s)); }

// Only whole seconds are kept; tv_nsec is dropped.
double file_time(const struct timespec& t) {
    return static_cast<double>(t.tv_sec) + kUnixEpochIn1960;
}

// Writes all of data to fd.
bool write_all(int fd, const char* data, std::size_t n) {
    // A short write goes on from where it stopped, and an interrupted one is retried. Any other
    // error returns false, with errno left as write set it.
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

// Opens a member file of the library without following a symbolic link (that gives ELOOP) and
// without blocking on a FIFO. Anything but a regular file gives EINVAL. The stat goes to out when
// it is asked for, and O_NONBLOCK is taken off once the file is known to be regular.
int open_member_file(const LibraryDir& lib, const std::string& file, struct stat* out) {
    const int fd = ::openat(lib.fd, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat own {};
    struct stat& st = out != nullptr ? *out : own;
    // When file_call_allowed refuses the identity call or fstat fails, the file is closed and its
    // errno is kept for the caller.
    if (!file_call_allowed(FileCall::identity, file) || ::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Turns an errno into a message. ELOOP and EINVAL are the refusals open_member_file makes.
std::string open_failure(const std::string& what, const std::string& file, int err) {
    const std::string named = (what.empty() ? "" : what + ": ") + in_quotes(file);
    if (err == ELOOP) return named + " is a symbolic link; it is not followed";
    if (err == EINVAL) return named + " is not a regular file";
    return named + " cannot be opened: " + std::strerror(err);
}

namespace {

// ---- Descriptors ----

struct FieldInfo {
    // A field is numeric unless its type is "string".
    bool numeric = true;
    Variable::Declared declared = Variable::Declared::none;
    std::optional<std::vector<std::string>> missing;  // the field's own missingValues
    // Set only for a text field with a valid "length".
    std::optional<int32_t> length;
    std::string label;
    std::string format;
    // 0 when no width is given.
    int16_t width = 0;
    int16_t decimals = 0;
};

// An integer member within lo..hi, as int16_t. A float, a non-number or a value out of range gives
// 0.
int16_t small_int(const nlohmann::json& j, int lo, int hi) {
    if (!j.is_number_integer()) return 0;
    const auto v = j.get<int64_t>();
    return v >= lo && v <= hi ? static_cast<int16_t>(v) : 0;
}

struct Descriptor {
    std::vector<std::string> warnings;  // members read past: a field listed twice, an unknown member or format
    // The descriptor's "title", which becomes the data set's label.
    std::string label;
    std::unordered_map<std::string, FieldInfo> fields;  // upper-case name -> info
    std::vector<std::string> names;                     // of the fields, as written, in their order
    bool has_fields = false;                            // the schema lists its fields
    // The schema's missingValues, used for each column whose field has none of its own.
    std::vector<std::string> missing;
    std::optional<int64_t> bytes;  // size and hash of the CSV it was written with
    std::string hash;
};

// The members a Table Schema defines for a schema and for a field, with the
// stand-in's own (formatName, formatWidth, formatDecimals, length).
constexpr std::string_view kSchemaMembers[] = {"fields",     "missingValues", "primaryKey", "foreignKeys",
                                               "uniqueKeys", "fieldsMatch",   "$schema"};
// A member not in this list is told as a warning by unknown_members and is otherwise not read.
constexpr std::string_view kFieldMembers[] = {
    "name",         "title",     "type",       "format",         "description",    "example",
    "constraints",  "rdfType",   "missingValues", "trueValues",  "falseValues",    "bareNumber",
    "groupChar",    "decimalChar", "categories", "categoriesOrdered", "delimiter", "itemType",
    "formatName",   "formatWidth", "formatDecimals", "length"};

// The formats values are shown with: dates and datetimes, INT and BEST.
constexpr std::string_view kDateFormats[] = {"DATE",     "YYMMDD",   "MMDDYY", "DDMMYY", "E8601DA", "IS8601DA",
                                             "WEEKDATE", "WORDDATE", "MONYY",  "YYMM",   "YYQ"};
constexpr std::string_view kDatetimeFormats[] = {"DATETIME", "E8601DT", "IS8601DT", "DATEAMPM"};
constexpr std::string_view kNumberFormats[] = {"INT", "BEST"};

bool known_format(std::string_view format) {
    return temporal_of(format) != Temporal::none ||
           std::find(std::begin(kNumberFormats), std::end(kNumberFormats), format) != std::end(kNumberFormats);
}

// Checks the members of a descriptor the stand-in reads and takes them in.
// Every member it knows must have its JSON type; read() is false and
// error() tells what is wrong when one has not. Members it reads past are
// told in the descriptor's warnings.
class DescriptorReader {
public:
    // Fills d in place, so d must outlive the reader.
    explicit DescriptorReader(Descriptor& d) : d_(d) {}
    const std::string& error() const { return error_; }

    // The members that must be texts are checked before any is taken, so the get<std::string>
    // calls below cannot throw for "title" or "contentHash".
    bool read(const nlohmann::json& j) {
        for (const char* member : {"profile", "name", "path", "format", "mediatype", "encoding", "title", "contentHash"})
            if (!string_member(j, member, "")) return false;
        if (auto t = j.find("title"); t != j.end()) d_.label = t->get<std::string>();
        // "bytes" must be an integer: 10.5 is an error.
        if (auto b = j.find("bytes"); b != j.end()) {
            if (!b->is_number_integer()) return wrong("\"bytes\"", "a whole number");
            d_.bytes = b->get<int64_t>();
        }
        if (auto h = j.find("contentHash"); h != j.end()) d_.hash = h->get<std::string>();
        const auto schema = j.find("schema");
        // Without a schema, only the resource members are taken.
        if (schema == j.end()) return true;
        if (!schema->is_object()) return wrong("\"schema\"", "an object");
        unknown_members(*schema, kSchemaMembers, "the schema");
        if (auto mv = schema->find("missingValues"); mv != schema->end()) {
            std::optional<std::vector<std::string>> m;
            if (!missing_values(*mv, "", m)) return false;
            d_.missing = std::move(*m);
        }
        const auto fields = schema->find("fields");
        if (fields == schema->end()) return true;
        if (!fields->is_array()) return wrong("\"fields\"", "an array");
        // has_fields is set even for an empty array. Every column is then noted as having no
        // field.
        d_.has_fields = true;
        std::size_t number = 0;
        // Fields are numbered from 1 in messages, and the first field that is wrong stops the
        // read.
        for (const auto& f : *fields)
            if (!field(f, ++number)) return false;
        return true;
    }

private:
    // Reads one field into a FieldInfo, stored under its upper-cased name. A later field of the
    // same name replaces the earlier one, with a warning.
    bool field(const nlohmann::json& f, std::size_t number) {
        const std::string where = "field " + std::to_string(number);
        if (!f.is_object()) return wrong(where, "an object");
        const auto n = f.find("name");
        if (n == f.end()) return wrong(where, "an object with a \"name\"");
        if (!string_member(f, "name", where + " ")) return false;
        const std::string in = where + " (" + n->get<std::string>() + ") ";
        for (const char* member : {"type", "title", "formatName", "description"})
            if (!string_member(f, member, in)) return false;
        unknown_members(f, kFieldMembers, where + " (" + shown_word(n->get<std::string>()) + ")");
        const std::string key = upper(n->get<std::string>());
        // numbers_ keeps the first field number of each name, so a third field of the same name is
        // also told against the first.
        if (const auto first = numbers_.find(key); first != numbers_.end())
            d_.warnings.push_back(where + " (" + shown_word(n->get<std::string>()) + ") names the same column as field " +
                                  std::to_string(first->second) + "; the last is used");
        else
            numbers_.emplace(key, number);
        FieldInfo info;
        const auto t = f.find("type");
        // A field without a type is "any", and DataStore::open then reads its type from the data.
        const std::string type = t != f.end() ? t->get<std::string>() : std::string("any");
        using Declared = Variable::Declared;
        if (type == "number" || type == "integer") {
            info.declared = type == "number" ? Declared::number : Declared::integer;
        } else if (type == "date") {
            // A date field shows its values with DATE, width 9, unless formatName changes that
            // below.
            info.declared = Declared::date;
            info.format = "DATE";
            info.width = 9;
        } else if (type == "datetime") {
            info.declared = Declared::datetime;
            info.format = "DATETIME";
            info.width = 19;
        } else if (type == "string") {
            info.declared = Declared::string;
            info.numeric = false;
        } else if (type != "any") {
            return wrong(in + "\"type\"", "one of \"number\", \"integer\", \"date\", \"datetime\", \"string\" "
                         "or \"any\", not " + in_quotes(type));
        }
        if (auto tt = f.find("title"); tt != f.end()) info.label = tt->get<std::string>();
        if (auto fm = f.find("formatName"); fm != f.end()) {
            // formatName overrides the format the type gave and resets the width to 0. It is
            // upper-cased and cut to 50 characters, and an unknown one is kept, with a warning.
            info.format = upper(fm->get<std::string>()).substr(0, 50);
            info.width = 0;
            if (!known_format(info.format)) {
                std::vector<std::string_view> formats(std::begin(kDateFormats), std::end(kDateFormats));
                formats.insert(formats.end(), std::begin(kDatetimeFormats), std::end(kDatetimeFormats));
                formats.insert(formats.end(), std::begin(kNumberFormats), std::end(kNumberFormats));
                d_.warnings.push_back(in + "has the formatName " + in_quotes(fm->get<std::string>()) +
                                      ", which is no format kalends knows; its values are shown as numbers" +
                                      did_you_mean(info.format, formats));
            }
        }
        // These three members must be integers when present. Out of range, formatWidth and
        // formatDecimals become 0, while length is refused below.
        for (const char* member : {"formatWidth", "formatDecimals", "length"})
            if (auto m = f.find(member); m != f.end() && !m->is_number_integer())
                return wrong(in + in_quotes(member), "a whole number");
        if (auto w = f.find("formatWidth"); w != f.end()) info.width = small_int(*w, 0, 32767);
        if (auto w = f.find("formatDecimals"); w != f.end()) info.decimals = small_int(*w, 0, 99);
        // length is read only for text fields; on a number field it is passed over.
        if (auto l = f.find("length"); l != f.end() && !info.numeric) {
            const int16_t v = small_int(*l, 1, kMaxCharacterLength);
            if (v == 0) return wrong(in + "\"length\"", "a whole number from 1 to 32767");
            info.length = v;
        }
        // A field's own missingValues replaces the schema's for that column.
        if (auto mv = f.find("missingValues"); mv != f.end() && !missing_values(*mv, in, info.missing)) return false;
        d_.names.push_back(n->get<std::string>());
        d_.fields.insert_or_assign(upper(n->get<std::string>()), std::move(info));
        return true;
    }

    // A "missingValues" member: an array of texts.
    bool missing_values(const nlohmann::json& mv, const std::string& in, std::optional<std::vector<std::string>>& out) {
        if (!mv.is_array()) return wrong(in + "\"missingValues\"", "an array of texts");
        out.emplace();
        for (const auto& m : mv) {
            if (!m.is_string()) return wrong(in + "\"missingValues\"", "an array of texts");
            out->push_back(m.get<std::string>());
        }
        return true;
    }

    // A missing member is fine, but a present one must be a JSON string.
    bool string_member(const nlohmann::json& j, const char* member, const std::string& in) {
        const auto m = j.find(member);
        if (m == j.end() || m->is_string()) return true;
        return wrong(in + in_quotes(member), "a text");
    }

    // Records what is wrong; false.
    bool wrong(const std::string& member, const std::string& what) {
        error_ = member + " must be " + what;
        return false;
    }

    // A member of an object that is none of the names it may have.
    void unknown_members(const nlohmann::json& object, std::span<const std::string_view> names, const std::string& in) {
        for (const auto& item : object.items()) {
            const std::string& member = item.key();
            if (std::find(names.begin(), names.end(), member) != names.end()) continue;
            // Each unknown member is a warning, with a suggestion from did_you_mean when one is
            // close.
            d_.warnings.push_back(in + " has the member " + in_quotes(member) +
                                  ", which is no Table Schema property and is not read" + did_you_mean(member, names));
        }
    }

    Descriptor& d_;
    std::string error_;
    std::unordered_map<std::string, std::size_t> numbers_;  // upper-case field name -> its field number
};

// Reads the descriptor `file` open on fd, from where fd is. "" or the
// error; with *unreadable set when it cannot be read.
std::string read_open_descriptor(int fd, const std::string& file, std::optional<Descriptor>& out, bool* unreadable) {
    std::string text;
    // The file is read in 64 KiB pieces.
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (unreadable != nullptr) *unreadable = true;
            return "descriptor " + in_quotes(file) + " cannot be read: " + std::strerror(errno);
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        // Reading stops once more than 64 MiB are held, and the rest of the file is not read.
        if (text.size() > (std::size_t{64} << 20)) break;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Where the parser stopped: the line and column of that byte.
        const std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        // line_start is the newline before the byte where parsing stopped, or npos on the first
        // line.
        const std::size_t line_start = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        const std::size_t column = line_start == std::string::npos ? at + 1 : at - line_start;
        return "descriptor " + in_quotes(file) + " is not valid JSON (line " + std::to_string(line) + ", column " +
               std::to_string(column) + ")";
    } catch (const std::exception&) {
        return "descriptor " + in_quotes(file) + " is not valid JSON";
    }
    if (!j.is_object()) return "descriptor " + in_quotes(file) + " is not a JSON object";
    Descriptor d;
    // out is set only when every member read fits, so on any error out stays empty.
    if (DescriptorReader r(d); !r.read(j)) return "descriptor " + in_quotes(file) + ": " + r.error();
    out = std::move(d);
    return {};
}

// Reads DIR/member.resource.json when it is there. "" or the error; with
// *unreadable set when the file is there but cannot be opened or read.
std::string read_descriptor(const LibraryDir& lib, const std::string& file, std::optional<Descriptor>& out,
                            bool* unreadable = nullptr) {
    const int fd = file_call_allowed(FileCall::read, file) ? open_member_file(lib, file) : -1;
    if (fd < 0) {
        // A descriptor that is not there is no error: out stays empty and the data tells the
        // types.
        if (errno == ENOENT) return {};
        if (unreadable != nullptr) *unreadable = true;
        return open_failure("descriptor", file, errno);
    }
    const std::string e = read_open_descriptor(fd, file, out, unreadable);
    ::close(fd);
    return e;
}

// Whether a descriptor that records its CSV's size and hash was written for
// another version of the CSV open on fd (a write stopped between the two
// renames, or the CSV changed by hand); nullopt, with errno set, when the CSV
// cannot be read. One without them always fits.
std::optional<bool> stale_descriptor(const Descriptor& d, int fd) {
    if (!d.bytes && d.hash.empty()) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    // A size that differs decides the matter without hashing the file.
    if (d.bytes && *d.bytes != static_cast<int64_t>(st.st_size)) return true;
    if (d.hash.empty()) return false;
    const std::string hash = csv::hash_of_file(fd);
    // An empty hash from hash_of_file means the CSV could not be read.
    if (hash.empty()) return std::nullopt;
    return hash != d.hash;
}

// The descriptor of an output whose CSV has `bytes` bytes of hash `hash`.
std::string descriptor_text(const DataSet& ds, int64_t bytes, const std::string& hash) {
    // The numeric missing spellings are the empty cell, ".", "._" and ".A" to ".Z", 29 in all.
    nlohmann::json numeric_missing = nlohmann::json::array({"", ".", "._"});
    for (char c = 'A'; c <= 'Z'; ++c) numeric_missing.push_back(std::string(".") + c);
    nlohmann::json fields = nlohmann::json::array();
    for (const Variable& v : ds.schema.vars) {
        nlohmann::json f;
        f["name"] = v.name;
        const Temporal t = temporal_of(v.format);
        // The type is "string" for text, "date" or "datetime" when the format is in one of those
        // lists, and otherwise "number". An INT format still writes "number".
        f["type"] = !v.numeric ? "string" : t == Temporal::date ? "date" : t == Temporal::datetime ? "datetime" : "number";
        if (!v.label.empty()) f["title"] = v.label;
        if (!v.format.empty()) f["formatName"] = v.format;
        if (v.width > 0) f["formatWidth"] = v.width;
        if (v.decimals > 0) f["formatDecimals"] = v.decimals;
        // Only text fields record a length; a number is always 8.
        if (!v.numeric) f["length"] = v.length;
        // The spellings of numeric missing values are a number's own: a text
        // "." or ".A" is a value.
        if (v.numeric) f["missingValues"] = numeric_missing;
        fields.push_back(std::move(f));
    }
    // The schema-level list holds only the empty cell. Each numeric field's own list replaces it
    // for that field.
    nlohmann::json missing = nlohmann::json::array({""});
    nlohmann::json j;
    j["profile"] = "tabular-data-resource";
    // The resource name and path are the lower-cased member, matching the file names
    // DataStore::open looks for.
    j["name"] = lower(ds.member);
    j["path"] = lower(ds.member) + ".csv";
    j["format"] = "csv";
    j["mediatype"] = "text/csv";
    j["encoding"] = "utf-8";
    j["bytes"] = bytes;
    j["contentHash"] = hash;
    if (!ds.schema.label.empty()) j["title"] = ds.schema.label;
    j["schema"] = {{"fields", std::move(fields)}, {"missingValues", std::move(missing)}};
    // Texts that are not UTF-8 are written with replacement characters rather than failing.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// ---- Column inference ----

struct Inferred {
    // Some cell is neither missing nor a number, date or datetime, so the column is text.
    bool other = false;
    bool has_special = false;  // ._ or .A to .Z
    bool has_number = false;
    bool has_date = false;
    bool has_datetime = false;
    // The longest cell with its trailing blanks dropped, which becomes a text column's length.
    std::size_t longest = 0;
    std::string first_other;  // line 3: "n/a"
    std::string first_hint;   // of a date written another way: write 2026-01-01
};

// Folds one cell into the findings for its column. The length is counted for every cell, even once
// the column is known to be text, so the longest value sets the length.
void infer_cell(Inferred& c, std::string_view cell, int64_t line) {
    std::size_t used = cell.size();
    while (used > 0 && cell[used - 1] == ' ') --used;
    c.longest = std::max(c.longest, used);
    if (c.other) return;
    double v = 0;
    switch (csv::read_cell(cell, v)) {
        case csv::CellKind::missing:
            // A missing cell that holds more than blanks, tabs and dots, such as "._" or ".A", is
            // a special missing value. A lone "." or a blank cell is not.
            if (used > 0 && cell.substr(0, used).find_first_not_of(" \t.") != std::string_view::npos)
                c.has_special = true;
            return;
        case csv::CellKind::number:
            c.has_number = true;
            break;
        case csv::CellKind::date:
            c.has_date = true;
            break;
        case csv::CellKind::datetime:
            c.has_datetime = true;
            break;
        case csv::CellKind::other:
            c.other = true;
            c.first_other = "line " + std::to_string(line) + ": " + in_quotes(trim_blanks(cell));
            c.first_hint = date_hint(trim_blanks(cell));
            return;
    }
}

// Whether a cell, without the blanks around it, is one of the spellings.
bool declared_missing(const std::vector<std::string>& spellings, std::string_view cell) {
    // An empty list matches nothing, not even an empty cell.
    if (spellings.empty()) return false;
    cell = trimmed_view(cell);
    return std::find(spellings.begin(), spellings.end(), cell) != spellings.end();
}

// Whether a value read from a cell fits the variable's type in the
// descriptor: an integer is whole; a number or integer is no date unless its
// format shows dates.
bool fits_declared(const Variable& v, csv::CellKind kind, double x) {
    using Declared = Variable::Declared;
    // Only number and integer fields are checked, and a missing cell always fits.
    if (kind == csv::CellKind::missing || (v.declared != Declared::number && v.declared != Declared::integer))
        return true;
    // A date or datetime cell in a number field fits only when the field's format shows dates or
    // datetimes.
    if (kind == csv::CellKind::date || kind == csv::CellKind::datetime) return temporal_of(v.format) != Temporal::none;
    // An integer field refuses 2.5 but takes 3.0.
    return v.declared != Declared::integer || x == std::floor(x);
}

const char* declared_name(Variable::Declared d) {
    switch (d) {
        case Variable::Declared::number: return "number";
        case Variable::Declared::integer: return "integer";
        case Variable::Declared::date: return "date";
        case Variable::Declared::datetime: return "datetime";
        case Variable::Declared::string: return "string";
        case Variable::Declared::none: break;
    }
    return "any";
}

// Reads a data file's header row; false when there is none. Past the header
// of a data set of one variable a blank line is an observation.
bool read_header(csv::Reader& reader, csv::Record& header) {
    if (!reader.next(header)) return false;
    // With one column, an empty line is a missing value and not a line to skip.
    if (header.size() == 1) reader.keep_blank_lines();
    return true;
}

}  // namespace

std::string lower(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return u;
}

std::string in_quotes(std::string_view s) { return "\"" + shown_word(s) + "\""; }

// Tells whether an open descriptor and CSV belong together, reading the descriptor from its start.
// The answer is unreadable, with why set, when either file cannot be read. It is silent when the
// JSON is no valid descriptor or records neither size nor hash. Otherwise stale_descriptor decides
// between differs and fits.
Fit descriptor_fit(int json_fd, const std::string& json, int csv_fd, const std::string& csv, std::string& why) {
    std::optional<Descriptor> d;
    bool unreadable = false;
    ::lseek(json_fd, 0, SEEK_SET);
    const std::string e = read_open_descriptor(json_fd, json, d, &unreadable);
    if (unreadable) {
        why = e;
        return Fit::unreadable;
    }
    if (!d || (!d->bytes && d->hash.empty())) return Fit::silent;  // not a descriptor, or one that tells nothing
    const std::optional<bool> stale = stale_descriptor(*d, csv_fd);
    if (!stale) {
        why = in_quotes(csv) + " cannot be read: " + std::strerror(errno);
        return Fit::unreadable;
    }
    return *stale ? Fit::differs : Fit::fits;
}

std::string where(const DataSet& ds) { return ds.libref + "." + ds.member; }

std::string file_failure(const std::string& file, const std::string& directory, int err) {
    return in_quotes(file) + " in " + in_quotes(directory) + ": " + std::strerror(err);
}

// An empty libref means WORK. Any other is upper-cased, so "mylib" and "MYLIB" are one library.
std::string library_key(std::string_view name) { return name.empty() ? std::string("WORK") : upper(name); }

// True only when the failure of this status was already logged, leaving no detail behind.
bool take_told_dataset_failure(uint32_t status) {
    DataStore& store = current_store();
    if (!store.failure_told || store.failure_status == 0 || static_cast<uint32_t>(store.failure_status) != status ||
        !store.failure_detail.empty())
        return false;
    // Told once, it stays told however often it is logged again, until the
    // next failure.
    return true;
}

// ---- Names, libraries ----

bool valid_libref(std::string_view name) { return valid_name(name, 8); }
bool valid_member_name(std::string_view name) { return valid_name(name, 32); }

// An exact, case-sensitive match. Formats are upper-cased where they are set (xvputd, the
// descriptor reader), and inference sets upper-case names.
Temporal temporal_of(std::string_view format) {
    for (std::string_view d : kDateFormats)
        if (format == d) return Temporal::date;
    for (std::string_view d : kDatetimeFormats)
        if (format == d) return Temporal::datetime;
    return Temporal::none;
}

// Builds the key index lazily. indexed_ counts the variables already indexed, so those pushed
// since the last call are added first. If vars has shrunk below indexed_, the index is rebuilt
// from scratch. try_emplace keeps the first variable of a key, and the name is upper-cased, so
// lookup ignores ASCII case.
int Schema::find(std::string_view name) const {
    if (indexed_ > vars.size()) {
        index_.clear();
        indexed_ = 0;
    }
    for (; indexed_ < vars.size(); ++indexed_) index_.try_emplace(vars[indexed_].key, static_cast<int>(indexed_));
    const auto it = index_.find(upper(name));
    return it == index_.end() ? -1 : it->second;
}

// A temporary library removes its whole directory when the last shared_ptr to it goes. Errors in
// removing it are ignored.
LibraryDir::~LibraryDir() {
    if (fd >= 0) ::close(fd);
    if (temporary && !directory.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    }
}

void log_dataset_error(const std::string& text) { current_impl().add_log(0, 0, "ERROR: " + text); }
void log_dataset_note(const std::string& text) { current_impl().add_log(0, 0, "NOTE: " + text); }
// notes_given holds the texts already given in this step. The same text is logged once, until
// close_all_datasets or abandon_data_store clears the set.
void log_dataset_note_once(DataStore& store, const std::string& text) {
    if (store.notes_given.insert(text).second) log_dataset_note(text);
}
void log_dataset_warning_once(DataStore& store, const std::string& text) {
    if (store.notes_given.insert(text).second) current_impl().add_log(0, 0, "WARNING: " + text);
}

// Whether a spelling is one of the host's own missing numbers ("", ".", ".A").
bool host_missing(const std::string& spelling) {
    double x = 0;
    return csv::read_cell(spelling, x) == csv::CellKind::missing;
}

// Makes an inferred text variable a number at the caller's request. Its length becomes 8 and its
// first non-value cell is forgotten. Missing spellings that are the host's own are dropped, so
// read_cell reads them as their own kind. The text held for the variable is emptied.
void read_as_numbers(DataSet& ds, int32_t var) {
    if (var < 0 || static_cast<std::size_t>(var) >= ds.schema.vars.size()) return;
    Variable& v = ds.schema.vars[static_cast<std::size_t>(var)];
    v.numeric = true;
    v.length = 8;
    v.not_value.clear();
    // The host's own spellings of missing numbers keep their kind (.A stays .A).
    std::erase_if(v.missing, host_missing);
    ds.text[static_cast<std::size_t>(var)].clear();
}

// Tells that a variable's values are cut, but only when something other than trailing blanks lies
// at or past `to`. For example, "AB   " cut to 2 is not told, while "ABC" cut to 2 is.
void note_cut(DataSet& ds, std::size_t var, std::string_view value, std::size_t to, int64_t line) {
    const std::size_t last = value.find_last_not_of(' ');
    if (last == std::string_view::npos || last < to) return;
    // cut_noted limits the note to once per open, and notes_given to once per step.
    if (var >= ds.cut_noted.size() || ds.cut_noted[var]) return;
    ds.cut_noted[var] = true;
    // Once in a step, however often the step opens the data set.
    if (!current_store().notes_given.insert("cut " + where(ds) + " " + ds.schema.vars[var].name).second) return;
    log_dataset_note("data set " + where(ds) + ", line " + std::to_string(line) + ": values of " +
                     ds.schema.vars[var].name + " are cut to " + std::to_string(to) + " characters");
}

DataStore::~DataStore() {
    // Outputs never closed are dropped: the old members stay as they were.
    for (DataSet& ds : datasets)
        if (ds.open) close(ds, false);
    for (Channel& c : channels)
        if (c.open && c.fd >= 0) ::close(c.fd);
}

// Finds an assigned library by its key. WORK is made on its first use as a fresh directory under
// $TMPDIR or /tmp, and is removed when the library goes.
std::shared_ptr<LibraryDir> DataStore::library(std::string_view name, std::string& error) {
    const std::string key = library_key(name);
    for (auto& lib : libraries)
        if (lib->name == key) return lib;
    if (key != "WORK") {
        std::vector<std::string_view> names;
        for (const auto& lib : libraries) names.emplace_back(lib->name);
        // The closest assigned library, unless it shares no letter with key (ZZ is no misspelt M).
        std::optional<std::string_view> closest = closest_word(key, names);
        // A suggestion is dropped when its edit distance reaches the key's length. For example,
        // ABC against ABD has distance 1 and is suggested, while against XYZ the distance is 3 and
        // it is not.
        if (closest && edit_distance(key, *closest) >= key.size()) closest.reset();
        error = "library " + key + " is not assigned" + did_you_mean(closest);
        return nullptr;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kalends-work-XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) {
        error = std::string("the WORK library cannot be made: ") + std::strerror(errno);
        return nullptr;
    }
    auto lib = std::make_shared<LibraryDir>();
    lib->name = "WORK";
    lib->directory = path;
    lib->temporary = true;
    lib->fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The directory was made, and when lib is dropped here, its destructor removes the directory
    // because temporary is set.
    if (lib->fd < 0) {
        error = "the WORK library cannot be opened: " + std::string(std::strerror(errno));
        return nullptr;
    }
    libraries.push_back(lib);
    return lib;
}

DataSet* DataStore::dataset(const void* handle) {
    auto it = by_handle.find(handle);
    return it == by_handle.end() ? nullptr : it->second;
}

Transfer* DataStore::transfer(const void* handle) {
    auto it = by_transfer.find(handle);
    return it == by_transfer.end() ? nullptr : it->second;
}

// ---- Opening ----

DataSet& DataStore::slot() {
    DataSet* ds = nullptr;
    if (!unused.empty()) {
        ds = unused.back();
        unused.pop_back();
    } else if (closed.size() > kKeptClosed) {
        ds = closed.front();
        closed.pop_front();
        by_handle.erase(&ds->head);
        // The handles of its transfers are forgotten too, so a transfer handle kept from the
        // earlier use no longer finds the slot.
        for (const Transfer& t : ds->transfers) by_transfer.erase(&t.head);
    } else {
        ds = &datasets.emplace_back();
    }
    *ds = DataSet{};
    ds->generation = ++generations;
    return *ds;
}

// Opens a member for reading or writing. An output gets a temporary CSV in the library. An input
// opens its CSV and descriptor and takes its variables from the header and the descriptor. When
// types or lengths are left open, it reads all the data once to infer them and then seeks back.
DataSet* DataStore::open(std::string_view libref_in, std::string_view member_in, bool output, std::string& error) {
    const std::string libref = trim_blanks(libref_in);
    const std::string member = trim_blanks(member_in);
    if (!libref.empty() && !valid_libref(libref)) {
        error = "library name " + in_quotes(libref) +
                " is not valid (1 to 8 letters, digits or underscores, not starting with a digit)";
        return nullptr;
    }
    if (!valid_member_name(member)) {
        error = "data set name " + in_quotes(member) +
                " is not valid (1 to 32 letters, digits or underscores, not starting with a digit)";
        return nullptr;
    }
    std::shared_ptr<LibraryDir> lib = library(libref, error);
    if (!lib) return nullptr;

    DataSet& ds = slot();
    ds.head.magic = kHostDataSetMagic;
    ds.head.flags = kDataSetServiceReads;
    ds.libref = lib->name;
    // The member is kept in upper case, and its files are named in lower case: the member Scores
    // opens scores.csv and scores.resource.json.
    ds.member = upper(member);
    ds.lib = lib;
    ds.output = output;
    const std::string base = lower(member);
    const std::string csv_file = base + ".csv";
    // Gives the slot back to unused, so the next open reuses it. A failed open never puts the slot
    // in by_handle.
    auto fail = [&](std::string message) -> DataSet* {
        error = std::move(message);
        ds.open = false;
        ds.reader.reset();
        ds.lib.reset();
        unused.push_back(&ds);
        return nullptr;
    };

    if (output) {
        {
            LibraryLock locked(*lib, true);
            // remove_stale_temporaries runs under the library's exclusive lock, and a refusal from
            // it stops the open.
            const Cleaning cleaning = remove_stale_temporaries(*lib, base, locked.waited());
            if (!cleaning.refused.empty()) return fail("data set " + where(ds) + " cannot be written: " + cleaning.refused);
            if (!cleaning.note.empty()) log_dataset_note("data set " + where(ds) + ": " + cleaning.note);
            ds.restored = cleaning.restored;
        }
        // The rows go to a temporary file, and the member's own files change only at commit.
        ds.out_fd = create_temp(*this, *lib, csv_file, ds.temp_name);
        if (ds.out_fd < 0) return fail("data set " + where(ds) + " cannot be written: " + file_failure(csv_file, lib->directory, errno));
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        ds.created = ds.modified = file_time(now);
        by_handle[&ds.head] = &ds;
        return &ds;
    }

    // The CSV and its descriptor are opened under the library's lock, so
    // that they are one writer's pair.
    LibraryLock reading(*lib, false);
    struct stat st {};
    const int fd = open_member_file(*lib, csv_file, &st);
    if (fd < 0) {
        if (errno == ENOENT) return fail("data set " + where(ds) + " does not exist (" + in_quotes(csv_file) + " in " + in_quotes(lib->directory) + ")");
        return fail(open_failure("data set " + where(ds), csv_file, errno));
    }
    // The created time is the file's status change time.
    ds.created = file_time(st.st_ctim);
    ds.modified = file_time(st.st_mtim);
    ds.reader = std::make_unique<csv::Reader>(fd);
    ds.csv_fd = fd;
    std::optional<Descriptor> desc;
    const std::string json_file = base + ".resource.json";
    const std::string desc_error = read_descriptor(*lib, json_file, desc);
    // The lock is released once both files are read. Later reads use the open CSV, whatever then
    // happens to the names.
    reading.release();
    if (!desc_error.empty()) return fail("data set " + where(ds) + ": " + desc_error);
    // A descriptor that cannot be checked counts as stale (value_or(true)) and is ignored.
    if (desc && stale_descriptor(*desc, fd).value_or(true)) {
        log_dataset_note_once(*this, "data set " + where(ds) + ": the descriptor " + in_quotes(json_file) +
                                         " was written with another version of " + in_quotes(csv_file) +
                                         " and is ignored; the variables are read from the data");
        desc.reset();
    }
    if (desc)
        for (const std::string& warning : desc->warnings)
            log_dataset_warning_once(*this, "data set " + where(ds) + ": the descriptor " + in_quotes(json_file) + ": " +
                                                warning);

    csv::Record header;
    if (!read_header(*ds.reader, header)) {
        if (!ds.reader->error().empty()) return fail("data set " + where(ds) + ": " + ds.reader->error());
        return fail("data set " + where(ds) + " has no header row");
    }
    // What the data must tell: nothing, a character variable's length, or type and length.
    enum class Infer { nothing, length, everything };
    std::vector<Infer> infer(header.size(), Infer::nothing);
    // The descriptor's spellings of missing values for each column: its
    // field's own, or the schema's.
    std::vector<const std::vector<std::string>*> spellings(header.size(), nullptr);
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < header.size(); ++i) {
        Variable v;
        // Header names are trimmed of blanks and tabs.
        v.name = trim_blanks(header[i]);
        v.key = upper(v.name);
        if (!valid_member_name(v.name))
            return fail("data set " + where(ds) + ": column " + std::to_string(i + 1) + " has the name " +
                        in_quotes(v.name) + ", which is not a valid variable name" +
                        (v.name.find_first_of(";\t|") != std::string::npos
                             ? "; columns are separated by commas"
                             : " (a name is 1 to 32 letters, digits or underscores, not starting with a digit)"));
        // Names are compared by their upper-cased key, so Age and AGE are the same variable.
        if (!seen.insert(v.key).second)
            return fail("data set " + where(ds) + ": the variable " + v.name + " appears twice");
        const FieldInfo* info = nullptr;
        if (desc) {
            if (auto it = desc->fields.find(v.key); it != desc->fields.end()) info = &it->second;
            // A column without a field of its own still uses the schema's missingValues.
            spellings[i] = info != nullptr && info->missing ? &*info->missing : &desc->missing;
            if (info == nullptr && desc->has_fields)
                log_dataset_note_once(*this, "data set " + where(ds) + ": the column " + v.name + " of " +
                                                 in_quotes(csv_file) + " has no field in the descriptor " +
                                                 in_quotes(json_file) + "; its type is read from its cells");
        }
        if (info != nullptr) {
            v.declared = info->declared;
            v.numeric = info->numeric;
            v.label = info->label;
            v.format = info->format;
            v.width = info->width;
            v.decimals = info->decimals;
            // A text field without a length gets 0 here, and inference (Infer::length) gives it
            // one.
            v.length = v.numeric ? 8 : info->length.value_or(0);
            // An "any" field leaves everything open, and a text field without a length leaves only
            // its length open.
            infer[i] = info->declared == Variable::Declared::none ? Infer::everything
                       : (!v.numeric && !info->length)             ? Infer::length
                                                                   : Infer::nothing;
        } else {
            infer[i] = Infer::everything;
        }
        ds.schema.vars.push_back(std::move(v));
    }
    if (desc) {
        ds.schema.label = desc->label;
        for (const std::string& name : desc->names)
            if (ds.schema.find(name) < 0)
                log_dataset_note_once(*this, "data set " + where(ds) + ": the field " + name + " of the descriptor " +
                                                 in_quotes(json_file) + " is no column of " + in_quotes(csv_file) +
                                                 " and is not used");
    }
    if (std::any_of(infer.begin(), infer.end(), [](Infer w) { return w != Infer::nothing; })) {
        // One pass over the data: types and lengths of the columns the descriptor leaves open.
        // A ragged row tells nothing: reading it is an error.
        std::vector<Inferred> cols(header.size());
        csv::Record rec;
        int64_t n = 0;
        while (ds.reader->next(rec)) {
            ++n;
            // A row with the wrong number of fields is counted but its cells are not used.
            // read_next refuses it later.
            if (rec.size() != cols.size()) continue;
            // A cell that is one of the descriptor's missing spellings tells nothing about type or
            // length.
            for (std::size_t i = 0; i < cols.size(); ++i)
                if (infer[i] != Infer::nothing && (spellings[i] == nullptr || !declared_missing(*spellings[i], rec[i])))
                    infer_cell(cols[i], rec[i], rec.line);
        }
        if (!ds.reader->error().empty()) return fail("data set " + where(ds) + ": " + ds.reader->error());
        // The count is kept, so observations() needs no second pass.
        ds.count = n;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (infer[i] == Infer::nothing) continue;
            Variable& v = ds.schema.vars[i];
            const Inferred& c = cols[i];
            v.inferred = infer[i] == Infer::everything;
            // A column with no text cell becomes numeric. With only missing cells it is untyped
            // and can also be read as text.
            if (infer[i] == Infer::everything && !c.other) {
                v.numeric = true;
                v.length = 8;
                v.untyped = !c.has_number && !c.has_date && !c.has_datetime && !c.has_special;
                // Dates with datetimes make a datetime column.
                if (c.has_date && !c.has_datetime && !c.has_number && v.format.empty()) {
                    // A format the descriptor gave is kept; only a column without one gets DATE or
                    // DATETIME.
                    v.format = "DATE";
                    v.width = 9;
                } else if (c.has_datetime && !c.has_number && v.format.empty()) {
                    v.format = "DATETIME";
                    v.width = 19;
                }
            } else {
                // Only a column whose type the data decided keeps its first non-value cell, which
                // first_text_cell reports.
                if (v.inferred) {
                    v.not_value = c.first_other;
                    v.not_value_hint = c.first_hint;
                }
                v.numeric = false;
                // A text column's length is its longest cell, at least 1 and at most 32767. A
                // column of empty cells is 1 long.
                v.length = static_cast<int32_t>(std::clamp<std::size_t>(c.longest, 1, kMaxCharacterLength));
            }
        }
        // The reader goes back to index 1, the first row after the header.
        if (!ds.reader->seek(1)) return fail("data set " + where(ds) + ": the file cannot be read again");
    }
    // A number keeps the host's own spellings of missing values (.A stays
    // .A); a text takes every spelling the descriptor gives.
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        if (spellings[i] == nullptr) continue;
        Variable& v = ds.schema.vars[i];
        for (const std::string& m : *spellings[i])
            if (!v.numeric || !host_missing(m)) v.missing.push_back(m);
    }
    // Before any row is read, each text is blank at its full length and each number is missing.
    ds.cut_noted.assign(ds.schema.vars.size(), false);
    ds.num.assign(ds.schema.vars.size(), missing_value());
    ds.text.assign(ds.schema.vars.size(), std::string());
    for (std::size_t i = 0; i < ds.schema.vars.size(); ++i)
        if (!ds.schema.vars[i].numeric)
            ds.text[i].assign(static_cast<std::size_t>(ds.schema.vars[i].length), ' ');
    by_handle[&ds.head] = &ds;
    return &ds;
}

// ---- Reading ----

int32_t DataStore::read_next(DataSet& ds) {
    // Reads the row at ds.next, a 0-based count of data rows matched to reader index next + 1, and
    // converts each cell into num or text. row_read names this data set only after a read
    // succeeds, for row_being_read.
    row_read = nullptr;
    if (!ds.open || ds.output || !ds.reader) return kStatusNotOpen;
    if (ds.group_ended) return kStatusEndOfData;
    // The reader seeks only when point, rewind or next_group has moved next away from where it
    // stands. A seek past the end fixes the count at next.
    if (ds.reader->index() != ds.next + 1 && !ds.reader->seek(ds.next + 1)) {
        if (!ds.reader->error().empty()) {
            log_dataset_error("data set " + where(ds) + ": " + ds.reader->error());
            return kStatusDataSetFailed;
        }
        ds.count = ds.next;
        return kStatusEndOfData;
    }
    if (!ds.reader->next(ds.record)) {
        if (!ds.reader->error().empty()) {
            log_dataset_error("data set " + where(ds) + ": " + ds.reader->error());
            return kStatusDataSetFailed;
        }
        // Reaching the end fixes the count when it was not known.
        if (ds.count < 0) ds.count = ds.next;
        return kStatusEndOfData;
    }
    const csv::Record& rec = ds.record;
    const std::size_t nvars = ds.schema.vars.size();
    // A row that cannot be read is refused by itself: the next read goes on after it.
    auto refuse = [&](const std::string& why) {
        const std::string text = "data set " + where(ds) + ", line " + std::to_string(rec.line) + ": " + why;
        // A refusal is logged once per step. A refusal teller that returns true takes over telling
        // it.
        if (rows_refused.insert(text).second && !(refusal_teller && refusal_teller(&ds.head, rec.line, why)))
            log_dataset_error(text);
        // next moves past the refused row while current stays, so the next read goes on after it.
        ++ds.next;
        return kStatusRowRefused;
    };
    if (rec.size() != nvars)
        return refuse(std::to_string(rec.size()) + (rec.size() == 1 ? " field" : " fields") + ", the header has " +
                      std::to_string(nvars));
    // A BY-group view ends at the first observation of the next group.
    if (!ds.by.empty()) {
        bool same = true;
        for (std::size_t k = 0; k < ds.by.size(); ++k) {
            // The BY values are compared as trimmed cell text, not as numbers, so "1" and "1.0"
            // make different groups.
            const std::string cell = trim_blanks(rec[static_cast<std::size_t>(ds.by[k])]);
            // The group's first row sets the key, and every later row must match it.
            if (ds.next == ds.group_start) ds.group_key[k] = cell;
            else if (cell != ds.group_key[k]) same = false;
        }
        if (!same) {
            // The row that starts the next group is left unread, because next does not move.
            // next_group reads it again.
            ds.group_ended = true;
            return kStatusEndOfData;
        }
    }
    for (std::size_t i = 0; i < nvars; ++i) {
        const Variable& v = ds.schema.vars[i];
        const std::string_view cell = rec[i];
        if (v.numeric) {
            // A spelling of the descriptor's is missing whatever it looks like.
            double x = missing_value();
            // A cell that matches a descriptor spelling is missing even when it reads as a number.
            // With missingValues ["-99"], a cell of -99 is missing.
            const bool declared = declared_missing(v.missing, cell);
            const csv::CellKind kind = declared ? csv::CellKind::missing : csv::read_cell(cell, x);
            // A variable without values is read as text too: blank, or "." as written.
            if (v.untyped) ds.text[i].assign(declared ? std::string_view() : cell);
            // A date written another way: how to write it (a date that is
            // none is told why where its cell is told).
            const auto hinted = [&] {
                const std::string hint = date_hint(trim_blanks(cell));
                // A hint that holds a ';' is left out here.
                return hint.empty() || hint.find(';') != std::string::npos ? std::string() : " (" + hint + ")";
            };
            if (kind == csv::CellKind::other) {
                return refuse(in_quotes(trim_blanks(cell)) + " is not a value of the numeric variable " +
                              v.name + hinted());
            } else if (!fits_declared(v, kind, x)) {
                return refuse(in_quotes(trim_blanks(cell)) + " is not a value of the variable " + v.name +
                              ", of type " + in_quotes(declared_name(v.declared)) + " in the descriptor" + hinted());
            } else if (kind == csv::CellKind::date || kind == csv::CellKind::datetime) {
                // A date in a datetime variable is its midnight, a datetime in a date variable its day.
                const Temporal t = temporal_of(v.format);
                // A date value counts days, so in a datetime variable it becomes the seconds of
                // its midnight: 2 becomes 172800. A datetime in a date variable becomes its day,
                // rounded down: 90000 becomes 1.
                if (kind == csv::CellKind::date && t == Temporal::datetime) x *= 86400.0;
                else if (kind == csv::CellKind::datetime && t == Temporal::date) x = std::floor(x / 86400.0);
            }
            ds.num[i] = x;
        } else {
            if (cell.find('\0') != std::string_view::npos)
                return refuse("the value of " + v.name + " holds a NUL byte");
            std::string& t = ds.text[i];
            const std::size_t len = static_cast<std::size_t>(v.length);
            // A descriptor spelling of missing becomes an empty value, which is then blank padded.
            std::string_view value = declared_missing(v.missing, cell) ? std::string_view() : cell;
            if (value.size() > len) {
                note_cut(ds, i, value, len, rec.line);
                value = value.substr(0, len);
            }
            t.assign(value.data(), value.size());
            // Text values are kept blank padded to the variable's full length.
            t.resize(len, ' ');
        }
    }
    // current becomes the row just read, and observations_read counts the rows delivered.
    ds.current = ds.next;
    ++ds.next;
    ++ds.head.observations_read;
    row_read = &ds;
    return 0;
}

// Moves the next read to a 0-based index. A negative index, or one at or past the count, is
// refused without moving. A BY group that ended before is open again.
bool DataStore::point(DataSet& ds, int64_t index) {
    if (row_read == &ds) row_read = nullptr;
    if (!ds.open || ds.output || index < 0) return false;
    const int64_t n = observations(ds);
    if (index >= n) return false;
    ds.next = index;
    ds.group_ended = false;
    return true;
}

// An output counts the rows written. An input counts its rows once and keeps the count.
int64_t DataStore::observations(DataSet& ds) {
    if (ds.output) return ds.written;
    if (ds.count >= 0 || !ds.open || !ds.reader) return std::max<int64_t>(ds.count, 0);
    // Count with a reader of its own over the file opened (the member may
    // have been replaced since), so the current position stays.
    const int fd = ::fcntl(ds.csv_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return -1;
    csv::Reader counter(fd);
    csv::Record rec;
    int64_t n = read_header(counter, rec) ? 0 : -1;
    while (counter.next(rec)) ++n;
    // A read error gives -1 without storing a count, so the next call tries again.
    if (!counter.error().empty()) return -1;
    ds.count = std::max<int64_t>(n, 0);
    return ds.count;
}

void DataStore::rewind(DataSet& ds) {
    if (row_read == &ds) row_read = nullptr;
    // In a BY view, rewinding goes to the start of the current group, not of the file.
    ds.next = ds.by.empty() ? 0 : ds.group_start;
    ds.group_ended = false;
    ds.current = -1;
}

// Reads past the rest of the current group and makes the first row of the next group the new
// start. It reads that row once to set the group's key, then puts next back, so the first read of
// the group delivers the row again. False at the end of data or when a read fails or refuses a
// row.
bool DataStore::next_group(DataSet& ds) {
    if (ds.by.empty() || !ds.open) return false;
    // Read on to the first observation of the next group.
    while (!ds.group_ended) {
        const int32_t s = read_next(ds);
        // A row refused inside the group, or the end of data, gives a status other than 0 without
        // ending the group, and that stops here.
        if (s != 0 && !ds.group_ended) return false;
    }
    ds.group_start = ds.next;
    ds.group_ended = false;
    ds.current = -1;
    // The group has at least this one observation.
    if (read_next(ds) != 0) return false;
    ds.next = ds.group_start;
    ds.current = -1;
    row_read = nullptr;
    return true;
}

// ---- Writing ----

namespace {

void append_header(DataSet& ds) {
    for (std::size_t i = 0; i < ds.schema.vars.size(); ++i) {
        if (i > 0) ds.out += ',';
        csv::append_field(ds.out, ds.schema.vars[i].name);
    }
    ds.out += '\n';
    ds.header_written = true;
}

// Writes what is buffered and adds it to the running size and hash that the descriptor records.
// The first failure is kept in write_error, and every later flush fails at once.
bool flush(DataSet& ds) {
    if (!ds.write_error.empty()) return false;
    if (ds.out.empty()) return true;
    const bool ok = write_all(ds.out_fd, ds.out.data(), ds.out.size());
    if (ok) {
        ds.written_hash.add(ds.out.data(), ds.out.size());
        ds.written_bytes += static_cast<int64_t>(ds.out.size());
    } else {
        ds.write_error = file_failure(lower(ds.member) + ".csv", ds.lib->directory, errno);
    }
    // The buffer is emptied whether or not the write worked. The kept error makes write_row and
    // prepare_output fail from then on.
    ds.out.clear();
    return ok;
}

// Makes a written output ready to be put in place: its last rows written,
// the CSV synced, its descriptor (which records the CSV's size and hash)
// written and synced beside it. "" or why not.
std::string prepare_output(DataStore& store, DataSet& ds) {
    if (!ds.write_error.empty()) return ds.write_error;
    // An output with no rows still gets its header row.
    if (!ds.header_written) append_header(ds);
    if (!flush(ds)) return ds.write_error;
    const std::string csv = lower(ds.member) + ".csv", json_file = lower(ds.member) + ".resource.json";
    if (!file_call_allowed(FileCall::fsync, ds.temp_name) || ::fsync(ds.out_fd) != 0)
        return file_failure(csv, ds.lib->directory, errno);
    ds.json_fd = create_temp(store, *ds.lib, json_file, ds.json_temp);
    if (ds.json_fd < 0) return file_failure(json_file, ds.lib->directory, errno);
    // The descriptor records the CSV's size and hash as written, so stale_descriptor can later
    // tell whether the pair belongs together.
    const std::string json = descriptor_text(ds, ds.written_bytes, ds.written_hash.text());
    ds.json_bytes = static_cast<int64_t>(json.size());
    if (!write_all(ds.json_fd, json.data(), json.size()) || !file_call_allowed(FileCall::fsync, ds.json_temp) ||
        ::fsync(ds.json_fd) != 0)
        return file_failure(json_file, ds.lib->directory, errno);
    return {};
}

}  // namespace

// Appends one CSV row, taking each variable from its source. That is the other input's current
// value while that input's generation matches and it has a current row. Otherwise it is the
// caller's buffer, and with neither, a missing value.
int32_t DataStore::write_row(DataSet& ds) {
    if (!ds.open || !ds.output) return kStatusNotOpen;
    if (!ds.write_error.empty()) return told_failure(kStatusDataSetFailed);
    if (!ds.header_written) append_header(ds);
    const std::size_t nvars = ds.schema.vars.size();
    for (std::size_t i = 0; i < nvars; ++i) {
        if (i > 0) ds.out += ',';
        const Variable& v = ds.schema.vars[i];
        const DataSet::Source& src = ds.sources[i];
        DataSet* in = src.input;
        // An input that has closed, has been reused for another data set, or has no current row
        // counts as no input.
        if (in != nullptr && (in->generation != src.input_generation || !in->open || in->current < 0)) in = nullptr;
        if (v.numeric) {
            double x = missing_value();
            if (in != nullptr && src.input_var >= 0) x = in->num[static_cast<std::size_t>(src.input_var)];
            else if (src.buffer != nullptr) std::memcpy(&x, src.buffer, sizeof x);
            char buf[48];
            const Temporal t = temporal_of(v.format);
            const std::size_t n = csv::write_number(x, buf, t == Temporal::date, t == Temporal::datetime);
            if (n == 0 && nvars == 1) ds.out += "\"\"";  // an empty line would be no record
            else ds.out.append(buf, n);
        } else {
            // A text buffer is read up to the smaller of its width and the variable's length.
            // Trailing blanks and NULs are dropped.
            std::string_view t;
            if (in != nullptr && src.input_var >= 0) t = in->text[static_cast<std::size_t>(src.input_var)];
            else if (src.buffer != nullptr)
                t = std::string_view(static_cast<const char*>(src.buffer),
                                     static_cast<std::size_t>(std::min(src.width, v.length)));
            while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
            csv::append_field(ds.out, t, nvars == 1);
        }
    }
    ds.out += '\n';
    ++ds.written;
    // Rows go out in pieces of at least kFlushBytes, and the rest waits for the commit.
    if (ds.out.size() >= kFlushBytes && !flush(ds)) {
        log_dataset_error("data set " + where(ds) + " cannot be written: " + ds.write_error);
        return told_failure(kStatusDataSetFailed);
    }
    return 0;
}

// Marks a failure as already told, leaving no detail for take_dataset_failure to log.
int32_t DataStore::told_failure(int32_t status) {
    failure_status = status;
    failure_detail.clear();
    failure_told = true;
    return status;
}

namespace {

std::string open_key(std::string_view libref, std::string_view member) {
    return library_key(trimmed_view(libref)) + "." + upper(trimmed_view(member));
}

}  // namespace

// Keeps why the last open of a name failed, so xoopen does not log the same reason again. An empty
// why forgets the reason.
void DataStore::keep_open_failure_told(std::string_view libref, std::string_view member, const std::string& why) {
    if (why.empty()) {
        if (!open_failures_told.empty()) open_failures_told.erase(open_key(libref, member));
        return;
    }
    open_failures_told[open_key(libref, member)] = why;
}

bool DataStore::open_failure_told(std::string_view libref, std::string_view member, const std::string& why) const {
    if (open_failures_told.empty()) return false;
    const auto it = open_failures_told.find(open_key(libref, member));
    return it != open_failures_told.end() && it->second == why;
}

int32_t DataStore::close(DataSet& ds, bool commit) {
    DataSet* one = &ds;
    return close_together(std::span<DataSet* const>(&one, 1), commit);
}

// Closes all the sets at once. Each one is marked closed and its transfers end, and an input lets
// go of its reader and record. When committing, each output is prepared in turn, and
// commit_outputs then puts them in place together.
int32_t DataStore::close_together(std::span<DataSet* const> sets, bool commit) {
    std::vector<DataSet*> outputs;
    for (DataSet* ds : sets) {
        if (row_read == ds) row_read = nullptr;
        if (!ds->open) continue;
        ds->open = false;
        // Closed sets are kept for reuse by slot, which takes one only when more than kKeptClosed
        // are waiting.
        closed.push_back(ds);
        for (Transfer& t : ds->transfers) t.live = false;
        if (ds->output) {
            outputs.push_back(ds);
            continue;
        }
        ds->reader.reset();
        ds->csv_fd = -1;
        ds->record = csv::Record{};
        ds->lib.reset();
    }
    int32_t status = 0;
    if (commit && !outputs.empty()) {
        std::vector<std::string> why;
        // Each output's reason, "" when it is ready, stays beside it, and commit_outputs gets them
        // all.
        for (DataSet* ds : outputs) why.push_back(prepare_output(*this, *ds));
        status = commit_outputs(*this, outputs, std::move(why));
        if (status != 0) told_failure(status);
    }
    for (DataSet* ds : outputs) {
        // Files not put in place go; each is held until it is gone.
        for (auto [fd, name] : {std::pair{&ds->out_fd, &ds->temp_name}, std::pair{&ds->json_fd, &ds->json_temp}}) {
            if (!name->empty()) remove_own_file(*ds->lib, *name, *fd);
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
            name->clear();
        }
        ds->out = std::string();
        ds->lib.reset();
    }
    return status;
}

// ---- The store of the stand-in ----

void DataStoreDeleter::operator()(DataStore* store) const { delete store; }

std::unique_ptr<DataStore, DataStoreDeleter> make_data_store() {
    return std::unique_ptr<DataStore, DataStoreDeleter>(new DataStore);
}

DataStore& current_store() { return *current_impl().datasets; }

// Drops everything the step had open without committing. Outputs are closed uncommitted, channels
// are closed, the step's notes are forgotten and WORK leaves the list of libraries.
void abandon_data_store(StandIn::Impl& impl) {
    DataStore& store = *impl.datasets;
    store.notes_given.clear();
    store.rows_refused.clear();
    for (DataSet& ds : store.datasets)
        if (ds.open) store.close(ds, false);
    for (Channel& c : store.channels) {
        if (c.open && c.fd >= 0) ::close(c.fd);
        c.open = false;
    }
    // WORK goes with the step's process; the other libraries stay assigned.
    std::erase_if(store.libraries, [](const std::shared_ptr<LibraryDir>& lib) { return lib->temporary; });
}

// ---- The C++ API ----

std::string assign_library(std::string_view name_in, std::string_view directory) {
    const std::string name = upper(trim_blanks(name_in));
    if (!valid_libref(name))
        return "library name " + in_quotes(name_in) +
               " is not valid (1 to 8 letters, digits or underscores, not starting with a digit)";
    if (name == "WORK") return "the WORK library cannot be reassigned";
    const std::string dir(directory);
    const int fd = dir.empty() ? -1 : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // An empty directory is reported as one that does not exist.
        const int err = dir.empty() ? ENOENT : errno;
        if (err == ENOENT) return "library " + name + ": the directory " + in_quotes(dir) + " does not exist";
        if (err == ENOTDIR) return "library " + name + ": " + in_quotes(dir) + " is not a directory";
        return "library " + name + ": the directory " + in_quotes(dir) + " cannot be opened: " + std::strerror(err);
    }
    DataStore& store = current_store();
    auto lib = std::make_shared<LibraryDir>();
    lib->name = name;
    lib->directory = dir;
    lib->fd = fd;
    // Reassigning a name replaces its entry in place.
    for (auto& existing : store.libraries) {
        if (existing->name == name) {
            existing = lib;  // open data sets keep the directory they were opened in
            return {};
        }
    }
    store.libraries.push_back(std::move(lib));
    return {};
}

std::vector<Library> libraries() {
    std::vector<Library> out;
    for (const auto& lib : current_store().libraries) out.push_back(Library{lib->name, lib->directory});
    // The libraries are listed sorted by name.
    std::sort(out.begin(), out.end(), [](const Library& a, const Library& b) { return a.name < b.name; });
    return out;
}

// Splits the name at its first dot. A name with nothing before the dot is refused, while a name
// without a dot opens in WORK.
OpenedDataSet open_dataset(std::string_view name, DataSetAccess access) {
    const std::string n = trim_blanks(name);
    const std::size_t dot = n.find('.');
    const std::string_view libref = dot == std::string::npos ? std::string_view() : std::string_view(n).substr(0, dot);
    const std::string_view member = dot == std::string::npos ? std::string_view(n) : std::string_view(n).substr(dot + 1);
    OpenedDataSet result;
    if (dot != std::string::npos && libref.empty()) {
        result.error = "data set name " + in_quotes(n) + " is not valid";
        return result;
    }
    DataStore& store = current_store();
    DataSet* ds = store.open(libref, member, access == DataSetAccess::write, result.error);
    if (ds != nullptr) result.handle = &ds->head;
    // The caller tells why it did not open.
    store.keep_open_failure_told(libref, member, ds != nullptr ? std::string() : result.error);
    return result;
}

int32_t close_dataset(void* handle) {
    DataStore& store = current_store();
    DataSet* ds = store.dataset(handle);
    return ds != nullptr ? store.close(*ds, true) : 0;
}

std::string dataset_name(void* handle) {
    DataSet* ds = current_store().dataset(handle);
    return ds != nullptr ? ds->libref + "." + ds->member : std::string();
}

std::optional<bool> same_library(std::string_view a, std::string_view b, std::string& why) {
    const DataStore& store = current_store();
    const auto find = [&](std::string_view name) -> const LibraryDir* {
        const std::string key = library_key(trimmed_view(name));
        for (const auto& lib : store.libraries)
            if (lib->name == key) return lib.get();
        return nullptr;
    };
    const LibraryDir* x = find(a);
    const LibraryDir* y = find(b);
    if (x == nullptr || y == nullptr) return false;
    return same_directory(*x, *y, why);
}

void set_refusal_teller(std::function<bool(void* handle, int64_t line, const std::string& why)> teller) {
    current_store().refusal_teller = std::move(teller);
}

std::string row_being_read() {
    const DataSet* ds = current_store().row_read;
    return ds != nullptr ? "data set " + where(*ds) + ", line " + std::to_string(ds->record.line) : std::string();
}

// Calls row for each data row with the cells of the named columns, trimmed. A column not in the
// data set, or a short row, gives an empty cell. It reads with its own reader, so the handle's
// next read is unchanged. The cells point into the current record and hold only during the call.
// True when the whole file was read.
bool each_row(void* handle, const std::vector<std::string>& columns,
              const std::function<void(int64_t line, const std::vector<std::string_view>& cells)>& row) {
    DataStore& store = current_store();
    DataSet* ds = store.dataset(handle);
    if (ds == nullptr || !ds->open || ds->output || !ds->reader) return false;
    std::vector<int> at;
    for (const std::string& c : columns) at.push_back(ds->schema.find(c));
    // A reader of its own over the file opened, so the handle's position stays.
    const int fd = ::fcntl(ds->csv_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    csv::Reader reader(fd);
    csv::Record rec;
    if (!read_header(reader, rec)) return false;
    std::vector<std::string_view> cells(columns.size());
    while (reader.next(rec)) {
        for (std::size_t i = 0; i < at.size(); ++i)
            cells[i] = at[i] >= 0 && static_cast<std::size_t>(at[i]) < rec.size()
                           ? trimmed_view(rec[static_cast<std::size_t>(at[i])])
                           : std::string_view();
        row(rec.line, cells);
    }
    return reader.error().empty();
}

std::string write_failure(void* handle) {
    DataSet* ds = current_store().dataset(handle);
    return ds != nullptr && ds->output ? ds->write_error : std::string();
}

uint64_t utility_failures() { return current_store().channel_failures; }

void set_utility_output(std::function<std::string()> output) { current_store().utility_output = std::move(output); }

// For a text variable whose type the data decided, returns the first cell that was no value, and
// its hint. It is empty for a number and for any other variable.
std::string first_text_cell(void* handle, int32_t number, std::string* hint) {
    DataSet* ds = current_store().dataset(handle);
    if (ds == nullptr || ds->output || number < 1 || static_cast<std::size_t>(number) > ds->schema.vars.size())
        return {};
    const Variable& v = ds->schema.vars[static_cast<std::size_t>(number - 1)];
    if (hint != nullptr) *hint = v.numeric ? std::string() : v.not_value_hint;
    return v.numeric ? std::string() : v.not_value;
}

// Commits each open output together with the others and closes every input and channel. The status
// is commit_outputs' status, or 0.
int32_t close_all_datasets() {
    DataStore& store = current_store();
    std::vector<DataSet*> open;
    for (DataSet& ds : store.datasets)
        if (ds.open) open.push_back(&ds);
    const int32_t status = store.close_together(open, true);
    for (Channel& c : store.channels) {
        if (c.open && c.fd >= 0) ::close(c.fd);
        c.open = false;
    }
    // The step ends here: its notes, the commit's among them, are given.
    store.notes_given.clear();
    store.rows_refused.clear();
    return status;
}

void abandon_all_datasets() { abandon_data_store(current_impl()); }

// Each name must be a variable, and at the first that is not, nothing changes. The view then
// starts at row 0 as its first group.
std::string set_by_groups(void* handle, const std::vector<std::string>& variables) {
    DataStore& store = current_store();
    DataSet* ds = store.dataset(handle);
    if (ds == nullptr || !ds->open || ds->output) return "BY groups need a data set open for reading";
    std::vector<int> by;
    for (const std::string& v : variables) {
        const int i = ds->schema.find(v);
        if (i < 0) return "BY variable " + v + " is not in the data set " + where(*ds);
        by.push_back(i);
    }
    ds->by = std::move(by);
    ds->group_key.assign(ds->by.size(), std::string());
    ds->group_start = 0;
    store.rewind(*ds);
    return {};
}

bool next_by_group(void* handle) {
    DataStore& store = current_store();
    DataSet* ds = store.dataset(handle);
    return ds != nullptr && store.next_group(*ds);
}

}  // namespace kalends::host
