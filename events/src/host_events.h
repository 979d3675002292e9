// The names policy of HostFlavour: the names and informats of the holidays and datekey names:
// holiday names from the built-in table, season names from catalogue 883,
// outlier dates read with the host's INT, DATE and DATETIME informats.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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
    // name); its length, or -1 when there is none or it does not fit. The
    // texts of a row's name and seasons are read once: a name check reads
    // every one of them.
    int32_t season(int32_t row, int32_t k, char* out, int32_t room) const {
        if (row < 0 || row >= events::detail::kSeasonRowCount || out == nullptr || k < 0) return -1;
        const std::vector<std::optional<std::string>>& texts = season_texts()[static_cast<size_t>(row)];
        std::optional<std::string> unread;
        const std::optional<std::string>& text = static_cast<size_t>(k) < texts.size() ? texts[static_cast<size_t>(k)]
                                                                                        : (unread = read(row, k));
        if (!text || text->size() > static_cast<size_t>(room)) return -1;
        std::memcpy(out, text->data(), text->size());
        return static_cast<int32_t>(text->size());
    }

private:
    static std::optional<std::string> read(int32_t row, int32_t k) {
        const char* text = nullptr;
        int64_t length = 0;
        if (wkread(kCatalogue, intInfo[row][0] + k, &text, &length) != 0 || text == nullptr || length < 0)
            return std::nullopt;
        return std::string(text, static_cast<size_t>(length));
    }
    // Each row's name and seasons, read from the catalogue on first use.
    static const std::vector<std::vector<std::optional<std::string>>>& season_texts() {
        static const auto texts = [] {
            std::vector<std::vector<std::optional<std::string>>> rows(events::detail::kSeasonRowCount);
            for (int32_t r = 0; r < events::detail::kSeasonRowCount; ++r)
                for (int32_t k = 0; k <= intInfo[r][1]; ++k) rows[static_cast<size_t>(r)].push_back(read(r, k));
            return rows;
        }();
        return texts;
    }

public:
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
