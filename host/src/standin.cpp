// The stand-in host: control block, tables, session records and the public API.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kalends/datasets.h"
#include "kalends/messages.h"
#include "standin_impl.h"

namespace kalends::host {

// True when (catalogue, number) matches one of the listed event-row messages.
bool is_event_row_message(int32_t catalogue, int32_t number) {
    const auto is = [&](const auto& m) { return m.catalogue == catalogue && m.number == number; };
    return is(messages::kEventRowTooManyValues) || is(messages::kEventRowBlankName) ||
           is(messages::kEventRowQualifiersDiffer) || is(messages::kEventEndsBeforeStartDates) ||
           is(messages::kEventEndsBeforeStartDatetimes) || is(messages::kEventEndsBeforeStartObservations) ||
           is(messages::kEventUnknownClass) || is(messages::kEventBadPulse) || is(messages::kEventBadPeriod) ||
           is(messages::kDatekeyBadPulse) || is(messages::kDatekeyBadPeriod) ||
           is(messages::kEventRowConflictingDates) || is(messages::kEventRowUnknownText) ||
           is(messages::kEventRowNotWhole) || is(messages::kEventVariableUnknown);
}

namespace {

// Event-row messages plus the custom-season ones; add_log puts the row being read in front of
// these.
bool about_row(int32_t catalogue, int32_t number) {
    const auto is = [&](const auto& m) { return m.catalogue == catalogue && m.number == number; };
    return is_event_row_message(catalogue, number) || is(messages::kCustomBadSeason) ||
           is(messages::kCustomBeginNotAfter) || is(messages::kCustomOutsideCalendar) || is(messages::kCustomNoBegin);
}

StandIn* g_current = nullptr;

// A slot whose service the stand-in does not implement: never succeeds silently.
template <int V, int S>
void unimplemented() {
    // Flushes before aborting so the message is not lost with the buffered output.
    std::fprintf(stderr, "kalends: host service %d/%d is not implemented\n", V, S);
    std::fflush(stderr);
    std::abort();
}

template <int V, std::size_t... S>
std::vector<ServiceFn> stub_vector(std::index_sequence<S...>) {
    // One stub per slot index 0..S-1, each stub baking in its vector and slot numbers.
    return {&unimplemented<V, static_cast<int>(S)>...};
}

template <std::size_t I>
void fill_stubs(StandIn::Impl& impl) {
    // Recursion over kVectors at compile time, because span.vector and span.slots must be
    // constants to instantiate the stubs. Vectors not in kVectors keep an empty slot list and a
    // null table entry.
    if constexpr (I < kVectors.size()) {
        constexpr VectorSpan span = kVectors[I];
        impl.slots[span.vector] =
            stub_vector<span.vector>(std::make_index_sequence<static_cast<std::size_t>(span.slots)>{});
        impl.vector_table[span.vector] = impl.slots[span.vector].data();
        fill_stubs<I + 1>(impl);
    }
}

// Transcoders between single-byte session text (Latin-1) and 4-byte characters.
int32_t transcode_to_wide(Transcoder*, const void* src, int64_t src_bytes, void* dst,
                          int64_t dst_capacity, int64_t* written, int32_t) {
    if (src_bytes < 0 || dst_capacity < 0 || (src_bytes > 0 && src == nullptr)) return kStatusBadArgument;
    // Each input byte needs 4 output bytes, so a capacity of 10 converts at most 2 bytes and then
    // reports kStatusFailed.
    const int64_t fit = std::min(src_bytes, dst_capacity / 4);
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    for (int64_t i = 0; i < fit; ++i) {
        const uint32_t c = in[i];
        std::memcpy(out + 4 * i, &c, 4);
    }
    if (written != nullptr) *written = fit * 4;
    // A partial conversion still writes its output and count, then reports failure.
    return fit == src_bytes ? 0 : kStatusFailed;
}

int32_t transcode_from_wide(Transcoder*, const void* src, int64_t src_bytes, void* dst,
                            int64_t dst_capacity, int64_t* written, int32_t) {
    if (src_bytes < 0 || dst_capacity < 0 || (src_bytes > 0 && src == nullptr)) return kStatusBadArgument;
    const int64_t chars = src_bytes / 4;
    const int64_t fit = std::min(chars, dst_capacity);
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    for (int64_t i = 0; i < fit; ++i) {
        uint32_t c = 0;
        std::memcpy(&c, in + 4 * i, 4);
        // Characters above 255 have no Latin-1 byte and become '?' without failing the call.
        out[i] = c < 256 ? static_cast<uint8_t>(c) : static_cast<uint8_t>('?');
    }
    if (written != nullptr) *written = fit;
    // Also fails when src_bytes is not a multiple of 4; the trailing partial character is ignored.
    return fit == chars && src_bytes % 4 == 0 ? 0 : kStatusFailed;
}

}  // namespace

double missing_value() {
    // Has the same bit pattern the constructor stores as the default zero-duration value.
    return std::bit_cast<double>(0xFFFFFE0000000000ull);
}

StandIn::Impl::Impl() {
    // Every slot starts as an aborting stub; the install_* calls at the end overwrite the
    // implemented ones, so this must run first.
    fill_stubs<0>(*this);
    vector_bytes.fill(1);

    module_table_pool = make_pool("module-table pool", false);
    task_pool = make_pool("task pool", false);
    task_lifetime_pool = make_pool("task-lifetime pool", false);
    option_pool = make_pool("option pool", false);
    service_pool = make_pool("service pool", false);

    for (int c = 0; c < 256; ++c) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        const auto byte = static_cast<uint8_t>(c);
        const auto up = static_cast<uint8_t>(lower ? c - 'a' + 'A' : c);
        const auto down = static_cast<uint8_t>(upper ? c - 'A' + 'a' : c);
        case_fold[byte] = up;
        char_class[byte] = upper ? kClassLetterUpper : lower ? kClassLetterLower
                         : (c >= '0' && c <= '9') ? kClassDigit : 0;
        translate_tables[0][byte] = byte;
        translate_tables[1][byte] = byte;
        // Table 2 upper-cases ASCII letters and table 3 lower-cases them; the others map each byte
        // to itself.
        translate_tables[2][byte] = up;
        translate_tables[3][byte] = down;
        translate_tables[4][byte] = byte;
    }
    // Entries 2..6 are translate tables 0..4; the others point to identity too.
    for (std::size_t i = 0; i < translate.size(); ++i) {
        // For example, entry 4 points to translate table 2, which upper-cases.
        const std::size_t table = i >= 2 && i <= 6 ? i - 2 : 0;
        translate[i] = translate_tables[table].data();
    }

