// Predefined holidays, Easter and the n-th weekday of a month: kernel build
// of the holiday algorithms, with the holiday names from the kernel journal
// "HOLIDAYJnl".
#include "kalends/events/holidays.h"
#include "kalends/kernel/kernel_flavour.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel_interval.h"

using kalends::kernel::KernelFlavour;
namespace ev = kalends::events::detail;

extern "C" {

// Each exported function in this file hands its arguments unchanged to the shared holiday
// algorithm instantiated for KernelFlavour. The exception is qvzholnget, which reads holiday names
// from the journal.
double qvzeaster(double year) { return ev::zeaster<KernelFlavour>(year); }

double qvzholidat(uint32_t code, double year) { return ev::zholidat<KernelFlavour>(code, year); }

double qvzholiday(const char32_t* name, int32_t length, double year) {
    return ev::zholiday<KernelFlavour>(name, length, year);
}

int32_t qvzholnchk(const char32_t* name, int32_t length) { return ev::zholnchk<KernelFlavour>(name, length); }

// Reads the name for a holiday code at kHolidayJournalBase + code in the journal. It returns -1
// when the journal cannot be opened, and otherwise the journal's own status.
int32_t qvzholnget(uint32_t code, char32_t* buffer, int64_t* length) {
    MessageJournal* journal = kalends::kernel::open_journal("HOLIDAYJnl");
    if (journal == nullptr) return -1;
    constexpr int64_t kCapacity = 32;
    uint32_t text[kCapacity];
    // On entry, *length is passed on as the starting value of n, or 0 when length is null.
    int64_t n = length != nullptr ? *length : 0;
    const int32_t rc = qvlStatusToBuf(journal, kalends::kernel::kHolidayJournalBase + code, text, kCapacity, &n);
    if (rc == 0) {
        // Clamps n to the 32-character local buffer, so the loop below never reads past text.
        if (n < 0) n = 0;
        if (n > kCapacity) n = kCapacity;
        int64_t kept = 0;
        // Left-justifies the name and blank-pads the rest, putting its length without blanks in
        // kept. For "  Easter   " (n 11), buffer gets "Easter" plus 5 blanks and *length gets 6.
        qvzsjls(text, n, 'l', &kept, nullptr);
        if (buffer != nullptr)
            for (int64_t i = 0; i < n; ++i) buffer[i] = static_cast<char32_t>(text[i]);
        if (length != nullptr) *length = kept;
    }
    // The journal is released whether or not the read succeeded.
    kalends::kernel::release(journal);
    return rc;
}

double qvznwdomon(int32_t weekday, double n, double month, double year) {
    return ev::znwdomon<KernelFlavour>(weekday, n, month, year);
}

}  // extern "C"
