// Format lookup and formatting: DATE, DATETIME, INT.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "call_slot.h"

namespace kalends {
namespace {

using host::StandIn;
namespace svc = test::svc;

// This looks up an output format by name, using strlen for the length and the selector 70;
// ReadDatesDatetimesAndIntegers uses 73 for informats. A lookup that fails is recorded as a test
// failure, and the handle, possibly null, is still returned.
void* format_named(StandIn& host, const char* name, int16_t* info = nullptr) {
    void* handle = nullptr;
    const int32_t status = svc::xfrname(host.control_block()->task_context->task, name,
                                        static_cast<int64_t>(std::strlen(name)), 70, info, &handle);
    EXPECT_EQ(status, 0) << name;
    return handle;
}

// The buffer is prefilled with '#' so that any byte written past the field shows up. The width is
// passed negated, the form xpfs takes here, and it must stay below 64.
std::string render(void* format, int width, double value) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    const int64_t n = svc::xpfs(-width, format, buf, value);
    // xpfs must report exactly the field width as the count written.
    EXPECT_EQ(n, width);
    EXPECT_EQ(buf[width], '#');  // no NUL, nothing beyond the field
    return std::string(buf, static_cast<std::size_t>(width));
}

// DATE reports 9 and 7 in info[1] and info[2], and DATETIME reports 16 and 16; info[0] is not
// checked. Name lookup also ignores case, as the "datetime" lookup shows.
TEST(Formats, LookupByNameWithDefaultWidths) {
    StandIn host;
    int16_t info[4] = {-1, -1, -1, -1};
    ASSERT_NE(format_named(host, "DATE", info), nullptr);
    EXPECT_EQ(info[1], 9);
    EXPECT_EQ(info[2], 7);
    EXPECT_EQ(info[3], -1);  // three fields written, no more
    ASSERT_NE(format_named(host, "datetime", info), nullptr);
    EXPECT_EQ(info[1], 16);
    EXPECT_EQ(info[2], 16);
    EXPECT_NE(format_named(host, "INT   "), nullptr);  // trailing blanks do not count
    // Distinct formats must get distinct handles.
    EXPECT_NE(format_named(host, "DATE"), format_named(host, "DATETIME"));

    // The handle is preset to a non-null value so the test can see a failed lookup clear it.
    void* handle = reinterpret_cast<void*>(1);
    TaskHandle* task = host.control_block()->task_context->task;
    EXPECT_LT(svc::xfrname(task, "NOSUCH", 6, 70, nullptr, &handle), 0);
    EXPECT_EQ(handle, nullptr);
    // A length of 5 covers all of "DATEX", which names no format.
    EXPECT_LT(svc::xfrname(task, "DATEX", 4 + 1, 70, nullptr, &handle), 0);
    EXPECT_EQ(svc::xfrname(task, "DATEX", 4, 70, nullptr, &handle), 0);  // only the given length
    EXPECT_EQ(svc::xfrname(task, "DATE", 4, 73, nullptr, &handle), 0);   // informat
    // Only 70 and 73 are shown to be accepted as selectors; 71 fails.
    EXPECT_LT(svc::xfrname(task, "DATE", 4, 71, nullptr, &handle), 0);
}

// The width chooses the layout. Widths of 9 or more show a four-digit year, 7 and 8 a two-digit
// year, 5 day and month only, and narrower widths fill with '*'. Text is right-aligned and any
// time of day is dropped.
TEST(Formats, DateInItsField) {
    StandIn host;
    void* date = format_named(host, "DATE");
    struct Case {
        int width;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {20, 0, "           01JAN1960"},
        {10, 21915, " 01JAN2020"},
        {9, 21915.75, "01JAN2020"},
        {7, 21915, "01JAN20"},
        {8, -1, " 31DEC59"},
        {5, 59, "29FEB"},
        {4, 0, "****"},
        {9, -138061, "01JAN1582"},
        {10, 6589335, "31DEC20000"},
        {9, 6589335, "  31DEC00"},
        {9, 6589336, "*********"},
        {9, test::missing(), "        ."},
        {3, std::numeric_limits<double>::infinity(), "***"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(date, c.width, c.value), c.text) << c.value;
    }
}

// DATETIME values are seconds since 1960. For example, 1893494096 = 21915 × 86400 + 38096, and
// 38096 s is 10:34:56, so the result is 01JAN2020. The half second is dropped.
TEST(Formats, DatetimeAndInt) {
    StandIn host;
    void* dt = format_named(host, "DATETIME");
    void* integer = format_named(host, "INT");
    EXPECT_EQ(render(dt, 19, 0), " 01JAN1960:00:00:00");
    EXPECT_EQ(render(dt, 20, 1893494096.5), "  01JAN2020:10:34:56");
    EXPECT_EQ(render(dt, 16, 1893494096), "01JAN20:10:34:56");
    EXPECT_EQ(render(dt, 18, -1), "31DEC1959:23:59:59");
    // A width of 10 is below the 16 that the two-digit-year form needs, so the field fills with
    // stars.
    EXPECT_EQ(render(dt, 10, 0), "**********");
    EXPECT_EQ(render(dt, 19, test::missing()), "                  .");
    EXPECT_EQ(render(integer, 20, 12), "                  12");
    EXPECT_EQ(render(integer, 21, -7), "                   -7");
    EXPECT_EQ(render(integer, 3, 12345), "***");
    // -0.2 shows as 0 with no minus sign.
    EXPECT_EQ(render(integer, 4, -0.2), "   0");
    double special = 0;
    const uint64_t bits_m = 0xFFFFF10000000000ull;  // .M
    std::memcpy(&special, &bits_m, 8);
    EXPECT_EQ(render(integer, 2, special), " M");
    const uint64_t bits_u = 0xFFFFFF0000000000ull;  // ._
    std::memcpy(&special, &bits_u, 8);
    EXPECT_EQ(render(integer, 2, special), " _");
    // A plain quiet NaN also shows as ".", even at width 1.
    EXPECT_EQ(render(integer, 1, std::numeric_limits<double>::quiet_NaN()), ".");
    char buf[4] = {'#', '#', '#', '#'};
    // Width 0 returns 0 and leaves the buffer untouched; a null format also returns 0.
    EXPECT_EQ(svc::xpfs(0, integer, buf, 1), 0);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(svc::xpfs(-4, nullptr, buf, 1), 0);
}

// xfxin reads the given length of text with an informat and stores the value through its last
// argument. A failure returns non-zero and stores the missing value.
TEST(Informats, ReadDatesDatetimesAndIntegers) {
    StandIn host;
    TaskHandle* task = host.control_block()->task_context->task;
    auto informat = [&](const char* name) {
        void* handle = nullptr;
        EXPECT_EQ(svc::xfrname(task, name, static_cast<int64_t>(std::strlen(name)), 73, nullptr, &handle), 0);
        return handle;
    };
    void* date = informat("DATE");
    void* datetime = informat("DATETIME");
    void* integer = informat("INT");
    struct Case {
        void* informat;
        const char* text;
        bool ok;
        double value;  // when ok
    };
    // Leading and trailing blanks and lower case are accepted. Two-digit years follow the cutoff
    // of 1926, as the rows show: 20 becomes 2020 and 26 becomes 1926, that is, 34 × 365 + 8 leap
    // days = 12418 days before 1960.
    const Case cases[] = {
        {date, "01JAN2020", true, 21915},
        {date, " 1jan2020 ", true, 21915},
        {date, "01JAN20", true, 21915},      // cutoff 1926: 20 is 2020
        {date, "01JAN26", true, -12418},     // 1926
        {date, "31DEC20000", true, 6589335},
        {date, "29FEB4000", false, 0},
        {date, "01XXX2020", false, 0},
        {date, "01JAN202", false, 0},
        {date, "01JAN2020X", false, 0},
        {date, "JAN2020", false, 0},
        {datetime, "01JAN2020:10:30:00", true, 21915 * 86400.0 + 37800},
        {datetime, "01JAN1960:00:01", true, 60},
        {datetime, "01JAN1960:24:00:00", false, 0},
        {datetime, "01JAN1960", false, 0},
        {integer, "12", true, 12},
        {integer, " -4 ", true, -4},
        {integer, "1.5", false, 0},
        {integer, "x", false, 0},
    };
    for (const Case& c : cases) {
        double v = 0;
        const int32_t status = svc::xfxin(c.text, static_cast<int64_t>(std::strlen(c.text)), 0, c.informat, &v);
        if (c.ok) {
            EXPECT_EQ(status, 0) << c.text;
            EXPECT_EQ(v, c.value) << c.text;
        } else {
            EXPECT_NE(status, 0) << c.text;
            EXPECT_TRUE(test::is_missing(v)) << c.text;
        }
    }
    double v = 0;
    EXPECT_EQ(svc::xfxin("   ", 3, 0, integer, &v), 0);  // blank reads as missing
    EXPECT_TRUE(test::is_missing(v));
    // A length of 2 reads only "12" and ignores the trailing "OBS".
    EXPECT_EQ(svc::xfxin("12OBS", 2, 0, integer, &v), 0);  // only the given length
    EXPECT_EQ(v, 12);
    // With a cutoff of 1950, two-digit year 49 reads as 2049, which is 32508 days after 1960.
    host.set_year_cutoff(1950);
    EXPECT_EQ(svc::xfxin("01JAN49", 7, 0, date, &v), 0);
    EXPECT_EQ(v, 32508);  // 2049
    // A cutoff far outside the calendar gives no date (and no overflow).
    for (int32_t cutoff : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        host.set_year_cutoff(cutoff);
        EXPECT_NE(svc::xfxin("01JAN99", 7, 0, date, &v), 0) << cutoff;
        EXPECT_TRUE(test::is_missing(v)) << cutoff;
    }
}

}  // namespace
}  // namespace kalends
