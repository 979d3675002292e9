// Building a step's parse tree in the host's layout.
#include "kalends/jobs/parse_tree.h"

#include <algorithm>
#include <cstring>

#include "date_groups.h"
#include "kalends/interval_names.h"
#include "kalends/jobs/words.h"
#include "kalends/shell.h"
#include "upper.h"

namespace kalends::jobs {

namespace {

// Copies the bytes of value with memcpy, so the target needs no alignment for T. Option values and
// value-block fields are written this way, and option_number, option_pointer_value and
// option_names read them back the same way.
template <typename T>
void put(void* at, const T& value) {
    std::memcpy(at, &value, sizeof value);
}

// The count goes into the value as an unsigned 32-bit number. option_count reads back only the low
// 32 bits and reinterprets them as signed, so whatever int32 was written comes back unchanged.
void set_count(OptionValue& o, int32_t n) {
    o.value = static_cast<uint32_t>(n);
}

// A list gives the texts of its items in order. Any other value gives its own text as the only
// entry. Only one level is taken.
std::vector<std::string_view> names_of(const Value& v) {
    std::vector<std::string_view> out;
    if (v.kind == Value::Kind::List) {
        for (const Value& i : v.items) out.emplace_back(i.text);
    } else {
        out.emplace_back(v.text);
    }
    return out;
}

// Same shape as names_of: the numbers of a list's items, or the value's own number as a single
// entry.
std::vector<double> numbers_of(const Value& v) {
    std::vector<double> out;
    if (v.kind == Value::Kind::List) {
        for (const Value& i : v.items) out.push_back(i.number);
    } else {
        out.push_back(v.number);
    }
    return out;
}

// Options 0..21 and every option of the statement's table.
int16_t option_capacity(const StatementSpec& spec) {
    // Starts from the default options and raises the highest index to cover every positional and
    // NAME= option and the kind and group options. A negative kind or group option never raises
    // it. Example: with a default highest of 21 and a table option numbered 30, highest becomes 30
    // and the capacity is 31.
    int highest = kStatementOptions - 1;
    for (const auto* list : {&spec.positional, &spec.options})
        for (const OptionSpec& o : *list) highest = std::max<int>(highest, o.option);
    highest = std::max<int>({highest, spec.kind_option, spec.group_option});
    return static_cast<int16_t>(highest + 1);
}

constexpr const char* kOutOfMemory = "out of memory while building the statement";

}  // namespace

// Masks to the low 32 bits, where set_count put the count, then reinterprets them as int32. A
// stored 0xFFFFFFFF therefore reads as -1.
int32_t option_count(const OptionValue& o) {
    return static_cast<int32_t>(static_cast<uint32_t>(o.value & 0xFFFFFFFFu));
}

// Reads the value's bytes as a double, mirroring OptionWriter::number, which stores them with put.
double option_number(const OptionValue& o) {
    double d = 0;
    std::memcpy(&d, &o.value, sizeof d);
    return d;
}

// Reads the value's bytes as a pointer, mirroring OptionWriter::pointer.
void* option_pointer_value(const OptionValue& o) {
    void* p = nullptr;
    std::memcpy(&p, &o.value, sizeof p);
    return p;
}

// Null unless a writer marked the option set. The option must be below the capacity the node's
// options were allocated with.
const OptionValue* option_given(const StatementNode& node, int16_t option) {
    const OptionValue& o = node.options[option];
    return o.set != 0 ? &o : nullptr;
}

std::string option_text(const OptionValue& o) {
    const auto* text = static_cast<const char*>(o.pointer);
    // The count, not a terminator, bounds the copy, so a text keeps any embedded NUL bytes. A
    // negative count gives an empty text, and so does a null pointer.
    return text != nullptr ? std::string(text, static_cast<std::size_t>(std::max(option_count(o), 0))) : std::string();
}

// Walks the value-block chain that StepTree::make_chain builds. Each block's field at 24 holds the
// chain-wide index of its last item, so items are read from kValueBlockItems until that index,
// then the pointer at 8 leads on. Example: names AB and C in one block read as length 2 'A' 'B',
// then length 1 'C', with last = 1. The loop stops at count items or at a null block.
std::vector<std::string> option_names(const OptionValue* o) {
    std::vector<std::string> names;
    if (o == nullptr) return names;
    const int64_t count = option_count(*o);
    const auto* block = static_cast<const uint8_t*>(o->pointer);
    for (int64_t i = 0; block != nullptr && i < count;) {
        int64_t last = 0;
        std::memcpy(&last, block + 24, sizeof last);
        for (std::size_t at = kValueBlockItems; i <= last && i < count; ++i) {
            // Each item is a length byte followed by that many bytes of text, so the next item
            // starts 1 + length bytes further on.
            names.emplace_back(reinterpret_cast<const char*>(block + at + 1), block[at]);
            at += 1 + static_cast<std::size_t>(block[at]);
        }
        std::memcpy(&block, block + 8, sizeof block);
    }
    return names;
}

std::string BuildError::text() const {
    return where(file, at) + ": " + message;
}

// ---- OptionWriter ----

OptionValue& OptionWriter::option() { return node_.options[option_]; }
StatementNode& OptionWriter::node() { return node_; }

// Gives a writer for another option of the same node, for custom writers that fill several
// options. Options outside 0 to capacity - 1 are refused, because the node's options array holds
// only that many.
std::optional<OptionWriter> OptionWriter::other(int16_t option) {
    if (option < 0 || option >= capacity_) return std::nullopt;
    return OptionWriter(tree_, node_, option, capacity_);
}

// Every writer goes through here, so the kind and the set flag that option_given tests are in
// place before the value is stored.
OptionValue& OptionWriter::mark(uint8_t kind) {
    OptionValue& o = option();
    o.kind = kind;
    o.set = 1;
    return o;
}

bool OptionWriter::number(double value) {
    put(&mark(kOptionNumber).value, value);
    return true;
}

bool OptionWriter::pointer(uint8_t kind, void* value) {
    put(&mark(kind).value, value);
    return true;
}

// The pool copy is made before the option is marked. A failed allocation therefore returns false
// with the option left unset, and write_setting reports it as out of memory.
bool OptionWriter::text(std::string_view text) {
    char* copy = tree_.copy_text(text);
    if (copy == nullptr) return false;
    OptionValue& o = mark(kOptionText);
    set_count(o, static_cast<int32_t>(text.size()));
    o.pointer = copy;
    return true;
}

// An empty list yields a null chain and is still written, with count 0. Only a null chain for a
// non-empty list means the allocation failed.
bool OptionWriter::names(const std::vector<std::string_view>& names) {
    void* chain = tree_.make_chain(names);
    if (chain == nullptr && !names.empty()) return false;
    OptionValue& o = mark(kOptionNames);
    set_count(o, static_cast<int32_t>(names.size()));
    o.pointer = chain;
    return true;
}

// Copies the numbers into one pool array. An empty list is written with count 0 and a null
// pointer, and no allocation is made.
bool OptionWriter::numbers(const std::vector<double>& values) {
    void* array = nullptr;
    if (!values.empty()) {
        array = tree_.allocate(values.size() * sizeof(double));
        if (array == nullptr) return false;
        std::memcpy(array, values.data(), values.size() * sizeof(double));
    }
    OptionValue& o = mark(kOptionList);
    set_count(o, static_cast<int32_t>(values.size()));
    o.pointer = array;
    return true;
}

// ---- StepTree ----

void* StepTree::allocate(std::size_t bytes) {
    // Without a pool, every allocation returns null. Callers treat that as out of memory, so
    // allocations made after a failed pool creation fail the same way.
    if (pool_ == nullptr) return nullptr;
    return pool_->allocate(pool_, static_cast<int64_t>(bytes), kPoolZeroFilled);
}

char* StepTree::copy_text(std::string_view text) {
    // One byte more than the text is allocated. This call does not write that byte itself, so the
    // terminator comes from how the pool fills what it hands out.
    auto* copy = static_cast<char*>(allocate(text.size() + 1));
    if (copy != nullptr && !text.empty()) std::memcpy(copy, text.data(), text.size());
    return copy;
}

// Value blocks: the next block at 8, the index of the block's last item
// (counted over the chain) at 24, items from 32 as a length byte and the text.
void* StepTree::make_chain(const std::vector<std::string_view>& names) {
    // used starts at a full block, so the first name always allocates one. An empty list of names
    // returns null.
    uint8_t* first = nullptr;
    uint8_t* block = nullptr;
    std::size_t used = kValueBlockSize;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The length has to fit in one byte, so a name longer than 255 bytes is cut to 255.
        // check_value refuses such names when the statement is read.
        const std::size_t n = std::min<std::size_t>(names[i].size(), 255);
        if (used + 1 + n > kValueBlockSize) {
            // A block is kValueBlockSize bytes, or larger when a single item would not fit even in
            // an empty one.
            auto* fresh = static_cast<uint8_t*>(allocate(std::max(kValueBlockSize, kValueBlockItems + 1 + n)));
            if (fresh == nullptr) return nullptr;
            // Links the previous block's next field at 8 to the new block. Blocks fresh from the
            // pool keep whatever that field held when allocated until the next block is linked in.
            if (block != nullptr) put(block + 8, fresh);
            if (first == nullptr) first = fresh;
            block = fresh;
            used = kValueBlockItems;
        }
        block[used] = static_cast<uint8_t>(n);
        std::memcpy(block + used + 1, names[i].data(), n);
        used += 1 + n;
        // Rewritten for every item, so once the block is full the field holds the chain-wide index
        // of the block's last item, as option_names expects. Example: three names split two and
        // one give 1 in the first block and 2 in the second.
        put(block + 24, static_cast<int64_t>(i));
    }
    return first;
}

