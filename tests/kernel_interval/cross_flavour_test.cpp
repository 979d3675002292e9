// The host and kernel builds of stepping, counting, week dates, the
// predefined holidays, the n-th weekdays and the datekey names answer alike,
// over every year from 1582 to 20000.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "kalends/interval/construct.h"
#include "kalends/events_holidays.h"
#include "kalends/interval_arith.h"
#include "kalends/interval_names.h"
#include "kalends/kernel.h"

namespace {

using kalends::test::KernelHost;
using kalends::test::same_bits;
using kalends::test::wide;

// Every year from 1582 to 20000 is compared. Some loops reach a year or two beyond each end, so
// out-of-range answers are compared too.
constexpr int32_t kFirstYear = 1582;
constexpr int32_t kLastYear = 20000;

// One interval name with its descriptor as parsed by the host build and by the kernel build.
struct Pair {
    std::string name;
    IntervalDescriptor host;
    WideIntervalDescriptor kernel;
};

// Each name is parsed by both builds and must succeed in each. The pair is kept either way, so a
// failed parse shows as an EXPECT failure and the later comparisons still run.
std::vector<Pair> parsed(const std::vector<std::string>& names) {
    std::vector<Pair> out;
    for (const std::string& name : names) {
        Pair p{name, {}, {}};
        const std::u32string w = wide(name);
        EXPECT_EQ(zintstr(name.c_str(), static_cast<int32_t>(name.size()), &p.host), 0) << name;
        EXPECT_EQ(qvzintstr(w.c_str(), static_cast<int32_t>(w.size()), &p.kernel), 0) << name;
        out.push_back(p);
    }
    return out;
}

class CrossFlavour : public ::testing::Test {
protected:
    KernelHost k;
    // A date of year y, spread over the months and days as y goes.
    static double date_in(int32_t y) { return ziddmdy(1 + y % 12, 1 + (y * 7) % 28, y); }
};

// For every interval and year, the host and kernel steppers and counters must return identical
// bits. a comes from date_in, b lies -400 to 399 days away, and n cycles through steps by y % 9.
// The failure count is shared across intervals and stops the loops at 20.
TEST_F(CrossFlavour, SteppingAndCountingEveryYear) {
    const std::vector<Pair> intervals = parsed({
        "DAY", "DAY3.2", "WEEK", "WEEK.4", "WEEK2.9", "WEEKV", "WEEKV3.5", "WEEKDAY", "WEEKDAY17W", "WEEKDAY67W3.2",
        "TENDAY", "TENDAY4.3", "SEMIMONTH", "SEMIMONTH2.2", "MONTH", "MONTH3.2", "QTR", "QTR.3", "QTR2.5",
        "SEMIYEAR", "SEMIYEAR.4", "YEAR", "YEAR.7", "YEAR3.30", "R445MON", "R454MON2.2", "R544MON", "R445QTR",
        "R454QTR.2", "R544QTR", "R445YR", "R454YR.6", "R544YR2", "YEARV", "YEARV.10", "YEARV2.60", "DTDAY",
        "DTWEEK", "DTMONTH", "DTQTR.2", "DTYEAR", "DTWEEKDAY", "DTR445MON", "DTYEARV", "HOUR", "DTHOUR", "HOUR8.3",
        "MINUTE15.2", "SECOND", "DTSECOND30", "OBS", "5", "NONE",
    });
    const double steps[] = {-3, -1, 0, 1, 2, 5, 13, -40, 250};
    const auto started = std::chrono::steady_clock::now();
    int64_t compared = 0, failures = 0;
    for (const Pair& p : intervals) {
        // Descriptors with units 's' work in seconds, so both dates are scaled by 86400 and given
        // a time of day.
        const bool seconds = p.host.units == 's';
        for (int32_t y = kFirstYear; y <= kLastYear && failures < 20; ++y) {
            double a = date_in(y);
            double b = a + static_cast<double>((y * 37) % 800 - 400);
            if (seconds) {
                a = a * 86400 + (y * 61) % 86400;
                b = b * 86400 + (y * 113) % 86400;
            }
            const double n = steps[y % 9];
            const double hs = zintnx2(&p.host, a, n), ks = qvzintnx2(&p.kernel, a, n);
            const double hc = zintck2(&p.host, a, b), kc = qvzintck2(&p.kernel, a, b);
            compared += 2;
            if (!same_bits(hs, ks) || !same_bits(hc, kc)) {
                ++failures;
                ADD_FAILURE() << p.name << " year " << y << " from " << a << " step " << n << ": " << hs << " / "
                              << ks << "; count to " << b << ": " << hc << " / " << kc;
            }
        }
    }
    // 53 names over 18419 years, with two comparisons each, make 1952414, so a run cut short by
    // failures falls below this bound.
    EXPECT_GT(compared, 1800000);
    // The elapsed milliseconds are recorded as a test property.
    RecordProperty("ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - started)
                                              .count()));
}

