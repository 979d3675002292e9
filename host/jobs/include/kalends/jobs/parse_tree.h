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

namespace kalends::host {
class StandIn;
}

namespace kalends::jobs {

extern "C" {

struct OptionValue {
    uint8_t kind;        // 0 absent
    uint8_t set;         // 1 when given
    uint8_t unused[6];
    uint64_t value;      // count or length (low 32 bits), double or pointer (descriptor, data-set handle)
    void* pointer;       // text, value-block chain or array of doubles
};

struct StatementNode {
    StatementNode* next;
    char keyword[32];    // the keyword, a NUL, then blanks
    uint8_t flags1;      // 0x28
    uint8_t flags2;      // 0x29
    uint8_t reserved[0x26];
    OptionValue* options;  // 0x50: option k at 24 * k
};

struct ParseAnchor {
    void* head;                  // 0x00: record whose word 0 is the first StatementNode
    uint8_t reserved08[8];
    StatementNode* current;      // 0x10: statement being read (grammar action)
    int16_t pending_error;       // 0x18
    uint8_t reserved1a[0x36];
    int16_t option_number;       // 0x50: option being read (grammar action)
    uint8_t reserved52[0xBE];
    OptionValue* kind_list;      // 0x110
    OptionValue* group_list;     // 0x118
};

// Token and action records handed to the grammar action.
struct ActionToken {
    uint8_t reserved[0x10];
    int16_t date_kind;   // 0x10: 4 number, 8 date, 10 datetime
    int16_t sub_kind;    // 0x12: 0
    uint8_t reserved14[0x0C];
};

struct ActionRecord {
    int16_t kind;          // 0x00: 41
    int16_t reserved02;
    int16_t step;          // 0x04: 1 start, 2 group start, 3 group end
    int16_t kind_option;   // 0x06
    int16_t group_option;  // 0x08
    int16_t reserved0a[3];
};

}  // extern "C"

static_assert(sizeof(OptionValue) == 24);
static_assert(offsetof(OptionValue, value) == 8 && offsetof(OptionValue, pointer) == 16);
static_assert(offsetof(StatementNode, keyword) == 0x08 && offsetof(StatementNode, flags1) == 0x28);
static_assert(offsetof(StatementNode, flags2) == 0x29 && offsetof(StatementNode, options) == 0x50);
static_assert(offsetof(ParseAnchor, current) == 0x10 && offsetof(ParseAnchor, pending_error) == 0x18);
static_assert(offsetof(ParseAnchor, option_number) == 0x50);
static_assert(offsetof(ParseAnchor, kind_list) == 0x110 && offsetof(ParseAnchor, group_list) == 0x118);
static_assert(sizeof(ParseAnchor) == 0x120);
static_assert(offsetof(ActionToken, date_kind) == 0x10 && offsetof(ActionToken, sub_kind) == 0x12);
static_assert(offsetof(ActionRecord, step) == 4 && offsetof(ActionRecord, kind_option) == 6);
static_assert(offsetof(ActionRecord, group_option) == 8);

// Kind bytes the builder writes.
enum : uint8_t {
    kOptionNumber = 1,
    kOptionText = 2,
    kOptionList = 3,      // numbers (also what the grammar action marks)
    kOptionNames = 4,
    kOptionPointer = 5,   // interval descriptor
    kOptionHandle = 6,    // data-set handle
};

// Options 0..21 always fit in a block.
constexpr int kMinOptions = 22;
// Record sizes of the chain from the task context.
constexpr std::size_t kChainRecord1 = 0x58;
constexpr std::size_t kChainRecord2 = 0xA8;
// Value blocks: next at 8, index of the last item at 24, items from 32.
constexpr std::size_t kValueBlockSize = 256;
constexpr std::size_t kValueBlockItems = 32;
constexpr int kActionKind = 41;

// Date kinds of the grammar action's token.
constexpr int16_t kDateKindNumber = 4;
constexpr int16_t kDateKindDate = 8;
constexpr int16_t kDateKindDatetime = 10;

// Reading the value slot.
int32_t option_count(const OptionValue& o);  // low 32 bits
double option_number(const OptionValue& o);
void* option_pointer_value(const OptionValue& o);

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
    // completed and left as they were before it otherwise.
    virtual void end_step(bool completed) = 0;
    // The session locale of the OPTIONS statement.
    virtual void set_locale(const std::string& locale) = 0;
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
};

// Runs a job: LIBRARY and OPTIONS statements in order, each step built and
// handed to its procedure's driver. A stand-in host must be in charge, with
// this program's anchors on it. Answers 0 when every step ran, 1 when a
// library, a data set, an interval or a step failed (a message on messages).
// When the host ends a step (xexit) the process ends with status 3 after a
// message naming the step and the code.
int run_job(const Job& job, JobServices& services, std::FILE* messages);

}  // namespace kalends::jobs
