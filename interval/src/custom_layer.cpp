// The custom-interval layer: the task's registry of INTERVALDS entries, table
// loading through the kernel's custom-interval manager, and the row access
// the index model is built on.
#include "kalends/interval/custom_layer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "custom_internal.h"
#include "kalends/calendar_limits.h"
#include "kalends/custom_abi.h"
#include "kalends/datasets_abi.h"
#include "kalends/interval_arith.h"
#include "kalends/interval_names.h"
#include "kalends/messages.h"
#include "kalends/shell.h"

namespace kalends::interval::custom {

namespace {

using namespace kalends::custom;

// The named slot that holds the resource id of the task's registry. kSlotLength is the number of
// characters of the name, and kSlotUndefined is the status xytngl gives while the slot is not yet
// defined.
constexpr char kSlotName[] = "_ZQVECINTC_";
constexpr int64_t kSlotLength = 11;
constexpr int32_t kSlotUndefined = static_cast<int32_t>(0x80008026u);
constexpr uint32_t kOpenMode = 0x4000001;
constexpr std::size_t kHandleAttachWord = 9;

using AttachFn = void* (*)(void* owner, const uint32_t* name, int64_t length, StatusCarrier* carrier);
using ReleaseFn = void (*)(void* object);

// The registry is allocated in this pool, and CleanMGR frees it back to the same pool.
MemoryPool* task_lifetime_pool() { return v_global_gcb_anchor->task_lifetime_pool; }

// Calls the function whose pointer sits at word kRelease of the object.
void release_object(void* object) {
    reinterpret_cast<ReleaseFn>(static_cast<void**>(object)[kRelease])(object);
}

// The high 16 bits of an id pick a bank and the low 16 bits pick an entry in it. For example, id
// 0x00010005 is entry 5 of bank 1. A negative id or a missing bank gives null.
void* resource_object(TaskHandle* task, int32_t id) {
    if (task == nullptr || task->resource_banks == nullptr || id < 0) return nullptr;
    void** bank = task->resource_banks[id >> 16];
    return bank != nullptr ? bank[id & 0xFFFF] : nullptr;
}

// The status a carrier holds after a failed kernel call.
int32_t carrier_status(StatusCarrier* carrier) {
    // A carrier with the wrong magic is not asked at all. If the carrier holds a status of 0,
    // kStatusManagerFailed is returned instead, so a failed call never reads as success.
    if (carrier->magic != kStatusCarrierMagic) return kStatusBadCarrier;
    int32_t status = 0;
    const int32_t answer = carrier->get_status(carrier, &status);
    if (answer != 0) return answer;
    return status != 0 ? status : kStatusManagerFailed;
}

}  // namespace

// Each byte is zero-extended to one char32_t and no multibyte decoding is done. A null text gives
// an empty string.
std::u32string widen(const char* text, int64_t length) {
    std::u32string out;
    for (int64_t i = 0; text != nullptr && i < length; ++i)
        out.push_back(static_cast<unsigned char>(text[i]));
    return out;
}

// Only ASCII letters are upper-cased. A null text or a length of 0 or less gives an empty string.
std::string upper_copy(const char* text, int64_t length) {
    std::string s(text != nullptr && length > 0 ? text : "", text != nullptr && length > 0 ? static_cast<std::size_t>(length) : 0);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string option_text() {
    int64_t length = 0;
    const char* text = xoptcgt("INTERVALDS", nullptr, &length);
    if (text == nullptr || length <= 0) return {};
    // The option is read only up to kOptionCapacity characters, and the rest is dropped.
    return upper_copy(text, std::min<int64_t>(length, kOptionCapacity));
}

// ---- INTERVALDS ----

namespace {

// Any run of these characters separates tokens, so "A=LIB.M", "A LIB.M" and "(A,LIB.M)" all parse
// to the same entry.
bool delimiter(char c) { return c == ' ' || c == '(' || c == ')' || c == ',' || c == '='; }

void pad(const char* src, std::size_t n, char* dst) {
    // dst always receives exactly 32 bytes: blanks, then up to 32 bytes of src. It must have room
    // for 32.
    std::memset(dst, ' ', 32);
    if (n > 0) std::memcpy(dst, src, std::min<std::size_t>(n, 32));
}

}  // namespace

// Reads the next name and data-set token pair, starting at *cursor, or at text when *cursor is
// null. A name with no data set after it counts as the end. For example, "CAL=WORK.DAYS" gives
// name CAL, libref WORK and member DAYS. A data set with no point gives an empty libref.
int32_t parse_entry(const char* text, IntervalDsEntry* entry, const char** cursor, bool* oversize) {
    *oversize = false;
    *entry = IntervalDsEntry{};
    const char* p = *cursor != nullptr ? *cursor : text;
    auto skip = [&] { while (*p != 0 && delimiter(*p)) ++p; };
    auto token = [&] { const char* s = p; while (*p != 0 && !delimiter(*p)) ++p; return std::string_view(s, static_cast<std::size_t>(p - s)); };
    skip();
    if (*p == 0) { *cursor = nullptr; return 1; }
    const std::string_view name = token();
    skip();
    if (*p == 0) { *cursor = nullptr; return 1; }
    const std::string_view data_set = token();
    *cursor = p;
    const std::size_t point = data_set.find('.');
    const std::string_view libref = point == std::string_view::npos ? std::string_view() : data_set.substr(0, point);
    const std::string_view member = point == std::string_view::npos ? data_set : data_set.substr(point + 1);
    // Too-long fields fill nothing. The entry stays default, and only oversize reports why.
    if (name.size() > 32 || libref.size() > 8 || member.size() > 32) {
        *oversize = true;
        return 0;
    }
    entry->name_length = static_cast<int16_t>(name.size());
    pad(name.data(), name.size(), entry->name);
    pad(libref.data(), libref.size(), entry->libref);
    // The lengths come from wzstrip over the padded 32-byte fields, not from the token sizes.
    entry->libref_length = static_cast<int16_t>(wzstrip(entry->libref, 32));
    pad(member.data(), member.size(), entry->member);
    entry->member_length = static_cast<int16_t>(wzstrip(entry->member, 32));
    return 0;
}

// ---- The registry ----

namespace {

// Registers each INTERVALDS entry with the manager in wide form. Oversize entries are skipped and
// logged once in all. An empty member, as in "CAL=LIB.", or a refusal by the manager fails the
// whole registration, and entries registered before it stay registered.
int32_t register_entries(Registry* registry) {
    const std::string text = option_text();
    if (text.empty()) return 0;
    const char* cursor = nullptr;
    bool logged = false;
    for (;;) {
        IntervalDsEntry e;
        bool oversize = false;
        if (parse_entry(text.c_str(), &e, &cursor, &oversize) == 1) return 0;
        if (oversize) {
            if (!logged) xprrlog(0, static_cast<uint32_t>(kStatusManagerFailed));
            logged = true;
            continue;
        }
        const std::u32string name = widen(e.name, e.name_length);
        const std::u32string libref = widen(e.libref, e.libref_length);
        const std::u32string member = widen(e.member, e.member_length);
        const WideIntervalDsEntry wide{name.c_str(), static_cast<uint32_t>(name.size()), libref.c_str(),
                                       static_cast<uint32_t>(libref.size()), member.c_str(),
                                       static_cast<uint32_t>(member.size())};
        if (name.empty() || member.empty() ||
            interface_op<RegisterEntryFn>(registry->manager, kMgrRegisterEntry)(registry->manager, &wide) != 0) {
            xprrlog(0, static_cast<uint32_t>(kStatusManagerFailed));
            return kStatusManagerFailed;
        }
    }
}

// Deletes a registry whose creation failed after its resource was made.
void discard(TaskHandle* task) {
    // Looks up the resource id through the named slot again, because the caller keeps no id after
    // a failure.
    int32_t id = -1;
    int32_t status = xytngl(task, 2, kSlotName, kSlotLength, &id);
    if (status == 0) status = wtrsdel(task, id);
    if (status != 0) xprrlog(0, static_cast<uint32_t>(status));
}

}  // namespace

namespace {

// The registry this thread found last, with its task and resource id: still
// the task's registry while that resource holds it with the same status
// carrier (its first word) and stamp. The clean-up forgets it in the
// deliverable that made it; the others find the resource gone or changed.
struct LastRegistry {
    // The fields below are the proof init checks before reusing the registry: the same task, a
    // resource id that still resolves to it, and the same carrier and stamp.
    TaskHandle* task = nullptr;
    int32_t id = -1;
    Registry* registry = nullptr;
    StatusCarrier* carrier = nullptr;
    uint64_t stamp = 0;
};
// thread_local, so each thread keeps its own last registry and no lock is needed to read it.
thread_local LastRegistry last_registry;
// Stamps differ between deliverables too: the counter starts from this copy's address.
std::atomic<uint64_t> registry_stamps{reinterpret_cast<uintptr_t>(&registry_stamps) << 16};

}  // namespace

// First tries the thread's cached registry, then the task's named slot. Otherwise it creates the
// registry: allocate it zero-filled, bind it to a resource, then attach the carrier, the extension
// and the manager, and register the entries. Only a registry that completed every step gets a
// stamp and is cached.
int32_t init(Registry** out) {
    *out = nullptr;
    TaskHandle* task = task_handle();
    const LastRegistry& last = last_registry;
    if (last.registry != nullptr && last.task == task && resource_object(task, last.id) == last.registry &&
        last.registry->carrier == last.carrier && last.registry->stamp == last.stamp) {
        *out = last.registry;
        return 0;
    }
    int32_t id = -1;
    if (xytngl(task, 2, kSlotName, kSlotLength, &id) == 0) {
        if (auto* r = static_cast<Registry*>(resource_object(task, id)); r != nullptr) {
            last_registry = {task, id, r, r->carrier, r->stamp};
            *out = r;
            return 0;
        }
    }
    // Without the exported handle no manager can be made, so this fails before anything is
    // allocated.
    if (Exported_QVHandle == nullptr) return kStatusNoManager;
    auto* r = static_cast<Registry*>(vmalcp_handler(task_lifetime_pool(), sizeof(Registry), kPoolZeroFilled));
    if (r == nullptr) return kStatusNoMemory;
    id = -1;
    int32_t status = xytngl(task, 2, kSlotName, kSlotLength, &id);
    // First creation in the task: this makes a thunk for CleanMGR, creates the resource around r
    // with it, then names the slot.
    if (status == kSlotUndefined) {
        void* thunk = nullptr;
        status = vir2g(reinterpret_cast<void*>(&CleanMGR), &thunk, task, v_global_pidb_anchor);
        if (status == 0) status = wtrscrt(task, &id, r, thunk);
        if (status == 0) {
            status = xytnsl(task, 1, kSlotName, kSlotLength, id);
            if (status != 0) {
                // If the slot cannot be named, r is first detached from the resource and the
                // resource deleted. r itself is then freed with the others below.
                wtrsset(task, id, nullptr);
                wtrsdel(task, id);
            }
        }
    } else if (status == 0) {
        // The slot exists but no object was found in it, so r is placed into the existing
        // resource.
        status = wtrsset(task, id, r);
    }
    if (status != 0) {
        vmfree_handler(task_lifetime_pool(), r, -1, 4);
        return status;
    }
    status = 0;
    r->carrier = wrjnlc(nullptr, nullptr);
    if (r->carrier == nullptr) status = kStatusNoMemory;
    if (status == 0) {
        static const uint32_t kName[] = {'q', 'v', 'e', 'c', 'i', 'n', 't', 'c'};
        void* handle = Exported_QVHandle;
        // Calls the attach function held at word kHandleAttachWord of the handle, with the 8-unit
        // name above.
        r->extension = reinterpret_cast<AttachFn>(static_cast<void**>(handle)[kHandleAttachWord])(handle, kName, 8, r->carrier);
        if (r->extension == nullptr) status = carrier_status(r->carrier);
    }
    if (status == 0) {
        r->manager = interface_op<CreateManagerFn>(r->extension, kExtCreateManager)(r->extension, r->carrier);
        if (r->manager == nullptr) status = carrier_status(r->carrier);
    }
    if (status == 0) status = register_entries(r);
    if (status != 0) {
        // Failures after this point leave a resource that holds r, so the resource is deleted
        // rather than r freed directly.
        discard(task);
        return status;
    }
    r->stamp = ++registry_stamps;
    last_registry = {task, id, r, r->carrier, r->stamp};
    *out = r;
    return 0;
}

// ---- Tables ----

namespace {

void put_name(char* dst, std::string_view text) {
    // Always blanks 32 bytes first, so a short name comes out blank-padded and a longer one is cut
    // at 32.
    std::memset(dst, ' ', 32);
    std::memcpy(dst, text.data(), std::min<std::size_t>(text.size(), 32));
}

std::string narrow(const char32_t* text, int32_t length) {
    std::string s;
    // Any value of 128 or more becomes '?', so the result is plain ASCII.
    for (int32_t i = 0; text != nullptr && i < length; ++i) s.push_back(static_cast<char>(text[i] < 128 ? text[i] : '?'));
    return s;
}

}  // namespace

int32_t DataSet::open(std::string_view libref, std::string_view member) {
    HostOpenBlock block{};
    // The libref is blank-padded to 8 bytes and the member to 32. The member length is capped to
    // match.
    std::memset(block.libref, ' ', sizeof block.libref);
    std::memcpy(block.libref, libref.data(), std::min<std::size_t>(libref.size(), 8));
    put_name(block.member, member);
    block.member_length = static_cast<int16_t>(std::min<std::size_t>(member.size(), 32));
    block.mode = kOpenMode;
    block.minus_one = -1;
    block.access = kOpenInput;
    const int32_t status = xoopen(&reader.handle, &block);
    // The handle is reset on failure, so the destructor does not close a handle that never opened.
    if (status != 0) reader.handle = nullptr;
    return status;
}

// BEGIN must exist and be bound, and its attributes are kept for RowCheck and the format. END and
// SEASON are optional: has_end and has_season are set only when the variable is both found and
// bound.
int32_t DataSet::bind() {
    int32_t status = xvgeti(reader.handle, 3, &reader.transfer);
    if (status != 0) return status;
    int32_t number = 0;
    status = xvfind(reader.handle, "BEGIN", 5, &number, 0);
    if (status != 0) return status;
    status = xvname(reader.handle, number, &begin_attributes);
    if (status == 0) status = xvgetd(reader.transfer, number, 0, &slots[0], 8, 8, kVariableNumeric, 0);
    if (status != 0) return status;
    if (xvfind(reader.handle, "END", 3, &number, 0) == 0)
        has_end = xvgetd(reader.transfer, number, 0, &slots[1], 8, 8, kVariableNumeric, 0) == 0;
    if (xvfind(reader.handle, "SEASON", 6, &number, 0) == 0)
        has_season = xvgetd(reader.transfer, number, 0, &slots[2], 8, 8, kVariableNumeric, 0) == 0;
    status = xvsele(reader.handle);
    if (status == 0) status = xvgete(reader.transfer);
    return status;
}

int32_t DataSet::next() {
    int32_t status = xybyget(&reader);
    if (status != 0) status = xofprc(&reader, status, 1);
    if (status != 0) return status;
    // The slots are reset before each read, so a variable xyvget does not fill reads as missing.
    slots[0] = slots[1] = slots[2] = missing();
    return xyvget(reader.transfer, 0);
}

DataSet::~DataSet() {
    // The transfer is released before the data set closes.
    if (reader.transfer != nullptr) xvgett(reader.transfer);
    if (reader.handle != nullptr) xoclose(reader.handle, 0);
}

// Opens the data set of the descriptor's matching INTERVALDS entry. Every failure collapses to -1,
// and no entry at all (member length 0) is a failure.
int32_t DataSet::open_entry(const IntervalDescriptor& d) {
    IntervalDsEntry e;
    int32_t m = 0, s = 0;
    getCustomIntervalDSRef(&e, &d, &m, &s);
    if (e.member_length <= 0) return -1;
    if (open(std::string_view(e.libref, static_cast<std::size_t>(e.libref_length)),
             std::string_view(e.member, static_cast<std::size_t>(e.member_length))) != 0)
        return -1;
    return bind() == 0 ? 0 : -1;
}

namespace {

// The shortest text that reads back as x.
std::string value_text(double x) {
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
    // If the conversion fails, the result is an empty string rather than partial text.
    return std::string(text, r.ec == std::errc() ? r.ptr : text);
}

// A value as the table's file writes it: an ISO date under a date format,
// an ISO datetime under a datetime format, else the number.
std::string written_value(double x, int32_t kind) {
    // Only kinds 8 (date) and 10 (datetime) are written as ISO text. Any other kind, a missing
    // value or a non-finite value is written as the number.
    if (is_missing(x) || !std::isfinite(x) || (kind != 8 && kind != 10)) return value_text(x);
    // A datetime counts seconds, so its day is floor(x / 86400). For example, x = 90061 gives day
    // 1 and 3661 seconds left, written T01:01:01.
    const double day = kind == 8 ? x : std::floor(x / 86400.0);
    // A date with a fraction cannot be written as a day, so it stays a number.
    if (std::floor(x) != x && kind == 8) return value_text(x);
    int32_t month = 0, date = 0, year = 0;
    if (day < kFirstDay || day > kLastDay || zidmdydf(&month, &date, &year, 0, day) != 0) return value_text(x);
    char text[48];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, date);
    if (kind == 10) {
        const double seconds = x - day * 86400.0;
        const auto whole = static_cast<int32_t>(std::clamp(std::floor(seconds), 0.0, 86399.0));
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "T%02d:%02d:%02d", whole / 3600,
                           whole / 60 % 60, whole % 60);
        // Fractional seconds drop the ISO text already built and give the number instead.
        if (seconds != std::floor(seconds)) return value_text(x);
    }
    return std::string(text);
}

}  // namespace

