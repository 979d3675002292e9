// The services the stand-in implements, and their places in the service vectors.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "datasets_impl.h"
#include "kalends/shell.h"
#include "slots.h"
#include "standin_impl.h"

namespace kalends::host {

namespace {

// ---- Vector 0: tracked resources, thunks, status objects, case ----

int32_t vir2g(void* function, void** thunk, TaskHandle*, void* pidb) {
    // Records function and pidb in a new Thunk whose address becomes the handle; wtrsdel later
    // calls a resource's thunk function as its clean-up routine. The task argument is ignored.
    if (thunk == nullptr || function == nullptr) return kStatusBadArgument;
    Thunk& t = current_impl().thunks.emplace_back();
    t.function = function;
    t.pidb = pidb;
    *thunk = &t;
    return 0;
}

bool own_task(const StandIn::Impl& impl, const TaskHandle* task) {
    return task == &impl.task_handle;
}

// The id's high 16 bits choose the bank and the low 16 bits the word in it; a negative id gives a
// negative bank and, like an out-of-range bank or index, no word.
void** resource_word(StandIn::Impl& impl, int32_t id) {
    const int32_t bank = id >> 16;
    const int32_t index = id & 0xFFFF;
    if (bank < 0 || bank >= kResourceBanks || index >= kResourceBankSize) return nullptr;
    return &impl.bank_words[static_cast<std::size_t>(bank)][static_cast<std::size_t>(index)];
}

int32_t wtrscrt(TaskHandle* task, int32_t* id, void* object, void* thunk) {
    StandIn::Impl& impl = current_impl();
    if (!own_task(impl, task) || id == nullptr) return kStatusBadArgument;
    // Takes the lowest free index in kResourceBank, starting at 1 so no id has a zero index; a
    // deleted id's index is handed out again. The thunk goes into resources, the object into the
    // bank word.
    for (int32_t index = 1; index < kResourceBankSize; ++index) {
        const int32_t candidate = (kResourceBank << 16) | index;
        if (impl.resources.count(candidate) != 0) continue;
        impl.resources[candidate] = Resource{thunk};
        *resource_word(impl, candidate) = object;
        *id = candidate;
        return 0;
    }
    return kStatusNoResource;
}

int32_t wtrsset(TaskHandle* task, int32_t id, void* object) {
    StandIn::Impl& impl = current_impl();
    if (!own_task(impl, task)) return kStatusBadArgument;
    // Only an id already created can have its object replaced.
    if (impl.resources.count(id) == 0) return kStatusNoResource;
    *resource_word(impl, id) = object;
    return 0;
}

int32_t wtrsdel(TaskHandle* task, int32_t id) {
    StandIn::Impl& impl = current_impl();
    if (!own_task(impl, task)) return kStatusBadArgument;
    auto it = impl.resources.find(id);
    if (it == impl.resources.end()) return kStatusNoResource;
    const auto* thunk = static_cast<const Thunk*>(it->second.thunk);
    // The clean-up still finds its object in the bank.
    if (thunk != nullptr && thunk->function != nullptr)
        reinterpret_cast<CleanupFn>(thunk->function)(task, id);
    // After the clean-up the id is forgotten, its word cleared, and each named task slot holding
    // it dropped, so xytngl then reports that name undefined; erase's returned iterator keeps the
    // loop valid.
    impl.resources.erase(id);
    *resource_word(impl, id) = nullptr;
    for (auto slot = impl.task_slots.begin(); slot != impl.task_slots.end();) {
        slot = slot->second == id ? impl.task_slots.erase(slot) : std::next(slot);
    }
    return 0;
}

void change_case(char* buffer, int64_t length, bool upper) {
    // Only ASCII letters change, one byte at a time over exactly length bytes; no terminator is
    // needed and a length of zero or less does nothing.
    if (buffer == nullptr) return;
    for (int64_t i = 0; i < length; ++i) {
        char& c = buffer[i];
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

void wzstrlo(char* buffer, int64_t length) { change_case(buffer, length, false); }
void wzstrup(char* buffer, int64_t length) { change_case(buffer, length, true); }

// A status object of the stand-in: the host's record followed by its status.
struct Carrier {
    // Kept first so the StatusCarrier pointer handed out is the block's own address, which
    // carrier_release frees and carrier_status copies back as a whole Carrier.
    StatusCarrier base;
    int32_t status;
};

// The size hint -1 skips release's size check; the flags value is ignored there.
void carrier_release(StatusCarrier* self) {
    StandIn::Impl& impl = current_impl();
    impl.release(*impl.service_pool, self, -1, 4);
}

// Answers the status stored after the host's record; wrjnlc sets it to 0.
int32_t carrier_status(StatusCarrier* self, int32_t* status) {
    if (self == nullptr || status == nullptr) return kStatusBadArgument;
    Carrier c;
    std::memcpy(&c, self, sizeof c);
    *status = c.status;
    return 0;
}

StatusCarrier* wrjnlc(void*, void*) {
    StandIn::Impl& impl = current_impl();
    // Blocks come zero-filled from the service pool; exhaustion yields null, with
    // last_failed_bytes set for xmemdef.
    void* block = impl.allocate(*impl.service_pool, sizeof(Carrier), kPoolZeroFilled);
    if (block == nullptr) return nullptr;
    auto* carrier = new (block) Carrier{};
    carrier->base.release = &carrier_release;
    carrier->base.magic = kStatusCarrierMagic;
    carrier->base.get_status = &carrier_status;
    carrier->status = 0;
    return &carrier->base;
}

// Catalogue texts handed out by pointer stay where they are until the stand-in ends.
int32_t wkread(int32_t catalogue, int32_t number, const char** text, int64_t* length) {
    if (text == nullptr || length == nullptr) return kStatusBadArgument;
    StandIn::Impl& impl = current_impl();
    // A text read before is handed out again without looking it up: name
    // checks read every season name of every interval.
    const int64_t key = (int64_t{catalogue} << 32) | static_cast<uint32_t>(number);
    auto kept_text = impl.keyword_texts.find(key);
    if (kept_text == impl.keyword_texts.end()) {
        std::optional<std::string> found = catalogue_text(catalogue, number);
        // A missing text is not cached, so each later read looks it up again.
        if (!found) return kStatusFailed;
        kept_text = impl.keyword_texts.emplace(key, std::move(*found)).first;
    }
    const std::string& kept = kept_text->second;
    *text = kept.c_str();
    *length = static_cast<int64_t>(kept.size());
    return 0;
}

// A decimal number, optionally signed, with blanks around it.
int32_t wzrlchr(const char* text, int64_t length, int32_t, void*, double* value) {
    // Returns 0 with the value, or 1 leaving *value untouched. Only spaces are trimmed.
    if (text == nullptr || length <= 0 || value == nullptr) return 1;
    std::string s(text, static_cast<std::size_t>(length));
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return 1;
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    // The grammar is checked before strtod so no trailing text or bare sign is accepted: " -1.5e3
    // " gives -1500, ".5" and "5." pass, while ".", "+" and "1e" fail.
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            digits = true;
        }
    }
    if (!digits) return 1;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        bool exponent = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            exponent = true;
        }
        if (!exponent) return 1;
    }
    if (i != s.size()) return 1;
    const double v = std::strtod(s.c_str(), nullptr);
    // An exponent past the double range, such as 1e999, becomes infinity and is rejected.
    if (!std::isfinite(v)) return 1;
    *value = v;
    return 0;
}

