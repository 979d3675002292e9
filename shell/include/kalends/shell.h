// The plug-in shell: load entry, module records, host service entries,
// blank-padded text helpers, missing values and small numeric helpers.
#pragma once

#include <bit>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kalends/abi.h"

extern "C" {

// ---- Load entry and module records ----
// mcn_main stores the two anchors, runs himodcn, copies the kernel handle and
// returns the module image record. vi_mcn, mcn_pcns and qvvercn1 are defined
// per deliverable (cmake/module.cpp.in).
KALENDS_EXPORT const ModuleImageInfo* mcn_main(ControlBlock* gcb_anchor, void* pidb_anchor);
void himodcn(void);
KALENDS_EXPORT extern const ModuleImageInfo vi_mcn;
KALENDS_EXPORT extern const ModuleDescriptor* const mcn_pcns[];
KALENDS_EXPORT void qvvercn1(void* buffer);  // copies the 208-byte version record

KALENDS_EXPORT extern ControlBlock* v_global_gcb_anchor;
KALENDS_EXPORT extern void* v_global_pidb_anchor;
KALENDS_EXPORT extern KernelHandle* Exported_QVHandle;

// Missing values: entry 0 is 0.0, 1 is ._, 2 the ordinary missing value, 3..28 .A to .Z.
KALENDS_EXPORT extern const double rvmissv_struct[29];
KALENDS_EXPORT double rvMissVal(int32_t code);

KALENDS_EXPORT int32_t min(int32_t a, int32_t b);
KALENDS_EXPORT int32_t max(int32_t a, int32_t b);
KALENDS_EXPORT int64_t lmin(int64_t a, int64_t b);
KALENDS_EXPORT int64_t lmax(int64_t a, int64_t b);

// ---- Host service entries (one per service, named after it) ----
#define KALENDS_SERVICE(name, v, s, ret, params, args) KALENDS_EXPORT ret name params;
#define KALENDS_VSERVICE(name, v, s, ret, params, args, last) \
    KALENDS_EXPORT ret name(KALENDS_VPARAMS params, ...);
#define KALENDS_VPARAMS(...) __VA_ARGS__
#include "kalends/services.def"
#undef KALENDS_VPARAMS

// Memory-pool entries.
KALENDS_EXPORT void* vmalcp_handler(MemoryPool* pool, int64_t bytes, int32_t flags);
KALENDS_EXPORT void* vmalloc_handler(MemoryPool* pool, int64_t bytes, int32_t flags);
KALENDS_EXPORT void vmfree_handler(MemoryPool* pool, void* block, int64_t size_hint, int32_t flags);

// The shared function-table builder of the module entries.
KALENDS_EXPORT void* xfmuent(int32_t type, int32_t count, const FunctionItem* items, void* const* impls);

// ---- Blank-padded text helpers ----
KALENDS_EXPORT int32_t wzstcom(const char* a, int64_t la, const char* b, int64_t lb);
KALENDS_EXPORT int32_t wzstcmn(const char* a, int64_t la, const char* b, int64_t lb, int64_t extra);
KALENDS_EXPORT int32_t wzbcup(const char* a, const char* b, int64_t n);
KALENDS_EXPORT int64_t wzstmov(const char* src, int64_t length, char* dst, int64_t room);
KALENDS_EXPORT void vzmp(const char* src, int64_t length, char* dst, int64_t room);
KALENDS_EXPORT void wzstjls(char* text, int64_t length, int32_t mode, int64_t* trimmed, int64_t* first);
KALENDS_EXPORT int64_t wzstjus(char* text, int64_t length, int32_t mode);
KALENDS_EXPORT int64_t wzstrip(const char* text, int64_t length);
KALENDS_EXPORT int64_t wzstlen(const char* text);
KALENDS_EXPORT int64_t wzstndx(const char* text, int64_t length, const char* pattern, int64_t plength);
KALENDS_EXPORT int64_t wzstpos(const char* text, int64_t length, int32_t byte);
KALENDS_EXPORT uint32_t wztxxlt(int32_t table, const char* src, char* dst, int64_t length);
KALENDS_EXPORT int32_t wzcichr(int32_t value, char* dst);
KALENDS_EXPORT void vzfdl(double* array, int64_t count, double value);
KALENDS_EXPORT int32_t zgetnmr(const void* first_block, int64_t n, const char** text, int64_t* length);

}  // extern "C"

namespace kalends {

// Missing-value bit patterns.
constexpr uint64_t kMissingBits = 0xFFFFFE0000000000ull;
constexpr uint64_t kMissingUnderscoreBits = 0xFFFFFF0000000000ull;
inline uint64_t missing_bits(char letter) {  // 'A'..'Z'
    return 0xFFFF000000000000ull | (uint64_t(0xFD - (letter - 'A')) << 40);
}
double missing();                 // the ordinary missing value
double special_missing(char c);   // rvMissVal(c)
// Whether x is the special missing value of a letter, bit for bit.
inline bool is_special_missing(double x, char letter) {
    return std::bit_cast<uint64_t>(x) == missing_bits(letter);
}
inline bool is_missing(double x) { return x != x; }

// Truncation toward zero with a defined answer for everything: NaN, infinities
// and values out of range give the most negative integer.
inline int32_t trunc32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}
inline int64_t trunc64(double x) {
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

// Argument slot i (0-based) of an argument block.
inline ArgumentSlot* arg_slot(ArgumentBlock* block, uint64_t i) {
    return reinterpret_cast<ArgumentSlot*>(reinterpret_cast<uint8_t*>(block) + 40 + 16 * i);
}

// Whether the session encoding is multi-byte (the session-encoding record of
// the control block says so).
bool multibyte_session();

// The task context and task handle of the running task (host mode word 0).
TaskContext* task_context();
TaskHandle* task_handle();

// The host's exit code for memory exhaustion.
inline constexpr int32_t kExitMemoryExhausted = 1016;

// Ends the host step after a failed allocation: the host reports how much
// memory was wanted, then ends the step with kExitMemoryExhausted and detail.
inline void end_step_out_of_memory(int32_t detail) {
    if (const int64_t wanted = xmemdef(); wanted != 0) xmemmsg(wanted);
    xexit(kExitMemoryExhausted, detail);
}

}  // namespace kalends