// Takes days_ from whether the format's units are 'd' and kind_ from zfmttype. Both read at most
// 32 characters of the format name. With no format, values count seconds and kind_ is 0.
RowCheck::RowCheck(std::string_view libref, std::string_view member, const VariableAttributes& begin)
    : libref_(libref),
      member_(member),
      days_(begin.format_length > 0 && zfmtunits(begin.format, std::min<int32_t>(begin.format_length, 32)) == 'd'),
      kind_(begin.format_length > 0 ? zfmttype(begin.format, std::min<int32_t>(begin.format_length, 32)) : 0),
      last_begin_(missing()) {}

bool RowCheck::in_calendar(const char* variable, double value) const {
    // Days of the calendar, or its seconds: from the first day's midnight to
    // the end of the last day.
    const double scale = days_ ? 1.0 : 86400.0;
    // Missing always passes. The upper bound is exclusive. In seconds (scale 86400) a value passes
    // from kFirstDay*86400 up to, but not including, (kLastDay+1)*86400, so it runs through the
    // last second of the last day.
    if (is_missing(value) || (value >= kFirstDay * scale && value < (kLastDay + 1.0) * scale)) return true;
    messages::log_message(messages::kCustomOutsideCalendar, static_cast<int64_t>(libref_.size()), libref_.data(),
                          static_cast<int64_t>(member_.size()), member_.data(), variable, value_text(value).c_str(),
                          days_ ? "days" : "seconds", kFirstYear, kLastYear);
    return false;
}