// Format names are session text already in a single-byte session.
int32_t wztxcm2s(const char* text, int64_t length, const char** out, int64_t* out_length) {
    // The text is passed back as is, with no copy; a null text or a length of zero or less gives a
    // length of 0.
    if (out == nullptr || out_length == nullptr) return kStatusBadArgument;
    *out = text;
    *out_length = text != nullptr && length > 0 ? length : 0;
    return 0;
}

// ---- Vector 39: exit ----

[[noreturn]] void xexit(int32_t code, int32_t) {
    // std::_Exit runs no atexit handlers or static destructors, so the data store, echo streams
    // and stdout are settled first. The process status is always kExitStatus; the host's code only
    // reaches exit_handler or the stderr line.
    StandIn::Impl& impl = current_impl();
    abandon_data_store(impl);
    if (impl.log_echo != nullptr) std::fflush(impl.log_echo);
    if (impl.trace_echo != nullptr) std::fflush(impl.trace_echo);
    std::fflush(stdout);
    if (impl.exit_handler) {
        impl.exit_handler(code);
    } else {
        std::fprintf(stderr, "kalends: step ended by the host with code %d\n", code);
    }
    std::fflush(stderr);
    std::_Exit(StandIn::kExitStatus);
}

// ---- Vector 39: formats ----

