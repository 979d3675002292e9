// Records that cross the boundary between the host and a deliverable.
// Their layouts are fixed by the host; every offset is checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kalends/datasets_abi.h"

#if defined(__GNUC__)
#define KALENDS_EXPORT __attribute__((visibility("default")))
#else
#define KALENDS_EXPORT
#endif

extern "C" {

struct MemoryPool;
struct TaskHandle;
struct KernelHandle;

using PoolAllocateFn = void* (*)(MemoryPool* pool, int64_t bytes, int32_t flags);
using PoolFreeFn = void (*)(MemoryPool* pool, void* block, int64_t size_hint, int32_t flags);

// A host memory pool: operations first, the host's own state after them.
struct MemoryPool {
    PoolAllocateFn allocate;  // word 0
    PoolFreeFn release;       // word 1
};

// Pool allocation flags.
constexpr int32_t kPoolZeroFilled = 0x2006;
constexpr int32_t kPoolArrayA = 0x2004;
constexpr int32_t kPoolArrayB = 0x2002;

using ServiceFn = void (*)();
using ServiceVector = ServiceFn*;

struct TaskContext {
    uint8_t reserved0[0x48];
    void* parse_chain;  // 0x48: first record of the chain to the statement parse tree
    uint8_t reserved50[0x110 - 0x50];
    TaskHandle* task;   // 0x110
};

struct TaskHandle {
    uint8_t reserved0[0x28];
    MemoryPool* task_pool;      // 0x28: same pool as ControlBlock 0x28
    void*** resource_banks;     // 0x30: tracked resources, id = (bank << 16) | index
};

struct ControlBlock {
    ServiceVector* vectors;              // 0x000
    uint8_t* vector_bytes;               // 0x008
    uint8_t reserved010[0x10];
    TaskContext* task_context;           // 0x020
    MemoryPool* task_pool;               // 0x028
    const uint8_t* case_fold;            // 0x030
    uint8_t reserved038[0x08];
    const uint8_t* char_class;           // 0x040: bit 1|2 letter, bit 4 digit
    const uint8_t* session;              // 0x048: doubles at 0x208 (zero duration) and 0x230 (date base)
    MemoryPool* module_table_pool;       // 0x050
    uint8_t reserved058[0x10];
    const uint8_t* session_encoding;     // 0x068
    uint8_t reserved070[0x28];
    MemoryPool* task_lifetime_pool;      // 0x098
    uint8_t reserved0a0[0x38];
    const uint8_t* const* translate;     // 0x0D8: entries 2..6 are translate tables 0..4
    uint8_t reserved0e0[0x28];
    const uint8_t* transcoder_record;    // 0x108
    uint8_t reserved110[0x180];
    KernelHandle* kernel;                // 0x290
    uint8_t reserved298[0x60];
    int64_t host_mode;                   // 0x2F8: must be 0
};

// Character-class bits of ControlBlock::char_class.
constexpr uint8_t kClassLetterUpper = 1;
constexpr uint8_t kClassLetterLower = 2;
constexpr uint8_t kClassDigit = 4;

// Session record offsets.
constexpr std::size_t kSessionZeroDuration = 0x208;
constexpr std::size_t kSessionDateBase = 0x230;
constexpr std::size_t kSessionRecordSize = 0x240;

// Session-encoding record: multi-byte when the pointer at 0x18 is set and
// the byte at 0x48 of the record it designates is nonzero.
constexpr std::size_t kEncodingDetail = 0x18;
constexpr std::size_t kEncodingMultiByteFlag = 0x48;

// Transcoder record offsets.
constexpr std::size_t kTranscoderToWide = 0x28408;
constexpr std::size_t kTranscoderFromWide = 0x28410;

struct Transcoder {
    void* reserved[4];
    int32_t (*transcode)(Transcoder* self, const void* src, int64_t src_bytes, void* dst,
                         int64_t dst_capacity, int64_t* written, int32_t zero);  // word 4
};

struct StatusCarrier {
    void* reserved0[2];
    void (*release)(StatusCarrier* self);  // 0x10
    uint8_t reserved18[0x70 - 0x18];
    uint32_t magic;                        // 0x70: 0x66666666
    uint32_t reserved74;
    int32_t (*get_status)(StatusCarrier* self, int32_t* status);  // 0x78
};
constexpr uint32_t kStatusCarrierMagic = 0x66666666u;

// ---- Module records ----

struct ModuleDescriptor {
    uint8_t lead[8];          // 00 00 FF FF FF FF FF FF
    uint64_t word8;           // 1024
    uint64_t word16;          // 1024
    char module_name[16];     // lower case, NUL padded
    void* (*entry)(int32_t);  // module entry
    uint64_t word48;          // 1
    uint64_t word56;          // 9683
    uint64_t module_word;     // per-deliverable constant
    uint64_t word72;          // 15
};

struct ModuleImageInfo {
    char tag[24];             // "QOR_Image_Information="
    uint32_t magic;           // 0xB0BDEBED
    uint32_t zero;
    uint64_t eight;           // 8
    char release[6];
    char maintenance[20];
    char build_date[30];
    const ModuleDescriptor* const* descriptors;  // 96: mcn_pcns
    const char* notice;       // 104
    char level[8];            // 112: "001"
};

constexpr uint32_t kImageMagic = 0xB0BDEBEDu;
constexpr std::size_t kVersionRecordSize = 208;

// ---- Function tables and the calling convention ----

struct FunctionItem {
    char name[24];
    uint32_t zero;
    uint16_t min_args;
    uint16_t max_args;
    uint64_t constant42;      // 0x42
    uint64_t result;          // 0 numeric, 0x0102 character
    uint64_t arg_types;       // 3 bits per argument: 1 numeric, 2 character, 3 either
};

constexpr uint64_t kResultNumeric = 0;
constexpr uint64_t kResultCharacter = 0x0102;
constexpr unsigned kArgNumeric = 1;
constexpr unsigned kArgCharacter = 2;
constexpr unsigned kArgEither = 3;

struct FunctionTable {
    uint32_t count;
    uint32_t unwritten;
    const FunctionItem* items;
};

struct CharValue {
    int64_t capacity;
    int64_t length;
    char* text;
};

// The bits of an argument slot's type byte that tell numeric from
// character: a slot holds a number when they equal kArgNumeric.
constexpr unsigned kArgTypeMask = 0xFB;

struct ArgumentSlot {
    uint8_t type;       // 1 numeric, 2 character
    uint8_t flags;      // bit 0: missing or invalid
    uint8_t unread[6];
    void* value;        // double* or CharValue*
};

struct ArgumentBlock {
    uint8_t unread[32];
    uint64_t count;
    ArgumentSlot args[1];  // count slots follow from offset 40
};

using NumericImpl = int32_t (*)(ArgumentBlock* args, double* result);
using CharacterImpl = int32_t (*)(ArgumentBlock* args, CharValue* result);

// Function statuses.
constexpr uint32_t kStatusOk = 0;
constexpr uint32_t kStatusMissingArg = 120833;   // 0x1D801
constexpr uint32_t kStatusInvalidArg = 120836;   // 0x1D804
constexpr uint32_t kStatusNwkdomMissing = 0x8001D802u;

}  // extern "C"

