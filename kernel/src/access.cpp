/*
 * Reaches the host kernel's objects through the exported handle by calling operations stored at
 * fixed word positions. The handle yields the NLS service, message journals, extensions and named
 * values. Extensions make informats, and an informat reads one text into a double. Entries that go
 * through the handle answer null, or status 0x803FC004 for named values, when there is no handle.
 * Tagged extensions keep their operations in the table at their word 2; untagged objects hold them
 * in themselves.
 */
#include "kalends/kernel/access.h"

#include <cstring>

#include "kalends/shell.h"

namespace kalends::kernel {

namespace {

// Four 4-byte characters, 16 bytes in all, which is_tagged compares with the start of an
// extension.
constexpr uint32_t kTag[4] = {'Q', 'V', 'F', 'M'};

// The operation table of a tagged extension, else the extension itself.
const void* operations(const KernelExtension* extension) {
    // kRelease also serves as the index of word 2, which in a tagged extension points to its
    // operation table.
    return is_tagged(extension) ? word(extension, kRelease) : extension;
}

}  // namespace

KernelHandle* handle() { return Exported_QVHandle; }

NlsService* nls() {
    KernelHandle* kernel = handle();
    if (kernel == nullptr) return nullptr;
    return static_cast<NlsService*>(word(kernel, kHandleNls));
}

MessageJournal* open_journal(const char* name) {
    KernelHandle* kernel = handle();
    if (kernel == nullptr) return nullptr;
    // The block starts all zero, and only bytes 16..19 then receive 0x110000; memcpy writes it
    // without a typed store into the byte array.
    alignas(8) uint8_t options[kJournalOptionsSize] = {};
    std::memcpy(options + 16, &kJournalOptionsWord, sizeof kJournalOptionsWord);
    return op<OpenJournalFn>(kernel, kHandleOpenJournal)(kernel, options, 0, name);
}

KernelExtension* attach_extension(std::span<const uint32_t> name, StatusCarrier* carrier) {
    KernelHandle* kernel = handle();
    if (kernel == nullptr) return nullptr;
    return op<AttachFn>(kernel, kHandleAttach)(kernel, name.data(),
                                               static_cast<int64_t>(name.size()), carrier);
}

bool is_tagged(const KernelExtension* extension) {
    return extension != nullptr && std::memcmp(extension, kTag, sizeof kTag) == 0;
}

void release(void* object) {
    if (object == nullptr) return;
    // For an untagged object this is the object itself, so its own word 2 is called as the
    // release.
    const void* ops = operations(static_cast<const KernelExtension*>(object));
    if (ops == nullptr) return;
    ReleaseFn fn = op<ReleaseFn>(ops, kRelease);
    if (fn != nullptr) fn(object);
}

KernelInformat* make_informat(KernelExtension* extension, std::span<const uint32_t> name,
                              KernelLocale* locale) {
    if (extension == nullptr) return nullptr;
    const void* ops = operations(extension);
    if (ops == nullptr) return nullptr;
    MakeInformatFn fn = op<MakeInformatFn>(ops, kExtensionMakeInformat);
    if (fn == nullptr) return nullptr;
    return fn(extension, name.data(), static_cast<int64_t>(name.size()), locale, 2, 0);
}

double read_with_informat(KernelInformat* informat, const uint32_t* text, int32_t length) {
    // Starts as missing, so a parse that writes nothing returns the missing value.
    double value = missing();
    if (informat == nullptr) return value;
    informat->input_length = length;
    informat->zero = 0;
    informat->input = text;
    informat->input_length2 = length;
    informat->output = &value;
    informat->output_size = 8;
    informat->option = 0;
    // The output points at this local, so the value is read only after the parse returns. The
    // informat is then released through its table's word 12, so each informat serves one read.
    op<InformatParseFn>(informat, kInformatParse)(informat, 0);
    const void* table = word(informat, kInformatTable);
    if (table != nullptr) op<InformatReleaseFn>(table, kInformatTableRelease)(informat);
    return value;
}

KernelLocale* open_locale(std::span<const uint32_t> name) {
    NlsService* service = nls();
    if (service == nullptr) return nullptr;
    return op<NlsOpenLocaleFn>(service, kNlsOpenLocale)(service, name.data(),
                                                        static_cast<int64_t>(name.size()));
}

int32_t named_value(std::span<const uint32_t> name, int32_t type, void* buffer) {
    KernelHandle* kernel = handle();
    if (kernel == nullptr) return kStatusUnsupported;
    // The buffer is declared to hold 8 bytes; any size the kernel writes back is discarded.
    int64_t size = 8;
    return op<NamedValueFn>(kernel, kHandleNamedValue)(
        kernel, name.data(), static_cast<int64_t>(name.size()), type, buffer, &size);
}

}  // namespace kalends::kernel