int32_t xfrname(TaskHandle*, const char* name, int64_t length, int32_t kind, void* info, void** handle) {
    if (name == nullptr || length < 0 || handle == nullptr) return kStatusBadArgument;
    // info, when given, receives three 16-bit fields: the format's kind, width and second width.
    // The handle is the Format itself, which xfxin and xpfs cast back.
    const Format* f = find_format(std::string_view(name, static_cast<std::size_t>(length)), kind);
    if (f == nullptr) {
        *handle = nullptr;
        return kStatusNoSuchFormat;
    }
    if (info != nullptr) {
        const int16_t fields[3] = {static_cast<int16_t>(f->kind), f->width, f->second_width};
        std::memcpy(info, fields, sizeof fields);
    }
    *handle = const_cast<Format*>(f);
    return 0;
}

int32_t xfxin(const char* text, int64_t length, int32_t, void* informat, double* value) {
    if (value == nullptr) return kStatusBadArgument;
    *value = missing_value();
    // *value is already missing here, so every later failure and any blank text leave it missing;
    // blank text still succeeds.
    if (informat == nullptr || length < 0 || (text == nullptr && length > 0)) return kStatusBadArgument;
    const std::string_view t(text != nullptr ? text : "", static_cast<std::size_t>(length));
    if (t.find_first_not_of(' ') == std::string_view::npos) return 0;  // blank: missing
    // The year cutoff option, when set, overrides kDefaultYearCutoff for reading.
    const int32_t cutoff = current_impl().year_cutoff.value_or(kDefaultYearCutoff);
    const std::optional<double> v = read_informat(*static_cast<const Format*>(informat), t, cutoff);
    if (!v) return kStatusFailed;
    *value = *v;
    return 0;
}

int64_t xpfs(int32_t negated_width, void* format, char* out, double value) {
    if (out == nullptr || format == nullptr) return 0;
    // The width arrives negated, though a positive one is taken too, and is capped at 32767: -12
    // gives 12. The output gets no terminator; the return is its length.
    const int64_t w = negated_width < 0 ? -static_cast<int64_t>(negated_width) : negated_width;
    const int width = static_cast<int>(std::min<int64_t>(w, 32767));
    const std::string text = render_format(*static_cast<const Format*>(format), value, width);
    std::memcpy(out, text.data(), text.size());
    return static_cast<int64_t>(text.size());
}

// ---- Vector 39: pools ----

int64_t xmemdef() { return current_impl().last_failed_bytes; }

MemoryPool* xmpoolc(int32_t, int32_t, int32_t) {
    StandIn::Impl& impl = current_impl();
    // Each pool made here is marked created, so it can be deleted; its name counts all pools made,
    // so after three the next is "pool 4". The arguments are ignored.
    Pool* p = impl.make_pool("pool " + std::to_string(impl.pools_made + 1), true);
    return &p->ops;
}

void* xmrealc(MemoryPool* pool, void* block, int64_t, int64_t new_bytes, int32_t flags) {
    StandIn::Impl& impl = current_impl();
    Pool* p = impl.find_pool(pool);
    if (p == nullptr) {
        impl.pool_error("reallocation in an unknown pool");
        return nullptr;
    }
    // A null block means a plain allocation; otherwise the old size argument is ignored and the
    // live map's recorded size is used.
    if (block == nullptr) return impl.allocate(*p, new_bytes, flags);
    return impl.reallocate(*p, block, new_bytes, flags);
}

