// The stand-in's holiday, interval and season names: one table for every place
// that shows them (the kernel journal "HOLIDAYJnl" and the message catalogue
// 883), so that all spell each name alike.
//
// Holiday codes 20..44 are named in the journal under 0x857FC000 + code.
// Each seasonal interval has a journal number and a catalogue number: the
// interval's name stands under the number itself and the name of season k
// under the number + k. No season name begins with its own interval's name:
// a name that does is never compared with that interval's season names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kalends::host::names {

constexpr uint32_t kJournalBase = 0x857FC000u;
constexpr int32_t kFirstHoliday = 20;
constexpr int32_t kLastHoliday = 44;

constexpr std::array<std::string_view, 25> kHolidays = {
    "EASTER",       "THANKSGIVING",       "BOXING",     "CANADA",
    "CHRISTMAS",    "FATHERS",            "HALLOWEEN",  "USINDEPENDENCE",
    "LABOR",        "MEMORIAL",           "MOTHERS",    "NEWYEAR",
    "THANKSGIVINGCANADA", "VALENTINES",   "VICTORIA",   "CANADAOBSERVED",
    "MLK",          "USPRESIDENTS",       "VETERANS",   "VETERANSUSG",
    "VETERANSUSPS", "COLUMBUS",           "JUNETEENTH", "JUNETEENTHUSG",
    "JUNETEENTHUSPS"};

// Labels of the holidays, by code (catalogue 883 under 8000 + code).
constexpr int32_t kHolidayLabelBase = 8000;
constexpr std::array<std::string_view, 25> kHolidayLabels = {
    "Easter Sunday",          "Thanksgiving Day (United States)", "Boxing Day",
    "Canada Day",             "Christmas Day",                    "Father's Day",
    "Halloween",              "Independence Day (United States)", "Labor Day",
    "Memorial Day",           "Mother's Day",                     "New Year's Day",
    "Thanksgiving Day (Canada)", "Valentine's Day",               "Victoria Day",
    "Canada Day (observed)",  "Martin Luther King Jr. Day",       "Presidents' Day",
    "Veterans Day",           "Veterans Day (federal observance)", "Veterans Day (postal observance)",
    "Columbus Day",           "Juneteenth",                       "Juneteenth (federal observance)",
    "Juneteenth (postal observance)"};

constexpr std::array<std::string_view, 12> kMonths = {
    "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
constexpr std::array<std::string_view, 7> kWeekdays = {
    "SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
constexpr std::array<std::string_view, 4> kQuarters = {
    "FIRSTQUARTER", "SECONDQUARTER", "THIRDQUARTER", "FOURTHQUARTER"};
constexpr std::array<std::string_view, 2> kHalves = {"FIRSTHALF", "SECONDHALF"};

// A seasonal interval. Seasons without a word of their own are named by a
// prefix and the season number (WK1 .. WK53).
struct SeasonRow {
    std::string_view interval;
    int32_t catalogue;  // catalogue 883 number
    int32_t journal;    // journal number, offset from kJournalBase
    int32_t seasons;
    const std::string_view* words;  // season names, or null
    std::string_view prefix;        // numbered names when words is null
};

constexpr std::array<SeasonRow, 17> kSeasonRows = {{
    {"MONTH", 1200, 1200, 12, kMonths.data(), ""},
    {"QTR", 400, 400, 4, kQuarters.data(), ""},
    {"DAY", 700, 700, 7, kWeekdays.data(), ""},
    {"WEEK", 5300, 1700, 53, nullptr, "WK"},
    {"WEEKV", 5200, 1900, 53, nullptr, "WKV"},
    {"R445MON", 1300, 1300, 12, nullptr, "R445M"},
    {"R454MON", 1350, 1350, 12, nullptr, "R454M"},
    {"R544MON", 1400, 1400, 12, nullptr, "R544M"},
    {"R445QTR", 370, 370, 4, nullptr, "R445Q"},
    {"R454QTR", 380, 380, 4, nullptr, "R454Q"},
    {"R544QTR", 390, 390, 4, nullptr, "R544Q"},
    {"HOUR", 2400, 800, 24, nullptr, "HR"},
    {"MINUTE", 6000, 600, 60, nullptr, "MIN"},
    {"SECOND", 3600, 1600, 60, nullptr, "SEC"},
    {"TENDAY", 1000, 1000, 36, nullptr, "TD"},
    {"SEMIMONTH", 1500, 1500, 24, nullptr, "SM"},
    {"SEMIYEAR", 200, 200, 2, kHalves.data(), ""},
}};

// A name as text: a table entry, or a prefix with a number (held inline).
class Name {
public:
    constexpr Name() = default;
    constexpr explicit Name(std::string_view word) : word_(word) {}
    constexpr Name(std::string_view prefix, int32_t number) : word_(prefix) {
        char digits[4] = {};
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0 && n < 3);
        while (n > 0) suffix_[suffix_length_++] = digits[--n];
    }
    // The whole name, written into out (room for 32 characters).
    constexpr std::size_t write(std::array<char, 32>& out) const {
        std::size_t k = 0;
        for (char c : word_)
            if (k < out.size()) out[k++] = c;
        for (std::size_t i = 0; i < suffix_length_ && k < out.size(); ++i) out[k++] = suffix_[i];
        return k;
    }

private:
    std::string_view word_;
    char suffix_[3] = {};
    std::size_t suffix_length_ = 0;
};

// The name of season k (1-based) of a row.
constexpr Name season_name(const SeasonRow& row, int32_t k) {
    if (row.words != nullptr) return Name(row.words[k - 1]);
    return Name(row.prefix, k);
}

// The text under a number counted from a row's base (0 the interval's name).
constexpr std::optional<Name> row_text(const SeasonRow& row, int32_t offset) {
    if (offset == 0) return Name(row.interval);
    if (offset >= 1 && offset <= row.seasons) return season_name(row, offset);
    return std::nullopt;
}

// The text of journal "HOLIDAYJnl" under a status number.
constexpr std::optional<Name> journal_text(uint32_t status) {
    if (status < kJournalBase) return std::nullopt;
    uint32_t offset = status - kJournalBase;
    if (offset >= static_cast<uint32_t>(kFirstHoliday) && offset <= static_cast<uint32_t>(kLastHoliday))
        return Name(kHolidays[offset - kFirstHoliday]);
    for (const SeasonRow& row : kSeasonRows) {
        if (offset < static_cast<uint32_t>(row.journal)) continue;
        if (auto text = row_text(row, static_cast<int32_t>(offset) - row.journal)) return text;
    }
    return std::nullopt;
}

// The text of catalogue 883 under a seasonal number (base or base + k).
constexpr std::optional<Name> catalogue_season_text(int32_t number) {
    for (const SeasonRow& row : kSeasonRows) {
        if (number < row.catalogue) continue;
        if (auto text = row_text(row, number - row.catalogue)) return text;
    }
    return std::nullopt;
}

}  // namespace kalends::host::names