// head_[0] holds the first statement node. fill links nodes through the tail pointer, starting
// from that slot.
StatementNode* StepTree::first() const {
    if (head_ == nullptr) return nullptr;
    return static_cast<StatementNode*>(*head_);
}

// Puts the task's parse chain back to what it held before fill. This happens only if the task
// still points at this tree's first record, so a chain installed later by another tree is left
// alone. Destroying the pool frees every node, text, chain and descriptor at once.
void StepTree::release() {
    TaskContext* task = task_context();
    if (record1_ != nullptr && task != nullptr && task->parse_chain == record1_) task->parse_chain = outer_;
    if (pool_ != nullptr) xmpoold(pool_);
    // The pointers are cleared so a second release, as in the destructor after a failed fill, does
    // nothing.
    pool_ = nullptr;
    record1_ = nullptr;
    anchor_ = nullptr;
    head_ = nullptr;
}

StepTree::~StepTree() { release(); }

std::unique_ptr<StepTree> StepTree::empty() { return std::unique_ptr<StepTree>(new StepTree()); }

// Returns null with *error filled when fill fails. fill has already released everything by then.
std::unique_ptr<StepTree> StepTree::build(const Entry& entry, JobServices& services, BuildError* error) {
    std::unique_ptr<StepTree> tree = empty();
    if (!tree->fill(entry, services, error)) return nullptr;
    return tree;
}

