// What the EVENT and DATEKEY front ends share: the parse tree reached from
// the task, statements recognised by keyword and letters, option slots read
// without reading past them, names from value-block chains, and the steps
// every definition statement takes (qualifiers, label, locale).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "kalends/event_statements.h"
#include "kalends/messages.h"
#include "model_support.h"

namespace kalends::events::statements {

using model::Name;

constexpr std::string_view kEventPrefix = "EVENT";
constexpr std::string_view kDatekeyPrefix = "DATEKEY";

// The anchor of the parse tree, or null when the task reaches none.
ParseAnchor* parse_anchor();
StatementNode* first_statement(const ParseAnchor* anchor);

// The statement letters after prefix, up to the first blank or NUL; empty
// when the keyword does not begin with prefix.
std::string_view letters(const StatementNode* s, std::string_view prefix);
inline bool begins(const StatementNode* s, std::string_view prefix) {
    return std::memcmp(s->keyword, prefix.data(), prefix.size()) == 0;
}

// Calls f(statement, letters) for every statement of the prefix, in order.
// The anchor names the statement being handled while f runs (the host
// places the messages by it), and none after the walk.
template <class F>
void each_statement(ParseAnchor* anchor, std::string_view prefix, F f) {
    for (StatementNode* s = first_statement(anchor); s != nullptr; s = s->next) {
        if (!begins(s, prefix)) continue;
        anchor->current = s;
        f(s, letters(s, prefix));
    }
    if (anchor != nullptr) anchor->current = nullptr;
}

// Option k of a statement (an absent option for k outside the block or a
// statement without one).
const OptionValue& option(const StatementNode* s, int32_t k);
const OptionValue& option(const OptionValue* block, int32_t k);
inline bool present(const OptionValue& o) { return o.kind != 0; }
// The value slot as a 32-bit count or length, a double or a pointer.
inline int32_t count(const OptionValue& o) {
    int32_t n = 0;
    std::memcpy(&n, &o.value, sizeof n);
    return n;
}
inline void set_count(OptionValue& o, int32_t n) { std::memcpy(&o.value, &n, sizeof n); }
inline double number(const OptionValue& o) {
    double x = 0;
    std::memcpy(&x, &o.value, sizeof x);
    return x;
}
inline void* slot_pointer(const OptionValue& o) {
    void* p = nullptr;
    std::memcpy(&p, &o.value, sizeof p);
    return p;
}
// Element i of a number list, or fallback when the list is shorter.
inline double element(const OptionValue& o, int64_t i, double fallback) {
    if (o.pointer == nullptr || i < 0 || i >= count(o)) return fallback;
    return static_cast<const double*>(o.pointer)[i];
}
// A text option's length, 0 when negative or without text.
inline int64_t text_length(const OptionValue& o) {
    return o.pointer == nullptr || count(o) < 0 ? 0 : count(o);
}

// A name of a statement: 32 bytes left-justified and blank-padded, a NUL
// after them, and its length.
struct StatementName {
    char text[kEvNameBuffer];
    int64_t length;
    bool same(const StatementName& other) const {
        return length == other.length && wzbcup(text, other.text, length) == 0;
    }
    StatementName upper() const {
        StatementName u = *this;
        if (u.length > 0) wzstrup(u.text, u.length);
        return u;
    }
};
// Item k of a value-block chain (blank, length 0, when there is none).
StatementName list_name(const void* chain, int64_t k);

// Messages through the task's log, with exactly their declared arguments.
template <class... A>
void log_task(const messages::Message<A...>& m, std::type_identity_t<A>... args) {
    xpmrlog(task_handle(), m.catalogue, m.number, args...);
}

// Ends the step for a statement at fault, leaving it in the anchor as the
// statement being read so that the host can point at it.
void statement_error(StatementNode* s, int32_t code);

// The given qualifiers of a definition or key statement; a negative
// duration ends the step.
void copy_qualifiers(StatementNode* s, EventItem* item);
// Option 11: the given label, copied into pool (cut at 256 with 208/176).
void copy_label(const StatementNode* s, EventItem* item, MemoryPool* pool);
// Option 17: the given locale and the item's locale (cut at 32; 208/176
// when report is set).
void copy_locale(const StatementNode* s, EventItem* item, bool report);

// Changes an item's class, keeping the list's dummy-column count.
using model::set_class;

// Prints the selection chain.
void print_selection(const EventNameNode* head);

// The last two passes of both walks: every combination (statement letters
// `combination`), then every group, so that they can name what the earlier
// passes defined.
void combinations_then_groups(ParseAnchor* anchor, std::string_view prefix, std::string_view combination,
                              EventList* list, EventNameNode** selection, MemoryPool* pool);

// Handlers shared by the two walks.
void define(StatementNode* s, EventList* list, MemoryPool* pool, bool datekey);
void key(StatementNode* s, EventList* list, MemoryPool* pool, bool datekey);
// Appends an output node to the chain of a kind (null for another kind).
DataSetNode* output_node(EventList* list, OptionValue* options, int32_t kind, bool datekey, MemoryPool* pool);

}  // namespace kalends::events::statements