void xmpoold(MemoryPool* pool) {
    StandIn::Impl& impl = current_impl();
    Pool* p = impl.find_pool(pool);
    if (p == nullptr) {
        impl.pool_error("deletion of an unknown pool");
        return;
    }
    impl.delete_pool(*p);
}

int32_t wmrpc(MemoryPool** pool, int32_t, int32_t, int32_t, TaskHandle*) {
    // Makes a deletable pool exactly as xmpoolc does; the other arguments are ignored.
    if (pool == nullptr) return kStatusBadArgument;
    *pool = xmpoolc(0, 1024, 2);
    return 0;
}

void xmemmsg(int64_t bytes) {
    current_impl().add_log(0, 0, "ERROR: Out of memory: " + std::to_string(bytes) +
                                     " bytes could not be allocated.");
}

// ---- Vector 39: options ----

const std::optional<std::string>* option_named(StandIn::Impl& impl, std::string_view name) {
    // Names are matched exactly, case included; any other name is unknown.
    if (name == "INTERVALDS") return &impl.intervalds;
    if (name == "EVENTDS") return &impl.eventds;
    return nullptr;
}

const char* xoptcgt(const char* name, char*, int64_t* length) {
    StandIn::Impl& impl = current_impl();
    const std::optional<std::string>* option = name != nullptr ? option_named(impl, name) : nullptr;
    // Each read hands out a copy of its own, which the caller may change in place.
    std::string& copy = impl.option_copies[impl.next_option_copy];
    // Copies rotate through option_copies, so a returned pointer stays valid until
    // option_copies.size() further reads reuse its string. An unknown or unset option reads as
    // empty.
    impl.next_option_copy = (impl.next_option_copy + 1) % impl.option_copies.size();
    copy = option != nullptr && option->has_value() ? **option : std::string();
    if (length != nullptr) *length = static_cast<int64_t>(copy.size());
    return copy.c_str();
}

// Shared result for empty values; xyrfree recognizes it and releases nothing.
char g_empty_option[1] = {'\0'};

int32_t xyrcgef(const char* name, int32_t name_length, int32_t, int32_t, int32_t size, char** buffer,
                int64_t* length, int32_t, TaskHandle*) {
    StandIn::Impl& impl = current_impl();
    if (name == nullptr || name_length < 0 || buffer == nullptr) return kStatusBadArgument;
    const std::optional<std::string>* option =
        option_named(impl, std::string_view(name, static_cast<std::size_t>(name_length)));
    if (option == nullptr || !option->has_value()) return kStatusOptionUnset;
    const std::string& text = **option;
    // size caps the bytes copied, a negative size counting as 0: value "abc" with size 2 gives
    // "ab" in a three-byte zero-filled block, so it ends in NUL, and length 2.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(std::max(size, 0)));
    if (n == 0) {
        // An empty value needs no buffer of its own (callers free only non-empty values).
        *buffer = g_empty_option;
    } else {
        void* block = impl.allocate(*impl.option_pool, static_cast<int64_t>(n) + 1, kPoolZeroFilled);
        if (block == nullptr) return kStatusFailed;
        std::memcpy(block, text.data(), n);
        *buffer = static_cast<char*>(block);
    }
    if (length != nullptr) *length = static_cast<int64_t>(n);
    return 0;
}

void xyrfree(TaskHandle*, void* buffer) {
    if (buffer == nullptr || buffer == g_empty_option) return;
    StandIn::Impl& impl = current_impl();
    // Non-empty values came from option_pool in xyrcgef and must go back to it.
    impl.release(*impl.option_pool, buffer, -1, 0);
}

int32_t xyrn6gf(int32_t option, int32_t, double* value, void*, TaskHandle*) {
    StandIn::Impl& impl = current_impl();
    if (value == nullptr) return kStatusBadArgument;
    // Only option 4443 is answered, from year_cutoff; any other number, or no cutoff set, reports
    // the option unset.
    if (option != 4443 || !impl.year_cutoff.has_value()) return kStatusOptionUnset;
    *value = *impl.year_cutoff;
    return 0;
}

