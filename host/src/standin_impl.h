// Private state of the stand-in host, shared by the host's own translation
// units (host/src, host/standin_kernel). Not part of the public interface.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kalends/abi.h"
#include "kalends/calendar_limits.h"
#include "kalends/host.h"

namespace kalends::host {

// Status words of the stand-in's own failures (bit 31 set).
constexpr int32_t kStatusFailed = static_cast<int32_t>(0x80000001u);
constexpr int32_t kStatusOptionUnset = static_cast<int32_t>(0x80002001u);
constexpr int32_t kStatusNoSuchFormat = static_cast<int32_t>(0x80002002u);
constexpr int32_t kStatusSlotUndefined = static_cast<int32_t>(0x80008026u);
constexpr int32_t kStatusNoResource = static_cast<int32_t>(0x80002003u);
constexpr int32_t kStatusBadArgument = static_cast<int32_t>(0x80002004u);

// The ordinary missing value.
double missing_value();

// ---- Pools ----

// A stand-in pool: the two operation words first, as the boundary requires,
// then the bookkeeping.
struct Pool {
    MemoryPool ops;
    StandIn::Impl* owner = nullptr;
    std::string name;
    bool created = false;   // made by xmpoolc / wmrpc (may be deleted)
    bool deleted = false;
    bool fail_next = false;
    std::map<void*, int64_t> live;  // block -> byte count
    PoolStats stats;
};

// ---- Formats ----

struct Format {
    const char* name;
    int32_t kind;          // 70 format, 73 informat
    int16_t width;         // first default width
    int16_t second_width;  // second default width
};

// ---- Tracked resources and thunks ----

using CleanupFn = void (*)(TaskHandle* task, int32_t id);

struct Thunk {
    void* function = nullptr;
    void* pidb = nullptr;
};

struct Resource {
    void* thunk = nullptr;  // Thunk* made by vir2g, or null
};

constexpr int32_t kResourceBank = 1;
constexpr int32_t kResourceBankSize = 1024;
constexpr int32_t kResourceBanks = 4;

// Vectors the stand-in fills and the highest slot each one holds.
struct VectorSpan {
    int vector;
    int slots;
};
constexpr std::array<VectorSpan, 9> kVectors = {{{0, 411},
                                                 {4, 66},
                                                 {21, 31},
                                                 {39, 337},
                                                 {40, 304},
                                                 {48, 43},
                                                 {164, 21},
                                                 {206, 7},
                                                 {212, 73}}};
constexpr int kVectorCount = 213;

struct DataStore;
struct DataStoreDeleter {
    void operator()(DataStore* store) const;
};
// Creates the data store of a stand-in; deleting it drops unfinished outputs and removes WORK.
std::unique_ptr<DataStore, DataStoreDeleter> make_data_store();
// The data store of the stand-in in charge.
DataStore& current_store();

struct StandIn::Impl {
    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Boundary records.
    ControlBlock cb{};
    std::array<ServiceVector, kVectorCount> vector_table{};
    std::array<std::vector<ServiceFn>, kVectorCount> slots;
    std::array<uint8_t, 256> vector_bytes{};
    TaskContext task_context{};
    TaskHandle task_handle{};
    std::array<void**, kResourceBanks> resource_banks{};
    std::array<std::array<void*, kResourceBankSize>, kResourceBanks> bank_words{};
    std::array<uint8_t, 256> case_fold{};
    std::array<uint8_t, 256> char_class{};
    std::array<std::array<uint8_t, 256>, 5> translate_tables{};
    std::array<const uint8_t*, 8> translate{};
    alignas(8) std::array<uint8_t, kSessionRecordSize> session{};
    alignas(8) std::array<uint8_t, 0x50> session_encoding{};
    std::unique_ptr<uint64_t[]> transcoder_record;
    Transcoder to_wide{};
    Transcoder from_wide{};
    alignas(8) std::array<uint8_t, 64> pidb{};

    // Pools. Records keep their addresses (plug-ins hold them); the record of a
    // deleted pool is made over for a new pool once kKeptDeleted others have
    // been deleted after it, so misuse of a recently deleted pool is reported.
    static constexpr std::size_t kKeptDeleted = 64;
    std::deque<Pool> pools;
    std::unordered_map<const MemoryPool*, Pool*> pool_index;  // every record by its operations
    std::deque<Pool*> deleted_pools;  // oldest deletion first
    int64_t pools_made = 0;
    Pool* module_table_pool = nullptr;
    Pool* task_pool = nullptr;
    Pool* task_lifetime_pool = nullptr;
    Pool* option_pool = nullptr;
    Pool* service_pool = nullptr;  // the stand-in's own objects handed out (status carriers)
    std::vector<std::string> pool_errors;
    int64_t last_failed_bytes = 0;