// The host names the row it is reading in front of each message.
bool RowCheck::usable(double begin, const double* end, const double* season) {
    if (!in_calendar("BEGIN", begin) || (end != nullptr && !in_calendar("END", *end))) return false;
    if (!is_missing(begin)) {
        // Order is strict. A BEGIN of 10 after a BEGIN of 10 is refused, just as 9 after 10 is.
        if (!is_missing(last_begin_) && !(begin > last_begin_)) {
            messages::log_message(messages::kCustomBeginNotAfter, static_cast<int64_t>(libref_.size()),
                                  libref_.data(), static_cast<int64_t>(member_.size()), member_.data(),
                                  written_value(begin, kind_).c_str(), written_value(last_begin_, kind_).c_str());
            return false;
        }
        last_begin_ = begin;
    } else {
        messages::log_message(messages::kCustomNoBegin, static_cast<int64_t>(libref_.size()), libref_.data(),
                              static_cast<int64_t>(member_.size()), member_.data());
    }
    // A SEASON must be a whole number from 1 to 2147483647. Values such as 0 or 2.5 are refused.
    if (season == nullptr || is_missing(*season) ||
        (*season >= 1 && *season <= 2147483647.0 && std::floor(*season) == *season))
        return true;
    messages::log_message(messages::kCustomBadSeason, static_cast<int64_t>(libref_.size()), libref_.data(),
                          static_cast<int64_t>(member_.size()), member_.data(), value_text(*season).c_str());
    return false;
}

