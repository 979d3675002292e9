// Calls into the host kernel through Exported_QVHandle. A null handle means
// "no kernel": no language service, no extensions, no named values, no
// journals; nothing here dereferences it.
#pragma once

#include <cstdint>
#include <span>

#include "kalends/kernel_abi.h"

namespace kalends::kernel {

KernelHandle* handle();

// The language service, or null (no kernel, or a kernel without one).
NlsService* nls();

// Opens a message journal by name with the standard options block; null when
// there is no kernel or the kernel has no such journal.
MessageJournal* open_journal(const char* name);

// Attaches an extension by its 4-byte-character name through the kernel
// handle; null without a kernel or when the kernel refuses.
KernelExtension* attach_extension(std::span<const uint32_t> name, StatusCarrier* carrier);

// True when the extension carries the "QVFM" tag (operations in a table).
bool is_tagged(const KernelExtension* extension);

// Releases a journal, locale or untagged object through its word 2, or a
// tagged extension through its table. Null is ignored.
void release(void* object);

// Makes an informat ("DATE", "DATETIME") through the format extension; null
// when the extension cannot make it.
KernelInformat* make_informat(KernelExtension* extension, std::span<const uint32_t> name,
                              KernelLocale* locale);

// Reads text into a value with an informat and releases it. Answers the
// value, which is a missing value when the text does not read.
double read_with_informat(KernelInformat* informat, const uint32_t* text, int32_t length);

// Opens a locale by its 4-byte-character name through the language service.
KernelLocale* open_locale(std::span<const uint32_t> name);

// Asks a named value into an 8-byte buffer; answers the kernel's status
// (nonzero without a kernel; the buffer is then left as it was).
int32_t named_value(std::span<const uint32_t> name, int32_t type, void* buffer);

}  // namespace kalends::kernel
