// Journal front ends: pack the variable arguments and hand them to one
// journal operation.
#include "kalends/kernel.h"

using namespace kalends::kernel;

namespace {
// Without a journal there is nothing to call.
constexpr int32_t kNoJournal = kStatusUnsupported;
}  // namespace

extern "C" {

// Every front end returns kNoJournal for a null journal without touching its variable arguments.
// Otherwise it returns the status of the matching journal operation.
int32_t qvlMessageToBuf(MessageJournal* journal, const uint32_t* key, int64_t key_length,
                        uint32_t* buffer, int64_t capacity, int64_t* length, ...) {
    if (journal == nullptr) return kNoJournal;
    va_list args;
    // va_start must name the last fixed parameter, which is length here, so that args begins at
    // the first argument after it.
    va_start(args, length);
    // The list is handed over as a va_list. The callee can read the arguments only during this
    // call, because va_end follows as soon as it returns.
    int32_t rc = op<MessageToBufFn>(journal, kJournalMessageToBuf)(journal, key, key_length, buffer,
                                                                   capacity, length, args);
    va_end(args);
    return rc;
}

int32_t qvlMessageToJnl(MessageJournal* journal, int32_t level, const uint32_t* key,
                        int64_t key_length, ...) {
    if (journal == nullptr) return kNoJournal;
    va_list args;
    va_start(args, key_length);
    int32_t rc = op<MessageToJnlFn>(journal, kJournalMessageToJnl)(journal, level, key, key_length,
                                                                   args);
    va_end(args);
    return rc;
}

int32_t qvlStatusToBuf(MessageJournal* journal, uint32_t status, uint32_t* buffer, int64_t capacity,
                       int64_t* length, ...) {
    if (journal == nullptr) return kNoJournal;
    va_list args;
    va_start(args, length);
    int32_t rc = op<StatusToBufFn>(journal, kJournalStatusToBuf)(journal, status, buffer, capacity,
                                                                 length, args);
    va_end(args);
    return rc;
}

int32_t qvlStatusToJnl(MessageJournal* journal, int32_t level, uint32_t status, ...) {
    if (journal == nullptr) return kNoJournal;
    va_list args;
    va_start(args, status);
    int32_t rc = op<StatusToJnlFn>(journal, kJournalStatusToJnl)(journal, level, status, args);
    va_end(args);
    return rc;
}

// The journal is the only fixed parameter, so every locale argument travels in the va_list.
int32_t qvlGetLocale(MessageJournal* journal, ...) {
    if (journal == nullptr) return kNoJournal;
    va_list args;
    va_start(args, journal);
    int32_t rc = op<GetLocaleFn>(journal, kJournalGetLocale)(journal, args);
    va_end(args);
    return rc;
}

}  // extern "C"