const CustomLookup* kept_lookup(const Registry* r, const IntervalDescriptor& d) {
    const int16_t n = d.name_length;
    // Names outside 1 to kNameRoom characters are never kept, so they never match.
    if (r == nullptr || n < 1 || n > kNameRoom) return nullptr;
    for (const CustomLookup& l : r->lookups)
        if (l.table != nullptr && l.name_length == n && l.multiplier == d.multiplier && l.shift == d.shift &&
            std::memcmp(l.name, d.name, static_cast<std::size_t>(n)) == 0)
            return &l;
    return nullptr;
}

bool kept_view(const IntervalDescriptor& d, View* view) {
    Registry* r = nullptr;
    // The registry must be reachable. Without it nothing kept can be found, and the caller loads
    // the table instead.
    if (init(&r) != 0) return false;
    const CustomLookup* kept = kept_lookup(r, d);
    if (kept == nullptr) return false;
    view->table = kept->table;
    view->multiplier = d.multiplier;
    view->shift = d.shift;
    view->sorted = kept->sorted;
    return true;
}

void keep_lookup(Registry* r, const IntervalDescriptor& d, const CustomIntervalTable* table, bool sorted) {
    if (r == nullptr || table == nullptr || d.name_length < 1 || d.name_length > kNameRoom) return;
    // The 8 slots form a ring: each new lookup overwrites the oldest slot. No check for an
    // existing match is made, so the same key can hold two slots.
    CustomLookup& l = r->lookups[r->next_lookup++ % std::size(r->lookups)];
    l = CustomLookup{table, d.multiplier, d.shift, d.name_length, {}, sorted};
    std::memcpy(l.name, d.name, static_cast<std::size_t>(d.name_length));
}

