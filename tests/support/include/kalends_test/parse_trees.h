// Statement parse trees in the host's layout, built by hand: statements with
// their keyword, flags and options (option k at 24 x k), name lists as host
// value-block chains, number lists, texts and pointers, and date groups
// written through the grammar action in the order the host calls it.
//
// The tree lives in a pool of its own and is reached from the task
// (TaskContext+0x48 -> record 1, +0x50 -> record 2, +0xA0 -> the anchor)
// while the builder lives. A stand-in host must be in charge.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "kalends/event_statements.h"
#include "kalends/shell.h"

namespace kalends::test {

// The grammar action as the host calls it (ZTSEVCustom, or the deliverable's copy).
using GrammarAction = int32_t (*)(void*, const ActionToken*, const ActionRecord*);

// Kind bytes written by the builder (the engine reads only "not 0").
enum : uint8_t {
    kTreeNumber = 1,
    kTreeText = 2,
    kTreeNumbers = 3,
    kTreeNames = 4,
    kTreePointer = 5,
};

// One date constant of a date group: its value and token kind (4, 8, 10).
struct DateConstant {
    double value;
    int16_t kind;
};
using DateGroup = std::vector<DateConstant>;

class ParseTreeBuilder {
public:
    // Value blocks hold block_bytes each (at least 32 plus one item), so that
    // a list of several names spans several blocks.
    explicit ParseTreeBuilder(std::size_t block_bytes = 64) : block_bytes_(block_bytes) {
        pool_ = xmpoolc(0, 1024, 6);
        record1_ = allocate(0x58);
        record2_ = allocate(0xA8);
        anchor_ = static_cast<ParseAnchor*>(allocate(sizeof(ParseAnchor)));
        head_ = static_cast<StatementNode**>(allocate(2 * sizeof(void*)));
        put(static_cast<uint8_t*>(record1_) + 0x50, record2_);
        put(static_cast<uint8_t*>(record2_) + 0xA0, anchor_);
        anchor_->head = head_;
        tail_ = head_;
        TaskContext* task = task_context();
        if (task != nullptr) {
            outer_ = task->parse_chain;
            task->parse_chain = record1_;
        }
    }
    ~ParseTreeBuilder() {
        TaskContext* task = task_context();
        if (task != nullptr && task->parse_chain == record1_) task->parse_chain = outer_;
        if (pool_ != nullptr) xmpoold(pool_);
    }
    ParseTreeBuilder(const ParseTreeBuilder&) = delete;
    ParseTreeBuilder& operator=(const ParseTreeBuilder&) = delete;

    class Statement {
    public:
        StatementNode* node() const { return node_; }
        OptionValue& option(int32_t k) const { return node_->options[k]; }
        Statement& flags1(uint8_t bits) {
            node_->flags1 = static_cast<uint8_t>(node_->flags1 | bits);
            return *this;
        }
        Statement& flags2(uint8_t bits) {
            node_->flags2 = static_cast<uint8_t>(node_->flags2 | bits);
            return *this;
        }
        // A double in the value slot.
        Statement& number(int32_t k, double value) {
            put(&mark(k, kTreeNumber).value, value);
            return *this;
        }
        // A length in the value slot and the text (NUL-terminated) in the pointer slot.
        Statement& text(int32_t k, std::string_view text) {
            auto* copy = static_cast<char*>(tree_.allocate(text.size() + 1));
            std::memcpy(copy, text.data(), text.size());
            OptionValue& o = mark(k, kTreeText);
            put(&o.value, static_cast<int32_t>(text.size()));
            o.pointer = copy;
            return *this;
        }
        // A count in the value slot and a value-block chain in the pointer slot.
        Statement& names(int32_t k, const std::vector<std::string_view>& names) {
            OptionValue& o = mark(k, kTreeNames);
            put(&o.value, static_cast<int32_t>(names.size()));
            o.pointer = tree_.chain(names);
            return *this;
        }
        // A count in the value slot and an array of doubles in the pointer slot.
        Statement& numbers(int32_t k, const std::vector<double>& values) {
            auto* array = static_cast<double*>(tree_.allocate(values.size() * sizeof(double) + 1));
            if (!values.empty()) std::memcpy(array, values.data(), values.size() * sizeof(double));
            OptionValue& o = mark(k, kTreeNumbers);
            put(&o.value, static_cast<int32_t>(values.size()));
            o.pointer = array;
            return *this;
        }
        // A pointer in the value slot (an interval descriptor, a data-set handle).
        Statement& pointer(int32_t k, const void* p, uint8_t kind = kTreePointer) {
            put(&mark(k, kind).value, p);
            return *this;
        }
        // An interval descriptor kept in the tree's pool.
        Statement& interval(int32_t k, const IntervalDescriptor& d) {
            auto* copy = static_cast<IntervalDescriptor*>(tree_.allocate(sizeof d));
            *copy = d;
            return pointer(k, copy);
        }
        // The dates of a definition (option 2) group by group, with the
        // grammar action told as the host tells it: step 1 once, then for
        // each group step 2 with the kind of its first constant before its
        // values are appended, and step 3 after them. The action fills
        // options 20 and 21. Null action: the dates only.
        Statement& dates(const std::vector<DateGroup>& groups, GrammarAction action) {
            std::size_t total = 0;
            for (const DateGroup& g : groups) total += g.size();
            OptionValue& values = mark(kOptSecond, kTreeNumbers);
            put(&values.value, int32_t{0});
            auto* array = static_cast<double*>(tree_.allocate(total * sizeof(double) + 1));
            values.pointer = array;
            ParseAnchor* a = tree_.anchor();
            ActionRecord record{};
            record.kind = kDateAction;
            record.kind_option = kOptDateKinds;
            record.group_option = kOptGroupSizes;
            ActionToken token{};
            a->current = node_;
            a->option_number = kOptSecond;
            record.step = 1;
            if (action != nullptr) action(nullptr, &token, &record);
            int32_t n = 0;
            for (const DateGroup& g : groups) {
                token.date_kind = g.empty() ? static_cast<int16_t>(kEvKindDate) : g.front().kind;
                token.sub_kind = 0;
                record.step = 2;
                if (action != nullptr) action(nullptr, &token, &record);
                for (const DateConstant& c : g) {
                    array[n++] = c.value;
                    put(&values.value, n);
                }
                record.step = 3;
                if (action != nullptr) action(nullptr, &token, &record);
            }
            return *this;
        }

