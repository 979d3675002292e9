// The EVENT statement front end: the walk over the procedure's statements,
// the data and dummy statements with the data-set nodes they make, and the
// selection statements.
#include <algorithm>

#include "dataset_support.h"
#include "kalends/datasets_abi.h"
#include "statement_support.h"

namespace kalends::events::statements {

namespace {

// The output kinds that output_node accepts. ZTSEVGetOutputDsn passes only 1 (events) or 2
// (dummies). Kind 3 (periods) is taken only when the datekey form is asked for.
enum : int32_t { kOutputEvents = 1, kOutputDummies = 2, kOutputPeriods = 3 };

// findpool settles the pool against the list before the node is allocated. The node is then
// appended to the given chain and returned so the caller can fill in its fields.
DataSetNode* new_node(EventList* list, MemoryPool* pool, DataSetNode** chain, void* handle) {
    findpool(&pool, list);
    DataSetNode* node = datasets::new_node(pool, handle);
    datasets::append(chain, node);
    return node;
}

// The selection with each name's values from `values`.
struct Values {
    double value1;
    double value2;
    int32_t value3;
};

// Adds names to the selection at `head` in one of two ways. Under the input flag it adds every
// listed item, each with values_of(0). Otherwise it adds each name of the name option, with
// values_of(i) for the i-th name. It stops at the first status other than OK, not-found or
// already-listed, and returns that status.
template <class ValuesOf>
int32_t select(StatementNode* s, EventList* list, EventNameNode** head, ValuesOf values_of) {
    if (list == nullptr) return kEvNoList;
    // The period and label options are truncated to int once and passed unchanged with every added
    // name.
    const int32_t required = trunc32(number(option(s, kOptPeriod)));
    const int32_t second = trunc32(number(option(s, kOptLabel)));
    int32_t status = kEvOk;
    // Adds one name; false when the statement stops.
    const auto add = [&](const char* name, int64_t length, const Values& v) {
        status = ZTSEVAddEventNameQ(list, head, name, required, second, nullptr, v.value1, v.value2, v.value3,
                                    kEvAddNamed);
        // A not-found or already-listed name is logged and the loop goes on. `status` keeps that
        // code, so when the last name is such a case the function returns it instead of kEvOk.
        if (status == kEvNotFound) log_task(messages::kEventUndefined, length, name);
        else if (status == kEvAlreadyListed) log_task(messages::kEventSelectedTwice, length, name);
        else if (status != kEvOk) return false;
        return true;
    };
    if ((s->flags1 & kStmtInput) != 0) {
        const Values v = values_of(0);
        for (EventItem* item = list->first; item != nullptr; item = item->next) {
            const int32_t c = item->event_class;
            // Combination-type items (COMB, COMPLEX, PREDEFCOMP) are not selected in the input
            // form.
            if (c == kEvClassComb || c == kEvClassComplex || c == kEvClassPredefComp) continue;
            if (!add(item->name, item->name_length, v)) return status;
        }
        return status;
    }
    const OptionValue& names = option(s, kOptName);
    for (int32_t i = 0; i < count(names); ++i) {
        // Values line up with names by position. With names A and B and per-name values x and y, A
        // gets values_of(0) = x and B gets y.
        const StatementName name = list_name(names.pointer, i);
        if (!add(name.text, name.length, values_of(i))) return status;
    }
    return status;
}

}  // namespace

DataSetNode* output_node(EventList* list, OptionValue* options, int32_t kind, bool datekey, MemoryPool* pool) {
    struct Kind {
        DataSetNode** chain;
        int32_t label;
    };
    Kind k{};
    // Picks the chain and default label number. For example, kind 2 with datekey selects the dummy
    // chain and label 312, and without datekey label 310.
    if (kind == kOutputEvents) k = {&list->data_output_chain, datekey ? 313 : 300};
    else if (kind == kOutputDummies) k = {&list->dummy_output_chain, datekey ? 312 : 310};
    else if (kind == kOutputPeriods && datekey) k = {&list->periods_chain, 311};
    else return nullptr;
    DataSetNode* node = new_node(list, pool, k.chain, slot_pointer(option(options, kOptSecond)));
    // The writers test flavour 2 to drop the qualifier columns and to choose their skip messages.
    if (datekey) node->flavour = 2;
    datasets::default_label(node, k.label);
    const OptionValue& summary = option(options, kOptValue);
    // Only dummy outputs take a summary name. It is clipped to kEvNameRoom characters, so a longer
    // value loses its tail.
    if (kind == kOutputDummies && present(summary)) {
        const int64_t n = std::min<int64_t>(text_length(summary), kEvNameRoom);
        node->summary = 1;
        node->summary_name_length = static_cast<int16_t>(n);
        vzmp(static_cast<const char*>(summary.pointer), n, node->summary_name, kEvNameRoom);
    }
    return node;
}

}  // namespace kalends::events::statements

using namespace kalends;
using namespace kalends::events::statements;

