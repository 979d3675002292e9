// The host kernel's objects as the kernel library and the stand-in kernel see
// them. A kernel object is a record of pointer-sized words: operations (each
// takes the object first) and data at fixed word positions.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "kalends/abi.h"

extern "C" {

struct MessageJournal;
struct KernelExtension;
struct NlsService;
struct KernelLocale;
struct NumberConverter;
struct KernelPool;

// An informat made by the format extension "qvefmt". The caller fills the
// leading fields, then calls the parse operation (word 27).
struct KernelInformat {
    int32_t input_length;     // characters to read
    int32_t zero;             // 0
    const uint32_t* input;    // first character
    int32_t input_length2;    // the same length
    int32_t kept;             // left alone
    double* output;           // receives the value (or a missing value)
    int32_t output_size;      // 8
    int32_t own;              // the informat's own
    void* own_words[2];       // the informat's own
    int32_t option;           // 0
    int32_t pad;
    void* words[29];          // words 8..36
};

}  // extern "C"

static_assert(offsetof(KernelInformat, input) == 8);
static_assert(offsetof(KernelInformat, input_length2) == 16);
static_assert(offsetof(KernelInformat, output) == 24);
static_assert(offsetof(KernelInformat, output_size) == 32);
static_assert(offsetof(KernelInformat, option) == 56);
static_assert(offsetof(KernelInformat, words) == 64);
static_assert(sizeof(KernelInformat) == 37 * 8);