    const uint64_t missing_bits = 0xFFFFFE0000000000ull;
    const double date_base = 0.0;
    std::memcpy(session.data() + kSessionZeroDuration, &missing_bits, 8);
    std::memcpy(session.data() + kSessionDateBase, &date_base, 8);

    // Enough 8-byte words to hold a pointer at offset kTranscoderFromWide.
    const std::size_t record_words = (kTranscoderFromWide + 8) / 8;
    transcoder_record = std::make_unique<uint64_t[]>(record_words);
    to_wide.transcode = &transcode_to_wide;
    from_wide.transcode = &transcode_from_wide;
    Transcoder* wide = &to_wide;
    Transcoder* narrow = &from_wide;
    auto* record = reinterpret_cast<uint8_t*>(transcoder_record.get());
    // Copied as bytes because the offsets need not be aligned for a pointer store.
    std::memcpy(record + kTranscoderToWide, &wide, sizeof wide);
    std::memcpy(record + kTranscoderFromWide, &narrow, sizeof narrow);

    for (std::size_t b = 0; b < resource_banks.size(); ++b) resource_banks[b] = bank_words[b].data();
    // The task handle sees its banks through resource_banks, so end_task can clear an entry in
    // bank_words and the handle sees the change.
    task_handle.task_pool = &task_pool->ops;
    task_handle.resource_banks = resource_banks.data();
    task_context.task = &task_handle;

