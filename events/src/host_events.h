// The names policy of HostFlavour: the names and informats of the holidays and datekey names:
// holiday names from the built-in table, season names from catalogue 883,
// outlier dates read with the host's INT, DATE and DATETIME informats.
#pragma once

#include <cstdint>
#include <cstring>

#include "kalends/events/datekey_names.h"
#include "kalends/interval/host_flavour.h"
#include "kalends/events/holidays.h"
#include "kalends/events/policies/names.h"
#include "kalends/events_holidays.h"
#include "kalends/shell.h"

namespace kalends::interval {

struct HostNames::NameBook {
    static constexpr int32_t kCatalogue = 883;

    bool ok() const { return true; }

    // Name of holiday code 20..44 into out; its length, or -1.
    int32_t holiday(int32_t code, char* out, int32_t room) const {
        if (code < events::detail::kFirstHoliday || code > events::detail::kLastHoliday) return -1;
        const int32_t i = code - events::detail::kFirstHoliday;
        const int32_t n = datekeynamel[i];
        if (out == nullptr || n < 0 || n > room || n > 32) return -1;
        std::memcpy(out, datekeyname[i], static_cast<size_t>(n));
        return n;
    }

    // Catalogue text of season k of an intInfo row (k 0: the interval's
    // name); its length, or -1 when there is none or it does not fit.
    int32_t season(int32_t row, int32_t k, char* out, int32_t room) const {
        if (row < 0 || row >= events::detail::kSeasonRowCount || out == nullptr) return -1;
        const char* text = nullptr;
        int64_t length = 0;
        if (wkread(kCatalogue, intInfo[row][0] + k, &text, &length) != 0 || text == nullptr) return -1;
        if (length < 0 || length > room) return -1;
        std::memcpy(out, text, static_cast<size_t>(length));
        return static_cast<int32_t>(length);
    }
};

struct HostNames::OutlierReader {
    bool ok() const { return true; }

    // Reads text with the informat of kind; the lookup's or the informat's
    // status, *value missing when nothing was read.
    int32_t read(events::detail::Read kind, const char* text, int32_t n, double* value) const {
        *value = missing();
        const char* name = kind == events::detail::Read::kInt    ? "INT"
                           : kind == events::detail::Read::kDate ? "DATE"
                                                                 : "DATETIME";
        void* informat = nullptr;
        const int32_t found = xfrname(task_handle(), name, static_cast<int64_t>(std::strlen(name)),
                                      kInformatKind, nullptr, &informat);
        if (found != 0) return found;
        if (informat == nullptr || n < 0) return 1;
        return xfxin(text, n, 0, informat, value);
    }

private:
    static constexpr int32_t kInformatKind = 73;
};

static_assert(events::EventFlavour<HostFlavour>);

}  // namespace kalends::interval