// ---- Vector 39: messages and printing ----

void log_message(int32_t catalogue, int32_t number, va_list ap) {
    StandIn::Impl& impl = current_impl();
    const std::optional<std::string> text = catalogue_text(catalogue, number);
    // A missing text is logged as a NOTE naming the catalogue and number instead of failing.
    if (!text) {
        impl.add_log(catalogue, number, "NOTE: Message " + std::to_string(catalogue) + "/" +
                                            std::to_string(number) + " has no text.");
        return;
    }
    impl.add_log(catalogue, number, format_text(text->c_str(), ap, true));
}

void xpmlog(int32_t catalogue, int32_t number, va_list ap) { log_message(catalogue, number, ap); }

void xpmrlog(TaskHandle*, int32_t catalogue, int32_t number, va_list ap) {
    log_message(catalogue, number, ap);
}

// A catalogue text formatted with its arguments, cut to the caller's size;
// with blank fill the rest of the buffer is blanks. Never a NUL.
int64_t fetch_message(char* buffer, int64_t size, int32_t catalogue, int32_t number, bool blank_fill,
                      va_list ap) {
    // A null buffer or a size of zero or less returns 0 without reading the arguments. A missing
    // text counts as empty; with size 10, blank fill and text "Hello", five bytes are copied, five
    // blanks follow, and 5 is returned.
    if (buffer == nullptr || size <= 0) return 0;
    const std::optional<std::string> text = catalogue_text(catalogue, number);
    const std::string plain = text ? format_text(text->c_str(), ap) : std::string();
    const auto n = static_cast<int64_t>(std::min<std::size_t>(plain.size(), static_cast<std::size_t>(size)));
    std::memcpy(buffer, plain.data(), static_cast<std::size_t>(n));
    if (blank_fill) std::memset(buffer + n, ' ', static_cast<std::size_t>(size - n));
    return n;
}

int64_t xpmstr(char* buffer, int64_t size, int32_t catalogue, int32_t number, int32_t fill, va_list ap) {
    return fetch_message(buffer, size, catalogue, number, fill != 0, ap);
}

int64_t xpmrstr(TaskHandle*, char* buffer, int64_t size, int32_t catalogue, int32_t number, va_list ap) {
    return fetch_message(buffer, size, catalogue, number, false, ap);
}

void xpsprn(const char* format, va_list ap) { current_impl().add_log(0, 0, format_text(format, ap)); }

int64_t xpsstr(char* buffer, int64_t capacity, const char* format, va_list ap) {
    if (buffer == nullptr || capacity <= 0) return 0;
    const std::string text = format_text(format, ap);
    // Unlike fetch_message, a NUL follows only when room remains: capacity 5 and text "Hello" give
    // five bytes, no NUL, and 5.
    const auto n = static_cast<int64_t>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity)));
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    if (n < capacity) buffer[n] = '\0';
    return n;
}

// The message of a status word: nothing when its failure was already told
// with the reason (by the data-set layer, or by an earlier call for the same
// failure), the reason kept for it otherwise, else the word itself.
void xprrlog(int32_t, uint32_t status) {
    // The checks run in this order so a failure already reported with its reason is not told
    // again, and a kept reason wins over the bare hex word.
    if (take_told_dataset_failure(status)) return;
    if (std::string detail = take_dataset_failure(status); !detail.empty()) {
        current_impl().add_log(0, 0, "ERROR: " + detail + ".");
        return;
    }
    char text[96];
    // 96 bytes hold the fixed text with its eight hex digits.
    std::snprintf(text, sizeof text, "ERROR: A host service failed with status 0x%08X.", status);
    current_impl().add_log(0, 0, text);
}

void xebug(const char* format, va_list ap) {
    StandIn::Impl& impl = current_impl();
    std::string line = format_text(format, ap);
    // Echoed lines are flushed one by one; every line is kept in trace whether or not it is
    // echoed.
    if (impl.trace_echo != nullptr) {
        std::fprintf(impl.trace_echo, "%s\n", line.c_str());
        std::fflush(impl.trace_echo);
    }
    impl.trace.push_back(std::move(line));
}

