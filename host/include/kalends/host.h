// The stand-in host: plays the host a deliverable is loaded into.
//
// One StandIn is in charge at a time (the host's services are plain function
// pointers, so they reach it through StandIn::current()). It owns the control
// block and everything behind it: service vectors, pools, tables, the session
// record, the options store, the message log and the debug trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/abi.h"

namespace kalends::host {

// One line of the log: a catalogue message (catalogue, number) or, with
// catalogue 0, a free text (status logs, printed lines).
struct LogRecord {
    int32_t catalogue = 0;
    int32_t number = 0;
    std::string text;
};

// Live-block accounting of one pool.
struct PoolStats {
    int64_t live_blocks = 0;
    int64_t live_bytes = 0;
    int64_t allocations = 0;
    int64_t frees = 0;
};

class StandIn {
public:
    StandIn();
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // The stand-in in charge; aborts when there is none.
    static StandIn& current();

    // The two anchors handed to mcn_main.
    ControlBlock* control_block();
    void* pidb_anchor();

    // The kernel handle at ControlBlock 0x290 (null: no kernel). The stand-in
    // kernel (host/standin_kernel) is owned by whoever creates it.
    void set_kernel_handle(KernelHandle* kernel);

    // Options. nullopt = unset; an empty string is set-but-empty.
    void set_eventds(std::optional<std::string> value);
    void set_intervalds(std::optional<std::string> value);
    void set_year_cutoff(std::optional<int32_t> value);  // option 4443; unset = the service fails
    const std::optional<std::string>& eventds() const;
    const std::optional<std::string>& intervalds() const;
    std::optional<int32_t> year_cutoff() const;

    // The session locale that wztxgcli reports (default "en_US").
    void set_locale(std::string name);
    const std::string& locale() const;

    // Doubles of the session record: at 0x208 the value written for a
    // duration of 0 (default: the ordinary missing value), at 0x230 the date
    // base of INTCINDEX (default 0).
    void set_zero_duration_value(double value);
    void set_date_base(double value);

    // The log. Records are kept for tests; echo (default off) prints them as they come.
    const std::vector<LogRecord>& log() const;
    void clear_log();
    void set_log_echo(std::FILE* stream);
    // While set, each line logged begins with what place answers for its
    // text (where in a job the line comes from; "" for nothing).
    void set_log_place(std::function<std::string(std::string_view text)> place);
    // While set, a line it does not keep (by its catalogue, number and text
    // as logged) is neither logged nor echoed.
    void set_log_filter(std::function<bool(int32_t catalogue, int32_t number, std::string_view text)> keep);

    // The debug trace of xebug: captured, printed only when echo is set.
    const std::vector<std::string>& trace() const;
    void clear_trace();
    void set_trace_echo(std::FILE* stream);

    // Pools the control block and task handle designate.
    MemoryPool* module_table_pool();
    MemoryPool* task_pool();
    MemoryPool* task_lifetime_pool();
    // The pool that holds option values handed out by xyrcgef (freed by xyrfree).
    MemoryPool* option_pool();
    PoolStats pool_stats(const MemoryPool* pool) const;
    // Errors the pools have seen (double free, free into the wrong pool, unknown block).
    const std::vector<std::string>& pool_errors() const;
    void clear_pool_errors();
    // The next allocation from this pool answers null (and xmemdef reports its size).
    void fail_next_allocation(MemoryPool* pool);
    // Pools made by xmpoolc or wmrpc that have not been deleted yet.
    int64_t live_created_pools() const;

    // Identification word (V << 32 | S) of the service entered last.
    uint64_t last_service_id() const;

    // Ends the task as the host does: runs the clean-up of every tracked
    // resource still alive and forgets the named task slots. Call it while the
    // deliverables that made the clean-up thunks are still loaded.
    void end_task();

    // What xexit does before it ends the process (flush, report); the code is printed
    // on standard error as "kalends: step ended by the host with code N".
    // The process then exits with status 3.
    static constexpr int kExitStatus = 3;
    // Called by xexit instead of that line (to name the step and close what
    // the step opened); null restores the line.
    void set_exit_handler(std::function<void(int32_t code)> handler);

    struct Impl;
    Impl& impl();

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kalends::host