// Requires the entry to hold a Step; std::get throws otherwise. The error's file and position
// start as the entry's, and later steps narrow them to a statement or a setting.
bool StepTree::fill(const Entry& entry, JobServices& services, BuildError* error) {
    error->file = entry.file;
    error->at = entry.at;
    const Step& step = std::get<Step>(entry.what);
    // Any earlier tree is dropped first, so a StepTree can be filled again.
    release();
    file_ = entry.file;
    // Output data sets are compared before anything is allocated or installed in the task.
    if (!check_outputs(step, services, error)) return false;
    pool_ = xmpoolc(0, 1024, 6);
    auto* r1 = static_cast<uint8_t*>(allocate(kChainRecord1));
    auto* r2 = static_cast<uint8_t*>(allocate(kChainRecord2));
    anchor_ = static_cast<ParseAnchor*>(allocate(sizeof(ParseAnchor)));
    head_ = static_cast<void**>(allocate(sizeof(void*) * 2));
    // One check covers every allocation, because allocate returns null whenever pool creation
    // failed.
    if (pool_ == nullptr || r1 == nullptr || r2 == nullptr || anchor_ == nullptr || head_ == nullptr) {
        error->message = kOutOfMemory;
        release();
        return false;
    }
    // Chains the first record to the second and the second to the anchor, at the offsets the
    // host's layout uses. The anchor then leads to head_.
    put(r1 + 0x50, r2);
    put(r2 + 0xA0, anchor_);
    record1_ = r1;
    anchor_->head = head_;
    // The task reaches the tree from now on (the grammar action reads it).
    if (TaskContext* task = task_context()) {
        // The earlier chain is kept so release can put it back.
        outer_ = task->parse_chain;
        task->parse_chain = r1;
    }
    // tail always points at the slot where the next node will be linked, starting at head_[0].
    auto** tail = reinterpret_cast<StatementNode**>(head_);
    for (const CheckedStatement& s : step.statements) {
        // building_ names the statement being built for the length of its build, and is cleared on
        // every way out.
        building_ = &s;
        if (!build_statement(s, *step.procedure, services, &tail, error, entry.file)) {
            building_ = nullptr;
            release();
            return false;
        }
    }
    building_ = nullptr;
    return true;
}

