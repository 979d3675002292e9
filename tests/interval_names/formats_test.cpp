// zintfmt, zintfmm, zintfmp, zintfmd, zfmttype, zfmtunits and the catalogue.
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "fixture.h"
#include "kalends/interval/formats.h"

namespace kalends::testing {
namespace {

using FormatsTest = HostTest;

// Format holds all four outputs of a format call. The width starts at -1, so a width the call
// never wrote stays -1 and fails the comparison.
struct Format {
    int32_t result = -9;
    std::string name;
    int long_width = -1;
    int short_width = -1;
};

// Equality covers all four fields, so EXPECT_EQ fails on any difference.
bool operator==(const Format& a, const Format& b) {
    return a.result == b.result && a.name == b.name && a.long_width == b.long_width &&
           a.short_width == b.short_width;
}

// This lets gtest print a mismatch as "result name long/short".
std::ostream& operator<<(std::ostream& os, const Format& f) {
    return os << f.result << " " << f.name << " " << f.long_width << "/" << f.short_width;
}

// run prefills the name buffer with '#' and sets the length and both widths to -1 before the call.
// The name is read by length alone, and a negative length becomes an empty name.
template <class Fn>
Format run(Fn fn) {
    char name[kFormatNameRoom];
    std::memset(name, '#', sizeof name);
    int16_t length = -1, lw = -1, sw = -1;
    Format f;
    f.result = fn(name, &length, &lw, &sw);
    f.name = std::string(name, static_cast<size_t>(length < 0 ? 0 : length));
    f.long_width = lw;
    f.short_width = sw;
    return f;
}

Format fmt(const IntervalDescriptor* d) {
    return run([&](char* n, int16_t* l, int16_t* lw, int16_t* sw) { return zintfmt(d, n, l, lw, sw); });
}
Format fmt(const std::string& name) {
    const IntervalDescriptor d = parse(name);
    return fmt(&d);
}

// zintfmt gives the default format and its long and short widths. QTR uses YYQC, but QTR.2,
// SEMIYEAR and YEAR.7 use MONYY. The DT forms add DT (DATE becomes DTDATE), and time widths grow
// with unit and shift (HOUR 10, HOUR2.2 13, SECOND 16). NONE, a null record and unknown code 66
// return 1 with D at 9/7.
TEST_F(FormatsTest, DefaultFormats) {
    struct Case {
        const char* name;
        Format expected;
    };
    const Case cases[] = {
        {"MONTH", {0, "MONYY", 7, 5}},        {"DTMONTH", {0, "DTMONYY", 7, 5}},
        {"QTR.2", {0, "MONYY", 7, 5}},        {"QTR", {0, "YYQC", 6, 4}},
        {"DTQTR", {0, "DTYYQC", 6, 4}},       {"SEMIYEAR", {0, "MONYY", 7, 5}},
        {"YEAR", {0, "YEAR", 4, 2}},          {"DTYEAR", {0, "DTYEAR", 4, 2}},
        {"YEAR.7", {0, "MONYY", 7, 5}},       {"R445YR", {0, "WEEKV", 9, 7}},
        {"R454MON", {0, "WEEKV", 9, 7}},      {"DTR544QTR", {0, "DTWEEKV", 9, 7}},
        {"WEEKV", {0, "WEEKV", 9, 7}},        {"YEARV", {0, "WEEKV", 9, 7}},
        {"WEEK", {0, "WEEKDATX", 17, 15}},    {"DTWEEK", {0, "DTWKDATX", 17, 15}},
        {"DAY", {0, "DATE", 9, 7}},           {"DTDAY", {0, "DTDATE", 9, 7}},
        {"WEEKDAY", {0, "DATE", 9, 7}},       {"TENDAY", {0, "DATE", 9, 7}},
        {"SEMIMONTH", {0, "DATE", 9, 7}},     {"OBS", {0, "F", 6, 4}},
        {"7", {0, "F", 6, 4}},                {"DTOBS", {0, "DATETIME", 16, 16}},
        {"HOUR", {0, "DATETIME", 10, 10}},    {"HOUR2.2", {0, "DATETIME", 13, 13}},
        {"MINUTE", {0, "DATETIME", 13, 13}},  {"MINUTE2.2", {0, "DATETIME", 16, 16}},
        {"SECOND", {0, "DATETIME", 16, 16}},  {"NONE", {1, "D", 9, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fmt(c.name), c.expected);
    }
    EXPECT_EQ(fmt(nullptr), (Format{1, "D", 9, 7}));
    IntervalDescriptor odd = parse("DAY");
    odd.code = 66;
    EXPECT_EQ(fmt(&odd), (Format{1, "D", 9, 7}));
    odd.code = 12;  // no interval of its own: the catch-all row
    EXPECT_EQ(fmt(&odd), (Format{0, "DATE", 9, 7}));
}

// A custom code 65 with no loaded table succeeds with an empty name and zero widths.
TEST_F(FormatsTest, CustomIntervalWithoutTableGetsNoFormat) {
    IntervalDescriptor d = parse("DAY");
    d.code = 65;
    std::memcpy(d.name, "MYDAYS2.2", 9);
    d.name_length = 9;
    EXPECT_EQ(fmt(&d), (Format{0, "", 0, 0}));
}

// zintfmd chooses a time-of-day format from the multiplier. Multiples that reach a full day fall
// back to DATETIME: HOUR24, MINUTE1440 and SECOND86400. Below that the format is HHMM or MMSS,
// with SECOND16 to SECOND86399 using TIME 8/5. DT names and non-time names keep their default.
Format by_multiplier(const std::string& name) {
    const IntervalDescriptor d = parse(name);
    return run([&](char* n, int16_t* l, int16_t* lw, int16_t* sw) { return zintfmd(&d, n, l, lw, sw); });
}

TEST_F(FormatsTest, TimeOfDayFormatsByMultiplier) {
    struct Case {
        const char* name;
        Format expected;
    };
    const Case cases[] = {
        {"HOUR", {0, "HHMM", 10, 8}},       {"HOUR4", {0, "HHMM", 10, 8}},
        {"HOUR5", {0, "HHMM", 11, 8}},      {"HOUR23", {0, "HHMM", 11, 8}},
        {"HOUR24", {0, "DATETIME", 10, 10}}, {"MINUTE15", {0, "HHMM", 6, 5}},
        {"MINUTE30", {0, "HHMM", 7, 5}},    {"MINUTE60", {0, "HHMM", 7, 5}},
        {"MINUTE61", {0, "HHMM", 7, 6}},    {"MINUTE1440", {0, "DATETIME", 13, 13}},
        {"SECOND5", {0, "MMSS", 5, 5}},     {"SECOND10", {0, "MMSS", 6, 5}},
        {"SECOND16", {0, "TIME", 8, 5}},    {"SECOND86399", {0, "TIME", 8, 5}},
        {"SECOND86400", {0, "DATETIME", 16, 16}}, {"DTHOUR", {0, "DATETIME", 10, 10}},
        {"dtminute", {0, "DATETIME", 13, 13}}, {"THOUR", {0, "HHMM", 10, 8}},
        {"MONTH", {0, "MONYY", 7, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(by_multiplier(c.name), c.expected);
    }
}

// zintfmm chooses by a single value x given in seconds.
Format by_value(const std::string& name, double x) {
    const IntervalDescriptor d = parse(name);
    return run([&](char* n, int16_t* l, int16_t* lw, int16_t* sw) { return zintfmm(&d, n, l, lw, sw, x); });
}

// HOUR uses TIME for x from 0 up to 86400, but 86401 falls back to DATETIME. HOUR2.2 allows up to
// 2*86400+1. Negative or missing values fall back, and a DAY keeps DATE.
TEST_F(FormatsTest, TimeOfDayFormatsByValue) {
    EXPECT_EQ(by_value("HOUR", 3600), (Format{0, "TIME", 10, 8}));
    EXPECT_EQ(by_value("HOUR", 0), (Format{0, "TIME", 10, 8}));
    EXPECT_EQ(by_value("HOUR", 86400), (Format{0, "TIME", 10, 8}));
    EXPECT_EQ(by_value("HOUR", 86401), (Format{0, "DATETIME", 10, 10}));
    EXPECT_EQ(by_value("HOUR2.2", 2 * 86400 + 1), (Format{0, "TIME", 13, 8}));
    EXPECT_EQ(by_value("HOUR2.2", 2 * 86400 + 2), (Format{0, "DATETIME", 13, 13}));
    EXPECT_EQ(by_value("DTMINUTE", 60), (Format{0, "TIME", 10, 8}));
    EXPECT_EQ(by_value("HOUR", -1), (Format{0, "DATETIME", 10, 10}));
    EXPECT_EQ(by_value("HOUR", missing()), (Format{0, "DATETIME", 10, 10}));
    EXPECT_EQ(by_value("DAY", 5), (Format{0, "DATE", 9, 7}));
}

// zintfmp chooses by the span from a to b.
Format by_span(const std::string& name, double a, double b) {
    const IntervalDescriptor d = parse(name);
    return run([&](char* n, int16_t* l, int16_t* lw, int16_t* sw) { return zintfmp(&d, n, l, lw, sw, a, b); });
}

TEST_F(FormatsTest, TimeOfDayFormatsBySpan) {
    // HOUR, few intervals: HHMM, long dh + 3, short dh (0 becomes 1).
    EXPECT_EQ(by_span("HOUR", 0, 5 * 3600), (Format{0, "HHMM", 3, 1}));
    EXPECT_EQ(by_span("HOUR", 0, 500 * 3600), (Format{0, "HHMM", 5, 2}));
    // HOUR, many intervals: HOUR with width dh.
    EXPECT_EQ(by_span("HOUR", 0, 2000.0 * 3600), (Format{0, "HOUR", 3, 3}));
    // MINUTE: dm + 3 while few and dh <= 1, else dh + 3.
    EXPECT_EQ(by_span("MINUTE", 0, 30 * 60), (Format{0, "HHMM", 4, 4}));
    EXPECT_EQ(by_span("MINUTE", 0, 900 * 60), (Format{0, "HHMM", 5, 5}));
    EXPECT_EQ(by_span("MINUTE", 0, 6000 * 60), (Format{0, "HHMM", 5, 5}));
    // SECOND: MMSS while few and dh <= 1, else TIME dh + 6.
    EXPECT_EQ(by_span("SECOND", 0, 500), (Format{0, "MMSS", 5, 5}));
    EXPECT_EQ(by_span("SECOND", 0, 1000), (Format{0, "MMSS", 5, 5}));
    EXPECT_EQ(by_span("SECOND10", 0, 6000), (Format{0, "MMSS", 5, 5}));
    EXPECT_EQ(by_span("SECOND", 0, 5000), (Format{0, "TIME", 6, 6}));
    EXPECT_EQ(by_span("SECOND", 0, 1e7), (Format{0, "TIME", 9, 9}));
    // Outside the rule: the default format.
    EXPECT_EQ(by_span("DTHOUR", 0, 3600), (Format{0, "DATETIME", 10, 10}));
    EXPECT_EQ(by_span("HOUR", missing(), 3600), (Format{0, "DATETIME", 10, 10}));
    EXPECT_EQ(by_span("HOUR", 0, missing()), (Format{0, "DATETIME", 10, 10}));
    EXPECT_EQ(by_span("HOUR", -1, 3600), (Format{0, "DATETIME", 10, 10}));
    // A start above two days, here 2*86400+1, also gives the default even when the span is short.
    EXPECT_EQ(by_span("HOUR", 2 * 86400 + 1, 3 * 86400), (Format{0, "DATETIME", 10, 10}));
    EXPECT_EQ(by_span("OBS", 0, 5), (Format{0, "F", 6, 4}));
}

// zfmttype gives the format's category number and zfmtunits its units letter. Date formats give 8
// 'd', TIME 9 's', DT dates 10 's', numeric formats 4 'o', and character and currency 0 with no
// units. Matching is upper-case and exact, but trailing blanks are allowed and leading ones are
// not. Unknown names give -1.
TEST_F(FormatsTest, FormatCategories) {
    struct Case {
        const char* name;
        int32_t type;
        int units;
    };
    const Case cases[] = {
        {"DATE", 8, 'd'},     {"TIME", 9, 's'},      {"DATETIME", 10, 's'}, {"BEST", 4, 'o'},
        {"COMMA", 4, 'o'},    {"DTDATE", 10, 's'},   {"$CHAR", 0, 0},       {"DOLLAR", 0, 0},
        {"MATURITY", 0, 0},   {"DTWEEKV", -1, 0},    {"date", -1, 0},       {"DATE   ", 8, 'd'},
        {" DATE", -1, 0},     {"WEEKDATX", 8, 'd'},  {"DTWKDATX", 10, 's'}, {"YYQC", 8, 'd'},
        {"Z", 4, 'o'},        {"$", 0, 0},           {"", -1, 0},           {"YYWEEKW", 8, 'd'},
        {"DATEX", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = static_cast<int32_t>(std::strlen(c.name));
        EXPECT_EQ(zfmttype(c.name, n), c.type);
        EXPECT_EQ(zfmtunits(c.name, n), c.units);
    }
    EXPECT_EQ(zfmttype(nullptr, 4), -1);
    // A null name or a negative length gives -1.
    EXPECT_EQ(zfmttype("DATE", -4), -1);
}

// Strictly increasing names mean the catalogue is sorted with no duplicates. The nine category
// counts add up to 720 (48+315+32+80+47+138+49+8+3), so every row falls in one of these
// categories.
TEST_F(FormatsTest, CatalogueHoldsEveryNameOnceSorted) {
    using interval::detail::FormatCategory;
    std::map<FormatCategory, int> counts;
    // An empty view compares below any non-empty name, so the first row passes the order check.
    std::string_view previous;
    for (const auto& row : interval::detail::fmtinfox) {
        EXPECT_LT(previous, row.name);
        EXPECT_LE(row.name.size(), 32u);
        previous = row.name;
        ++counts[row.category];
    }
    EXPECT_EQ(std::size(interval::detail::fmtinfox), 720u);
    EXPECT_EQ(counts[FormatCategory::kNum], 48);
    EXPECT_EQ(counts[FormatCategory::kDate], 315);
    EXPECT_EQ(counts[FormatCategory::kTime], 32);
    EXPECT_EQ(counts[FormatCategory::kDatetime], 80);
    EXPECT_EQ(counts[FormatCategory::kChar], 47);
    EXPECT_EQ(counts[FormatCategory::kCurr], 138);
    EXPECT_EQ(counts[FormatCategory::kBinary], 49);
    EXPECT_EQ(counts[FormatCategory::kSmf], 8);
    EXPECT_EQ(counts[FormatCategory::kStat], 3);
    // The default formats of the intervals are all in the catalogue.
    for (const char* name : {"DATE", "DTDATE", "DATETIME", "WEEKDATX", "DTWKDATX", "WEEKV", "YYQC",
                             "DTYYQC", "MONYY", "DTMONYY", "YEAR", "DTYEAR", "F", "D", "TIME", "HHMM",
                             "MMSS", "HOUR"})
        EXPECT_GE(zfmttype(name, static_cast<int32_t>(std::strlen(name))), 4) << name;
}

}  // namespace
}  // namespace kalends::testing
