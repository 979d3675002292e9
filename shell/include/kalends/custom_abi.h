// The kernel's custom-interval objects: the table a manager caches, the
// records handed to its operations, and the operation words of the
// "qvecintc" extension, the manager and the `_QVECINTC_` named value.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct CustomIntervalManager;

// A loaded custom-interval table (made and owned by the manager's cache).
struct CustomIntervalTable {
    void* own0;                                      // 0x00
    void (*release)(CustomIntervalTable* table);     // 0x08: drops one reference
    CustomIntervalManager* manager;                  // 0x10
    int32_t own18;                                   // 0x18
    int32_t rows;                                    // 0x1C
    double* begin;                                   // 0x20
    double* end;                                     // 0x28: null without END
    double* season;                                  // 0x30: null without SEASON
    const char32_t* format;                          // 0x38: BEGIN's format name
    int32_t format_length;                           // 0x40: 0 = no format
    int32_t format_width;                            // 0x44: -1 = none
};

// makeKey's in/out record: key, libref and member buffers with their lengths.
struct CustomIntervalKey {
    char32_t* key;        // 32 characters
    int32_t key_length;   // preset -1
    int32_t pad0;
    char32_t* libref;     // 8 characters
    int32_t libref_length;
    int32_t pad1;
    char32_t* member;     // 32 characters
    int32_t member_length;
    int32_t pad2;
};
constexpr int32_t kCustomKeyCapacity = 32;
constexpr int32_t kCustomLibrefCapacity = 8;
constexpr int32_t kCustomMemberCapacity = 32;

// What loadTable is asked to allocate and read.
struct CustomTableLoadRequest {
    uint32_t flags;            // bit 0 END present, bit 1 SEASON present
    int32_t rows;
    const char32_t* libref;
    uint32_t libref_length;
    uint32_t pad0;
    const char32_t* member;
    uint32_t member_length;
    uint32_t pad1;
    const char32_t* format;    // null without a format
    uint32_t format_length;
    int32_t format_width;
    int32_t format_width2;
    int32_t pad2;
};
constexpr uint32_t kCustomHasEnd = 1;
constexpr uint32_t kCustomHasSeason = 2;

// A registered INTERVALDS entry as the manager takes it.
struct WideIntervalDsEntry {
    const char32_t* name;
    uint32_t name_length;
    const char32_t* libref;
    uint32_t libref_length;
    const char32_t* member;
    uint32_t member_length;
};

struct StatusCarrier;
// The row reader loadTable calls once to fill a fresh table.
using CustomRowReaderFn = int32_t (*)(void* reader, const CustomTableLoadRequest* request,
                                      CustomIntervalTable* table);

}  // extern "C"

static_assert(offsetof(CustomIntervalTable, release) == 0x08);
static_assert(offsetof(CustomIntervalTable, manager) == 0x10);
static_assert(offsetof(CustomIntervalTable, rows) == 0x1C);
static_assert(offsetof(CustomIntervalTable, begin) == 0x20);
static_assert(offsetof(CustomIntervalTable, end) == 0x28);
static_assert(offsetof(CustomIntervalTable, season) == 0x30);
static_assert(offsetof(CustomIntervalTable, format) == 0x38);
static_assert(offsetof(CustomIntervalTable, format_length) == 0x40);
static_assert(offsetof(CustomIntervalTable, format_width) == 0x44);
static_assert(offsetof(CustomIntervalKey, libref) == 16);
static_assert(offsetof(CustomIntervalKey, member) == 32);

namespace kalends::custom {

// Word positions. Manager, extension and named-value object keep their
// interface table at word 3 and their release at word 2.
constexpr std::size_t kRelease = 2;
constexpr std::size_t kInterface = 3;
constexpr std::size_t kExtCreateManager = 1;
constexpr std::size_t kMgrLoadTable = 2;
constexpr std::size_t kMgrFindByKey = 4;
constexpr std::size_t kMgrRegisterEntry = 5;
constexpr std::size_t kMgrMakeKey = 6;
constexpr std::size_t kMgrIsRegistered = 7;
constexpr std::size_t kValueGetManager = 2;

using CreateManagerFn = CustomIntervalManager* (*)(void* extension, StatusCarrier* carrier);
using LoadTableFn = int32_t (*)(CustomIntervalManager* m, const CustomTableLoadRequest* request,
                                CustomRowReaderFn reader_fn, void* reader, StatusCarrier* carrier);
using FindByKeyFn = int32_t (*)(CustomIntervalManager* m, const char32_t* key, int32_t length,
                                CustomIntervalTable** table);
using RegisterEntryFn = int32_t (*)(CustomIntervalManager* m, const WideIntervalDsEntry* entry);
using MakeKeyFn = int32_t (*)(CustomIntervalManager* m, const char32_t* name, int32_t length,
                              int32_t multiplier, int32_t shift, CustomIntervalKey* key, int32_t* a,
                              int32_t* b);
using IsRegisteredFn = int32_t (*)(CustomIntervalManager* m, const char32_t* name, int32_t length,
                                   void* record48);
using GetManagerFn = CustomIntervalManager* (*)(void* value, int32_t zero);

template <class Fn>
inline Fn interface_op(const void* object, std::size_t index) {
    void* const* table = static_cast<void* const* const*>(object)[kInterface];
    return reinterpret_cast<Fn>(table[index]);
}

}  // namespace kalends::custom