extern "C" {

// Creates a list when none is given and then allocates from that list's current pool. The
// statements are walked twice. DA statements come first, and the input data sets they name are
// read by ZTSEVdsindata and ZTSEVGetEVData before the DU, DE, K and S statements are handled. C
// statements are handled last.
EventList* ZTSEVParse(EventList* list, MemoryPool* pool) {
    ParseAnchor* anchor = parse_anchor();
    if (list == nullptr) {
        list = ZTSEVNewEventList(pool);
        if (list == nullptr) return nullptr;
        pool = list->current_pool;
    } else {
        findpool(&pool, list);
    }
    // One selection collects the names of every S statement and is handed on to the C statements.
    EventNameNode* selection = nullptr;
    each_statement(anchor, kEventPrefix, [&](StatementNode* s, std::string_view l) {
        if (l != "DA") return;
        list->data_seen = 1;
        ZTSEVGetEventdata(s, list, pool);
    });
    ZTSEVdsindata(list);
    for (DataSetNode* node = list->input_chain; node != nullptr; node = node->next) ZTSEVGetEVData(list, node);
    each_statement(anchor, kEventPrefix, [&](StatementNode* s, std::string_view l) {
        if (l == "DU") {
            list->dummy_seen = 1;
            ZTSEVGetEventdummy(s, list, pool);
        } else if (l == "DE") {
            ZTSEVGetEventDef(s, list, pool);
        } else if (l == "K") {
            ZTSEVGetEventKey(s, list, pool);
        } else if (l == "S") {
            ZTSEVGetEvent(s, list, &selection, pool);
            // Printed after each S statement, so each printout shows the selection accumulated so
            // far.
            print_selection(selection);
        }
    });
    combinations_then_groups(anchor, kEventPrefix, "C", list, &selection, pool);
    return list;
}

// A DA statement can be both an output and an input. Datekey lists send their output through the
// ZTSDK variant. Kind 1 marks event-data output.
void ZTSEVGetEventdata(StatementNode* s, EventList* list, MemoryPool* pool) {
    if (s == nullptr || list == nullptr) return;
    if ((s->flags1 & kStmtOutput) != 0) {
        list->data_output_wanted = 1;
        if (list->kind == kEvListDatekeys) ZTSDKGetOutputDsn(list, s->options, &s->flags1, 1, pool);
        else ZTSEVGetOutputDsn(list, s->options, &s->flags1, 1, pool);
    }
    if ((s->flags1 & kStmtInput) != 0) {
        list->input_wanted = 1;
        ZTSEVGetInputDsn(list, s->options, 1, pool);
    }
}

void ZTSEVGetInputDsn(EventList* list, OptionValue* options, int32_t chain, MemoryPool* pool) {
    ZTSEVGetInputDsnF(list, slot_pointer(option(options, kOptName)), chain, pool);
}

void ZTSEVGetInputDsnF(EventList* list, void* handle, int32_t chain, MemoryPool* pool) {
    if (list == nullptr) return;
    // Chain 1 is the main input chain and chain 2 the second one. Any other value adds no node.
    if (chain == 1) new_node(list, pool, &list->input_chain, handle);
    else if (chain == 2) new_node(list, pool, &list->second_input_chain, handle);
}

void ZTSEVGetOutputDsn(EventList* list, OptionValue* options, uint8_t* flags1, int32_t kind, MemoryPool* pool) {
    // Only kinds 1 and 2 reach output_node here, and without datekey, so the returned node is
    // never null. Dropping the default columns applies to event-data output only.
    if (list == nullptr || kind < 1 || kind > 2) return;
    DataSetNode* node = output_node(list, options, kind, false, pool);
    if (kind == 1 && flags1 != nullptr && (*flags1 & kStmtDropDefaults) != 0) node->drop_default_columns = 1;
}

void ZTSEVGetEventdummy(StatementNode* s, EventList* list, MemoryPool* pool) {
    if (s == nullptr || list == nullptr) return;
    if ((s->flags1 & kStmtOutput) != 0) {
        list->dummy_output_wanted = 1;
        if (list->kind == kEvListDatekeys) ZTSDKGetOutputDsn(list, s->options, &s->flags1, 2, pool);
        else ZTSEVGetOutputDsn(list, s->options, &s->flags1, 2, pool);
    }
    // Dummy input only sets the flag; no data-set node is made for it.
    if ((s->flags1 & kStmtInput) != 0) list->dummy_input_wanted = 1;
}

int32_t ZTSEVGetEvent(StatementNode* s, EventList* list, EventNameNode** selection, MemoryPool*) {
    if (s == nullptr) return kEvOk;
    // Every selected name gets the same values: 0.0, missing and 0.
    return select(s, list, selection, [](int64_t) { return Values{0.0, missing(), 0}; });
}

int32_t ZTSEVGetEventQ(StatementNode* s, EventList* list, EventNameNode** selection) {
    if (s == nullptr) return kEvOk;
    const OptionValue& first = option(s, kOptLocale);
    const OptionValue& second = option(s, kOptDatekeyCodes);
    const OptionValue& third = option(s, kOptDateKinds);
    // Each name takes the i-th entry of the locale, datekey-code and date-kind options. The third
    // argument of element is used when the option has no i-th entry.
    return select(s, list, selection, [&](int64_t i) {
        return Values{element(first, i, missing()), element(second, i, missing()), trunc32(element(third, i, 0))};
    });
}

}  // extern "C"