    private:
        friend class ParseTreeBuilder;
        Statement(ParseTreeBuilder& tree, StatementNode* node) : tree_(tree), node_(node) {}
        OptionValue& mark(int32_t k, uint8_t kind) {
            OptionValue& o = option(k);
            o.kind = kind;
            o.set = 1;
            return o;
        }
        ParseTreeBuilder& tree_;
        StatementNode* node_;
    };

    // A statement appended at the end, keyword such as "EVENTDE" or "DATEKEYCO".
    Statement statement(std::string_view keyword) {
        auto* node = static_cast<StatementNode*>(allocate(sizeof(StatementNode)));
        node->options = static_cast<OptionValue*>(allocate(sizeof(OptionValue) * kStatementOptions));
        std::memset(node->keyword, ' ', sizeof node->keyword);
        const std::size_t n = keyword.size() < sizeof node->keyword ? keyword.size() : sizeof node->keyword - 1;
        std::memcpy(node->keyword, keyword.data(), n);
        node->keyword[n] = '\0';
        *tail_ = node;
        tail_ = &node->next;
        return Statement(*this, node);
    }

    ParseAnchor* anchor() const { return anchor_; }
    MemoryPool* pool() const { return pool_; }
    StatementNode* first() const { return *head_; }

    void* allocate(std::size_t bytes) {
        return vmalcp_handler(pool_, static_cast<int64_t>(bytes == 0 ? 1 : bytes), kPoolZeroFilled);
    }

    // A value-block chain: next block at 8, the chain index of the block's
    // last item at 24, items from 32 as a length byte and the text.
    void* chain(const std::vector<std::string_view>& names) {
        uint8_t* first = nullptr;
        uint8_t* block = nullptr;
        std::size_t used = 0;
        std::size_t room = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::size_t n = names[i].size() < 255 ? names[i].size() : 255;
            if (block == nullptr || used + 1 + n > room) {
                room = block_bytes_ > 33 + n ? block_bytes_ : 33 + n;
                auto* fresh = static_cast<uint8_t*>(allocate(room));
                if (block != nullptr) put(block + 8, fresh);
                if (first == nullptr) first = fresh;
                block = fresh;
                used = 32;
            }
            block[used] = static_cast<uint8_t>(n);
            std::memcpy(block + used + 1, names[i].data(), n);
            used += 1 + n;
            put(block + 24, static_cast<int64_t>(i));
        }
        return first;
    }

private:
    template <class T>
    static void put(void* at, const T& value) {
        std::memcpy(at, &value, sizeof value);
    }

    std::size_t block_bytes_;
    MemoryPool* pool_ = nullptr;
    void* record1_ = nullptr;
    void* record2_ = nullptr;
    void* outer_ = nullptr;
    ParseAnchor* anchor_ = nullptr;
    StatementNode** head_ = nullptr;
    StatementNode** tail_ = nullptr;
};

}  // namespace kalends::test