namespace kalends::kernel {

// ---- Word positions ----

// KernelHandle
constexpr std::size_t kHandleOpenJournal = 5;
constexpr std::size_t kHandleAttach = 9;
constexpr std::size_t kHandleNamedValue = 14;
constexpr std::size_t kHandleNls = 15;  // data: the NlsService, null when none
constexpr std::size_t kHandleWords = 16;

// Every journal, extension, locale and the custom-interval manager.
constexpr std::size_t kRelease = 2;

// MessageJournal
constexpr std::size_t kJournalMessageToBuf = 4;
constexpr std::size_t kJournalMessageToJnl = 5;
constexpr std::size_t kJournalStatusToBuf = 6;
constexpr std::size_t kJournalStatusToJnl = 7;
constexpr std::size_t kJournalGetLocale = 12;
constexpr std::size_t kJournalWords = 13;

// KernelExtension: "qvefmt" makes informats; "qvnlsudb" classifies.
// A tagged extension begins with the four 4-byte characters "QVFM"; its
// word 2 then points to its operation table, which holds the informat maker
// at word 9 and the extension's release at word 2.
constexpr std::size_t kExtensionMakeInformat = 9;
constexpr std::size_t kExtensionClassify = 3;
constexpr std::size_t kExtensionWords = 10;
constexpr std::size_t kExtensionTableWords = 10;

// NlsService
constexpr std::size_t kNlsUpper = 31;
constexpr std::size_t kNlsLower = 32;
constexpr std::size_t kNlsOpenLocale = 33;
constexpr std::size_t kNlsClassify = 136;
constexpr std::size_t kNlsConverter = 154;
constexpr std::size_t kNlsExtensionHandle = 155;  // data: object whose word 9 attaches
constexpr std::size_t kNlsUnicodeCache = 156;     // data: "qvnlsudb", null until first use
constexpr std::size_t kNlsWords = 157;

// NumberConverter
constexpr std::size_t kConvDoubleToText = 39;
constexpr std::size_t kConvTextToDouble = 50;
constexpr std::size_t kConvIntToText = 62;
constexpr std::size_t kConvIntToHex = 63;
constexpr std::size_t kConvTextToIntA = 64;
constexpr std::size_t kConvTextToIntB = 65;
constexpr std::size_t kConvLongToText = 66;
constexpr std::size_t kConvTextToLongA = 68;
constexpr std::size_t kConvTextToLongB = 69;
constexpr std::size_t kConvWords = 70;

// KernelInformat
constexpr std::size_t kInformatParse = 27;
constexpr std::size_t kInformatTable = 36;  // data: table whose word 12 releases
constexpr std::size_t kInformatTableRelease = 12;

// Kernel pool object (rvMemDup)
constexpr std::size_t kPoolAllocate = 3;

// ---- Operation types ----

using OpenJournalFn = MessageJournal* (*)(KernelHandle* kernel, const void* options, int32_t zero,
                                          const char* name);
using AttachFn = KernelExtension* (*)(void* owner, const uint32_t* name, int64_t length,
                                      StatusCarrier* carrier);
using NamedValueFn = int32_t (*)(KernelHandle* kernel, const uint32_t* name, int64_t length,
                                 int32_t type, void* buffer, int64_t* size);
using ReleaseFn = void (*)(void* object);

using MessageToBufFn = int32_t (*)(MessageJournal* journal, const uint32_t* key, int64_t key_length,
                                   uint32_t* buffer, int64_t capacity, int64_t* length, va_list args);
using MessageToJnlFn = int32_t (*)(MessageJournal* journal, int32_t level, const uint32_t* key,
                                   int64_t key_length, va_list args);
using StatusToBufFn = int32_t (*)(MessageJournal* journal, uint32_t status, uint32_t* buffer,
                                  int64_t capacity, int64_t* length, va_list args);
using StatusToJnlFn = int32_t (*)(MessageJournal* journal, int32_t level, uint32_t status,
                                  va_list args);
using GetLocaleFn = int32_t (*)(MessageJournal* journal, va_list args);

using MakeInformatFn = KernelInformat* (*)(KernelExtension* extension, const uint32_t* name,
                                           int64_t length, KernelLocale* locale, int32_t two,
                                           int32_t zero);
using InformatParseFn = int32_t (*)(KernelInformat* informat, int32_t zero);
using InformatReleaseFn = void (*)(KernelInformat* informat);
using UnicodeClassifyFn = int32_t (*)(KernelExtension* extension, uint32_t code, uint32_t mask);

using NlsCaseFn = uint32_t (*)(NlsService* nls, uint32_t code, int32_t one);
using NlsOpenLocaleFn = KernelLocale* (*)(NlsService* nls, const uint32_t* name, int64_t length);
using NlsClassifyFn = int32_t (*)(NlsService* nls, uint32_t code, uint32_t mask);
using NlsConverterFn = NumberConverter* (*)(NlsService* nls);

using ConvDoubleToTextFn = int32_t (*)(NumberConverter* conv, int32_t zero, int32_t a, int32_t one,
                                       uint32_t* buffer, int64_t capacity, int64_t* length,
                                       double value);
using ConvTextToDoubleFn = int32_t (*)(NumberConverter* conv, const uint32_t* text, int64_t length,
                                       int32_t b, double* a);
using ConvIntToTextFn = int32_t (*)(NumberConverter* conv, int32_t value, int32_t zero, int32_t one,
                                    int32_t flags, uint32_t* buffer, int64_t capacity,
                                    int64_t* length);
using ConvUIntToTextFn = int32_t (*)(NumberConverter* conv, uint32_t value, int32_t zero,
                                     int32_t one, int32_t flags, uint32_t* buffer,
                                     int64_t capacity, int64_t* length);
using ConvLongToTextFn = int32_t (*)(NumberConverter* conv, int64_t value, int32_t zero,
                                     int32_t one, int32_t flags, uint32_t* buffer,
                                     int64_t capacity, int64_t* length);
using ConvTextToIntFn = int32_t (*)(NumberConverter* conv, const uint32_t* text, int64_t length,
                                    int32_t hex, int32_t* value, int64_t* a);
using ConvTextToLongFn = int32_t (*)(NumberConverter* conv, const uint32_t* text, int64_t length,
                                     int32_t hex, int64_t* value, int64_t* a);

using PoolAllocFn = void* (*)(KernelPool* pool, int64_t count, int32_t zero);

// ---- Word access ----

inline void* word(const void* object, std::size_t index) {
    return static_cast<void* const*>(object)[index];
}
template <class Fn>
inline Fn op(const void* object, std::size_t index) {
    return reinterpret_cast<Fn>(word(object, index));
}

// ---- Status words ----

constexpr int32_t status_word(uint32_t bits) { return static_cast<int32_t>(bits); }
constexpr int32_t kStatusUnsupported = status_word(0x803FC004u);
constexpr int32_t kStatusNoManager = status_word(0x803FC009u);
constexpr int32_t kStatusNoNls = status_word(0x803FC32Bu);

// The journal options block: 88 bytes, all zero but 0x110000 at byte 16.
constexpr std::size_t kJournalOptionsSize = 88;
constexpr uint32_t kJournalOptionsWord = 0x110000;

}  // namespace kalends::kernel
