// The host's statement parse tree, in the layout the procedures' front ends
// read, built from a step's checked statements.
//
// TaskContext+0x48 -> record 1; its word at 0x50 -> record 2; its word at
// 0xA0 -> the ParseAnchor; the anchor's word 0 -> the head record, whose word
// 0 is the first StatementNode. Every block lives in one pool of the step,
// deleted when the step ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/abi.h"
#include "kalends/interval_types.h"
#include "kalends/jobs/job.h"
#include "kalends/parse_tree_abi.h"

namespace kalends::host {
class StandIn;
}

namespace kalends::jobs {

// The host's records (kalends/parse_tree_abi.h), read here as the jobs' own.
using ::ActionRecord;
using ::ActionToken;
using ::OptionValue;
using ::ParseAnchor;
using ::StatementNode;

// Kind bytes the builder writes.
enum : uint8_t {
    kOptionNumber = 1,
    kOptionText = 2,
    kOptionList = 3,      // numbers (also what the grammar action marks)
    kOptionNames = 4,
    kOptionPointer = 5,   // interval descriptor
    kOptionHandle = 6,    // data-set handle
};

// Record sizes of the chain from the task context.
constexpr std::size_t kChainRecord1 = 0x58;
constexpr std::size_t kChainRecord2 = 0xA8;
// Value blocks: next at 8, index of the last item at 24, items from 32.
constexpr std::size_t kValueBlockSize = 256;
constexpr std::size_t kValueBlockItems = 32;

// Reading the value slot.
int32_t option_count(const OptionValue& o);  // low 32 bits
double option_number(const OptionValue& o);
void* option_pointer_value(const OptionValue& o);
// The option when it is given, else null.
const OptionValue* option_given(const StatementNode& node, int16_t option);
// A text option's text.
std::string option_text(const OptionValue& o);
// The names of a name option's value-block chain; none for null.
std::vector<std::string> option_names(const OptionValue* o);

// Opening data sets and assigning libraries: the data-set side of a job.
class JobServices {
public:
    virtual ~JobServices() = default;
    enum class Mode : uint8_t { Input, Output };
    // Assigns a library to an existing directory; false and a message naming
    // the directory when it is refused.
    virtual bool assign_library(const std::string& name, const std::string& dir, std::string* error) = 0;
    // Opens a data set (empty libref: WORK); false and a message when it cannot.
    virtual bool open(const DataSetName& name, Mode mode, void** handle, std::string* error) = 0;
    // Closes every data set opened in the step: outputs are kept when the step
    // completed and left as they were before it otherwise. false when an
    // output of a completed step could not be put in place (the host logged
    // which and why).
    virtual bool end_step(bool completed) = 0;
    // Closes one input data set that open gave before the step ends.
    virtual void close(void* /*handle*/) {}
    // The session locale of the OPTIONS statement.
    virtual void set_locale(const std::string& locale) = 0;
    // Whether two libraries ("" for WORK) are one directory: nullopt, with
    // *why naming it, when the identity of a directory cannot be read.
    virtual std::optional<bool> same_library(const std::string& /*a*/, const std::string& /*b*/,
                                             std::string* /*why*/) {
        return false;
    }
};

// Writes one option of the statement being built (custom options use it).
class OptionWriter {
public:
    OptionValue& option();
    int16_t option_number() const { return option_; }
    StatementNode& node();
    // A writer of another option of the same statement; none beyond the
    // statement's block (options 0..21 and those of its table).
    std::optional<OptionWriter> other(int16_t option);
    // false: out of memory.
    bool number(double value);
    bool text(std::string_view text);
    bool names(const std::vector<std::string_view>& names);
    bool numbers(const std::vector<double>& values);
    // A pointer in the value slot (an interval descriptor, a data-set handle).
    bool pointer(uint8_t kind, void* value);

private:
    friend class StepTree;
    OptionValue& mark(uint8_t kind);  // kind byte, set byte
    OptionWriter(class StepTree& tree, StatementNode& node, int16_t option, int16_t capacity)
        : tree_(tree), node_(node), option_(option), capacity_(capacity) {}
    StepTree& tree_;
    StatementNode& node_;
    int16_t option_;
    int16_t capacity_;
};

struct BuildError {
    std::string file;
    Position at;
    std::string message;
    std::string text() const;  // FILE:LINE:COLUMN: message
};

// The parse tree of one step; owns the step's pool.
class StepTree {
public:
    // Builds the tree of step's statements: opens data sets through services,
    // parses interval names, calls the procedure's grammar action. A stand-in
    // host must be in charge (the tree lives in a pool made by xmpoolc).
    // On failure answers null with *error; what was opened stays open for
    // services.end_step.
    static std::unique_ptr<StepTree> build(const Entry& step, JobServices& services, BuildError* error);
    // The same in two steps: an empty tree, then filled, so that the caller
    // can tell which statement was being built when the host ended the step.
    static std::unique_ptr<StepTree> empty();
    bool fill(const Entry& step, JobServices& services, BuildError* error);
    // The statement being built (null outside fill).
    const CheckedStatement* building() const { return building_; }
    ~StepTree();
    StepTree(const StepTree&) = delete;
    StepTree& operator=(const StepTree&) = delete;