// Catches outputs of one step that name the same member under different librefs whose libraries
// are one directory. Outputs that share a libref are caught by the reader. Names that do not parse
// are skipped. Example: A.SALES and B.SALES, with A and B assigned to one directory, are refused.
bool StepTree::check_outputs(const Step& step, JobServices& services, BuildError* error) const {
    struct Output {
        DataSetName name;
        std::string by;  // "DATA OUT="
        Position at;
    };
    std::vector<Output> outputs;
    for (const CheckedStatement& s : step.statements) {
        for (const Setting& setting : s.settings) {
            if (setting.spec->form != Form::DataSetOut || !setting.value) continue;
            std::string ignored;
            std::optional<DataSetName> name = data_set_name(setting.value->text, &ignored);
            if (!name) continue;
            // The procedure statement is shown as PROC and the procedure's name. Other statements
            // are shown by their statement word, followed by the option word and "=".
            const std::string by = (s.spec == &step.procedure->spec->procedure ? "PROC " + std::string(step.procedure->spec->name)
                                                                               : std::string(s.spec->word)) +
                                   " " + std::string(setting.spec->word) + "=";
            const Output output{std::move(*name), by, setting.at};
            for (const Output& earlier : outputs) {
                if (earlier.name.member != output.name.member || earlier.name.libref == output.name.libref) continue;
                std::string why;
                const std::optional<bool> same = services.same_library(earlier.name.libref, output.name.libref, &why);
                // Only a definite "not the same" lets the pair pass. An undecided answer counts as
                // a refusal and takes the second message, with the service's reason.
                if (same == false) continue;
                error->at = setting.at;
                // An empty libref is shown as WORK.
                const auto full = [](const DataSetName& n) { return (n.libref.empty() ? "WORK" : n.libref) + "." + n.member; };
                error->message = same ? full(output.name) + " and " + full(earlier.name) + " (" + earlier.by + " at " +
                                            where(file_, earlier.at) +
                                            ") are one file, as their libraries are one directory; a step writes "
                                            "each data set once"
                                      : "cannot tell whether " + full(output.name) + " and " + full(earlier.name) +
                                            " are one file: " + why;
                return false;
            }
            outputs.push_back(output);
        }
    }
    return true;
}

