// Loading deliverables and calling their functions as the host does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kalends/abi.h"
#include "kalends/host.h"

namespace kalends::host {

// A function as its FunctionItem row declares it.
struct FunctionInfo {
    std::string name;                 // upper case
    int min_args = 0;
    int max_args = 0;
    bool character_result = false;
    std::vector<unsigned> arg_types;  // max_args entries: kArgNumeric, kArgCharacter, kArgEither
    void* impl = nullptr;             // NumericImpl or CharacterImpl
    std::string module;               // module name, e.g. "qebintte"; "kalends" for the command's own
};

// An argument as the caller gives it: a number (missing values are NaNs) or a text.
using Value = std::variant<double, std::string>;

struct CallResult {
    Value result;                     // double for a numeric function, text for a character one
    uint32_t status = 0;
    std::vector<int> flags;           // one 0/1 per argument passed
    std::vector<LogRecord> log;       // log records the call produced
};

// A deliverable opened privately (RTLD_LOCAL | RTLD_NOW) and initialised:
// mcn_main called with the stand-in's anchors, the module entry asked for
// types 1 and 2.
class Deliverable {
public:
    // nullptr and a one-line reason in *error when the file does not load or
    // does not answer as a deliverable.
    static std::unique_ptr<Deliverable> open(const std::string& path, StandIn& host,
                                             std::string* error);
    ~Deliverable();
    Deliverable(const Deliverable&) = delete;
    Deliverable& operator=(const Deliverable&) = delete;

    const std::string& module() const;
    const std::string& path() const;
    const std::vector<FunctionInfo>& functions() const;
    const FunctionInfo* find(const std::string& name) const;  // case-insensitive
    void* symbol(const char* name) const;                        // dlsym in this deliverable

    struct Impl;

private:
    explicit Deliverable(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// An argument seen without a copy: a number, or a text the caller keeps
// unchanged until the call returns.
struct ArgumentView {
    bool is_text = false;
    double number = 0;
    std::string_view text;
};

// Calls functions as the host does, one after another, with argument and
// result blocks kept from call to call: once they are large enough a call
// allocates nothing. Every block is laid out as for a call of exactly its
// arguments and capacity, and under AddressSanitizer the unused rest of each
// is poisoned, so a plug-in that reads past its arguments or result is caught.
class CallFrame {
public:
    CallFrame();
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // Checks the argument count and types (refusing with a one-line reason in
    // *error before the plug-in is entered), builds the ArgumentBlock,
    // presets the result (missing / length 0) and calls. False when the call
    // was refused or the plug-in broke its result record.
    bool call(StandIn& host, const FunctionInfo& fn, std::span<const ArgumentView> args, int64_t capacity,
              std::string* error);

    // The last call's answer, valid until the next call.
    bool character_result() const { return character_; }
    double number() const { return number_; }
    std::string_view text() const { return text_; }
    uint32_t status() const { return status_; }
    std::size_t argument_count() const { return count_; }
    int flag(std::size_t i) const;  // 0 or 1: argument i marked missing or invalid
    // The log records the call produced (the host's log from where it stood).
    std::span<const LogRecord> log(const StandIn& host) const;

private:
    struct Blocks;
    std::unique_ptr<Blocks> blocks_;
    ArgumentBlock* block_ = nullptr;  // the last call's
    bool character_ = false;
    double number_ = 0;
    std::string_view text_;
    uint32_t status_ = 0;
    std::size_t count_ = 0;
    std::size_t log_before_ = 0;
};

// One call with blocks of its own: result, status, flags and the log
// records of the call (see CallFrame::call).
std::optional<CallResult> call(StandIn& host, const FunctionInfo& fn, const std::vector<Value>& args,
                               int64_t capacity, std::string* error);

}  // namespace kalends::host