bool known_sorted(Registry* r, const CustomIntervalTable* table) {
    if (table == nullptr) return false;
    // With no registry nothing is cached, and every call scans the rows again.
    if (r == nullptr) return rows_sorted(table);
    for (const CustomTableOrder& o : r->orders)
        if (o.table == table) return o.sorted != 0;
    const bool sorted = rows_sorted(table);
    // The answer goes into a ring of 16 slots. A table overwritten here is simply scanned again
    // the next time it is asked about.
    CustomTableOrder& slot = r->orders[r->next_order++ % std::size(r->orders)];
    slot = {table, sorted ? 1 : 0};
    return sorted;
}

namespace {

// The record loadCustom receives through the manager. status carries the reader's own outcome back
// to load, beside the manager's answer.
struct Reader {
    DataSet* data;
    int32_t status;
};

// Matches the exact upper-case LIB.MEMBER text. Slots with length 0 are unused.
CustomDataSetRead* read_of(Registry* r, std::string_view data_set) {
    for (CustomDataSetRead& read : r->reads)
        if (read.data_set_length > 0 &&
            std::string_view(read.data_set, static_cast<std::size_t>(read.data_set_length)) == data_set)
            return &read;
    return nullptr;
}

void remember_read(Registry* r, std::string_view data_set, std::u32string_view key, bool refused) {
    // Too-long or empty data-set names and keys are not remembered, so such a data set is read
    // again for each key.
    if (data_set.empty() || data_set.size() > sizeof(CustomDataSetRead::data_set) || key.size() > kCustomKeyCapacity)
        return;
    CustomDataSetRead* read = read_of(r, data_set);
    // A data set seen before updates its own slot in place, with the new key and refusal.
    // Otherwise the oldest of the 16 slots is taken.
    if (read == nullptr) read = &r->reads[r->next_read++ % std::size(r->reads)];
    std::copy(data_set.begin(), data_set.end(), read->data_set);
    read->data_set_length = static_cast<int32_t>(data_set.size());
    std::copy(key.begin(), key.end(), read->key);
    read->key_length = static_cast<int32_t>(key.size());
    read->refused = refused ? 1 : 0;
}

// Fills a new table with the rows of one read before.
int32_t copy_rows(void* source, const CustomTableLoadRequest* request, CustomIntervalTable* table) {
    const auto* from = static_cast<const CustomIntervalTable*>(source);
    // Copies the smaller of the two row counts, clamped to 0 through INT32_MAX. END and SEASON are
    // copied only when both the request asks for them and the source has them.
    const auto n = static_cast<std::size_t>(std::clamp(std::min(from->rows, request->rows), 0, 0x7FFFFFFF));
    std::copy(from->begin, from->begin + n, table->begin);
    if ((request->flags & kCustomHasEnd) && from->end != nullptr) std::copy(from->end, from->end + n, table->end);
    if ((request->flags & kCustomHasSeason) && from->season != nullptr)
        std::copy(from->season, from->season + n, table->season);
    table->rows = static_cast<int32_t>(n);
    return 0;
}

std::string narrow_field(const char32_t* text, uint32_t length, int32_t capacity) {
    return narrow(text, std::min<int32_t>(static_cast<int32_t>(std::min<uint32_t>(length, 0x7FFFFFFF)), capacity));
}

}  // namespace

