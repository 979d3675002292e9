// The stand-in kernel: handle, journals, extensions, locales, informats, the
// language service and named values.
#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kalends/calendar_limits.h"
#include "kernel_impl.h"
#include "names_table.h"

namespace kalends::host {

namespace {

using namespace kalends::kernel;
using namespace kalends::host::kernel_impl;

// Every kernel alive, so that a release finds its object without reading it.
std::vector<StandInKernel::Impl*>& kernels() {
    // Each Impl adds itself on construction and removes itself on destruction.
    static std::vector<StandInKernel::Impl*> all;
    return all;
}

// Reads impl after the words of type T, so T must be the record type the object was made as.
template <class T>
Impl* owner(const void* object) {
    return static_cast<const T*>(object)->impl;
}

template <class T>
void set(T& object, std::size_t index, auto fn) {
    object.words[index] = reinterpret_cast<void*>(fn);
}

// Finds the object by address in each kernel's live map without reading it; erasing drops the
// owning pointer and destroys the object. An address no kernel holds, such as one released twice,
// adds a bad release to every kernel.
void release_object(void* object) {
    for (Impl* impl : kernels()) {
        auto it = impl->live.find(object);
        if (it != impl->live.end()) {
            impl->live.erase(it);
            return;
        }
    }
    for (Impl* impl : kernels()) ++impl->bad_releases;
}

// ---- Journals ----

// The text under a status number, formatted with the arguments.
std::optional<std::string> status_text(uint32_t status, va_list args) {
    auto name = names::journal_text(status);
    if (!name) return std::nullopt;
    std::array<char, 32> buffer{};
    std::string text(buffer.data(), name->write(buffer));
    // Text without '%' is returned as is; otherwise it is the printf format for the caller's
    // arguments.
    if (text.find('%') == std::string::npos) return text;
    va_list copy;
    // A copy is read, so the caller's list stays unconsumed.
    va_copy(copy, args);
    char out[256];
    int n = std::vsnprintf(out, sizeof out, text.c_str(), copy);
    va_end(copy);
    if (n < 0) return std::nullopt;
    // vsnprintf answers the full length, so the result is cut to the 255 characters the buffer
    // held.
    return std::string(out, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof out - 1));
}

// A message key is a status number written in decimal or as 0x... hex.
std::optional<uint32_t> key_status(const uint32_t* key, int64_t key_length) {
    // "0x14" reads as hex 20 and "20" as decimal; a bare "0x" is read as decimal and fails on the
    // 'x'. Any value above 32 bits fails, checked after each digit so the 64-bit sum cannot
    // overflow.
    auto text = narrow(key, key_length);
    if (!text || text->empty()) return std::nullopt;
    unsigned long long value = 0;
    int base = 10;
    std::string_view digits = *text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        int d = c >= '0' && c <= '9' ? c - '0'
              : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
              : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
              : -1;
        if (d < 0) return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// Unlike the converter, a long text is silently truncated to capacity; no text answers kNoText.
int32_t to_buffer(std::optional<std::string> text, uint32_t* buffer, int64_t capacity,
                  int64_t* length) {
    if (!text) return StandInKernel::kNoText;
    int64_t n = widen(*text, buffer, capacity);
    if (length != nullptr) *length = n;
    return 0;
}

// Log lines read "name level: text", for example "HOLIDAYJnl 2: EASTER".
int32_t to_log(MessageJournal* journal, int32_t level, std::optional<std::string> text) {
    if (!text) return StandInKernel::kNoText;
    auto* j = reinterpret_cast<Journal*>(journal);
    j->impl->log.push_back(j->name + " " + std::to_string(level) + ": " + *text);
    return 0;
}

int32_t journal_message_to_buf(MessageJournal*, const uint32_t* key, int64_t key_length,
                               uint32_t* buffer, int64_t capacity, int64_t* length, va_list args) {
    auto status = key_status(key, key_length);
    return to_buffer(status ? status_text(*status, args) : std::nullopt, buffer, capacity, length);
}

int32_t journal_message_to_jnl(MessageJournal* journal, int32_t level, const uint32_t* key,
                               int64_t key_length, va_list args) {
    auto status = key_status(key, key_length);
    return to_log(journal, level, status ? status_text(*status, args) : std::nullopt);
}

int32_t journal_status_to_buf(MessageJournal*, uint32_t status, uint32_t* buffer, int64_t capacity,
                              int64_t* length, va_list args) {
    return to_buffer(status_text(status, args), buffer, capacity, length);
}

int32_t journal_status_to_jnl(MessageJournal* journal, int32_t level, uint32_t status,
                              va_list args) {
    return to_log(journal, level, status_text(status, args));
}

// Arguments: a 4-byte-character buffer, its capacity, address of the length.
int32_t journal_get_locale(MessageJournal*, va_list args) {
    // Reads the three arguments from a copy and writes "en_US" whatever the journal.
    va_list copy;
    va_copy(copy, args);
    auto* buffer = va_arg(copy, uint32_t*);
    auto capacity = va_arg(copy, int64_t);
    auto* length = va_arg(copy, int64_t*);
    va_end(copy);
    int64_t n = widen("en_US", buffer, capacity);
    if (length != nullptr) *length = n;
    return 0;
}

// Opens only with the journals option on, the 32-bit word at byte 16 of options equal to
// kJournalOptionsWord, and the name exactly "HOLIDAYJnl"; the journal lives in the live map until
// release_object.
MessageJournal* open_journal(KernelHandle* kernel, const void* options, int32_t, const char* name) {
    Impl* impl = owner<decltype(Impl::handle)>(kernel);
    if (!impl->options.journals || options == nullptr || name == nullptr) return nullptr;
    uint32_t word16 = 0;
    std::memcpy(&word16, static_cast<const uint8_t*>(options) + 16, sizeof word16);
    if (word16 != kJournalOptionsWord || std::strcmp(name, "HOLIDAYJnl") != 0) return nullptr;
    Journal* j = impl->make<Journal>();
    j->name = name;
    set(*j, kRelease, &release_object);
    set(*j, kJournalMessageToBuf, &journal_message_to_buf);
    set(*j, kJournalMessageToJnl, &journal_message_to_jnl);
    set(*j, kJournalStatusToBuf, &journal_status_to_buf);
    set(*j, kJournalStatusToJnl, &journal_status_to_jnl);
    set(*j, kJournalGetLocale, &journal_get_locale);
    return reinterpret_cast<MessageJournal*>(j);
}

// ---- Informats ----

int32_t informat_parse(KernelInformat* record, int32_t) {
    // On failure the output gets a fixed bit pattern and the answer is kBadNumber; the output is
    // written, success or not, only when it is present and 8 bytes wide.
    auto* informat = reinterpret_cast<Informat*>(record);
    double value = std::bit_cast<double>(0xFFFFFE0000000000ull);
    int32_t rc = StandInKernel::kBadNumber;
    if (auto text = narrow(record->input, record->input_length)) {
        // The host's cutoff is read on each parse, so a change applies to informats already made.
        int32_t cutoff = informat->impl->cutoff();
        auto read = informat->datetime ? read_datetime(*text, cutoff) : read_date(*text, cutoff);
        if (read) {
            value = *read;
            rc = 0;
        }
    }
    if (record->output != nullptr && record->output_size == 8) *record->output = value;
    return rc;
}

void informat_release(KernelInformat* record) { release_object(record); }

void* const* informat_table() {
    // One table serves all informats; each call refills its one slot with the same pointer.
    static void* table[kInformatTableRelease + 1] = {};
    table[kInformatTableRelease] = reinterpret_cast<void*>(&informat_release);
    return table;
}

KernelInformat* make_informat(KernelExtension* extension, const uint32_t* name, int64_t length,
                              KernelLocale*, int32_t, int32_t) {
    auto* ext = reinterpret_cast<Extension*>(extension);
    auto text = narrow(name, length);
    // Only the exact upper-case names "DATE" and "DATETIME" are made.
    if (!text || (*text != "DATE" && *text != "DATETIME")) return nullptr;
    Informat* informat = ext->impl->make<Informat>();
    informat->datetime = *text == "DATETIME";
    informat->record.words[kInformatParse - 8] = reinterpret_cast<void*>(&informat_parse);
    informat->record.words[kInformatTable - 8] = const_cast<void**>(informat_table());
    return &informat->record;
}

// ---- Extensions ----

int32_t unicode_classify(KernelExtension*, uint32_t code, uint32_t mask) {
    return classify(code, mask);
}

// The owner is read as the kernel handle. Each extension needs both its name and its option; an
// unknown or disabled name answers null and is not counted in attachments.
KernelExtension* attach(void* owner_object, const uint32_t* name, int64_t length, StatusCarrier*) {
    Impl* impl = owner<decltype(Impl::handle)>(owner_object);
    auto text = narrow(name, length);
    if (!text) return nullptr;
    Extension* ext = nullptr;
    if (*text == "qvefmt" && impl->options.format_extension) {
        ext = impl->make<Extension>();
        ext->kind = ExtensionKind::Format;
        set(*ext, kExtensionMakeInformat, &make_informat);
    } else if (*text == "qvnlsudb" && impl->options.unicode_extension) {
        ext = impl->make<Extension>();
        ext->kind = ExtensionKind::Unicode;
        set(*ext, kExtensionClassify, &unicode_classify);
    } else if (*text == "qvecintc" && impl->options.custom_manager) {
        ext = impl->make<Extension>();
        ext->kind = ExtensionKind::Custom;
        fill_custom_extension(ext->words);
    } else {
        return nullptr;
    }
    set(*ext, kRelease, &release_object);
    ++impl->attachments;
    return reinterpret_cast<KernelExtension*>(ext);
}

// ---- Named values ----

constexpr std::string_view kYearCutoffName = "QV_NAME_YEARCUTOFF";
constexpr std::string_view kCustomValueName = "_QVECINTC_";

// The answer depends on name and type: "_QVECINTC_" with type 5 writes the custom value object's
// pointer, and "QV_NAME_YEARCUTOFF" with type 3 writes the host's cutoff as an int32. *size is
// checked but not updated.
int32_t named_value(KernelHandle* kernel, const uint32_t* name, int64_t length, int32_t type,
                    void* buffer, int64_t* size) {
    Impl* impl = owner<decltype(Impl::handle)>(kernel);
    auto text = narrow(name, length);
    if (text && *text == kCustomValueName && type == 5 && impl->options.custom_value) {
        if (buffer == nullptr || size == nullptr || *size < 8) return StandInKernel::kBadArgument;
        void* object = custom_value_object(impl);
        std::memcpy(buffer, &object, sizeof object);
        return 0;
    }
    // With custom_value off, "_QVECINTC_" also lands here and answers kNotFound.
    if (!text || *text != kYearCutoffName || type != 3) return StandInKernel::kNotFound;
    if (buffer == nullptr || size == nullptr || *size < 4) return StandInKernel::kBadArgument;
    std::optional<int32_t> cutoff = impl->host.year_cutoff();
    // No default applies here, unlike Impl::cutoff: a host without a cutoff answers kNotFound.
    if (!cutoff) return StandInKernel::kNotFound;
    int32_t value = *cutoff;
    std::memcpy(buffer, &value, sizeof value);
    return 0;
}

// ---- The language service ----

uint32_t nls_upper(NlsService*, uint32_t code, int32_t) { return simple_upper(code); }
uint32_t nls_lower(NlsService*, uint32_t code, int32_t) { return simple_lower(code); }

void locale_release(void* object) { release_object(object); }

KernelLocale* nls_open_locale(NlsService* service, const uint32_t* name, int64_t length) {
    Impl* impl = owner<decltype(Impl::nls)>(service);
    auto text = narrow(name, length);
    if (!text || *text != "en_US") return nullptr;
    Locale* locale = impl->make<Locale>();
    set(*locale, kRelease, &locale_release);
    return reinterpret_cast<KernelLocale*>(locale);
}

// Classifies through the Unicode-database extension when it is attached.
int32_t nls_classify(NlsService* service, uint32_t code, uint32_t mask) {
    // When the kNlsUnicodeCache slot holds an extension, its classify op answers; otherwise the
    // built-in tables do.
    auto* cached = static_cast<KernelExtension*>(word(service, kNlsUnicodeCache));
    if (cached != nullptr) return op<UnicodeClassifyFn>(cached, kExtensionClassify)(cached, code, mask);
    return classify(code, mask);
}

NumberConverter* nls_converter(NlsService* service) {
    Impl* impl = owner<decltype(Impl::nls)>(service);
    // The converter is part of the kernel itself, not in the live map, so every call answers the
    // same object.
    return reinterpret_cast<NumberConverter*>(&impl->converter);
}

}  // namespace

// Wires each fixed object's operations. nls is reachable from the handle only with the nls option,
// yet it always points back to the handle; the kernel joins the registry last, after its custom
// state exists.
StandInKernel::Impl::Impl(StandIn& h, Options o) : host(h), options(o) {
    handle.impl = this;
    set(handle, kHandleOpenJournal, &open_journal);
    set(handle, kHandleAttach, &attach);
    set(handle, kHandleNamedValue, &named_value);
    nls.impl = this;
    set(nls, kNlsUpper, &nls_upper);
    set(nls, kNlsLower, &nls_lower);
    set(nls, kNlsOpenLocale, &nls_open_locale);
    set(nls, kNlsClassify, &nls_classify);
    set(nls, kNlsConverter, &nls_converter);
    nls.words[kNlsExtensionHandle] = &handle;
    converter.impl = this;
    fill_converter(converter.words);
    if (options.nls) handle.words[kHandleNls] = &nls;
    custom = make_custom_state(this);
    kernels().push_back(this);
}

// Leaves the registry; the live map and custom state go with the Impl.
StandInKernel::Impl::~Impl() { std::erase(kernels(), this); }

// The host's year cutoff, or the library default when the host has none.
int32_t StandInKernel::Impl::cutoff() const { return host.year_cutoff().value_or(kalends::kDefaultYearCutoff); }

StandInKernel::StandInKernel(StandIn& host) : StandInKernel(host, Options{}) {}
StandInKernel::StandInKernel(StandIn& host, Options options)
    : impl_(std::make_unique<Impl>(host, options)) {}
StandInKernel::~StandInKernel() = default;

KernelHandle* StandInKernel::handle() { return reinterpret_cast<KernelHandle*>(&impl_->handle); }
// Null when the nls option is off, matching the handle's nls slot.
NlsService* StandInKernel::nls() {
    return impl_->options.nls ? reinterpret_cast<NlsService*>(&impl_->nls) : nullptr;
}
const std::vector<std::string>& StandInKernel::journal_log() const { return impl_->log; }
// Objects made and not yet released, across journals, extensions, locales and informats.
int64_t StandInKernel::live_objects() const { return static_cast<int64_t>(impl_->live.size()); }
int64_t StandInKernel::bad_releases() const { return impl_->bad_releases; }
int64_t StandInKernel::attachments() const { return impl_->attachments; }
int64_t StandInKernel::custom_tables() const { return kernel_impl::custom_tables(*impl_); }
int64_t StandInKernel::custom_references() const { return kernel_impl::custom_references(*impl_); }
int64_t StandInKernel::custom_bad_releases() const { return kernel_impl::custom_bad_releases(*impl_); }

}  // namespace kalends::host
