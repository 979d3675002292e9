// The parse tree as the front ends read it, and the steps every definition
// statement shares.
#include "statement_support.h"

#include <algorithm>

#include "kalends/datasets_abi.h"

namespace kalends::events::statements {

namespace {

// The anchor sits two pointer hops from the task's parse chain: the word at this offset of the
// chain gives a second record, and the word at kRecord2ToAnchor of that record gives the anchor.
constexpr std::size_t kChainToRecord2 = 0x50;
constexpr std::size_t kRecord2ToAnchor = 0xA0;
constexpr int32_t kStatementFault = 3000;

// Out-of-range reads return a reference to this object, which lives for the whole program, so
// callers never hold a reference to a temporary.
const OptionValue kAbsent{};

// Reads a pointer-sized word at a byte offset through memcpy, so the offset need not be aligned
// for a pointer.
void* word_at(const void* record, std::size_t offset) {
    void* p = nullptr;
    std::memcpy(&p, static_cast<const uint8_t*>(record) + offset, sizeof p);
    return p;
}

// Numbers and texts of the 208/176 message.
constexpr int32_t kLabelWord = 5;
constexpr int32_t kLocaleWord = 6;

// A text option's characters cut at room, with 208/176 (word, what) when
// report is set.
struct CutText {
    const char* text;
    int64_t length;
};
// The length comes from text_length, so a null text or a negative count gives 0. A longer text is
// cut to room and logged once if report is set: a 40-character value with room 32 comes back as
// length 32.
CutText cut_text(const OptionValue& o, int32_t room, int32_t word, const char* what, bool report) {
    const auto* text = static_cast<const char*>(o.pointer);
    int64_t n = text_length(o);
    if (n > room) {
        if (report) log_task(messages::kValueCut, word, what, text, room, text);
        n = room;
    }
    return {text, n};
}

}  // namespace

// Returns null if any hop fails: no task, no parse chain, or a null second record.
ParseAnchor* parse_anchor() {
    const TaskContext* task = task_context();
    if (task == nullptr || task->parse_chain == nullptr) return nullptr;
    void* record2 = word_at(task->parse_chain, kChainToRecord2);
    if (record2 == nullptr) return nullptr;
    return static_cast<ParseAnchor*>(word_at(record2, kRecord2ToAnchor));
}

// anchor->head does not point at the first statement itself; it points at a word that holds it.
StatementNode* first_statement(const ParseAnchor* anchor) {
    if (anchor == nullptr || anchor->head == nullptr) return nullptr;
    return static_cast<StatementNode*>(word_at(anchor->head, 0));
}

// The scan also stops at the end of the keyword field, so a keyword that fills the field with no
// NUL is not read past. With prefix "EVENT", the keyword "EVENTG " gives "G".
std::string_view letters(const StatementNode* s, std::string_view prefix) {
    if (s == nullptr || !begins(s, prefix)) return {};
    const char* from = s->keyword + prefix.size();
    std::size_t n = 0;
    while (prefix.size() + n < sizeof s->keyword && from[n] != '\0' && from[n] != ' ') ++n;
    return {from, n};
}

// A negative k, a k at or past kStatementOptions, or a null block all give kAbsent instead of
// reading outside the block.
const OptionValue& option(const OptionValue* block, int32_t k) {
    if (block == nullptr || k < 0 || k >= kStatementOptions) return kAbsent;
    return block[k];
}

const OptionValue& option(const StatementNode* s, int32_t k) {
    return option(s == nullptr ? nullptr : s->options, k);
}

StatementName list_name(const void* chain, int64_t k) {
    StatementName name;
    std::memset(name.text, ' ', kEvNameRoom);
    name.text[kEvNameRoom] = '\0';
    name.length = 0;
    const char* text = nullptr;
    int64_t length = 0;
    if (chain == nullptr || zgetnmr(chain, k, &text, &length) != 0 || text == nullptr) return name;
    vzmp(text, std::clamp<int64_t>(length, 0, kEvNameRoom), name.text, kEvNameRoom);
    name.length = wzstjus(name.text, kEvNameRoom, 'L');
    // The engine takes a name up to its first blank; the NUL ends the rest.
    name.text[name.length] = '\0';
    return name;
}

// With no reachable anchor, xexit still runs, but no statement is marked as current.
void statement_error(StatementNode* s, int32_t code) {
    if (ParseAnchor* anchor = parse_anchor()) anchor->current = s;
    xexit(code, 0);
}

// Each qualifier is set only when its option is present. The type qualifier is the exception: it
// follows kStmtInput alone. The slope and duration pairs are read only when their before or after
// flag is set.
void copy_qualifiers(StatementNode* s, EventItem* item) {
    const auto given = [&](int32_t code, int32_t k) { model::set_given(item, code, number(option(s, k))); };
    // A duration below zero (or not a number) is refused.
    const auto duration = [&](int32_t code, int32_t k, const char* side) {
        const double d = number(option(s, k));
        if (!(d >= 0)) {
            log_task(messages::kEventNegativeDuration, item->name_length, item->name, side);
            statement_error(s, kStatementFault);
            return;
        }
        model::set_given(item, code, d);
    };
    // Taken from the flag bit without checking that option kOptType is present.
    if ((s->flags1 & kStmtInput) != 0) given(kEvQualType, kOptType);
    if (present(option(s, kOptValue))) given(kEvQualValue, kOptValue);
    if (present(option(s, kOptTcParm))) given(kEvQualTcParm, kOptTcParm);
    if ((s->flags2 & kStmtBefore) != 0) {
        if (present(option(s, kOptSlopeBefore))) given(kEvQualSlopeBefore, kOptSlopeBefore);
        if (present(option(s, kOptBefore))) duration(kEvQualBefore, kOptBefore, "before");
    }
    if ((s->flags2 & kStmtAfter) != 0) {
        if (present(option(s, kOptSlopeAfter))) given(kEvQualSlopeAfter, kOptSlopeAfter);
        if (present(option(s, kOptAfter))) duration(kEvQualAfter, kOptAfter, "after");
    }
    if (present(option(s, kOptShift))) given(kEvQualShift, kOptShift);
    // Sets the flag and copies the descriptor by value only when the option is present and its
    // slot holds a non-null pointer. Otherwise the item's earlier flag and interval stay as they
    // were.
    const auto interval = [&](int32_t k, int32_t& flag, IntervalDescriptor& to) {
        const OptionValue& o = option(s, k);
        const auto* d = static_cast<const IntervalDescriptor*>(slot_pointer(o));
        if (!present(o) || d == nullptr) return;
        flag = 1;
        to = *d;
    };
    interval(kOptPulse, item->given.pulse_flag, item->given.pulse);
    interval(kOptPeriod, item->given.period_flag, item->given.period);
    if ((s->flags2 & kStmtRule) != 0) given(kEvQualRule, kOptRule);
}

// The label is cut to kEvLabelRoom. At least one byte is allocated, so an empty label still gets
// its own allocation, while the memcpy is skipped for n of 0.
void copy_label(const StatementNode* s, EventItem* item, MemoryPool* pool) {
    const OptionValue& o = option(s, kOptLabel);
    if (!present(o)) return;
    const auto [text, n] = cut_text(o, kEvLabelRoom, kLabelWord, "label", true);
    // The item keeps a copy: the tree goes with the host's statement.
    auto* copy = static_cast<char*>(model::allocate(pool, std::max<int64_t>(n, 1)));
    if (n > 0) std::memcpy(copy, text, static_cast<std::size_t>(n));
    item->given.label_flag = 1;
    item->given.label_length = static_cast<int32_t>(n);
    item->given.label_text = copy;
}

// The same cut text goes to two places, the given locale and the item's own locale, and both
// lengths are narrowed to int16_t.
void copy_locale(const StatementNode* s, EventItem* item, bool report) {
    const OptionValue& o = option(s, kOptLocale);
    if (!present(o)) return;
    const auto [text, n] = cut_text(o, kEvNameRoom, kLocaleWord, "locale", report);
    item->given.locale_flag = 1;
    item->given.locale_length = static_cast<int16_t>(n);
    vzmp(text, n, item->given.locale, kEvNameRoom);
    item->locale_length = static_cast<int16_t>(n);
    vzmp(text, n, item->locale, kEvNameRoom);
}

// Uses two separate walks, so every combination statement is handled before any group statement,
// whatever their order in the tree.
void combinations_then_groups(ParseAnchor* anchor, std::string_view prefix, std::string_view combination,
                              EventList* list, EventNameNode** selection, MemoryPool* pool) {
    each_statement(anchor, prefix, [&](StatementNode* s, std::string_view l) {
        if (l == combination) ZTSEVGetEventComb(s, list, selection, pool);
    });
    each_statement(anchor, prefix, [&](StatementNode* s, std::string_view l) {
        if (l == "G") ZTSEVGetEventGroup(s, list, selection, pool);
    });
}

// Prints a blank line and a heading, then one line per node. The name length is clamped to
// 0..kEvNameRoom for %.*s, and option1 is printed as required.
void print_selection(const EventNameNode* head) {
    // The texts go through a format of their own: nothing of them is a conversion.
    xpsprn("%s", "");
    xpsprn("%s", " Current List:");
    for (const EventNameNode* n = head; n != nullptr; n = n->next)
        xpsprn("%.*s required=%d", static_cast<int>(std::clamp<int16_t>(n->name_length, 0, kEvNameRoom)), n->name,
               n->option1);
}

}  // namespace kalends::events::statements

using namespace kalends;
using namespace kalends::events::statements;

extern "C" {

// Returns kLocaleNone for a null or absent option. Otherwise the cut text goes into field, or into
// a local scratch when field is null. "." gives kLocaleDot. A list with no locale, or with ".",
// agrees with any locale. Otherwise the lengths must match and wzbcup must return 0: list "US"
// with "US" agrees, with "GB" it does not.
int32_t ZTSEVGetLocaleFld(const OptionValue* locale, LocaleField* field, EventList* list) {
    if (locale == nullptr || !present(*locale)) return kLocaleNone;
    const auto [text, n] = cut_text(*locale, kEvNameRoom, kLocaleWord, "locale", true);
    LocaleField own{};
    if (field == nullptr) field = &own;
    field->length = static_cast<int16_t>(n);
    vzmp(text, n, field->text, kEvNameRoom);
    if (n == 1 && field->text[0] == '.') return kLocaleDot;
    if (list == nullptr || list->locale_length <= 0 || (list->locale_length == 1 && list->locale[0] == '.'))
        return kLocaleAgrees;
    if (list->locale_length == n && wzbcup(list->locale, field->text, n) == 0) return kLocaleAgrees;
    return kLocaleOther;
}

}  // extern "C"