bool StepTree::build_statement(const CheckedStatement& s, const Procedure& p, JobServices& services,
                               StatementNode*** tail, BuildError* error, const std::string& file) {
    const StatementSpec& spec = *s.spec;
    // A statement with no keyword adds no node to the tree.
    if (spec.keyword.empty()) return true;
    error->file = file;
    error->at = s.at;
    const int16_t capacity = option_capacity(spec);
    auto* node = static_cast<StatementNode*>(allocate(sizeof(StatementNode)));
    auto* options = static_cast<OptionValue*>(allocate(sizeof(OptionValue) * static_cast<std::size_t>(capacity)));
    if (node == nullptr || options == nullptr) {
        error->message = kOutOfMemory;
        return false;
    }
    // The keyword field is filled with blanks, the name is copied in, cut to leave one byte, and a
    // NUL follows it. The bytes after the NUL stay blanks.
    const std::size_t n = std::min<std::size_t>(spec.keyword.size(), sizeof node->keyword - 1);
    std::memset(node->keyword, ' ', sizeof node->keyword);
    std::memcpy(node->keyword, spec.keyword.data(), n);
    node->keyword[n] = '\0';
    node->options = options;
    // Linked first, so the grammar action finds a whole chain.
    **tail = node;
    *tail = &node->next;
    for (const Setting& setting : s.settings) {
        // The node's flag bytes gather the bits of every setting given, flags without a value
        // included.
        node->flags1 = static_cast<uint8_t>(node->flags1 | setting.spec->flags1);
        node->flags2 = static_cast<uint8_t>(node->flags2 | setting.spec->flags2);
        std::string why;
        // write_setting may move the position to the word it refused within the value.
        Position at = setting.at;
        if (!write_setting(setting, OptionWriter(*this, *node, setting.spec->option, capacity), spec, p, services,
                           &why, &at)) {
            error->at = at;
            error->message = why;
            return false;
        }
    }
    // An error the grammar action left ends the statement that caused it.
    if (const int16_t pending = anchor_->pending_error; pending != 0) {
        // The exit code tells a memory failure apart from a refusal by the procedure. Either way
        // the whole step fails through fill.
        error->message = pending == kExitMemoryExhausted
                             ? "out of memory while reading the dates of " + s.word
                             : "the dates of " + s.word + " are refused by the procedure";
        return false;
    }
    return true;
}

bool StepTree::write_setting(const Setting& setting, OptionWriter out, const StatementSpec& spec,
                             const Procedure& p, JobServices& services, std::string* error, Position* at) {
    const OptionSpec& o = *setting.spec;
    // Flags carry no value, so they add only the flag bits set above. An option numbered below 0
    // writes nothing.
    if (!setting.value || o.option < 0) return true;
    const Value& v = *setting.value;
    StatementNode& node = out.node();
    bool ok = true;
    switch (o.form) {
        case Form::Flag: break;
        case Form::Number: ok = out.number(v.number); break;
        // The word is compared in upper case with each code. A word matching no code leaves the
        // option unset.
        case Form::Code: {
            const std::string w = upper(v.text);
            for (const WordCode& c : o.codes)
                if (c.word == w) ok = out.number(c.code);
            break;
        }
        case Form::Text: ok = out.text(v.text); break;
        case Form::Names: ok = out.names(names_of(v)); break;
        case Form::Numbers: ok = out.numbers(numbers_of(v)); break;
        case Form::DateGroups: return write_date_groups(v, node, o.option, spec, p, error, at);
        case Form::Interval: {
            // The descriptor lives in the step's pool and is stored only as a pointer, so it lasts
            // as long as the tree.
            auto* d = static_cast<IntervalDescriptor*>(allocate(sizeof(IntervalDescriptor)));
            if (d == nullptr) {
                ok = false;
                break;
            }
            // A refused name gives the parser's refusal, the quoted name and its suggestion. The
            // descriptor stays in the pool until release.
            if (const IntervalParse p = parse_interval_name(v.text, d); p.code != 0) {
                *error = p.refusal + " " + quoted(v.text) + p.suggestion;
                return false;
            }
            return out.pointer(kOptionPointer, d);
        }
        case Form::DataSetIn:
        case Form::DataSetOut: {
            std::string why;
            const std::optional<DataSetName> name = data_set_name(v.text, &why);
            void* handle = nullptr;
            const auto mode = o.form == Form::DataSetIn ? JobServices::Mode::Input : JobServices::Mode::Output;
            // A name that does not parse and an open the services refuse give the same message,
            // each with its own reason. The handle is stored as kOptionHandle.
            if (!name || !services.open(*name, mode, &handle, &why)) {
                *error = "cannot open " + shown_word(v.text) + ": " + why;
                return false;
            }
            return out.pointer(kOptionHandle, handle);
        }
        case Form::Custom:
            // A custom option with no writer is left unset without an error.
            if (o.custom == nullptr) return true;
            if (!o.custom(v, out, error)) {
                // A custom writer that fails without a message is taken to have run out of memory.
                if (error->empty()) *error = kOutOfMemory;
                return false;
            }
            return true;
    }
    // ok becomes false only when a writer's allocation failed.
    if (!ok) {
        *error = kOutOfMemory;
        return false;
    }
    return true;
}

