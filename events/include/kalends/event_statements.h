// The EVENT and DATEKEY statement front ends: the walks that turn the host's
// parse tree of the procedure's statements (kalends/parse_tree_abi.h) into an
// event or datekey list, the statement handlers and the grammar action that
// records the kinds of date constants while the host parses.
//
// The engine only reads the tree, except that the grammar action fills the
// date-kind and group-size options of the statement being parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kalends/abi.h"
#include "kalends/event_datasets.h"
#include "kalends/event_model.h"
#include "kalends/parse_tree_abi.h"

extern "C" {

// The record ZTSEVGetLocaleFld leaves the statement's locale in.
struct LocaleField {
    int16_t length;
    char text[32];
};

// Statement flags 1.
enum : uint8_t {
    kStmtNoPredefined = 0x04,   // DATEKEY data: leave out the predefined datekeys
    kStmtNamesOnly = 0x08,      // DATEKEY data: names only
    kStmtDropDefaults = 0x10,   // data: drop the default columns
    kStmtOutput = 0x20,         // an output data set is given; group: a predefined group name
    kStmtInput = 0x40,          // an input data set is given; selection: all events;
                                // definition, key: a type; group: members listed; DS: strict locale
};
// Statement flags 2.
enum : uint8_t {
    kStmtRule = 0x02,           // option 14 applies
    kStmtAfter = 0x04,          // options 7 and 10 apply
    kStmtBefore = 0x08,         // options 6 and 9 apply
};

// Option numbers of the statements.
enum : int32_t {
    kOptName = 1,          // definitions: the event's name (name list); data: input handle; selection: names
    kOptSecond = 2,        // dates, key, members; data, dummy, periods: output handle
    kOptValue = 3,         // value; dummy: summary column name
    kOptTcParm = 4,
    kOptPulse = 5,         // IntervalDescriptor*
    kOptBefore = 6,
    kOptAfter = 7,
    kOptType = 8,
    kOptSlopeBefore = 9,
    kOptSlopeAfter = 10,
    kOptLabel = 11,        // selection: option 2 of the names; DS: the locale
    kOptPeriod = 12,       // IntervalDescriptor*; selection: option 1 ("required")
    kOptShift = 13,
    kOptRule = 14,
    kOptDatekeyCodes = 15, // selection with values: value 2
    kOptDatekeyNames = 16,
    kOptLocale = 17,       // selection with values: value 1
    kOptDateKinds = 20,    // selection with values: value 3
    kOptGroupSizes = 21,
};

// Grammar action: the pending error codes.
enum : int16_t { kActionOutOfMemory = 1016, kActionBadDates = 3000 };

// Results of ZTSEVGetLocaleFld.
enum : int32_t { kLocaleNone = 0, kLocaleDot = 1, kLocaleOther = 2, kLocaleAgrees = 3 };

// Result of the combination and group statements that name themselves.
constexpr int32_t kEvNamesItself = 9;

// ---- EVENT statements ----

// Walks the EVENT statements into the list (a new event list when null).
KALENDS_EXPORT EventList* ZTSEVParse(EventList* list, MemoryPool* pool);
KALENDS_EXPORT void ZTSEVGetEventdata(StatementNode* statement, EventList* list, MemoryPool* pool);
// Appends an input node for option 1's handle to chain 1 (input) or 2 (second input).
KALENDS_EXPORT void ZTSEVGetInputDsn(EventList* list, OptionValue* options, int32_t chain, MemoryPool* pool);
KALENDS_EXPORT void ZTSEVGetInputDsnF(EventList* list, void* handle, int32_t chain, MemoryPool* pool);
// Appends an output node for option 2's handle: kind 1 event data, 2 dummies.
KALENDS_EXPORT void ZTSEVGetOutputDsn(EventList* list, OptionValue* options, uint8_t* flags1, int32_t kind,
                                      MemoryPool* pool);
KALENDS_EXPORT void ZTSEVGetEventdummy(StatementNode* statement, EventList* list, MemoryPool* pool);
// Adds the selected names to the selection chain.
KALENDS_EXPORT int32_t ZTSEVGetEvent(StatementNode* statement, EventList* list, EventNameNode** selection,
                                     MemoryPool* pool);
// The same with values 1, 2 and 3 of each name from options 17, 15 and 20.
KALENDS_EXPORT int32_t ZTSEVGetEventQ(StatementNode* statement, EventList* list, EventNameNode** selection);

// ---- Definitions, keys, combinations, groups ----

KALENDS_EXPORT void ZTSEVGetEventDef(StatementNode* statement, EventList* list, MemoryPool* pool);
KALENDS_EXPORT void ZTSEVGetEventKey(StatementNode* statement, EventList* list, MemoryPool* pool);
KALENDS_EXPORT int32_t ZTSEVGetEventComb(StatementNode* statement, EventList* list, EventNameNode** selection,
                                         MemoryPool* pool);
KALENDS_EXPORT int32_t ZTSEVGetEventGroup(StatementNode* statement, EventList* list, EventNameNode** selection,
                                          MemoryPool* pool);
// The grammar action: records date kinds and group sizes (0). An error ends
// the step in the call that finds it, while the anchor still names the
// statement being parsed.
KALENDS_EXPORT int32_t ZTSEVCustom(void* unused, const ActionToken* token, const ActionRecord* action);

// ---- DATEKEY statements ----

// Walks the DATEKEY statements into a datekey list (a new one when null).
KALENDS_EXPORT EventList* ZTSDKParse(EventList* list, MemoryPool* pool);
KALENDS_EXPORT void ZTSDKGetDatekeydata(StatementNode* statement, EventList* list, MemoryPool* pool);
// Output node of kind 1 datekey data, 2 dummies, 3 periods.
KALENDS_EXPORT void ZTSDKGetOutputDsn(EventList* list, OptionValue* options, uint8_t* flags1, int32_t kind,
                                      MemoryPool* pool);
KALENDS_EXPORT void ZTSDKGetDatekeyPeriods(StatementNode* statement, EventList* list, MemoryPool* pool);
KALENDS_EXPORT void ZTSDKGetDatekeyKey(StatementNode* statement, EventList* list, MemoryPool* pool);
KALENDS_EXPORT void ZTSDKGetDatekeyDef(StatementNode* statement, EventList* list, MemoryPool* pool);
// Checks a statement's locale option against the list's locale; the
// statement's locale is left in *field.
KALENDS_EXPORT int32_t ZTSEVGetLocaleFld(const OptionValue* locale, LocaleField* field, EventList* list);

}  // extern "C"

namespace kalends::events {

// The words a KEY takes as keywords besides holiday and season-name rules:
// the trend terms, WEASTER, the days and the months.
std::span<const std::string_view> keyword_words();
// The predefined group names ZTSEVFindGroup takes besides an interval's
// name followed by S: the trend groups, DAYS, MONTHS, SEASONAL, WEEKDAYS.
std::span<const std::string_view> group_words();

}  // namespace kalends::events
