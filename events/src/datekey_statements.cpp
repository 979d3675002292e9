// The DATEKEY statement front end: the walk into a datekey list, the
// procedure's locale, data, periods, definitions and keys of the list's
// locale.
#include <algorithm>

#include "statement_support.h"

using namespace kalends;
using namespace kalends::events::statements;

extern "C" {

// Statements are walked in passes, not in file order: every DS first, then every DA, then the
// input data sets are read, then DE, CA, LI, P, K and S in their own order, and CO combinations
// and groups last. A null list gets a new datekey list, and null is returned when that fails.
EventList* ZTSDKParse(EventList* list, MemoryPool* pool) {
    ParseAnchor* anchor = parse_anchor();
    if (list != nullptr) {
        findpool(&pool, list);
        // A list made by ZTSDKNewDatekeyList holds its EVENTDS data sets already.
        if (list->item_count == 0 && list->input_chain == nullptr) {
            int32_t status = 0;
            // The status is not checked; parsing goes on whatever it holds.
            ZTSDKEventdsOpt(list, pool, &status);
        }
    } else {
        list = ZTSDKNewDatekeyList(pool);
        if (list == nullptr) return nullptr;
        // For a new list, later allocations use the list's current pool rather than the pool
        // passed in.
        pool = list->current_pool;
    }
    list->kind = kEvListDatekeys;
    each_statement(anchor, kDatekeyPrefix, [&](StatementNode* s, std::string_view l) {
        if (l != "DS") return;
        const OptionValue& locale = option(s, kOptLabel);
        // The label is cut to kEvLocaleRoom characters. An empty label leaves locale_given and the
        // earlier locale as they were.
        const int64_t n = std::min<int64_t>(text_length(locale), kEvLocaleRoom);
        if (n > 0) {
            list->locale_given = 1;
            list->locale_length = static_cast<int16_t>(n);
            vzmp(static_cast<const char*>(locale.pointer), n, list->locale, kEvLocaleRoom);
        }
        // This is set for each DS statement, even one without a label, so the last DS statement
        // decides it.
        list->strict_locale = (s->flags1 & kStmtInput) != 0 ? 1 : 0;
    });
    each_statement(anchor, kDatekeyPrefix, [&](StatementNode* s, std::string_view l) {
        if (l != "DA") return;
        list->data_seen = 1;
        ZTSDKGetDatekeydata(s, list, pool);
    });
    ZTSEVdsindata(list);
    // Input data sets are read only after every DA statement has run and ZTSEVdsindata has been
    // called.
    for (DataSetNode* node = list->input_chain; node != nullptr; node = node->next) ZTSDKGetDKData(list, node);
    // selection is passed by address to each S statement and to the combination pass, so they all
    // work on the same selection.
    EventNameNode* selection = nullptr;
    each_statement(anchor, kDatekeyPrefix, [&](StatementNode* s, std::string_view l) {
        if (l == "DE") {
            ZTSDKGetDatekeyDef(s, list, pool);
        } else if (l == "CA" || l == "LI") {
            list->dummy_seen = 1;
            ZTSEVGetEventdummy(s, list, pool);
        } else if (l == "P") {
            list->periods_seen = 1;
            ZTSDKGetDatekeyPeriods(s, list, pool);
        } else if (l == "K") {
            ZTSDKGetDatekeyKey(s, list, pool);
        } else if (l == "S") {
            ZTSEVGetEvent(s, list, &selection, pool);
            print_selection(selection);
        }
    });
    combinations_then_groups(anchor, kDatekeyPrefix, "CO", list, &selection, pool);
    return list;
}

void ZTSDKGetDatekeydata(StatementNode* s, EventList* list, MemoryPool* pool) {
    if (s == nullptr || list == nullptr) return;
    // A statement may carry both output and input flags; the output one is handled first.
    if ((s->flags1 & kStmtOutput) != 0) {
        list->data_output_wanted = 1;
        ZTSDKGetOutputDsn(list, s->options, &s->flags1, 1, pool);
    }
    if ((s->flags1 & kStmtInput) != 0) {
        list->input_wanted = 1;
        ZTSEVGetInputDsn(list, s->options, 1, pool);
    }
}

// kind is 1 for DA output and 3 for P output. Only kind 1 with a non-null flags1 copies statement
// flags onto the node.
void ZTSDKGetOutputDsn(EventList* list, OptionValue* options, uint8_t* flags1, int32_t kind, MemoryPool* pool) {
    if (list == nullptr) return;
    DataSetNode* node = output_node(list, options, kind, true, pool);
    if (node == nullptr || kind != 1 || flags1 == nullptr) return;
    const uint8_t f = *flags1;
    if ((f & kStmtDropDefaults) != 0) node->drop_default_columns = 1;
    if ((f & kStmtNamesOnly) != 0) {
        node->names_only = 1;
        // NAMESONLY turns predefined datekeys on unless NOPREDEFINED is set. A result of 1 from
        // ZTSDKEventdsNoDefaultOpt then clears them in either case.
        if ((f & kStmtNoPredefined) == 0) node->predefined_datekeys = 1;
        if (ZTSDKEventdsNoDefaultOpt(nullptr, 0) == 1) node->predefined_datekeys = 0;
    }
}

void ZTSDKGetDatekeyPeriods(StatementNode* s, EventList* list, MemoryPool* pool) {
    if (s == nullptr || list == nullptr) return;
    if ((s->flags1 & kStmtOutput) != 0) {
        list->periods_output_wanted = 1;
        ZTSDKGetOutputDsn(list, s->options, &s->flags1, 3, pool);
    }
}

// As in the other handlers, a null statement or list is ignored without a status.
void ZTSDKGetDatekeyKey(StatementNode* s, EventList* list, MemoryPool* pool) {
    if (s == nullptr || list == nullptr) return;
    key(s, list, pool, true);
}

void ZTSDKGetDatekeyDef(StatementNode* s, EventList* list, MemoryPool* pool) {
    if (s == nullptr || list == nullptr) return;
    define(s, list, pool, true);
}

}  // extern "C"