    Pool* make_pool(std::string name, bool created);
    Pool* find_pool(const MemoryPool* pool);
    const Pool* find_pool(const MemoryPool* pool) const;
    void* allocate(Pool& pool, int64_t bytes, int32_t flags);
    // A block resized to bytes, in place where it can be; null when there is
    // no room (the block stays as it was) or the block is not live in the
    // pool (reported).
    void* reallocate(Pool& pool, void* block, int64_t bytes, int32_t flags);
    void release(Pool& pool, void* block, int64_t size_hint, int32_t flags);
    void delete_pool(Pool& pool);
    void pool_error(std::string text);

    // Options.
    std::optional<std::string> eventds;
    std::optional<std::string> intervalds;
    std::optional<int32_t> year_cutoff = kDefaultYearCutoff;
    std::string locale = "en_US";
    std::array<std::string, 16> option_copies;  // texts handed out by xoptcgt
    std::size_t next_option_copy = 0;

    // Log and trace.
    std::vector<LogRecord> log;
    std::FILE* log_echo = nullptr;
    std::function<std::string(std::string_view)> log_place;
    std::function<bool(int32_t, int32_t, std::string_view)> log_filter;
    std::vector<std::string> trace;
    std::FILE* trace_echo = nullptr;
    void add_log(int32_t catalogue, int32_t number, std::string text);

    // Task slots and tracked resources.
    std::map<std::string, int32_t> task_slots;
    std::map<int32_t, Resource> resources;
    std::deque<Thunk> thunks;
    void end_task();

    // Keyword texts handed out by wkread (nodes stay where they are).
    std::unordered_map<int64_t, std::string> keyword_texts;

    // Identification word of the service last entered.
    uint64_t last_service = 0;

    // Libraries, data sets and utility files (datasets.cpp).
    std::unique_ptr<DataStore, DataStoreDeleter> datasets;
    // What xexit calls before it ends the process.
    std::function<void(int32_t)> exit_handler;

    void install(int vector, int slot, ServiceFn fn);
};

// The stand-in in charge (aborts when there is none).
StandIn::Impl& current_impl();

// ---- Text formatting ----

// printf-style formatting as the host's print services do it. Besides the C
// conversions it knows %n (a line break) and %T (a text given as a 64-bit
// length and a pointer; a negative length or a null pointer prints nothing).
// With shown, each text argument is written as shown_word shows it.
std::string format_text(const char* format, va_list ap, bool shown = false);

// ---- Message catalogues ----

// The catalogue text of (catalogue, number); nullopt when the stand-in has none.
std::optional<std::string> catalogue_text(int32_t catalogue, int32_t number);

// ---- Dates ----

int32_t days_in_month(int32_t year, int32_t month);
// Day count from 1 January 1960 of a valid (year, month, day) in 1582..20000.
std::optional<int32_t> day_from_civil(int32_t year, int32_t month, int32_t day);
struct Civil {
    int32_t year;
    int32_t month;
    int32_t day;
};
// The calendar date of a day count in kFirstDay..kLastDay.
std::optional<Civil> civil_from_day(int64_t day);

// ---- Formats ----

const Format* find_format(std::string_view name, int32_t kind);
// Renders value with the format right-aligned in width characters (stars
// when it does not fit).
std::string render_format(const Format& format, double value, int width);
// Reads a text with an informat (INT, DATE: ddMONyy[yy], DATETIME: date:hh:mm[:ss]);
// two-digit years are expanded with the cutoff. nullopt: not a valid value.
std::optional<double> read_informat(const Format& format, std::string_view text, int32_t cutoff);

// ---- Installation of the service implementations (one per source file) ----

void install_services(StandIn::Impl& impl);
// Vectors 40 and 164, in dates.cpp beside the calendar arithmetic.
void install_date_services(StandIn::Impl& impl);
// Vectors 212 and 48, znamdiv, zaddlst and the locale services, in dataset_services.cpp.
void install_dataset_services(StandIn::Impl& impl);
// What xexit does to the data sets before the process ends.
void abandon_data_store(StandIn::Impl& impl);
// zaddlst, in option_lists.cpp.
void install_option_list_services(StandIn::Impl& impl);

}  // namespace kalends::host
