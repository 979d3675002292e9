// Datekey name tables and recognisers: seasonal, n-th weekday and outlier names.
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "fixture.h"

namespace kalends::testing {
namespace {

using DatekeyNames = HolidayTest;

// Converts the string size to the 32-bit length argument that the name checkers take alongside the
// text.
int32_t len(const std::string& s) { return static_cast<int32_t>(s.size()); }

// When the caller passes no code pointer, the checker writes into a local instead, so
// ZTSEVSeasNameChk always gets a place for the interval code. Each result is the row's base plus
// the season number; for example, OBS_250 gives 100 + 250 = 350 because datekeySeasOffset[1] is
// 100.
int32_t season(const std::string& name, int32_t* code = nullptr) {
    int32_t ignored = -7;
    return ZTSEVSeasNameChk(name.c_str(), len(name), code != nullptr ? code : &ignored);
}

// Catalogue 883 text under a number, or "" when there is none.
std::string catalogue(int32_t number) {
    // Starts from a null text and zero length, so a read that fails without filling them still
    // lands in the empty-string branch.
    const char* text = nullptr;
    int64_t length = 0;
    // A nonzero status, a null text or a non-positive length all give "", which the catalogue test
    // treats as "no name under this number" and skips.
    if (wkread(883, number, &text, &length) != 0 || text == nullptr || length <= 0) return "";
    return std::string(text, static_cast<size_t>(length));
}

// Each row of intInfo holds a base offset, a season count and an interval code; the season codes
// of a row run from base + 1 to base + seasons.
TEST_F(DatekeyNames, SeasonTablesAgree) {
    std::set<int32_t> codes;
    for (int32_t r = 0; r < 17; ++r) {
        const int32_t base = intInfo[r][0], seasons = intInfo[r][1], code = intInfo[r][2];
        // The code indexes datekeySeasOffset, which has 66 entries, so it must be in 0..65 before
        // the lookup below.
        ASSERT_TRUE(code >= 0 && code <= 65);
        EXPECT_EQ(datekeySeasOffset[code], base) << "row " << r;
        // insert returns false on a duplicate, so no interval code may appear in two rows.
        EXPECT_TRUE(codes.insert(code).second) << "row " << r;
        // Season code ranges of the rows never overlap, nor the other families.
        for (int32_t q = 0; q < r; ++q) {
            // Two half-open ranges [base, base + seasons) are disjoint exactly when one ends at or
            // before the other starts.
            EXPECT_TRUE(base + seasons <= intInfo[q][0] || intInfo[q][0] + intInfo[q][1] <= base)
                << r << " " << q;
        }
        // Keeps each row's codes base + 1 .. base + seasons wholly above or wholly below
        // 9000..9419, the range the n-th weekday names use.
        EXPECT_TRUE(base + 1 > 9419 || base + seasons < 9000) << r;
        // With seasons counted from 1, every season code is then at least 115, above 113, the
        // largest outlier type in OutlierTable.
        EXPECT_GT(base, 113) << r;
    }
    int32_t others = 0;
    // Counts codes that have an offset (not -1) but no intInfo row.
    for (int32_t code = 0; code < 66; ++code)
        if (datekeySeasOffset[code] != -1 && codes.count(code) == 0) ++others;
    EXPECT_EQ(others, 2);  // OBS and custom intervals
    EXPECT_EQ(datekeySeasOffset[1], 100);
    EXPECT_EQ(datekeySeasOffset[65], 10000);
    // -1 marks a code with no season offset at all.
    for (int32_t code : {0, 27, 60, 61, 62, 63, 64}) {
        EXPECT_EQ(datekeySeasOffset[code], -1) << code;
    }
}

TEST_F(DatekeyNames, SeasonNames) {
    struct Case {
        const char* name;
        int32_t want;
        int32_t interval;
    };
    // Each case pairs a name with its season code and the interval code written to the
    // out-parameter. The prefix, case and leading zeros of the number make no difference: MONTH_3,
    // DTMONTH_3, month_3 and MONTH_03 all give 1203 with interval 45.
    const Case cases[] = {
        {"MONTH_3", 1203, 45},     {"DTMONTH_3", 1203, 45},  {"month_3", 1203, 45},
        {"MONTHLY_3", 1203, 45},   {"MONTH2.2_3", 1203, 45}, {"MONTH_03", 1203, 45},
        {"MONTH_12", 1212, 45},    {"QTR_2", 402, 50},       {"DAY_7", 707, 25},
        {"WEEK_53", 5353, 30},     {"WEEKV_1", 5201, 31},    {"R445MON_12", 1312, 46},
        {"R454MON_1", 1351, 47},   {"R544MON_6", 1406, 48},  {"R445QTR_1", 371, 51},
        {"R454QTR_4", 384, 52},    {"R544QTR_3", 393, 53},   {"SEMIYEAR_2", 202, 55},
        {"TENDAY_36", 1036, 35},   {"SEMIMONTH_24", 1524, 40},
        {"HOUR_3", 2403, 20},      {"hour_24", 2424, 20},    {"MINUTE_60", 6060, 15},
        {"SECOND_1", 3601, 10},    {"MINUTE_5", 6005, 15},
        {"OBS_1", 101, 1},         {"OBS_4", 104, 1},        {"OBS_250", 350, 1},
        {"JANUARY", 1201, 45},     {"march", 1203, 45},      {"Sunday", 701, 25},
        {"SATURDAY", 707, 25},     {"DECEMBER", 1212, 45},
    };
    for (const Case& c : cases) {
        // -7 is a sentinel; it must be replaced only when a name is recognised.
        int32_t code = -7;
        EXPECT_EQ(season(c.name, &code), c.want) << c.name;
        EXPECT_EQ(code, c.interval) << c.name;
    }
}

TEST_F(DatekeyNames, NotSeasonNames) {
    // Covers season numbers past the interval's count or zero, empty or signed or non-digit
    // numbers, unknown prefixes, and names of the other recognisers.
    const char* rejects[] = {
        "DTHOUR_3",     // a datetime hour is no catalogue name, and hours take no interval form
        "HOUR_25",      "MINUTE_61",   "DAY_8",      "WEEK_54",    "QTR_9",
        "MONTH_13",     "DTMONTH_101", // never another family's code (R445MON season 1)
        "SEMIYEAR_3",   "YEAR_3",      "WEEKDAY_2",  "R445YR_1",   "YEARV_1",
        "DTMONTH_0",    "OBS_0",       "DTMONTH_",   "OBS_",
        "HOUR_",        "HOUR_0",      "HOUR_00",    "MONTH_",     "MONTH_0",    "QTR_0",
        "TENDAY_",      "SEMIYEAR_0",  "SECOND_61",
        "MONTH_X",      "MONTH_3X",    "MONTH_+3",   "MONTH_3.0",  "MONTH_-1",
        "MONTH_ 3",     "_3",          "MONTH3",     "NOSUCH_3",   "MONTHX_3",
        "MONTH_99999999999999999999",  "OBS_99999999999999999999",
        "EASTER",       "X1W2JANYR",   "AO01JAN2020D", "JAN",      "",
    };
    for (const char* name : rejects) {
        int32_t code = -7;
        EXPECT_EQ(season(name, &code), 0) << name;
        // The sentinel must survive every rejection, so a caller can read the interval code only
        // after a nonzero result.
        EXPECT_EQ(code, -7) << name << ": the interval code is set on success only";
    }
    const std::string long_name = "MONTH_3" + std::string(26, '0');  // 33 characters
    EXPECT_EQ(season(long_name), 0);
    // A null text gives 0, while a null code pointer with a good name still gives the season code.
    EXPECT_EQ(ZTSEVSeasNameChk(nullptr, 7, nullptr), 0);
    EXPECT_EQ(ZTSEVSeasNameChk("MONTH_3", 7, nullptr), 1203);
    // A negative length rejects a name that would otherwise match.
    EXPECT_EQ(ZTSEVSeasNameChk("MONTH_3", -1, nullptr), 0);
}

// Every season name the catalogue holds is recognised, in any case, and a
// catalogue interval name followed by an underscore and a season number from
// 1 gives that season; nothing or 0 names no season.
TEST_F(DatekeyNames, CatalogueNamesAreRecognised) {
    // Counts catalogue entries that exist, so a catalogue with fewer names than expected fails the
    // final check.
    int32_t seen = 0;
    for (int32_t r = 0; r < 17; ++r) {
        const int32_t base = intInfo[r][0], seasons = intInfo[r][1], code = intInfo[r][2];
        for (int32_t k = 1; k <= seasons; ++k) {
            // The catalogue holds each season's name under base + k and the interval's own name
            // under base.
            const std::string text = catalogue(base + k);
            if (text.empty()) continue;
            ++seen;
            std::string lower = text;
            // The cast to unsigned char keeps std::tolower defined for bytes above 127.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            int32_t got = -7;
            EXPECT_EQ(season(text, &got), base + k) << text;
            EXPECT_EQ(got, code) << text;
            EXPECT_EQ(season(lower), base + k) << lower;
        }
        const std::string interval = catalogue(base);
        if (interval.empty()) continue;
        // An empty suffix and season 0 must both be rejected. The first and last seasons must map
        // to base + 1 and base + seasons, and one past the count must give 0.
        EXPECT_EQ(season(interval + "_"), 0) << interval;
        EXPECT_EQ(season(interval + "_0"), 0) << interval;
        EXPECT_EQ(season(interval + "_1"), base + 1) << interval;
        EXPECT_EQ(season(interval + "_" + std::to_string(seasons)), base + seasons) << interval;
        EXPECT_EQ(season(interval + "_" + std::to_string(seasons + 1)), 0) << interval;
    }
    // 19 is 12 months plus 7 days.
    EXPECT_GE(seen, 19);  // at least the months and the days
}

TEST_F(DatekeyNames, NthWeekdayNames) {
    struct Case {
        const char* name;
        int32_t want, n, weekday, month;
    };
    // The first character may be any character, even an underscore, and characters past the ninth
    // are ignored. The code is 8959 + n + 5 * weekday + 35 * month: X1W1JANYR gives 8959 + 1 + 5 +
    // 35 = 9000, and X5W7DECYR gives 8959 + 5 + 35 + 420 = 9419.
    const Case cases[] = {
        {"X1W2JANYR", 9005, 1, 2, 1},   {"x1w2janyr", 9005, 1, 2, 1},
        {"A1W2JANYR", 9005, 1, 2, 1},   {"X1W2JANYRS", 9005, 1, 2, 1},
        {"_1W2JanYr and more", 9005, 1, 2, 1},
        {"X1W1JANYR", 9000, 1, 1, 1},   {"X5W7DECYR", 9419, 5, 7, 12},
        {"X4W5NOVYR", 8959 + 4 + 25 + 385, 4, 5, 11},
    };
    for (const Case& c : cases) {
        int32_t n = -1, w = -1, m = -1;
        EXPECT_EQ(znwkdomnchk(c.name, len(c.name), &n, &w, &m), c.want) << c.name;
        EXPECT_EQ(n, c.n) << c.name;
        EXPECT_EQ(w, c.weekday) << c.name;
        EXPECT_EQ(m, c.month) << c.name;
    }
    // Rejects n outside 1..5, a weekday outside 1..7, an unknown month, a wrong letter in the W or
    // YR position, and names shorter than nine characters.
    const char* rejects[] = {"X1W8JANYR", "X6W2JANYR", "X0W2JANYR", "X1W0JANYR", "X1W2JANXX",
                             "X1W2XYZYR", "X1X2JANYR", "1W2JANYR",  "X1W2JAN",   "X1W2JANY",
                             "XAW2JANYR", "X1WBJANYR", "X1W2JANY R", "",         "MONTH_3"};
    for (const char* name : rejects) {
        int32_t n = -1, w = -1, m = -1;
        EXPECT_EQ(znwkdomnchk(name, len(name), &n, &w, &m), 0) << name;
        // Each out-parameter starts at -1, so a sum of -3 means none was touched.
        EXPECT_EQ(n + w + m, -3) << name << ": out-parameters are set on success only";
    }
    // Null out-parameters are accepted. A length of 8 cuts off the final R, so the same text is
    // then rejected.
    EXPECT_EQ(znwkdomnchk("X1W2JANYR", 9, nullptr, nullptr, nullptr), 9005);
    EXPECT_EQ(znwkdomnchk("X1W2JANYR", 8, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(znwkdomnchk(nullptr, 9, nullptr, nullptr, nullptr), 0);

    // Every combination has a code of its own within 9000..9419.
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::set<int32_t> codes;
    for (int32_t m = 1; m <= 12; ++m) {
        for (int32_t w = 1; w <= 7; ++w) {
            for (int32_t n = 1; n <= 5; ++n) {
                // Uses Q as the free first character, so the loop checks that only positions 2..9
                // matter.
                const std::string name = "Q" + std::to_string(n) + "W" + std::to_string(w) +
                                         kMonths[m - 1] + "YR";
                int32_t gn = 0, gw = 0, gm = 0;
                const int32_t code = znwkdomnchk(name.c_str(), len(name), &gn, &gw, &gm);
                EXPECT_EQ(code, 8959 + n + 5 * w + 35 * m) << name;
                EXPECT_TRUE(gn == n && gw == w && gm == m) << name;
                codes.insert(code);
            }
        }
    }
    // 12 months × 7 weekdays × 5 values of n = 420 distinct codes. With the minimum 9000 and
    // maximum 9419, the range is used with no gaps.
    EXPECT_EQ(codes.size(), 420u);
    EXPECT_EQ(*codes.begin(), 9000);
    EXPECT_EQ(*codes.rbegin(), 9419);
}

// A name, the upper_case flag passed through to zoutlnchk, and the expected return type, date,
// kind and duration. In these cases the kind is 8 for D dates, 4 for OBS counts and 10 for DT
// datetimes.
struct OutlierCase {
    const char* name;
    int32_t upper_case;
    int32_t want;
    double date;
    int32_t kind;
    int64_t duration;
};

TEST_F(DatekeyNames, OutlierNames) {
    const double jan1 = ymd(2020, 1, 1);
    // A DT date counts seconds: day × 86400 plus the time of day. 10:30:00 adds 10 × 3600 + 30 ×
    // 60 = 37800. OBS dates are plain observation numbers, and TLS names carry a trailing
    // duration.
    const OutlierCase cases[] = {
        {"AO01JAN2020D", 0, 101, jan1, 8, 0},
        {"ao01jan2020d", 0, 101, jan1, 8, 0},
        {"AO01JAN2020D7", 0, 101, jan1, 8, 0},  // trailing digits are no date
        {"LS12OBS", 0, 102, 12, 4, 0},
        {"TC01JAN2020H10M30S00DT", 0, 105, jan1 * 86400 + 37800, 10, 0},
        {"tc01jan2020h10m30s00dt", 0, 105, jan1 * 86400 + 37800, 10, 0},
        {"TLS01JAN2020D3", 0, 111, jan1, 8, 3},
        {"TLS12OBS4", 0, 111, 12, 4, 4},
        {"TLS01JAN2020H10M30S00DT25", 1, 111, jan1 * 86400 + 37800, 10, 25},
        {"CBLS29FEB2024D", 0, 112, ymd(2024, 2, 29), 8, 0},
        {"NLS5OBS", 0, 113, 5, 4, 0},
        {"LS01JAN20D", 0, 102, jan1, 8, 0},  // a two-digit year through the cutoff
    };
    for (const OutlierCase& c : cases) {
        double date = 0;
        // Starting values of -1 make sure zoutlnchk writes status 0 and the kind on success.
        int32_t kind = -1, status = -1;
        int64_t duration = -1;
        EXPECT_EQ(zoutlnchk(c.name, len(c.name), c.upper_case, &date, &kind, &duration, &status), c.want)
            << c.name;
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(date, c.date) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(duration, c.duration) << c.name;
    }
}

TEST_F(DatekeyNames, NotOutlierNames) {
    // Rejects a TLS name without a duration, a non-numeric duration, impossible days and hours, a
    // missing D, an unknown prefix, an embedded blank and a year before 1582.
    const char* rejects[] = {
        "AO",              // too short
        "AO1",             "TLS01JAN2020D",   // no duration
        "TLS12OBS",        "TLS01JAN2020DX",
        "AO32JAN2020D",    // no such day
        "AO01JAN2020",     // no D
        "AOD",             "AO12",            "LSOBS",  "AOXOBS",
        "XX01JAN2020D",    "A O01JAN2020D",   "MONTH_3",
        "TC01JAN2020H25M30S00DT",             // no such hour
        "AO01JAN1581D",    // before the calendar
    };
    for (const char* name : rejects) {
        double date = 0;
        int32_t kind = -1, status = -1;
        int64_t duration = -1;
        EXPECT_EQ(zoutlnchk(name, len(name), 0, &date, &kind, &duration, &status), 0) << name;
        // Unlike the season and n-th weekday checkers, zoutlnchk sets the duration to 0 and the
        // status to 3 even when it rejects the name.
        EXPECT_EQ(status, 3) << name;
        EXPECT_EQ(duration, 0) << name;
    }
    // Already-upper-case callers pass 1: a lower-case name is then no outlier name.
    int32_t status = -1;
    // A flag of 1 makes zoutlnchk skip folding the case, so lower-case text is rejected.
    EXPECT_EQ(zoutlnchk("ao01jan2020d", 12, 1, nullptr, nullptr, nullptr, &status), 0);
    EXPECT_EQ(status, 3);
    // 12 + 21 = 33 characters, rejected with status 3.
    const std::string long_name = "AO01JAN2020D" + std::string(21, '0');  // 33 characters
    EXPECT_EQ(zoutlnchk(long_name.c_str(), len(long_name), 0, nullptr, nullptr, nullptr, &status), 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(zoutlnchk(nullptr, 12, 0, nullptr, nullptr, nullptr, &status), 0);
    EXPECT_EQ(status, 3);
    // Null out-parameters are allowed, the status too.
    EXPECT_EQ(zoutlnchk("TLS12OBS4", 9, 0, nullptr, nullptr, nullptr, &status), 111);
    EXPECT_EQ(status, 0);
    // The status pointer may be null too, and the type is still returned.
    EXPECT_EQ(zoutlnchk("TLS12OBS4", 9, 0, nullptr, nullptr, nullptr, nullptr), 111);
}

TEST_F(DatekeyNames, DateAndDurationParts) {
    struct DateCase {
        const char* text;
        int32_t status;
        double value;
        int32_t kind;
    };
    const double jan1 = ymd(2020, 1, 1);
    // Returns 0 with the value and kind on success. It returns 11 and sets a missing value when no
    // date form is found. Digits after D or OBS are left for the duration reader.
    const DateCase dates[] = {
        {"12OBS", 0, 12, 4},           {"12OBS7", 0, 12, 4},
        {"01JAN2020D", 0, jan1, 8},     {"01JAN2020D42", 0, jan1, 8},
        {"01JAN2020H10M30S00DT", 0, jan1 * 86400 + 37800, 10},
        {"01JAN2020:10:30DT", 0, jan1 * 86400 + 37800, 10},
        {"", 11, missing(), 0},         {"2020", 11, missing(), 0},
        {"01JAN2020X", 11, missing(), 0},
    };
    for (const DateCase& c : dates) {
        double value = 0;
        int32_t kind = 0;
        EXPECT_EQ(ZTSEVExtractDateInfo(c.text, len(c.text), &value, &kind), c.status) << c.text;
        if (is_missing(c.value)) {
            EXPECT_TRUE(is_missing(value)) << c.text;
        } else {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(kind, c.kind) << c.text;
        }
    }
    double value = 0;
    int32_t kind = 0;
    // Here the status is something other than 11, yet the value is still set to missing.
    EXPECT_NE(ZTSEVExtractDateInfo("XXOBS", 5, &value, &kind), 11);  // found, does not read
    EXPECT_TRUE(is_missing(value));

    struct DurationCase {
        const char* text;
        int32_t kind;
        int32_t status;
        double value;
    };
    // The duration is read only after a date of the given kind: 8 for D, 4 for OBS, 10 for DT. A
    // kind that does not match the text, or a text with nothing after the date, gives status 11
    // and a missing value.
    const DurationCase durations[] = {
        {"01JAN2020D42", 8, 0, 42},  {"12OBS7", 4, 0, 7},  {"01JAN2020:10:30DT5", 10, 0, 5},
        {"01JAN2020D", 8, 11, missing()},  {"42", 8, 11, missing()},
        {"12OBS7", 8, 11, missing()},      {"01JAN2020D42", 4, 11, missing()},
        {"01JAN2020D42", 5, 11, missing()}, {"01JAN2020D42", 0, 11, missing()},
    };
    for (const DurationCase& c : durations) {
        double v = 0;
        EXPECT_EQ(ZTSEVExtractDurInfo(c.text, len(c.text), c.kind, &v), c.status) << c.text << " " << c.kind;
        // Missing values do not compare equal, so they are checked with is_missing rather than
        // EXPECT_EQ.
        if (is_missing(c.value)) EXPECT_TRUE(is_missing(v)) << c.text;
        else EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST_F(DatekeyNames, OutlierTable) {
    const char* const prefixes[] = {"AO", "CBLS", "LS", "NLS", "TLS", "TC"};
    const int32_t types[] = {101, 112, 102, 113, 111, 105};
    // outl_name rows are blank-padded to 8 characters and outl_namel holds the unpadded length.
    // The three arrays must agree row by row in the order given here.
    for (int32_t r = 0; r < 6; ++r) {
        const std::string p = prefixes[r];
        EXPECT_EQ(std::string(outl_name[r], 8), p + std::string(8 - p.size(), ' '));
        EXPECT_EQ(outl_namel[r], len(p));
        EXPECT_EQ(outl_type[r], types[r]);
    }
}

}  // namespace
}  // namespace kalends::testing