static_assert(offsetof(ControlBlock, vector_bytes) == 0x008);
static_assert(offsetof(ControlBlock, task_context) == 0x020);
static_assert(offsetof(ControlBlock, task_pool) == 0x028);
static_assert(offsetof(ControlBlock, case_fold) == 0x030);
static_assert(offsetof(ControlBlock, char_class) == 0x040);
static_assert(offsetof(ControlBlock, session) == 0x048);
static_assert(offsetof(ControlBlock, module_table_pool) == 0x050);
static_assert(offsetof(ControlBlock, session_encoding) == 0x068);
static_assert(offsetof(ControlBlock, task_lifetime_pool) == 0x098);
static_assert(offsetof(ControlBlock, translate) == 0x0D8);
static_assert(offsetof(ControlBlock, transcoder_record) == 0x108);
static_assert(offsetof(ControlBlock, kernel) == 0x290);
static_assert(offsetof(ControlBlock, host_mode) == 0x2F8);
static_assert(offsetof(TaskContext, parse_chain) == 0x48);
static_assert(offsetof(TaskContext, task) == 0x110);
static_assert(offsetof(TaskHandle, task_pool) == 0x28);
static_assert(offsetof(TaskHandle, resource_banks) == 0x30);
static_assert(offsetof(StatusCarrier, release) == 0x10);
static_assert(offsetof(StatusCarrier, magic) == 0x70);
static_assert(offsetof(StatusCarrier, get_status) == 0x78);
static_assert(offsetof(Transcoder, transcode) == 0x20);
static_assert(sizeof(ModuleDescriptor) == 80);
static_assert(offsetof(ModuleDescriptor, entry) == 40);
static_assert(offsetof(ModuleDescriptor, module_word) == 64);
static_assert(sizeof(ModuleImageInfo) == 120);
static_assert(offsetof(ModuleImageInfo, release) == 40);
static_assert(offsetof(ModuleImageInfo, maintenance) == 46);
static_assert(offsetof(ModuleImageInfo, build_date) == 66);
static_assert(offsetof(ModuleImageInfo, descriptors) == 96);
static_assert(offsetof(ModuleImageInfo, level) == 112);
static_assert(sizeof(FunctionItem) == 56);
static_assert(offsetof(FunctionItem, min_args) == 28);
static_assert(offsetof(FunctionItem, arg_types) == 48);
static_assert(sizeof(FunctionTable) == 16);
static_assert(sizeof(CharValue) == 24);
static_assert(sizeof(ArgumentSlot) == 16);
static_assert(offsetof(ArgumentBlock, count) == 32);
static_assert(offsetof(ArgumentBlock, args) == 40);