    cb.vectors = vector_table.data();
    cb.vector_bytes = vector_bytes.data();
    cb.task_context = &task_context;
    cb.task_pool = &task_pool->ops;
    cb.case_fold = case_fold.data();
    cb.char_class = char_class.data();
    cb.session = session.data();
    cb.module_table_pool = &module_table_pool->ops;
    cb.session_encoding = session_encoding.data();
    cb.task_lifetime_pool = &task_lifetime_pool->ops;
    cb.translate = translate.data();
    cb.transcoder_record = record;
    cb.kernel = nullptr;
    cb.host_mode = 0;

    datasets = make_data_store();
    // Runs after cb and the pools are set up, so the installers can rely on them.
    install_services(*this);
    install_dataset_services(*this);
}

StandIn::Impl::~Impl() {
    // The data store goes first, while the pools whose blocks are freed below still exist.
    datasets.reset();
    for (Pool& pool : pools) {
        for (auto& [block, bytes] : pool.live) std::free(block);
        pool.live.clear();
    }
}

void StandIn::Impl::install(int vector, int slot, ServiceFn fn) {
    // A bad position aborts rather than writing outside the slot lists sized by fill_stubs.
    if (vector < 0 || vector >= kVectorCount || slot < 0 ||
        static_cast<std::size_t>(slot) >= slots[vector].size()) {
        std::fprintf(stderr, "kalends: host service %d/%d lies outside the service table\n", vector, slot);
        std::abort();
    }
    slots[vector][slot] = fn;
}

void StandIn::Impl::add_log(int32_t catalogue, int32_t number, std::string text) {
    // The filter sees the text before any prefix is added; a rejected message is neither echoed
    // nor recorded.
    if (log_filter && !log_filter(catalogue, number, text)) return;
    // A message about the row a plug-in is reading: the host names the row
    // (nothing when no row is being read).
    if (about_row(catalogue, number))
        if (const std::string row = row_being_read(); !row.empty()) text.insert(0, row + ": ");
    // The place prefix is added after the row prefix, so it ends up in front: "place" then "row: "
    // then the text.
    if (log_place) text.insert(0, log_place(text));
    if (log_echo != nullptr) {
        std::fprintf(log_echo, "%s\n", text.c_str());
        std::fflush(log_echo);
    }
    log.push_back(LogRecord{catalogue, number, std::move(text)});
}

void StandIn::Impl::end_task() {
    // Run the clean-up of every tracked resource still alive, as the host does
    // when a task ends; each clean-up still finds its object in the bank.
    while (!resources.empty()) {
        // Each pass takes the first entry again instead of iterating, so a clean-up that changes
        // resources cannot invalidate an iterator.
        auto it = resources.begin();
        const int32_t id = it->first;
        void* thunk = it->second.thunk;
        if (thunk != nullptr) {
            const auto* t = static_cast<const Thunk*>(thunk);
            if (t->function != nullptr) reinterpret_cast<CleanupFn>(t->function)(&task_handle, id);
        }
        resources.erase(id);
        // The id holds the bank in its high 16 bits and the word in its low 16: id 0x10005 clears
        // bank 1, word 5.
        bank_words[static_cast<std::size_t>(id >> 16)][static_cast<std::size_t>(id & 0xFFFF)] = nullptr;
    }
    // Task slots do not outlive the task.
    task_slots.clear();
}

StandIn::Impl& current_impl() {
    return StandIn::current().impl();
}

// ---- StandIn ----

StandIn::StandIn() {
    if (g_current != nullptr) {
        std::fprintf(stderr, "kalends: a stand-in host is already in charge\n");
        std::abort();
    }
    impl_ = std::make_unique<Impl>();
    g_current = this;
}

StandIn::~StandIn() {
    if (g_current == this) g_current = nullptr;
}