    ParseAnchor* anchor() const { return anchor_; }
    StatementNode* first() const;
    void* chain() const { return record1_; }  // at TaskContext+0x48 while the tree lives
    MemoryPool* pool() const { return pool_; }
    // Deletes the pool and everything in it (idempotent).
    void release();

    // A zero-filled block of the step's pool, or null.
    void* allocate(std::size_t bytes);

private:
    friend class OptionWriter;
    StepTree() = default;
    bool build_statement(const CheckedStatement& s, const Procedure& p, JobServices& services,
                         StatementNode*** tail, BuildError* error, const std::string& file);
    // A refused setting leaves its message in *error and its place in *at.
    bool write_setting(const Setting& setting, OptionWriter out, const StatementSpec& spec,
                       const Procedure& p, JobServices& services, std::string* error, Position* at);
    bool write_date_groups(const Value& v, StatementNode& node, int16_t option, const StatementSpec& spec,
                           const Procedure& p, std::string* error, Position* at);
    char* copy_text(std::string_view text);
    void* make_chain(const std::vector<std::string_view>& names);

    MemoryPool* pool_ = nullptr;
    void* record1_ = nullptr;
    void* outer_ = nullptr;  // what TaskContext+0x48 held before
    ParseAnchor* anchor_ = nullptr;
    void** head_ = nullptr;
    const CheckedStatement* building_ = nullptr;
    // Refuses two outputs of the step that are one file (one member of one
    // directory reached through two library names), before any is opened.
    bool check_outputs(const Step& step, JobServices& services, BuildError* error) const;
    std::string file_;  // the job file of the step
};

// What a driver receives for its step.
struct StepContext {
    host::StandIn& host;
    const Entry& entry;
    const Step& step;
    StepTree& tree;
    std::string name;  // step_name(entry)
    // Run, last first, when the step ends on any path (the driver returned
    // or the host ended the step), after its data sets are closed and before
    // its tree is released.
    std::vector<std::function<void()>>& on_end;
    // The statement the driver is handling (null: none), which places the
    // host's log line of the step whose text it is given; unset: the step's
    // own place.
    std::function<const CheckedStatement*(std::string_view)> handling{};
    // The data-set row the step's engine reads ("data set LIB.MEMBER, line
    // N"; "" or unset: none), named after that place.
    std::function<std::string()> row{};
    // Whether the host's log keeps a line of the step (by its catalogue,
    // number and text; unset: every line).
    std::function<bool(int32_t catalogue, int32_t number, std::string_view text)> keep{};
    // Run once the step succeeded and its output data sets are in place
    // (unset: nothing); what a step names as written goes here.
    std::function<void()> once_written{};
};

// Runs a job: LIBRARY and OPTIONS statements in order, each step built and
// handed to its procedure's driver. A stand-in host must be in charge, with
// this program's anchors on it. Answers 0 when every step ran, 1 when a
// library, a data set, an interval or a step failed (a message on messages).
// When the host ends a step (xexit) the process ends with status 3 after a
// message naming the step and the code. While a step is built and run, the
// host's log lines begin with the job file and the line of the statement
// being built or handled (or of the step), as the job's own messages do.
int run_job(const Job& job, JobServices& services, std::FILE* messages);

}  // namespace kalends::jobs