TEST_F(CrossFlavour, ImpossibleCodesGiveMissingWithoutATrace) {
    // Time codes other than SECOND, MINUTE and HOUR, codes without a family,
    // year-based codes that yearbase does not know, and codes above 65.
    const std::pair<uint8_t, uint32_t> cases[] = {{5, 's'}, {26, 'd'}, {33, 'd'}, {49, 'd'}, {66, 'd'}, {200, 'd'}};
    for (const auto& [code, units] : cases) {
        SCOPED_TRACE(int(code));
        // The descriptors are built by hand, not parsed, so codes that no name yields can be
        // reached; both functions must return the plain missing value.
        WideIntervalDescriptor d{};
        d.units = units;
        d.code = code;
        d.multiplier = 1;
        EXPECT_TRUE(same_bits(qvzintnx2(&d, 100, 1), kalends::missing()));
        EXPECT_TRUE(same_bits(qvzintck2(&d, 100, 200), kalends::missing()));
    }
    // The kernel calls above leave the host's trace empty.
    EXPECT_TRUE(k.host().trace().empty());
    // The host build traces the same records.
    IntervalDescriptor h{};
    h.units = 'd';
    h.code = 26;
    h.multiplier = 1;
    EXPECT_TRUE(same_bits(zintnx2(&h, 100, 1), kalends::missing()));
    EXPECT_FALSE(k.host().trace().empty());
}

// Years run two beyond each end, so both builds are compared on rejected years too, and week 1 + y
// % 53 and weekday 1 + y % 7 vary with the year. The week-date splitter is compared for schemes U,
// W and V, the kernel form getting a NUL-terminated wide copy. The retail splitter is compared for
// patterns 0, 445, 454, 544 and 446. Statuses and every output must match.
TEST_F(CrossFlavour, WeekDatesAndRetailCalendarsEveryYear) {
    EXPECT_EQ(qvziddywd(2015, 1, 1), kalends::test::day(2014, 12, 29));  // ISO week 1 of 2015 begins in 2014
    int64_t failures = 0;
    for (int32_t y = kFirstYear - 2; y <= kLastYear + 2 && failures < 20; ++y) {
        const int32_t week = 1 + y % 53, weekday = 1 + y % 7;
        bool same = same_bits(ziddywd(y, week, weekday), qvziddywd(y, week, weekday)) &&
                    same_bits(ziddywds(y, week, weekday), qvziddywds(y, week, weekday));
        const double d = date_in(y);
        for (const char* scheme : {"U", "W", "V"}) {
            double hy = 0, hw = 0, hd = 0, ky = 0, kw = 0, kd = 0;
            const char32_t kscheme[2] = {static_cast<char32_t>(scheme[0]), 0};
            same = same && zidywdd(scheme, 0, &hy, &hw, &hd, d) == qvzidywdd(kscheme, 0, &ky, &kw, &kd, d) &&
                   same_bits(hy, ky) && same_bits(hw, kw) && same_bits(hd, kd);
        }
        for (int32_t pattern : {0, 445, 454, 544, 446}) {
            int32_t hm = -1, hd = -1, hy = -1, km = -1, kd = -1, ky = -1;
            same = same && zidmdydf(&hm, &hd, &hy, pattern, d) == qvzidmdydf(&km, &kd, &ky, pattern, d) && hm == km &&
                   hd == kd && hy == ky;
        }
        if (!same) {
            ++failures;
            ADD_FAILURE() << "year " << y;
        }
    }
}

// Easter, holiday codes 20 to 44, and every n-th weekday of one month per year must agree bit for
// bit, over the years one beyond each end. n reaches 5, which many months lack, so missing answers
// are compared too.
TEST_F(CrossFlavour, HolidaysAndNthWeekdaysEveryYear) {
    int64_t failures = 0;
    for (int32_t y = kFirstYear - 1; y <= kLastYear + 1 && failures < 20; ++y) {
        bool same = same_bits(zeaster(y), qvzeaster(y));
        for (uint32_t code = 20; code <= 44; ++code) same = same && same_bits(zholidat(code, y), qvzholidat(code, y));
        const double month = 1 + y % 12;
        for (int32_t weekday = 1; weekday <= 7; ++weekday)
            for (double n = 1; n <= 5; ++n)
                same = same && same_bits(znwdomon(weekday, n, month, y), qvznwdomon(weekday, n, month, y));
        if (!same) {
            ++failures;
            ADD_FAILURE() << "year " << y;
        }
    }
    // Every month, weekday and n in the years at both ends of the range.
    for (int32_t y : {1582, 1583, 2000, 3999, 4000, 19999, 20000})
        for (double month = 1; month <= 12; ++month)
            for (int32_t weekday = 1; weekday <= 7; ++weekday)
                for (double n = 1; n <= 5; ++n)
                    ASSERT_TRUE(same_bits(znwdomon(weekday, n, month, y), qvznwdomon(weekday, n, month, y)))
                        << y << " " << month << " " << weekday << " " << n;
}