// ---- Vector 39: named task slots ----

int32_t xytnsl(TaskHandle* task, int32_t, const char* name, int64_t length, int32_t id) {
    StandIn::Impl& impl = current_impl();
    if (!own_task(impl, task) || name == nullptr || length <= 0) return kStatusBadArgument;
    // A name is matched byte for byte and setting it again overwrites its id; the id is not
    // checked against resources, but wtrsdel drops slots holding a deleted id.
    impl.task_slots[std::string(name, static_cast<std::size_t>(length))] = id;
    return 0;
}

int32_t xytngl(TaskHandle* task, int32_t, const char* name, int64_t length, int32_t* id) {
    StandIn::Impl& impl = current_impl();
    if (!own_task(impl, task) || name == nullptr || length <= 0 || id == nullptr) return kStatusBadArgument;
    auto it = impl.task_slots.find(std::string(name, static_cast<std::size_t>(length)));
    // An unknown name reports kStatusSlotUndefined and leaves *id unchanged.
    if (it == impl.task_slots.end()) return kStatusSlotUndefined;
    *id = it->second;
    return 0;
}

}  // namespace

void install_services(StandIn::Impl& impl) {
    // Each entry pairs a service's name token with its function; date and option-list services are
    // registered by their own install functions.
    KALENDS_INSTALL(impl, vir2g, &vir2g);
    KALENDS_INSTALL(impl, wtrscrt, &wtrscrt);
    KALENDS_INSTALL(impl, wtrsdel, &wtrsdel);
    KALENDS_INSTALL(impl, wtrsset, &wtrsset);
    KALENDS_INSTALL(impl, wmrpc, &wmrpc);
    KALENDS_INSTALL(impl, wzstrlo, &wzstrlo);
    KALENDS_INSTALL(impl, wzstrup, &wzstrup);
    KALENDS_INSTALL(impl, wrjnlc, &wrjnlc);
    KALENDS_INSTALL(impl, wkread, &wkread);
    KALENDS_INSTALL(impl, wzrlchr, &wzrlchr);
    KALENDS_INSTALL(impl, wztxcm2s, &wztxcm2s);

    KALENDS_INSTALL(impl, xexit, &xexit);
    KALENDS_INSTALL(impl, xfxin, &xfxin);
    KALENDS_INSTALL(impl, xfrname, &xfrname);
    KALENDS_INSTALL(impl, xmemdef, &xmemdef);
    KALENDS_INSTALL(impl, xmpoolc, &xmpoolc);
    KALENDS_INSTALL(impl, xmrealc, &xmrealc);
    KALENDS_INSTALL(impl, xmpoold, &xmpoold);
    KALENDS_INSTALL(impl, xmemmsg, &xmemmsg);
    KALENDS_INSTALL(impl, xoptcgt, &xoptcgt);
    KALENDS_INSTALL(impl, xyrfree, &xyrfree);
    KALENDS_INSTALL(impl, xyrcgef, &xyrcgef);
    KALENDS_INSTALL(impl, xpfs, &xpfs);
    KALENDS_INSTALL(impl, xpmlog, &xpmlog);
    KALENDS_INSTALL(impl, xpmstr, &xpmstr);
    KALENDS_INSTALL(impl, xpsprn, &xpsprn);
    KALENDS_INSTALL(impl, xpsstr, &xpsstr);
    KALENDS_INSTALL(impl, xpmrlog, &xpmrlog);
    KALENDS_INSTALL(impl, xprrlog, &xprrlog);
    KALENDS_INSTALL(impl, xpmrstr, &xpmrstr);
    KALENDS_INSTALL(impl, xytnsl, &xytnsl);
    KALENDS_INSTALL(impl, xytngl, &xytngl);
    KALENDS_INSTALL(impl, xyrn6gf, &xyrn6gf);

    install_date_services(impl);
    install_option_list_services(impl);

    KALENDS_INSTALL(impl, xebug, &xebug);
}

}  // namespace kalends::host
