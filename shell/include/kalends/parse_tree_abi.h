// Records of the host's statement parse tree, which the host builds while it
// parses a procedure's statements and the engine's front ends read. The host
// defines these layouts; every offset is checked at compile time.
//
// TaskContext+0x48 -> record 1; its word at 0x50 -> record 2; its word at
// 0xA0 -> the ParseAnchor; the anchor's word 0 -> the head record, whose word
// 0 is the first StatementNode.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// One option of a statement: kind byte (0 absent), set byte, then a value
// slot (a 32-bit count or length in its low half, a double or a pointer: an
// interval descriptor, a data-set handle) and a pointer slot (a text, a
// value-block chain of names or an array of doubles).
struct OptionValue {
    uint8_t kind;
    uint8_t set;
    uint8_t unused[6];
    uint64_t value;
    void* pointer;
};

struct StatementNode {
    StatementNode* next;
    char keyword[32];       // the keyword, then the statement letters; NUL or blank after
    uint8_t flags1;         // 0x28
    uint8_t flags2;         // 0x29
    uint8_t reserved[0x26];
    OptionValue* options;   // 0x50: the OptionBlock, option k at 24 x k
};

struct ParseAnchor {
    void* head;                 // 0x00: record whose first word is the first StatementNode
    uint8_t reserved08[8];
    StatementNode* current;     // 0x10: the statement being parsed
    int16_t pending_error;      // 0x18: set by the grammar action (0 none)
    uint8_t reserved1a[0x36];
    int16_t option_number;      // 0x50: the option being parsed
    uint8_t reserved52[0xBE];
    OptionValue* kind_list;     // 0x110: collects date kinds
    OptionValue* group_list;    // 0x118: collects date-group sizes
};

// Records the host hands to the grammar action.
struct ActionToken {
    uint8_t reserved[0x10];
    int16_t date_kind;          // 0x10: kDateKind*
    int16_t sub_kind;           // 0x12
    uint8_t reserved14[0x0C];
};

struct ActionRecord {
    int16_t kind;               // 0x00: kDateAction
    int16_t reserved02;
    int16_t step;               // 0x04: 1 start, 2 date constant (a group starts), 3 group end
    int16_t kind_option;        // 0x06: option that collects the date kinds
    int16_t group_option;       // 0x08: option that collects the group sizes
    int16_t reserved0a[3];
};

}  // extern "C"

// A statement's OptionBlock holds options 0..21 at least.
constexpr int32_t kStatementOptions = 22;

// The action kind of date constants.
constexpr int16_t kDateAction = 41;

// Date kinds of the grammar action's token.
constexpr int16_t kDateKindNumber = 4;
constexpr int16_t kDateKindDate = 8;
constexpr int16_t kDateKindDatetime = 10;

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