// Makes the manager's key for the descriptor. It returns a refused key at once, and a table the
// manager already holds as found. Otherwise it fills a new table: from the rows of another key's
// table on the same data set when one was read before, else by reading the data set through
// loadCustom. A table that fails its checks is refused for the task.
int32_t load(const IntervalDescriptor* d, CustomIntervalTable** table, Registry** registry) {
    *registry = nullptr;
    if (table != nullptr) *table = nullptr;
    if (d == nullptr || table == nullptr) return kStatusManagerFailed;
    Registry* r = nullptr;
    int32_t status = init(&r);
    if (status < 0) return status;
    // init is not expected to give a positive status, but one is turned into a failure here.
    if (status != 0) return kStatusManagerFailed;
    *registry = r;
    // The name is cut to kNameRoom bytes, and each byte is zero-extended.
    char32_t name_text[kNameRoom];
    const int32_t name_length = std::clamp<int32_t>(d->name_length, 0, kNameRoom);
    for (int32_t i = 0; i < name_length; ++i) name_text[i] = static_cast<unsigned char>(d->name[i]);
    const std::u32string_view name(name_text, static_cast<std::size_t>(name_length));
    char32_t key[kCustomKeyCapacity], libref[kCustomLibrefCapacity], member[kCustomMemberCapacity];
    CustomIntervalKey k{key, -1, 0, libref, 0, 0, member, 0, 0};
    int32_t unused_a = 0, unused_b = 0;
    status = interface_op<MakeKeyFn>(r->manager, kMgrMakeKey)(r->manager, name.data(), static_cast<int32_t>(name.size()),
                                                             d->multiplier, d->shift, &k, &unused_a, &unused_b);
    // A successful call that makes an empty key gives status 0 and no table.
    if (status == 0 && k.key_length == 0) return 0;
    if (status != 0 || k.key_length < 0 || k.key_length > kCustomKeyCapacity) return kStatusManagerFailed;
    const std::u32string_view key_text(key, static_cast<std::size_t>(k.key_length));
    // Four refused keys are kept in a ring. A key that leaves the ring can be tried again, but its
    // data set is still marked refused in reads.
    for (std::size_t i = 0; i < std::size(r->refused); ++i)
        if (r->refused_length[i] == k.key_length &&
            key_text == std::u32string_view(r->refused[i], static_cast<std::size_t>(r->refused_length[i])))
            return kStatusTableRefused;
    const auto find = interface_op<FindByKeyFn>(r->manager, kMgrFindByKey);
    if (find(r->manager, key, k.key_length, table) != 0) return kStatusManagerFailed;
    if (*table != nullptr) return 0;

    const std::string libref_text = narrow(libref, std::clamp(k.libref_length, 0, kCustomLibrefCapacity));
    const std::string member_text = narrow(member, std::clamp(k.member_length, 0, kCustomMemberCapacity));
    const std::string data_set = upper_copy(libref_text.data(), static_cast<int64_t>(libref_text.size())) + "." +
                                 upper_copy(member_text.data(), static_cast<int64_t>(member_text.size()));
    // A table that cannot be used is refused for the rest of the task, with
    // every other key of its data set: its reason is said once.
    const auto refuse = [&] {
        // Records the key itself and marks the data set as refused, so every other key of the same
        // data set is refused at the read_of check below without opening it.
        const uint32_t slot = r->next_refused++ % std::size(r->refused);
        std::copy(key, key + k.key_length, r->refused[slot]);
        r->refused_length[slot] = k.key_length;
        remember_read(r, data_set, key_text, true);
        return kStatusTableRefused;
    };
    // A data set read before for another key is not read again.
    if (const CustomDataSetRead* read = read_of(r, data_set)) {
        if (read->refused != 0) return refuse();
        CustomIntervalTable* first = nullptr;
        // If the first key's table cannot be found, this falls through and reads the data set
        // anew.
        if (find(r->manager, read->key, read->key_length, &first) == 0 && first != nullptr) {
            CustomTableLoadRequest request{};
            request.flags =
                (first->end != nullptr ? kCustomHasEnd : 0) | (first->season != nullptr ? kCustomHasSeason : 0);
            request.rows = std::max(first->rows, 0);
            request.libref = libref;
            request.libref_length = static_cast<uint32_t>(std::clamp(k.libref_length, 0, kCustomLibrefCapacity));
            request.member = member;
            request.member_length = static_cast<uint32_t>(std::clamp(k.member_length, 0, kCustomMemberCapacity));
            request.format = first->format_length > 0 ? first->format : nullptr;
            request.format_length = static_cast<uint32_t>(std::clamp(first->format_length, 0, 32));
            // The copy keeps the first table's format and both widths, so every key of a data set
            // formats alike.
            request.format_width = request.format_width2 = first->format_width;
            const auto load_table = interface_op<LoadTableFn>(r->manager, kMgrLoadTable);
            const int32_t answer = load_table(r->manager, &request, &copy_rows, first, r->carrier);
            // The reference find gave for the first table is released whether or not the load
            // succeeded.
            zcintcReleaseRef(first);
            if (answer != 0) return carrier_status(r->carrier);
            if (find(r->manager, key, k.key_length, table) != 0 || *table == nullptr) return kStatusManagerFailed;
            return 0;
        }
    }
    DataSet data;
    // The host says why a data set does not open.
    if (const int32_t opened = data.open(libref_text, member_text); opened != 0) {
        xprrlog(0, static_cast<uint32_t>(opened));
        return refuse();
    }
    int64_t rows = xoinfo(data.reader.handle, 3, nullptr);
    // If the first query gives no positive row count, a second one is tried. The count becomes the
    // capacity the manager allocates.
    if (rows <= 0) rows = xoinfo(data.reader.handle, 2, nullptr);
    if (rows <= 0) {
        messages::log_message(messages::kCustomNoRows, static_cast<int64_t>(libref_text.size()), libref_text.data(),
                              static_cast<int64_t>(member_text.size()), member_text.data());
        return refuse();
    }
    // More rows than an int32_t can hold is a failure, but not a refusal, so the key can be tried
    // again.
    if (rows > 0x7FFFFFFF) return kStatusManagerFailed;
    // The host says why BEGIN cannot be read (a data set without it).
    if (const int32_t bound = data.bind(); bound != 0) {
        xprrlog(0, static_cast<uint32_t>(bound));
        return refuse();
    }
    CustomTableLoadRequest request{};
    request.flags = (data.has_end ? kCustomHasEnd : 0) | (data.has_season ? kCustomHasSeason : 0);
    request.rows = static_cast<int32_t>(rows);
    request.libref = libref;
    request.libref_length = static_cast<uint32_t>(std::clamp(k.libref_length, 0, kCustomLibrefCapacity));
    request.member = member;
    request.member_length = static_cast<uint32_t>(std::clamp(k.member_length, 0, kCustomMemberCapacity));
    const VariableAttributes& a = data.begin_attributes;
    const std::u32string format = widen(a.format, std::clamp<int32_t>(a.format_length, 0, 32));
    if (!format.empty()) {
        request.format = format.c_str();
        request.format_length = static_cast<uint32_t>(format.size());
        // A width of 0 is sent as -1, the same as a data set with no format.
        request.format_width = request.format_width2 = a.format_width != 0 ? a.format_width : -1;
    } else {
        request.format_width = request.format_width2 = -1;
    }
    Reader reader{&data, 0};
    const int32_t answer = interface_op<LoadTableFn>(r->manager, kMgrLoadTable)(
        r->manager, &request, &loadCustom, &reader, r->carrier);
    // A refusal comes from the reader's status, not from the manager's answer.
    if (answer != 0 && reader.status == kStatusTableRefused) return refuse();
    // On a manager failure, a negative status from the reader takes priority over the carrier's
    // status.
    if (answer != 0) status = reader.status < 0 ? reader.status : carrier_status(r->carrier);
    else if (reader.status < 0) status = reader.status;
    if (status == 0 && (find(r->manager, key, k.key_length, table) != 0 || *table == nullptr))
        status = kStatusManagerFailed;
    if (status == 0) remember_read(r, data_set, key_text, false);
    if (status != 0) {
        // A table that was found but followed by a failure is released, so the caller always gets
        // null with a nonzero status.
        if (*table != nullptr) zcintcReleaseRef(*table);
        *table = nullptr;
    }
    return status;
}

}  // namespace kalends::interval::custom

