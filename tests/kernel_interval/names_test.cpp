// Interval names, construction, default formats and the year check of the
// kernel build, against the host build.
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "kalends/interval/names.h"
#include "kalends/interval_names.h"
#include "kalends/kernel.h"

namespace {

using kalends::test::KernelHost;
using kalends::test::same_bits;
using kalends::test::wide;

// Every base name and alias in several spellings, and names around each rule.
std::vector<std::string> interval_names() {
    // Each alias contributes its own spelling and an ASCII lower-cased copy, and each spelling
    // gets four prefixed forms and five suffixed forms. That makes 18 names per alias, and the
    // fixed list below is appended after them.
    std::vector<std::string> names;
    for (const auto& alias : kalends::interval::detail::kAliases) {
        const std::string base(alias.name);
        std::string lower = base;
        // Only A to Z are lowered here, so any other character of an alias is kept as it is in
        // both spellings.
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        for (const std::string& b : {base, lower}) {
            // The empty prefix keeps the bare name. The others put the date-time prefix and a lone
            // T in front, in both cases.
            for (const char* prefix : {"", "DT", "T", "dt"}) names.push_back(prefix + b);
            // The suffixes are a multiplier, a multiplier with a shift, a shift alone, a two-digit
            // multiplier and shift, and a zero multiplier.
            names.push_back(b + "2");
            names.push_back(b + "3.2");
            names.push_back(b + ".2");
            names.push_back(b + "12.13");
            names.push_back(b + "0");
        }
    }
    // These names sit around the parser's rules. They include empty and blank text, bare digits,
    // values on either side of the int32 limit, shifts at and past their bound, weekend lists, and
    // doubled or stray punctuation.
    const char* odd[] = {
        "", " ", ".", "5", "5.", "5.2", "0", "007", "2147483647", "2147483648", "1234567890123456789012",
        "dtmonth2.3", "dtmonth2.2", "MONTH.2", "MONTH2.2", "YEAR.12", "YEAR.13", "WEEK.8", "WEEK.7", "WEEK2.14",
        "WEEKDAY17W", "WEEKDAY67W", "WEEKDAY1234567W", "WEEKDAY0W", "WEEK2W", "WEEKDAY123456W3.2", "WEEKDAYW",
        "WEEKDAY17W17W", "WEEKDAY1W", "DTWEEKDAY67W2", "MONTH..2", "MONTH2.2.2", "MONTH-2", "MONTH 2", "MY DAYS",
        "R445MON", "R445MON2.3", "DTR454QTR", "R5445YR", "R445", "RR445YR", "TENDAY3.3", "TEN", "T", "D", "DT",
        "TE", "TDAY", "TTDAY", "DTT", "YEARV.52", "YEARV.53", "YEARV2.104", "SEMIYEAR.6", "SEMIYEAR.7", "QTR4.12",
        "QTR4.13", "NONE", "NONE2", "OBS", "OBS5", "OBS5.2", "HOUR.2", "HOUR24.24", "DTHOUR", "SECOND86400",
        "MONTHS", "MONTHLY2", "YEAR2147483647", "YEAR2147483647.2", "MONTH2147483648", "MONTH0.1", "XYZ", "X1",
        "MONTH$", "$MONTH", "W", "5W", "MONTH2W", "WEEKV1.7", "DAY.1", "DAY2.2", "DAY2.3",
    };
    for (const char* n : odd) names.emplace_back(n);
    return names;
}

// The host record holds narrow characters and the wide record holds char32_t. Each of the 22 name
// positions goes through unsigned char first, so a byte above 127 is compared as code point 128 to
// 255 rather than as a negative value.
void expect_same_descriptor(const IntervalDescriptor& h, const WideIntervalDescriptor& w) {
    EXPECT_EQ(static_cast<uint32_t>(h.units), w.units);
    EXPECT_EQ(h.code, w.code);
    EXPECT_EQ(h.multiplier, w.multiplier);
    EXPECT_EQ(h.shift, w.shift);
    EXPECT_EQ(h.working_days, w.working_days);
    EXPECT_EQ(0, std::memcmp(h.weekend, w.weekend, 7));
    EXPECT_EQ(h.name_length, w.name_length);
    for (int i = 0; i < 22; ++i) EXPECT_EQ(static_cast<char32_t>(static_cast<unsigned char>(h.name[i])), w.name[i]);
}

// These wide fields have no host counterpart. After a successful parse or construction they must
// be null or zero, which shows that the wide call writes them and does not leave them as they
// were.
void expect_clean_tail(const WideIntervalDescriptor& w) {
    EXPECT_EQ(w.custom_table, nullptr);
    EXPECT_EQ(w.custom_manager, nullptr);
    EXPECT_EQ(w.format_width, 0);
    EXPECT_EQ(w.format_name_length, 0);
    for (char32_t c : w.format_name) EXPECT_EQ(c, 0u);
    for (uint8_t b : w.reserved) EXPECT_EQ(b, 0);
}

class KernelNames : public ::testing::Test {
protected:
    KernelHost k;
};

TEST_F(KernelNames, EveryNameParsesAsInTheHostBuild) {
    for (const std::string& name : interval_names()) {
        SCOPED_TRACE(name);
        IntervalDescriptor h;
        WideIntervalDescriptor w;
        // Both records start filled with 0xAB. Any field a parser skips then shows up as a
        // mismatch, or as a nonzero tail in the wide record.
        std::memset(&h, 0xAB, sizeof h);
        std::memset(static_cast<void*>(&w), 0xAB, sizeof w);
        const std::u32string wn = wide(name);
        // The length is passed explicitly, so names with embedded punctuation or digits are read
        // to their full size rather than measured.
        const auto n = static_cast<int32_t>(name.size());
        const int32_t rh = zintstr(name.c_str(), n, &h);
        const int32_t rw = qvzintstr(wn.c_str(), n, &w);
        // Both builds must agree on the status of every name. When a name fails, only that status
        // is compared, because the record's contents are not checked on failure.
        ASSERT_EQ(rh, rw);
        if (rh != 0) continue;
        expect_same_descriptor(h, w);
        expect_clean_tail(w);

        // Default formats in all their forms.
        char hn[kFormatNameRoom];
        char32_t wname[kFormatNameRoom];
        int16_t hl = 0, hw1 = 0, hw2 = 0, wl = 0, ww1 = 0, ww2 = 0;
        // The length is asserted before the loop, so the character comparison never reads past
        // what either build wrote.
        auto same_format = [&](int32_t a, int32_t b) {
            EXPECT_EQ(a, b);
            ASSERT_EQ(hl, wl);
            EXPECT_EQ(hw1, ww1);
            EXPECT_EQ(hw2, ww2);
            for (int i = 0; i < hl; ++i) EXPECT_EQ(static_cast<char32_t>(hn[i]), wname[i]);
        };
        // Each default-format function is called on both builds with the same record. The last two
        // pairs pass different extra arguments.
        same_format(zintfmt(&h, hn, &hl, &hw1, &hw2), qvzintfmt(&w, wname, &wl, &ww1, &ww2));
        same_format(zintfmd(&h, hn, &hl, &hw1, &hw2), qvzintfmd(&w, wname, &wl, &ww1, &ww2));
        same_format(zintfmm(&h, hn, &hl, &hw1, &hw2, 3600), qvzintfmm(&w, wname, &wl, &ww1, &ww2, 3600));
        same_format(zintfmp(&h, hn, &hl, &hw1, &hw2, 0, 7200), qvzintfmp(&w, wname, &wl, &ww1, &ww2, 0, 7200));
        same_format(zintfmp(&h, hn, &hl, &hw1, &hw2, 60, 9e6), qvzintfmp(&w, wname, &wl, &ww1, &ww2, 60, 9e6));
    }
}

TEST_F(KernelNames, WideSpecifics) {
    // A record is parsed over: it starts cleared, as a caller's does.
    WideIntervalDescriptor w{};
    // The shift bound holds: 3 exceeds 2 x 1.
    EXPECT_EQ(qvzintstr(U"dtmonth2.3", -1, &w), kNameBadShift);
    ASSERT_EQ(qvzintstr(U"dtmonth2.2", -1, &w), 0);
    EXPECT_EQ(w.code, kIntMonth);
    EXPECT_EQ(w.units, U's');
    EXPECT_EQ(w.multiplier, 2);
    EXPECT_EQ(w.shift, 1);
    // The name is kept as it was typed, lower case included, with its full length of 10.
    EXPECT_EQ(w.name_length, 10);
    EXPECT_EQ(std::u32string(w.name, 10), U"dtmonth2.2");
    // A zero length is refused. So is a 22-character name, one past what the check allows.
    EXPECT_EQ(qvzintstr(U"MONTH", 0, &w), kNameBadLength);
    EXPECT_EQ(qvzintstr(U"ABCDEFGHIJKLMNOPQRSTUV", -1, &w), kNameBadLength);
    // A null name or a null record is reported as kNameNull before any parsing is done.
    EXPECT_EQ(qvzintstr(nullptr, 3, &w), kNameNull);
    EXPECT_EQ(qvzintstr(U"DAY", 3, nullptr), kNameNull);
    // Letters beyond ASCII are letters but name no interval; a custom name
    // that no manager knows is unknown.
    EXPECT_EQ(qvzintstr(U"\u00c9T\u00c9", -1, &w), kNameUnknown);
    EXPECT_EQ(qvzintstr(U"MYDAYS2.2", -1, &w), kNameUnknown);
    // Upper-casing goes through the kernel.
    ASSERT_EQ(qvzintstr(U"semiMonth2", -1, &w), 0);
    EXPECT_EQ(w.code, kIntSemimonth);
}

// A decimal digit other than 0 to 9 is never a multiplier or shift digit.
TEST(KernelNamesDigits, OnlyZeroToNineCount) {
    // The digit rules are checked under all four combinations of national-language support and
    // kernel presence.
    for (bool nls : {true, false}) {
        for (bool with_kernel : {true, false}) {
            SCOPED_TRACE(testing::Message() << "nls " << nls << " kernel " << with_kernel);
            kalends::host::StandInKernel::Options options;
            options.nls = nls;
            KernelHost k(with_kernel, options);
            // Only ASCII 0 to 9 map to their values. Other Unicode digits, punctuation, 0x110000
            // and the all-ones value all give -1.
            for (int32_t c = '0'; c <= '9'; ++c) EXPECT_EQ(qvzdigit(static_cast<char32_t>(c)), c - '0');
            for (char32_t c : {U'a', U' ', U'.', U'\u0663', U'\uff13', U'\u0966', char32_t(0x110000), char32_t(0xFFFFFFFF)})
                EXPECT_EQ(qvzdigit(c), -1) << static_cast<uint32_t>(c);
            for (char32_t digit : {U'\u0663', U'\uff13'}) {
                // Each test name is tried only when the kernel's digit class calls the character a
                // digit. Those are exactly the cases where it could be mistaken for a multiplier
                // or shift digit, and every one must give a syntax error.
                if (qvnlsisdigit(static_cast<int32_t>(digit)) == 0) continue;
                WideIntervalDescriptor w{};
                const std::u32string names[] = {std::u32string(U"MONTH") + digit, std::u32string(U"MONTH2.") + digit,
                                                std::u32string(1, digit), std::u32string(U"5.") + digit};
                for (const auto& name : names) EXPECT_EQ(qvzintstr(name.c_str(), -1, &w), kNameSyntax);
            }
        }
    }
}

TEST_F(KernelNames, ConstructionFromCodes) {
    // Codes from -1 to 70 cover both valid and refused codes.
    for (int32_t code = -1; code <= 70; ++code) {
        SCOPED_TRACE(code);
        IntervalDescriptor h;
        WideIntervalDescriptor w;
        std::memset(&h, 0, sizeof h);
        // The wide record starts as 0x5A in every byte. When a code is refused, every byte must
        // come back zero, so the wide call clears the record before deciding.
        std::memset(static_cast<void*>(&w), 0x5A, sizeof w);
        const int32_t rh = zintic(code, &h);
        ASSERT_EQ(qvzintic(code, &w), rh);
        if (rh == 0) {
            expect_same_descriptor(h, w);
        } else {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&w);
            for (size_t i = 0; i < sizeof w; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;  // zeroed first
        }
        expect_clean_tail(w);
    }
    // A null record is refused even for a valid code.
    EXPECT_EQ(qvzintic(kIntMonth, nullptr), kNameNull);
}

TEST_F(KernelNames, FormatsOfOddRecords) {
    char32_t name[kFormatNameRoom];
    int16_t l = 0, w1 = 0, w2 = 0;
    // With a null record, or with a cleared one, the format call returns 1 and gives the name D
    // with widths 9 and 7.
    EXPECT_EQ(qvzintfmt(nullptr, name, &l, &w1, &w2), 1);
    EXPECT_EQ(std::u32string(name, static_cast<size_t>(l)), U"D");
    EXPECT_EQ(w1, 9);
    EXPECT_EQ(w2, 7);
    WideIntervalDescriptor w{};
    EXPECT_EQ(qvzintfmt(&w, name, &l, &w1, &w2), 1);

    // A custom interval with observation units asks its table; there is none.
    WideIntervalDescriptor custom{};
    custom.code = kIntCustom;
    custom.units = 'o';
    custom.multiplier = 1;
    std::u32string text = U"MYDAYS2";
    for (size_t i = 0; i < text.size(); ++i) custom.name[i] = text[i];
    custom.name_length = static_cast<int16_t>(text.size());
    // The outputs start at 99. The wide call returns 0 and sets all three to zero when a custom
    // interval has no table to ask.
    l = w1 = w2 = 99;
    EXPECT_EQ(qvzintfmt(&custom, name, &l, &w1, &w2), 0);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(w1, 0);
    EXPECT_EQ(w2, 0);
    IntervalDescriptor host{};
    host.code = kIntCustom;
    host.units = 'o';
    host.multiplier = 1;
    char hn[kFormatNameRoom];
    // The host build given the same custom code and units returns 0 but still names the format F.
    ASSERT_EQ(zintfmt(&host, hn, &l, &w1, &w2), 0);
    EXPECT_EQ(std::string(hn, static_cast<size_t>(l)), "F");
}

TEST(KernelYearCheck, CutoffFromTheKernel) {
    struct Case {
        double year;
        int32_t mode;
        int32_t result;
        double after;
    };
    const double M = kalends::missing();
    {
        KernelHost k;  // the kernel keeps no cutoff: 1926
        // Each case is year, mode, expected result and year afterwards. With cutoff 1926 and mode
        // 1, 25 becomes 2025, 26 becomes 1926 and 0 becomes 2000. Mode 0 refuses 25 and mode 2
        // keeps it. Years 1581 and 20001 and the value -0.5 are refused, and a missing year gives
        // 2.
        const Case cases[] = {
            {25, 1, 0, 2025}, {26, 1, 0, 1926}, {25, 0, 1, 25}, {25, 2, 0, 25}, {0, 1, 0, 2000},
            {2024.5, 1, 0, 2024.5}, {1581, 1, 1, 1581}, {20001, 1, 1, 20001}, {-0.5, 1, 1, -0.5}, {M, 1, 2, M},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.year);
            double y = c.year;
            EXPECT_EQ(qvzyrcheck(&y, c.mode), c.result);
            // The years are compared by bit pattern, so a missing value still matches itself.
            EXPECT_TRUE(same_bits(y, c.after));
        }
        // With cutoff 1950, 49 becomes 2049 and 50 becomes 1950.
        k.host().set_year_cutoff(1950);
        double y = 49;
        EXPECT_EQ(qvzyrcheck(&y, 1), 0);
        EXPECT_EQ(y, 2049);
        y = 50;
        EXPECT_EQ(qvzyrcheck(&y, 1), 0);
        EXPECT_EQ(y, 1950);
        EXPECT_EQ(qvzyrcheck(nullptr, 1), 1);
    }
    {
        // When there is no kernel, the kernel build falls back to 1926 and ignores the host's 1950
        // option. The host build uses 1950, so the same 30 becomes 1930 in one and 2030 in the
        // other.
        KernelHost none(false);
        none.host().set_year_cutoff(1950);
        double kernel_year = 30, host_year = 30;
        EXPECT_EQ(qvzyrcheck(&kernel_year, 1), 0);
        EXPECT_EQ(zyrcheck(&host_year, 1), 0);
        EXPECT_EQ(kernel_year, 1930);  // no kernel: 1926
        EXPECT_EQ(host_year, 2030);    // the host's own option
    }
}

}  // namespace
