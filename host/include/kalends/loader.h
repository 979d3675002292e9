// Loading deliverables and calling their functions as the host does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

// Calls a function as the host does: checks the argument count and types
// (refusing with a one-line reason in *error before the plug-in is entered),
// builds the ArgumentBlock, presets the result (missing / length 0), calls,
// and returns result, status, flags and the log records of the call.
std::optional<CallResult> call(StandIn& host, const FunctionInfo& fn, const std::vector<Value>& args,
                               int64_t capacity, std::string* error);

}  // namespace kalends::host