// The values of the option being read, group by group, with the grammar
// action told of each group: step 1 once, then steps 2 and 3 around every
// group's values.
bool StepTree::write_date_groups(const Value& v, StatementNode& node, int16_t option, const StatementSpec& spec,
                                 const Procedure& p, std::string* error, Position* at) {
    // Reads the groups again from the checked value, this time keeping their numbers, and fills
    // the option directly rather than through a writer.
    std::vector<DateGroup> groups;
    DateGroupError why;
    if (!read_date_groups(v, true, &groups, &why)) {
        *at = why.at;
        *error = why.message + " " + quoted(why.word);
        return false;
    }
    // All values across the groups share one array, sized by their total. Example: groups (1 2)
    // and (3) give a total of 3.
    std::size_t total = 0;
    for (const DateGroup& g : groups) total += g.values.size();
    OptionValue& values = node.options[option];
    values.kind = kOptionList;
    values.set = 1;
    // The option is marked as a list with count 0 before the grammar action runs, so the action
    // never sees a stale count.
    set_count(values, 0);
    values.pointer = total > 0 ? allocate(total * sizeof(double)) : nullptr;
    if (total > 0 && values.pointer == nullptr) {
        *error = kOutOfMemory;
        return false;
    }
    // The action runs only when the procedure has one and the statement names both a kind option
    // and a group option.
    const bool act = p.action != nullptr && spec.kind_option >= 0 && spec.group_option >= 0;
    ActionRecord action{};
    action.kind = kDateAction;
    action.kind_option = spec.kind_option;
    action.group_option = spec.group_option;
    ActionToken token{};
    if (act) {
        // The action fills its lists with zaddlst, which puts their arrays in
        // the pool of the option block: the step's.
        anchor_->current = &node;
        anchor_->option_number = option;
        action.step = 1;
        p.action(nullptr, &token, &action);
    }
    auto* array = static_cast<double*>(values.pointer);
    int32_t count = 0;
    // For groups (1 2) and (3), the calls run step 1, then step 2, values 1 and 2 with the count
    // at 2, step 3, then step 2, value 3 with the count at 3, step 3.
    for (const DateGroup& g : groups) {
        if (act) {
            token.date_kind = g.kind;
            token.sub_kind = 0;
            action.step = 2;
            p.action(nullptr, &token, &action);
        }
        // The count is raised with each value, so at every call of the action it covers exactly
        // the values written so far.
        for (const double d : g.values) {
            array[count++] = d;
            set_count(values, count);
        }
        if (act) {
            action.step = 3;
            p.action(nullptr, &token, &action);
        }
    }
    return true;
}

}  // namespace kalends::jobs
