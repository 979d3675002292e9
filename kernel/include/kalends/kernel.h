// The kernel-flavour library: journal front ends, the wide text kit and the
// character classes. Texts are 4-byte characters (one code point per unit)
// with explicit lengths.
#pragma once

#include <cstdint>

#include "kalends/kernel_abi.h"

extern "C" {

// ---- Journal front ends ----
KALENDS_EXPORT int32_t qvlMessageToBuf(MessageJournal* journal, const uint32_t* key,
                                       int64_t key_length, uint32_t* buffer, int64_t capacity,
                                       int64_t* length, ...);
// Unlike the ToBuf forms, the Jnl forms take a level and no output buffer, and the trailing
// arguments follow the key.
KALENDS_EXPORT int32_t qvlMessageToJnl(MessageJournal* journal, int32_t level, const uint32_t* key,
                                       int64_t key_length, ...);
// Keyed by a numeric status instead of a key text, with the same buffer, capacity and length
// outputs as qvlMessageToBuf.
KALENDS_EXPORT int32_t qvlStatusToBuf(MessageJournal* journal, uint32_t status, uint32_t* buffer,
                                      int64_t capacity, int64_t* length, ...);
KALENDS_EXPORT int32_t qvlStatusToJnl(MessageJournal* journal, int32_t level, uint32_t status, ...);
// Takes only the journal and trailing arguments.
KALENDS_EXPORT int32_t qvlGetLocale(MessageJournal* journal, ...);

// ---- Blank-padded wide text ----
KALENDS_EXPORT int64_t qvzsmov(const uint32_t* src, int64_t length, uint32_t* dst, int64_t room);
// Text and pattern each carry their own length, so neither needs a terminator.
KALENDS_EXPORT int64_t qvzsndx(const uint32_t* text, int64_t length, const uint32_t* pattern,
                               int64_t plength);
// Results come back through the two int64 pointers, and mode is passed as an int.
KALENDS_EXPORT void qvzsjls(uint32_t* text, int64_t length, int32_t mode, int64_t* trimmed,
                            int64_t* first);

// ---- Number conversion through the kernel's NumberConverter ----
KALENDS_EXPORT int32_t qvzs2l(const uint32_t* text, int64_t length, int32_t flag, int64_t* a,
                              int64_t* value);
// Same shape as qvzs2l, but the value is written to an int32.
KALENDS_EXPORT int32_t qvzs2i(const uint32_t* text, int64_t length, int32_t flag, int64_t* a,
                              int32_t* value);
// Unlike qvzs2l and qvzs2i, takes no flag.
KALENDS_EXPORT int32_t qvzh2i(const uint32_t* text, int64_t length, int64_t* a, int32_t* value);
KALENDS_EXPORT int32_t qvzs2d(const uint32_t* text, int64_t length, double* a, int32_t b);
// Each of these writes into buffer, bounded by capacity, and reports the written length through
// length.
KALENDS_EXPORT int32_t qvzi2s(int32_t value, uint32_t* buffer, int64_t capacity, int64_t* length);
KALENDS_EXPORT int32_t qvzi2h(uint32_t value, uint32_t* buffer, int64_t capacity, int64_t* length);
KALENDS_EXPORT int32_t qvzl2s(int64_t value, uint32_t* buffer, int64_t capacity, int64_t* length);
// Unlike the other conversions, takes the value last, after the buffer arguments.
KALENDS_EXPORT int32_t qvzd2s(int32_t a, uint32_t* buffer, int64_t capacity, int64_t* length,
                              double value);

// ---- Memory and string primitives ----
KALENDS_EXPORT int32_t rvUnsup(void);
// Names with T take uint32_t text, and the others take bytes.
KALENDS_EXPORT int64_t rvStrLen(const char* text);
KALENDS_EXPORT int64_t rvStrTLen(const uint32_t* text);
// Source comes first and destination second, the reverse of the C library order.
KALENDS_EXPORT void rvStrCpy(const char* src, char* dst);
KALENDS_EXPORT void rvStrTCpy(const uint32_t* src, uint32_t* dst);
KALENDS_EXPORT void rvStrUp(char* bytes, int64_t count);
KALENDS_EXPORT void rvStrLow(char* bytes, int64_t count);
KALENDS_EXPORT int32_t rvMemNot(int32_t value, const void* data, int64_t count);
KALENDS_EXPORT int32_t rvMemTNot(uint32_t value, const uint32_t* data, int64_t count);
KALENDS_EXPORT void rvMemSet(void* data, int32_t value, int64_t count);
KALENDS_EXPORT void rvMemTSet(uint32_t* data, uint32_t value, int64_t count);
KALENDS_EXPORT int32_t rvMemCmp(const void* a, const void* b, int64_t count);
KALENDS_EXPORT int32_t rvWMemCmp(const uint32_t* a, const uint32_t* b, int64_t count);
// These copies also take source before destination, with an int64 byte count.
KALENDS_EXPORT void* rvMemCpy(const void* src, void* dst, int64_t count);
KALENDS_EXPORT void* rvMemSCpy(const void* src, void* dst, int64_t count);
// The duplicate is made in the given KernelPool.
KALENDS_EXPORT void* rvMemDup(const void* data, int64_t count, KernelPool* pool);
KALENDS_EXPORT int64_t rvMemScan(const void* data, int64_t count, int32_t value);
KALENDS_EXPORT int64_t rvMemNScan(const void* data, int64_t count, int32_t value);
KALENDS_EXPORT int64_t rvMemTNScan(const uint32_t* data, int64_t count, uint32_t value);
// Takes an array of doubles and its count.
KALENDS_EXPORT int32_t rvMissArray(const double* values, int64_t count);

// ---- Case and comparison ----
KALENDS_EXPORT void qvzstup(uint32_t* text, int64_t length);
KALENDS_EXPORT void qvzstlo(uint32_t* text, int64_t length);
// Each text has its own length, so texts of different lengths can be compared.
KALENDS_EXPORT int32_t qvzseqn(const uint32_t* a, int64_t la, const uint32_t* b, int64_t lb);
KALENDS_EXPORT int32_t qvzsncmp(const uint32_t* a, int64_t la, const uint32_t* b, int64_t lb);
KALENDS_EXPORT int32_t qv_zstrcom(const uint32_t* a, int64_t la, const uint32_t* b, int64_t lb);
KALENDS_EXPORT void qvzstmin(uint32_t* text, int64_t length);
KALENDS_EXPORT void qvzstmax(uint32_t* text, int64_t length);

// ---- Character classes (code point taken as unsigned) ----
KALENDS_EXPORT int32_t qvnlsisdigit(int32_t code);
KALENDS_EXPORT int32_t qvnlsislower(int32_t code);
KALENDS_EXPORT int32_t qvnlsisupper(int32_t code);
KALENDS_EXPORT int32_t qvnlsisalpha(int32_t code);
KALENDS_EXPORT int32_t qvnlsisspace(int32_t code);
KALENDS_EXPORT int32_t qvnlsisalnum(int32_t code);
KALENDS_EXPORT int32_t qvnlsisprint(int32_t code);
KALENDS_EXPORT int32_t qvnlsisxdigit(int32_t code);
KALENDS_EXPORT int32_t qvnlsispunct(int32_t code);
KALENDS_EXPORT int32_t qvnlsisgraph(int32_t code);
KALENDS_EXPORT int32_t qvnlsiscntrl(int32_t code);

}  // extern "C"
