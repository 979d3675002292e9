// Week dates, week-years, retail calendars and the actual/actual count for the host.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/align.h"
#include "kalends/interval_arith.h"

using kalends::interval::HostFlavour;
namespace iv = kalends::interval;

extern "C" {

// The flag argument is accepted but not passed on.
int32_t zidywdd(const char* scheme, int32_t /*flag*/, double* year, double* week, double* weekday,
                double date) {
    return iv::week_split<HostFlavour>(scheme, year, week, weekday, date);
}

// These two entries differ only in the template they call, iso_date or week_year_date.
double ziddywd(int32_t year, int32_t week, int32_t weekday) {
    return iv::iso_date<HostFlavour>(year, week, weekday);
}

double ziddywds(int32_t year, int32_t week, int32_t weekday) {
    return iv::week_year_date<HostFlavour>(year, week, weekday);
}

// Answers through the return value and also writes the year and the next start through the
// pointers.
double zintyrse(int32_t* year, double* next_start, double date) {
    return iv::week_year_start<HostFlavour>(year, next_start, date);
}

// Splits date into year, week and weekday according to mode.
int32_t zidywdds(int32_t mode, double* year, double* week, double* weekday, double date) {
    return iv::week_year_split<HostFlavour>(mode, year, week, weekday, date);
}

// The month, day and year come back through int pointers, with pattern selecting the retail split.
int32_t zidmdydf(int32_t* month, int32_t* day, int32_t* year, int32_t pattern, double date) {
    return iv::retail_split<HostFlavour>(month, day, year, pattern, date);
}

void diff_actact(int32_t month1, int32_t day1, int32_t year1, int32_t month2, int32_t day2,
                 int32_t year2, int64_t* days, double* fraction) {
    const iv::ActActResult r = iv::act_act(month1, day1, year1, month2, day2, year2);
    // Either output may be null and is then skipped.
    if (days) *days = r.days;
    if (fraction) *fraction = r.fraction;
}

}  // extern "C"
