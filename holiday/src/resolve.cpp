// Argument access, the EVENTDS mode and holiday name resolution.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "holiday.h"
#include "kalends/event_datasets.h"
#include "kalends/events_holidays.h"
#include "kalends/kernel_interval.h"
#include "kalends/messages.h"
#include "kalends/shell.h"

namespace kalends::holiday {

namespace {

// Names go into messages and event look-ups cut to this many characters.
constexpr int64_t kNameRoom = 31;

constexpr char kOption[] = "EVENTDS";
constexpr int32_t kOptionRoom = 256;
constexpr char kDefaults[] = "(DEFAULTS)";

// Logs an unresolved name: why its rows were skipped when they were, else
// with the trimmed locale when a locale slot is given.
void report_unknown(const char* function, Text name, const ArgumentSlot* locale_slot, const DatekeyList* list) {
    char cut[kNameRoom + 1] = {};
    const int64_t n = std::min(std::max<int64_t>(name.length, 0), kNameRoom);
    if (n > 0) std::memcpy(cut, name.data, static_cast<size_t>(n));
    if (const char* why = list != nullptr ? list->skipped_why(name) : nullptr) {
        log_message(messages::kHolidayRowsSkipped, function, cut, why);
    } else if (locale_slot != nullptr) {
        const Text locale = trimmed(locale_slot);
        log_message(messages::kHolidayUnknownNameInLocale, function, cut, clamp32(locale.length),
                    locale.empty() ? "" : locale.data);
    } else {
        log_message(messages::kHolidayUnknownName, function, cut);
    }
}

}  // namespace

Mode eventds_mode() {
    char* text = nullptr;
    int64_t length = 0;
    TaskHandle* task = task_handle();
    if (xyrcgef(kOption, 7, 0, 0, kOptionRoom, &text, &length, 0, task) < 0) return Mode::kDefaults;
    if (text == nullptr || length <= 0) return Mode::kDefaults;
    Mode mode = Mode::kBoth;
    if (length == 10 && std::memcmp(text, kDefaults, 10) == 0) {
        mode = Mode::kDefaults;
    } else if (ZTSDKEventdsNoDefaultOpt(text, length) == 1) {
        // NODEFAULTS as an item of its own, as the option reader takes it.
        mode = Mode::kEventsOnly;
    }
    xyrfree(task, text);
    return mode;
}

double holiday_date(int32_t code, double year) {
    return qvzholidat(static_cast<uint32_t>(code), year);
}

int32_t datekey_lookup(ArgumentSlot* name_slot, const ArgumentSlot* locale_slot, DatekeyList* list,
                       EventItem** event, int32_t* code, const char* function) {
    const Text name = trimmed(name_slot);
    int32_t unused = 0;
    if (code == nullptr) code = &unused;
    *code = 0;
    const Mode mode = eventds_mode();
    if (mode != Mode::kDefaults) {
        if (list == nullptr || event == nullptr) {
            flag(name_slot);
            return kLookupNoOutput;
        }
        list->build(locale_slot != nullptr ? trimmed(locale_slot) : Text{});
        if (list->held()) {
            if (EventItem* found = list->find(name)) {
                *event = found;
                return kLookupEvent;
            }
        }
        if (mode == Mode::kEventsOnly) {
            flag(name_slot);
            if (function != nullptr) report_unknown(function, name, locale_slot, list);
            return kLookupNoEvent;
        }
    }
    // Predefined names are matched whole; none is as long as 32 characters.
    if (!name.empty() && name.length < 32) *code = zholnchk(name.data, static_cast<int32_t>(name.length));
    if (*code != 0) return kLookupPredefined;
    flag(name_slot);
    if (function != nullptr) report_unknown(function, name, locale_slot, mode != Mode::kDefaults ? list : nullptr);
    return kLookupUnknown;
}

}  // namespace kalends::holiday