using namespace kalends::interval::custom;
using namespace kalends::custom;

extern "C" {

int32_t zcintcInit(CustomIntervalRegistry** registry) {
    Registry* r = nullptr;
    const int32_t status = init(&r);
    // The registry is written even on failure, and it is then null.
    if (registry != nullptr) *registry = r;
    return status;
}

void CleanMGR(TaskHandle* task, int32_t id) {
    auto* r = static_cast<Registry*>(resource_object(task, id));
    if (r == nullptr) return;
    // Forgets the cached registry only on the calling thread. Other threads see the resource gone
    // or changed, through the checks in init.
    if (last_registry.registry == r) last_registry = {};
    // Releases the manager, then the extension, then the carrier. Each pointer is nulled before r
    // returns to the task pool.
    if (r->manager != nullptr) release_object(r->manager);
    r->manager = nullptr;
    if (r->extension != nullptr) release_object(r->extension);
    r->extension = nullptr;
    if (r->carrier != nullptr) r->carrier->release(r->carrier);
    r->carrier = nullptr;
    vmfree_handler(task_lifetime_pool(), r, -1, 4);
}

int32_t getcustomname(const char* name, int32_t length) {
    if (name == nullptr || length <= 0) return 0;
    Registry* r = nullptr;
    const int32_t status = init(&r);
    // A positive status counts as "not custom" and a negative one is passed on.
    if (status != 0) return status < 0 ? status : 0;
    // Only the first 128 characters of the name are asked about. record is scratch for the
    // manager's answer and is not read.
    const std::u32string wide = widen(name, std::min(length, 128));
    unsigned char record[48] = {};
    return interface_op<IsRegisteredFn>(r->manager, kMgrIsRegistered)(
               r->manager, wide.c_str(), static_cast<int32_t>(wide.size()), record) == 0
               ? kIntCustom
               : 0;
}

// Skips oversize entries, so the caller sees only entries that fit. It returns 1 at the end or
// when any argument is null.
int32_t parseIntervalDS(const char* text, IntervalDsEntry* entry, const char** cursor) {
    if (text == nullptr || entry == nullptr || cursor == nullptr) return 1;
    for (;;) {
        bool oversize = false;
        const int32_t r = parse_entry(text, entry, cursor, &oversize);
        if (r != 0 || !oversize) return r;
    }
}

// *count goes in as the capacity of entries and comes out as the number filled.
void parseIntervalOptions(IntervalDsEntry* entries, int32_t* count) {
    if (entries == nullptr || count == nullptr) return;
    const std::string text = option_text();
    const char* cursor = nullptr;
    int32_t n = 0;
    while (n < *count && parseIntervalDS(text.c_str(), &entries[n], &cursor) == 0) ++n;
    *count = n;
}

IntervalDsEntry* getCustomIntervalDSRef(IntervalDsEntry* out, const IntervalDescriptor* d, int32_t* multiplier,
                                        int32_t* shift) {
    *out = IntervalDsEntry{};
    std::memset(out->name, ' ', 32);
    std::memset(out->libref, ' ', 32);
    std::memset(out->member, ' ', 32);
    if (multiplier != nullptr) *multiplier = -1;
    if (shift != nullptr) *shift = -1;
    if (d == nullptr) return out;
    const std::string name = upper_copy(d->name, std::clamp<int32_t>(d->name_length, 0, 21));
    const std::string text = option_text();
    // A multiplier below 1 is compared as 1, so a name with no multiplier digits still matches.
    const int32_t m = std::max(1, d->multiplier);
    const char* cursor = nullptr;
    IntervalDsEntry e;
    // The first entry whose name is the whole name, else the longest whose name
    // is followed by the descriptor's multiplier and shift (as zintstr reads them).
    std::optional<std::pair<IntervalDsEntry, std::pair<int32_t, int32_t>>> found;
    for (;;) {
        if (parseIntervalDS(text.c_str(), &e, &cursor) != 0) break;
        const std::string en(e.name, static_cast<std::size_t>(e.name_length));
        if (en == name) {
            // A whole-name match reports a multiplier of 1 and a shift of 0, because the entry's
            // name carries no multiplier or shift of its own.
            found = {e, {1, 0}};
            break;
        }
        // Skips an entry unless its name is a proper prefix of the descriptor's name and longer
        // than any prefix found so far. Ties keep the earlier entry. For example, entry HOL,
        // descriptor HOL2.3, multiplier 2, shift 2: the rest "2.3" matches.
        if ((found && found->first.name_length >= e.name_length) || name.size() <= en.size() ||
            name.compare(0, en.size(), en) != 0)
            continue;
        if (rest_matches(std::string_view(name).substr(en.size()), m, d->shift))
            found = {e, {d->multiplier, d->shift}};
    }
    if (found) {
        *out = found->first;
        if (multiplier != nullptr) *multiplier = found->second.first;
        if (shift != nullptr) *shift = found->second.second;
    }
    return out;
}

// Called by the manager to fill a table allocated for request->rows rows. It reads rows until the
// end, the capacity or a failure, and checks each row. Rows with a missing BEGIN are dropped, so i
// can be less than read.
int32_t loadCustom(void* reader_record, const CustomTableLoadRequest* request, CustomIntervalTable* table) {
    auto* reader = static_cast<Reader*>(reader_record);
    int32_t read = 0, i = 0;  // rows read, rows kept
    reader->status = 0;
    RowCheck check(narrow_field(request->libref, request->libref_length, kCustomLibrefCapacity),
                   narrow_field(request->member, request->member_length, kCustomMemberCapacity),
                   reader->data->begin_attributes);
    for (;; ++read) {
        const int32_t status = reader->data->next();
        if (status > 0) break;
        if (status != 0) {
            // A row the host refuses is logged with its line: the table is refused.
            reader->status = status == kStatusRowRefused ? kStatusTableRefused
                             : status < 0                ? status
                                                         : kStatusNoManager;
            break;
        }
        // The row after the capacity has already been fetched when this stops, and it is not
        // stored.
        if (read >= request->rows) break;
        const double* slots = reader->data->slots;
        if (!check.usable(slots[0], (request->flags & kCustomHasEnd) ? &slots[1] : nullptr,
                          (request->flags & kCustomHasSeason) ? &slots[2] : nullptr)) {
            reader->status = kStatusTableRefused;
            break;
        }
        if (kalends::is_missing(slots[0])) continue;
        table->begin[i] = slots[0];
        if (request->flags & kCustomHasEnd) table->end[i] = slots[1];
        if (request->flags & kCustomHasSeason) table->season[i] = slots[2];
        ++i;
    }
    // Rows were read but none has a BEGIN: each was said, and nothing is left.
    if (i == 0 && read > 0 && reader->status == 0) reader->status = kStatusTableRefused;
    table->rows = i;
    // The manager sees a failure only when reader->status is negative. load reads reader->status
    // itself to tell a refusal from other failures.
    return reader->status < 0 ? kStatusNoManager : 0;
}

int32_t zcustLoad(const IntervalDescriptor* d, CustomIntervalTable** table) {
    Registry* r = nullptr;
    // The registry used by the load is dropped here.
    return load(d, table, &r);
}

void zcintcReleaseRef(CustomIntervalTable* table) {
    if (table != nullptr) table->release(table);
}

// Copies the matched entry's name, cut to room, with no NUL terminator, and returns its length.
// When no entry matches, out[0] is set to 0 and 0 is returned.
int32_t customIntervalBaseName(const IntervalDescriptor* d, char* out, int32_t room) {
    if (out != nullptr && room > 0) out[0] = 0;
    IntervalDsEntry e;
    getCustomIntervalDSRef(&e, d, nullptr, nullptr);
    if (e.name_length <= 0 || out == nullptr || room <= 0) return 0;
    const int32_t n = std::min<int32_t>(e.name_length, room);
    std::memcpy(out, e.name, static_cast<std::size_t>(n));
    return n;
}

}  // extern "C"

namespace kalends::interval::custom {

// Reads multiplier digits, then an optional '.' and shift digits, with each absent number taken as
// 1. The text's shift is one more than s. For example, "3" means multiplier 3 and shift 0, and
// "2.3" means multiplier 2 and shift 2. Nothing may follow.
bool rest_matches(std::string_view rest, int32_t m, int32_t s) {
    std::size_t i = 0;
    auto number = [&](int64_t fallback) {
        int64_t v = 0;
        bool any = false;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
            // Once v reaches 1000000000 the remaining digits are consumed but ignored, so v cannot
            // overflow.
            if (v < 1000000000) v = v * 10 + (rest[i] - '0');
            any = true;
            ++i;
        }
        return any ? v : fallback;
    };
    // An empty rest is the whole-name case, which the caller handles on its own.
    if (rest.empty()) return false;
    const int64_t mult = number(1);
    int64_t shift = 1;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        shift = number(1);
    }
    return i == rest.size() && mult == m && shift - 1 == s;
}

}  // namespace kalends::interval::custom
