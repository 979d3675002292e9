// The holiday name table, the seasonal tables and the outlier name table.
#include "kalends/events_holidays.h"

#include <algorithm>
#include <vector>

// A name blank-padded to 32 bytes, without a terminating NUL.
#define KALENDS_AT(s, i) (i < sizeof(s) - 1 ? s[i] : ' ')
// Expands to exactly 32 initializers, so a char[32] row is filled with no room for a NUL, and
// letters past the 32nd are dropped. For "MLK", sizeof is 4, so bytes 0 to 2 are the letters and
// bytes 3 to 31 are blanks.
#define KALENDS_ROW32(s)                                                                      \
    {KALENDS_AT(s, 0),  KALENDS_AT(s, 1),  KALENDS_AT(s, 2),  KALENDS_AT(s, 3),  KALENDS_AT(s, 4),  \
     KALENDS_AT(s, 5),  KALENDS_AT(s, 6),  KALENDS_AT(s, 7),  KALENDS_AT(s, 8),  KALENDS_AT(s, 9),  \
     KALENDS_AT(s, 10), KALENDS_AT(s, 11), KALENDS_AT(s, 12), KALENDS_AT(s, 13), KALENDS_AT(s, 14), \
     KALENDS_AT(s, 15), KALENDS_AT(s, 16), KALENDS_AT(s, 17), KALENDS_AT(s, 18), KALENDS_AT(s, 19), \
     KALENDS_AT(s, 20), KALENDS_AT(s, 21), KALENDS_AT(s, 22), KALENDS_AT(s, 23), KALENDS_AT(s, 24), \
     KALENDS_AT(s, 25), KALENDS_AT(s, 26), KALENDS_AT(s, 27), KALENDS_AT(s, 28), KALENDS_AT(s, 29), \
     KALENDS_AT(s, 30), KALENDS_AT(s, 31)}

extern "C" {

// Rows are blank-padded names, not C strings. datekeynamel holds each row's length, so it must
// keep the same order and count when a name is added or moved.
const char datekeyname[25][32] = {
    KALENDS_ROW32("EASTER"),
    KALENDS_ROW32("THANKSGIVING"),
    KALENDS_ROW32("BOXING"),
    KALENDS_ROW32("CANADA"),
    KALENDS_ROW32("CHRISTMAS"),
    KALENDS_ROW32("FATHERS"),
    KALENDS_ROW32("HALLOWEEN"),
    KALENDS_ROW32("USINDEPENDENCE"),
    KALENDS_ROW32("LABOR"),
    KALENDS_ROW32("MEMORIAL"),
    KALENDS_ROW32("MOTHERS"),
    KALENDS_ROW32("NEWYEAR"),
    KALENDS_ROW32("THANKSGIVINGCANADA"),
    KALENDS_ROW32("VALENTINES"),
    KALENDS_ROW32("VICTORIA"),
    KALENDS_ROW32("CANADAOBSERVED"),
    KALENDS_ROW32("MLK"),
    KALENDS_ROW32("USPRESIDENTS"),
    KALENDS_ROW32("VETERANS"),
    KALENDS_ROW32("VETERANSUSG"),
    KALENDS_ROW32("VETERANSUSPS"),
    KALENDS_ROW32("COLUMBUS"),
    KALENDS_ROW32("JUNETEENTH"),
    KALENDS_ROW32("JUNETEENTHUSG"),
    KALENDS_ROW32("JUNETEENTHUSPS"),
};

// Each entry is the letter count of the datekeyname row at the same index, e.g. 18 for
// THANKSGIVINGCANADA and 3 for MLK. holiday_words uses it to leave out the padding.
const int32_t datekeynamel[25] = {6, 12, 6, 6, 9, 7, 9, 14, 5, 8, 7, 7, 18,
                                  10, 8, 14, 3, 12, 8, 11, 12, 8, 10, 13, 14};

// In each row the third column is an interval code, and the first column is the value
// datekeySeasOffset holds at that code. For example, MONTH has code 45 and datekeySeasOffset[45]
// is 1200.
const int32_t intInfo[17][3] = {
    {1200, 12, 45},  // MONTH
    {400, 4, 50},    // QTR
    {700, 7, 25},    // DAY
    {5300, 53, 30},  // WEEK
    {5200, 53, 31},  // WEEKV
    {1300, 12, 46},  // R445MON
    {1350, 12, 47},  // R454MON
    {1400, 12, 48},  // R544MON
    {370, 4, 51},    // R445QTR
    {380, 4, 52},    // R454QTR
    {390, 4, 53},    // R544QTR
    {2400, 24, 20},  // HOUR
    {6000, 60, 15},  // MINUTE
    {3600, 60, 10},  // SECOND
    {1000, 36, 35},  // TENDAY
    {1500, 24, 40},  // SEMIMONTH
    {200, 2, 55},    // SEMIYEAR
};

// Index: interval code.
const int32_t datekeySeasOffset[66] = {
    -1,   100,  -1,   -1,   -1,   -1,   -1,   -1,   -1,   -1,    // 0 NONE, 1 OBS
    3600, -1,   -1,   -1,   -1,   6000, -1,   -1,   -1,   -1,    // 10 SECOND, 15 MINUTE
    2400, -1,   -1,   -1,   -1,   700,  -1,   -1,   -1,   -1,    // 20 HOUR, 25 DAY, 27 WEEKDAY
    5300, 5200, -1,   -1,   -1,   1000, -1,   -1,   -1,   -1,    // 30 WEEK, 31 WEEKV, 35 TENDAY
    1500, -1,   -1,   -1,   -1,   1200, 1300, 1350, 1400, -1,    // 40 SEMIMONTH, 45 MONTH, 46-48
    400,  370,  380,  390,  -1,   200,  -1,   -1,   -1,   -1,    // 50 QTR, 51-53, 55 SEMIYEAR
    -1,   -1,   -1,   -1,   -1,   10000,                         // 60-64 years, 65 custom
};

// Names are blank-padded to 8 bytes without a NUL, and outl_namel and outl_type run parallel to
// these rows.
const char outl_name[6][8] = {
    {'A', 'O', ' ', ' ', ' ', ' ', ' ', ' '}, {'C', 'B', 'L', 'S', ' ', ' ', ' ', ' '},
    {'L', 'S', ' ', ' ', ' ', ' ', ' ', ' '}, {'N', 'L', 'S', ' ', ' ', ' ', ' ', ' '},
    {'T', 'L', 'S', ' ', ' ', ' ', ' ', ' '}, {'T', 'C', ' ', ' ', ' ', ' ', ' ', ' '},
};
const int32_t outl_namel[6] = {2, 4, 2, 3, 3, 2};
const int32_t outl_type[6] = {101, 112, 102, 113, 111, 105};

}  // extern "C"

#undef KALENDS_ROW32
#undef KALENDS_AT

// Builds the views once, on the first call, and returns a span over that static vector, so the
// span stays valid for the program's life. Each view points into datekeyname itself and covers
// only the length from datekeynamel. That length is clamped to 0..32 so a view never reaches past
// its row, and trailing blanks are left out.
std::span<const std::string_view> kalends::events::holiday_words() {
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> all;
        for (std::size_t i = 0; i < std::size(datekeyname); ++i)
            all.emplace_back(datekeyname[i], static_cast<std::size_t>(std::clamp(datekeynamel[i], 0, 32)));
        return all;
    }();
    return words;
}
