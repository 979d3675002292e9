// The stand-in kernel: the host kernel that a deliverable reaches through
// Exported_QVHandle, played by the stand-in host.
//
// It offers the message journal "HOLIDAYJnl", the extensions "qvefmt" (DATE
// and DATETIME informats over 4-byte text) and "qvnlsudb" (Unicode character
// database), the named value QV_NAME_YEARCUTOFF (the stand-in host's year
// cutoff option) and, unless turned off, the national-language service: case
// mapping of one code point, locales, classification and the number
// converter. Its objects are records of operation words at the positions of
// kalends/kernel_abi.h. Whoever creates it hands handle() to
// StandIn::set_kernel_handle and keeps it alive while deliverables use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kalends/kernel_abi.h"

namespace kalends::host {

class StandIn;

class StandInKernel {
public:
    struct Options {
        bool nls = true;                // the national-language service
        bool journals = true;           // journals can be opened
        bool format_extension = true;   // "qvefmt" can be attached
        bool unicode_extension = true;  // "qvnlsudb" can be attached
        bool custom_manager = true;     // "qvecintc" can be attached
        bool custom_value = true;       // the named value _QVECINTC_ answers
    };

    explicit StandInKernel(StandIn& host);
    StandInKernel(StandIn& host, Options options);
    ~StandInKernel();
    StandInKernel(const StandInKernel&) = delete;
    StandInKernel& operator=(const StandInKernel&) = delete;

    KernelHandle* handle();
    // The language service (null when turned off).
    NlsService* nls();

    // Lines written to journals (message and status to journal), as
    // "JOURNAL level: text".
    const std::vector<std::string>& journal_log() const;
    // Journals, extensions, locales and informats handed out and not yet
    // released; the kernel frees them when it is destroyed.
    int64_t live_objects() const;
    // Releases of objects the kernel did not hand out or had already freed.
    int64_t bad_releases() const;
    // Extensions attached so far, by any owner.
    int64_t attachments() const;
    // Custom-interval tables cached by the task's manager, the references
    // handed out on them and not yet dropped, and releases beyond those.
    int64_t custom_tables() const;
    int64_t custom_references() const;
    int64_t custom_bad_releases() const;

    // Statuses of the stand-in kernel's own failures.
    static constexpr int32_t kNoText = kernel::status_word(0x803FC0A1u);
    static constexpr int32_t kNotFound = kernel::status_word(0x803FC0A2u);
    static constexpr int32_t kBadNumber = kernel::status_word(0x803FC0A3u);
    static constexpr int32_t kOutOfRange = kernel::status_word(0x803FC0A4u);
    static constexpr int32_t kNoRoom = kernel::status_word(0x803FC0A5u);
    static constexpr int32_t kBadArgument = kernel::status_word(0x803FC0A6u);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kalends::host