// Holiday, n-th weekday, outlier names and interval names with a season
// number, in the spellings the recognisers meet.
std::vector<std::string> datekey_names() {
    // Each of the first 25 datekey names comes as given, with a trailing blank, and in lower case.
    // Then every base interval name up to kIntYearV, plain and with DT, gets a number after "_",
    // including leading zeros and very large, negative and non-numeric numbers.
    std::vector<std::string> names;
    for (int i = 0; i < 25; ++i) {
        std::string n(datekeyname[i], static_cast<size_t>(datekeynamel[i]));
        names.push_back(n);
        names.push_back(n + " ");
        std::string lower = n;
        for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
        names.push_back(lower);
    }
    for (int32_t code = 0; code <= kIntYearV; ++code) {
        const std::string_view base = kalends::interval::detail::base_name(code);
        // Codes whose base name is "NONE" are skipped unless the code is kIntNone, so "NONE"
        // enters only once.
        if (base == "NONE" && code != kIntNone) continue;
        for (const char* prefix : {"", "DT"}) {
            for (const char* number : {"1", "2", "4", "7", "12", "13", "24", "53", "54", "60", "61", "101", "007",
                                       "2147483647", "x", "-1"}) {
                std::string n = std::string(prefix) + std::string(base) + "_" + number;
                if (n.size() <= 32) names.push_back(n);
            }
        }
    }
    // Hand-picked spellings near the edges of each recogniser, plus month and weekday words in
    // either case.
    for (const char* n : {"OBS_1", "OBS_0", "OBS_", "OBS_2147483547", "OBS_2147483548", "5_3", "MONTH2_3",
                          "MONTH.2_3", "_3", "MONTH_3_", "MONTH_ 3", "X1W2JANYR", "x5w7decyr", "X1W8JANYR",
                          "X6W2JANYR", "X1W2JANYRS", "11W2JANYR", "AO01JAN2020D", "ao01jan2020d7", "LS12OBS",
                          "TLS12OBS4", "TLS01JAN2020D3", "TLS01JAN2020D", "CBLS01FEB2021D", "NLS3OBS", "AO",
                          "TC01JAN2020H10M30S00DT", "AO99JAN2020D", "LSOBS", "XYZ", "JANUARY", "december",
                          "SUNDAY", "Saturday", "MAY"})
        names.emplace_back(n);
    return names;
}

// Season words and the bare base forms: from the host's catalogue 883 in one
// build and from the kernel journal in the other, which hold the same names.
std::vector<std::string> season_words() {
    // Edge numbers such as WK53 and WK54 or SM24 and SM25, and bare forms ending in "_" or "_0".
    return {"FIRSTQUARTER", "SECONDHALF", "WK1", "WK53", "WK54", "WKV53", "R445M12", "R454M1", "R544M13", "HR1",
            "HR24", "MIN60", "SEC0", "TD36", "SM24", "SM25", "MONTH_", "MONTH_0", "QTR_", "WEEK_0", "HOUR_",
            "HOUR_0", "TENDAY_0", "SEMIYEAR_"};
}

void expect_recognised_alike(const std::vector<std::string>& names) {
    // Each name goes to the season, holiday, n-th weekday and outlier recognisers of both builds,
    // with the same length n. Return values and every output must match, and the outputs start
    // equal, so untouched ones also compare alike.
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::u32string w = wide(name);
        const auto n = static_cast<int32_t>(name.size());
        int32_t hcode = -1, kcode = -1;
        EXPECT_EQ(ZTSEVSeasNameChk(name.c_str(), n, &hcode), qvzseasnchk(w.c_str(), n, &kcode));
        EXPECT_EQ(hcode, kcode);
        EXPECT_EQ(zholnchk(name.c_str(), n), qvzholnchk(w.c_str(), n));
        int32_t hn = -1, hw = -1, hm = -1, kn = -1, kw = -1, km = -1;
        EXPECT_EQ(znwkdomnchk(name.c_str(), n, &hn, &hw, &hm), qvznwkdomnchk(w.c_str(), n, &kn, &kw, &km));
        EXPECT_EQ(hn, kn);
        EXPECT_EQ(hw, kw);
        EXPECT_EQ(hm, km);
        double hd = 0, kd = 0;
        int32_t hk = -1, kk = -1, hs = -1, ks = -1;
        int64_t hdur = -1, kdur = -1;
        const int32_t ho = zoutlnchk(name.c_str(), n, 0, &hd, &hk, &hdur, &hs);
        const int32_t ko = qvzoutlnchk(w.c_str(), n, 0, &kd, &kk, &kdur, &ks);
        EXPECT_EQ(ho, ko);
        EXPECT_TRUE(same_bits(hd, kd));
        EXPECT_EQ(hk, kk);
        EXPECT_EQ(hdur, kdur);
        EXPECT_EQ(hs == 0, ks == 0);  // the statuses of the two informat services differ
    }
}

TEST_F(CrossFlavour, DatekeyNamesAreRecognisedAlike) {
    qvnlsisdigit(0x0663);  // the character classes keep their extension for good
    // The baseline is taken after that call, so the lasting extension is not counted; the
    // recognisers must end with as many live kernel objects as they started with.
    const int64_t live = k.kernel().live_objects();
    expect_recognised_alike(datekey_names());
    expect_recognised_alike(season_words());
    EXPECT_EQ(k.kernel().live_objects(), live);
}

}  // namespace