StandIn& StandIn::current() {
    if (g_current == nullptr) {
        std::fprintf(stderr, "kalends: no stand-in host is in charge\n");
        std::abort();
    }
    return *g_current;
}

StandIn::Impl& StandIn::impl() { return *impl_; }
ControlBlock* StandIn::control_block() { return &impl_->cb; }
void* StandIn::pidb_anchor() { return impl_->pidb.data(); }
void StandIn::set_kernel_handle(KernelHandle* kernel) { impl_->cb.kernel = kernel; }

void StandIn::set_eventds(std::optional<std::string> value) { impl_->eventds = std::move(value); }
void StandIn::set_intervalds(std::optional<std::string> value) { impl_->intervalds = std::move(value); }
void StandIn::set_year_cutoff(std::optional<int32_t> value) { impl_->year_cutoff = value; }
const std::optional<std::string>& StandIn::eventds() const { return impl_->eventds; }
const std::optional<std::string>& StandIn::intervalds() const { return impl_->intervalds; }
std::optional<int32_t> StandIn::year_cutoff() const { return impl_->year_cutoff; }
void StandIn::set_locale(std::string name) { impl_->locale = std::move(name); }
const std::string& StandIn::locale() const { return impl_->locale; }
void StandIn::set_zero_duration_value(double value) {
    // Written into the session record, where plug-ins read it through cb.session.
    std::memcpy(impl_->session.data() + kSessionZeroDuration, &value, 8);
}
void StandIn::set_date_base(double value) { std::memcpy(impl_->session.data() + kSessionDateBase, &value, 8); }

const std::vector<LogRecord>& StandIn::log() const { return impl_->log; }
void StandIn::clear_log() { impl_->log.clear(); }
void StandIn::set_log_echo(std::FILE* stream) { impl_->log_echo = stream; }
void StandIn::set_log_place(std::function<std::string(std::string_view)> place) { impl_->log_place = std::move(place); }
void StandIn::set_log_filter(std::function<bool(int32_t, int32_t, std::string_view)> keep) {
    impl_->log_filter = std::move(keep);
}

const std::vector<std::string>& StandIn::trace() const { return impl_->trace; }
void StandIn::clear_trace() { impl_->trace.clear(); }
void StandIn::set_trace_echo(std::FILE* stream) { impl_->trace_echo = stream; }

MemoryPool* StandIn::module_table_pool() { return &impl_->module_table_pool->ops; }
MemoryPool* StandIn::task_pool() { return &impl_->task_pool->ops; }
MemoryPool* StandIn::task_lifetime_pool() { return &impl_->task_lifetime_pool->ops; }
MemoryPool* StandIn::option_pool() { return &impl_->option_pool->ops; }

PoolStats StandIn::pool_stats(const MemoryPool* pool) const {
    const Pool* p = impl_->find_pool(pool);
    // An unknown pool gives all-zero statistics rather than failing.
    return p != nullptr ? p->stats : PoolStats{};
}

int64_t StandIn::live_created_pools() const {
    int64_t n = 0;
    // Counts only pools made through the create services and not yet deleted; built-in pools never
    // count.
    for (const Pool& p : impl_->pools) n += p.created && !p.deleted ? 1 : 0;
    return n;
}

const std::vector<std::string>& StandIn::pool_errors() const { return impl_->pool_errors; }
void StandIn::clear_pool_errors() { impl_->pool_errors.clear(); }

void StandIn::fail_next_allocation(MemoryPool* pool) {
    if (Pool* p = impl_->find_pool(pool)) p->fail_next = true;
}

// The word the slot functions store when a service is entered: vector in the high 32 bits, slot in
// the low.
uint64_t StandIn::last_service_id() const { return impl_->last_service; }

void StandIn::end_task() { impl_->end_task(); }

void StandIn::set_exit_handler(std::function<void(int32_t)> handler) { impl_->exit_handler = std::move(handler); }

}  // namespace kalends::host
