// Datekeys expanded into the dates that can touch a series: holidays, n-th
// weekdays, seasons of the seasonal intervals, observation seasons and the
// seasons of custom intervals; Sunday-based week numbers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dummy_support.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/events_holidays.h"
#include "kalends/interval.h"
#include "model_support.h"

namespace kalends::events::dummy {

namespace {

// Seconds in a day: converts day numbers to datetime seconds and back (floor of seconds / kDay
// gives the day).
constexpr double kDay = 86400;
// Message catalogue whose entry at an intInfo row's base holds the text of that row's seasonal
// interval, as catalogue_interval reads it.
constexpr int32_t kCatalogue = 883;

// Retail weeks before each month of a retail year.
constexpr int32_t kR445[12] = {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47};
constexpr int32_t kR454[12] = {0, 4, 9, 13, 17, 22, 26, 30, 35, 39, 43, 48};
constexpr int32_t kR544[12] = {0, 5, 9, 13, 18, 22, 26, 31, 35, 39, 44, 48};

// Picks the cumulative week table of a retail code: both the month and the quarter codes of a
// pattern share one table, and any other code falls through to the 5-4-4 table.
const int32_t* retail_table(int32_t code) {
    switch (code) {
        case kIntR445Mon: case kIntR445Qtr: return kR445;
        case kIntR454Mon: case kIntR454Qtr: return kR454;
        default: return kR544;
    }
}

// Finds the intInfo row whose seasonal codes base + 1 .. base + count hold flag, scanning the 17
// rows in order; -1 when no row does. For a row {base, 4, code}, flags base + 1 through base + 4
// match it.
int32_t season_row_of(int64_t flag) {
    for (int32_t r = 0; r < 17; ++r)
        if (flag >= intInfo[r][0] + 1 && flag <= intInfo[r][0] + intInfo[r][1]) return r;
    return -1;
}

// Clears the descriptor first so a failed parse leaves no stale fields; length -1 passes the name
// as NUL-terminated text.
bool parse(const char* name, IntervalDescriptor* out) {
    *out = IntervalDescriptor{};
    return zintstr(name, -1, out) == 0;
}

// The catalogue's name of a seasonal interval (message base) as a C text.
bool catalogue_interval(int32_t base, char* out, int32_t room) {
    // Trailing blanks of the catalogue text are dropped; an empty text or one that leaves no room
    // for the NUL fails.
    const char* text = nullptr;
    int64_t length = 0;
    if (wkread(kCatalogue, base, &text, &length) != 0 || text == nullptr) return false;
    while (length > 0 && text[length - 1] == ' ') --length;
    if (length <= 0 || length >= room) return false;
    std::memcpy(out, text, static_cast<size_t>(length));
    out[length] = '\0';
    return true;
}

// Where the dates go: a block of room doubles, the count kept so far.
struct Dates {
    // Block of doubles from the pool; keep never writes past room, so dates beyond it are silently
    // dropped.
    double* block = nullptr;
    int64_t room = 0;
    int64_t count = 0;

    void keep(double d) {
        if (count < room) block[count++] = d;
    }
    // Drops missing dates and any outside [low, high], bounds included.
    void keep_in(double d, double low, double high) {
        if (!is_missing(d) && d >= low && d <= high) keep(d);
    }
};

// A seasonal interval's copy for the expansion: the pulse interval when it
// has the code, else the series interval when it has it, else a fallback;
// copies get date units.
IntervalDescriptor interval_for(uint8_t code, const EventQualifiers* q, const SeriesSpan* span,
                                const char* fallback) {
    // The copy keeps the pulse's or the series' shift and multiplier, so seasons line up with the
    // intervals actually in use; only the fallback text is parsed fresh.
    IntervalDescriptor d{};
    if (q != nullptr && q->pulse.code == code) {
        d = q->pulse;
        d.units = 'd';
    } else if (series_interval(span).code == code) {
        d = series_interval(span);
        d.units = 'd';
    } else {
        parse(fallback, &d);
    }
    return d;
}

// Every x = zintnx2(step, low, i), i = 0, 1, ..., that lies in [low, high].
void walk(const IntervalDescriptor& step, double low, double high, Dates* out) {
    // Step 0 gives the start of the interval holding low, which may lie before low; keep_in skips
    // it and the loop goes on. The loop ends on a missing step, a step past high, or a full block.
    for (double i = 0;; ++i) {
        const double x = zintnx2(&step, low, i);
        if (is_missing(x) || x > high || out->count >= out->room) break;
        out->keep_in(x, low, high);
    }
}

// Calendar edges in days that a window takes on a side whose count is 0 or that steps past the
// calendar.
constexpr double kFirstDay = -138061;
constexpr double kLastDay = 6589335;
// Predefined holiday codes: the 25 rows of datekeyname are codes 20 through 44.
constexpr int64_t kFirstHolidayCode = 20;
constexpr int64_t kLastHolidayCode = 44;


struct SeriesWindow {
    // B and E bound the window in days; Bs and Es are the same bounds in seconds, or observation
    // numbers on an observation series.
    double B = 0, E = 0;     // days (observation numbers on an observation series)
    double Bs = 0, Es = 0;   // seconds (observation numbers)
    // Calendar years to expand yearly datekeys over, widened by ISO week years.
    int64_t y1 = 0, y2 = 0;  // year range
};

// The first and last day of the series widened so that every date whose
// effect touches the series lies inside: an after window reaches A - 1
// intervals past its date, a before window F - 1 intervals ahead, a shifted
// event acts shift intervals later. A side whose count is 0 runs to the edge
// of the series, so it takes the edge of the calendar on the other side.
int32_t series_window(const SeriesSpan* span, const EventQualifiers* q, SeriesWindow* w) {
    const IntervalDescriptor& S = series_interval(span);
    const bool custom = S.code == kIntCustom;
    const bool obs = S.code == kIntObs;
    // The first time ID of the series; without it no window can be formed.
    const double first = base_time_id(span);
    if (is_missing(first)) return kNoWindow;
    bool begin_moves = true, end_moves = true;
    // Beginning of the first observation's interval. A custom interval may answer the special
    // missing .M; the first time ID is then used as is and the begin bound never moves again.
    double b = zintnx3(&S, "Begin", nullptr, first, 0);
    if (is_missing(b)) {
        if (!(custom && is_special_missing(b, 'M'))) return kNoWindow;
        b = first;
        begin_moves = false;
    }
    // End of the last observation's interval, observations - 1 intervals after b. A custom .I
    // answer fixes the end bound in place.
    double e = zintnx3(&S, "End", nullptr, b, static_cast<double>(span->observations - 1));
    if (is_missing(e)) {
        if (!(custom && is_special_missing(e, 'I'))) return kNoWindow;
        e = zintnx3(&S, "Begin", nullptr, e, 0);
        end_moves = false;
        if (is_missing(e)) return kNoWindow;
    }
    // Datetime series: day bounds by flooring the seconds.
    if (S.units == 's') {
        w->B = std::floor(b / kDay), w->E = std::floor(e / kDay), w->Bs = b, w->Es = e;
    } else if (obs || S.units == 'o') {
        w->B = w->Bs = b, w->E = w->Es = e;
    } else {
        // Date series: seconds from days; on a non-custom interval the end then moves to the last
        // second of its interval through the datetime End alignment.
        w->Bs = kDay * b, w->Es = kDay * e;
        if (custom) {
            // A custom table of days: its last day ends a second before the next.
            w->Es += kDay - 1;
        } else if (end_moves) {
            IntervalDescriptor T = S;
            T.units = 's';
            const double last = zintnx3(&T, "End", nullptr, w->Es, 0);
            if (is_missing(last)) {
                if (!(custom && is_special_missing(last, 'I'))) return kNoWindow;
                end_moves = false;
            } else {
                w->Es = last;
            }
        }
    }
    bool begin_edge = false, end_edge = false;
    if (q != nullptr) {
        // Steps by the pulse when its code is above OBS, else by the series interval; stepping is
        // in seconds except for a custom table of days or an observation series.
        IntervalDescriptor P = q->pulse.code > kIntObs ? q->pulse : S;
        const bool custom_p = P.code == kIntCustom;
        // A custom table of days is stepped by days, the bound kept in seconds.
        const bool custom_days = custom_p && P.units == 'd' && !obs;
        if (!custom_days) P.units = obs ? 'o' : 's';
        // Converts a day answer of a custom day table to seconds; End takes the day's last second,
        // so day 10 with End gives 10 * 86400 + 86399 = 950399.
        const auto in_seconds = [&](double r, const char* align) {
            return !custom_days || is_missing(r) ? r : align[0] == 'E' ? r * kDay + kDay - 1 : r * kDay;
        };
        // Moves a bound n intervals of P. Non-custom failures answer false; on a custom interval
        // the bound stops moving, stays put on the stop special missing, else goes to the table's
        // first or last interval.
        auto step = [&](bool* moves, double* bound, const char* align, int64_t n, char stop) {
            if (!*moves) return true;
            const double from = custom_days ? std::floor(*bound / kDay) : *bound;
            const double r = in_seconds(zintnx3(&P, align, nullptr, from, static_cast<double>(n)), align);
            if (!is_missing(r)) {
                *bound = r;
                return true;
            }
            if (!custom_p) return false;
            *moves = false;
            if (is_special_missing(r, stop)) return true;
            // A step further out of the table stops at its first or last interval.
            const double edge = in_seconds(custom_edge(P, align, n > 0), align);
            if (is_missing(edge)) return false;
            *bound = edge;
            return true;
        };
        // A window wider than the calendar reaches its edge, as a count of 0.
        bool begin_wide = false, end_wide = false;
        // Begin moves 1 - after intervals: with after = 3 it goes back 2 intervals, since an event
        // 2 intervals before the series still has its third after-interval on the first
        // observation. Custom and observation series cannot go wider.
        if (q->after != 0 && !step(&begin_moves, &w->Bs, "Begin", 1 - q->after, 'M')) {
            if (custom_p || obs) return kNoWindow;
            begin_wide = true;
        }
        // End moves before - 1 intervals: with before = 4 it goes 3 intervals ahead.
        if (q->before != 0 && !step(&end_moves, &w->Es, "End", q->before - 1, 'I')) {
            if (custom_p || obs) return kNoWindow;
            end_wide = true;
        }
        // Both bounds move back by the shift: with shift 2, an event dated 2 intervals before the
        // series begin acts on its first observation.
        if (!step(&begin_moves, &w->Bs, "Begin", -q->shift, 'M')) return kNoWindow;
        if (!step(&end_moves, &w->Es, "End", -q->shift, 'I')) return kNoWindow;
        // Counts of 0: the calendar's edges on a dated series; on an
        // observation series its own numbering's, so that a shift never
        // drops an occurrence on one of its observations.
        if (!obs) {
            // On dated series a count of 0 or a window too wide pins that side to the calendar
            // edge, replacing any stepped bound.
            begin_edge = q->after == 0 || begin_wide;
            end_edge = q->before == 0 || end_wide;
            if (begin_edge) w->Bs = kFirstDay * kDay;
            if (end_edge) w->Es = (kLastDay + 1) * kDay - 1;
        } else {
            // Counts of 0 on an observation series keep at least the series' own first and last
            // observation.
            if (q->after == 0) w->Bs = std::min(w->Bs, b);
            if (q->before == 0) w->Es = std::max(w->Es, e);
        }
    }
    if (obs) {
        w->B = w->Bs, w->E = w->Es;
        return 0;
    }
    w->B = std::floor(w->Bs / kDay), w->E = std::floor(w->Es / kDay);
    // Year range from both the calendar year and the ISO (V) week year of each bound: a day early
    // in January may belong to week 53 of the year before, so lo takes the earlier and hi the
    // later year.
    const double y1 = zyear(w->B), y2 = zyear(w->E);
    if (is_missing(y1) || is_missing(y2)) return kNoWindow;
    double lo = std::trunc(y1), hi = std::trunc(y2);
    double year = 0, week = 0, weekday = 0;
    // An edge bound is already the calendar's edge, so its week year is not read.
    if (!begin_edge) {
        const int32_t status = zidywdd("V", 0, &year, &week, &weekday, w->B);
        if (status != 0) return status;
        lo = std::min(lo, std::trunc(year));
    }
    if (!end_edge) {
        const int32_t status = zidywdd("V", 0, &year, &week, &weekday, w->E);
        if (status != 0) return status;
        hi = std::max(hi, std::trunc(year));
    }
    w->y1 = trunc64(lo), w->y2 = trunc64(hi);
    return 0;
}

// Week number test of the WEEK seasons: kept when the date's week (Sunday
// based on weekday w, week 53 kept) is k.
int32_t week_test(int32_t w, double d, int32_t k, bool trace, bool* keep) {
    double week = 0, year = 0;
    const int32_t status = zweekyr(w, &week, &year, 1, d);
    *keep = status == 0 && week == k;
    if (!*keep && trace && k <= 52) xpsprn("error tstweek=%f week=%d", week, k);
    return status;
}

// ISO week of a day, -1 when it cannot be read.
int32_t iso_week(double d) {
    double year = 0, week = 0, weekday = 0;
    if (zidywdd("V", 0, &year, &week, &weekday, d) != 0) return -1;
    return trunc32(week);
}

}  // namespace

}  // namespace kalends::events::dummy

using namespace kalends;
using namespace kalends::events;
using namespace kalends::events::dummy;

extern "C" {

// Routes by flag: 101 .. 100 + seasons on an observation series, holidays 20..44, n-th weekdays
// 9000..9419, other codes below 100 unresolved, and any other code through its intInfo row. Dates
// come from the pool.
double* ZTSEVDatekey2Dates(int64_t flag, const EventQualifiers* q, const SeriesSpan* span,
                           int64_t* count_out, int32_t* kind_out, MemoryPool* pool, int32_t* status_out) {
    DateOutputs outputs(count_out, kind_out, status_out, false);
    int64_t* const count = outputs.count;
    int32_t* const kind = outputs.kind;
    int32_t* const status = outputs.status;
    if (pool == nullptr) return outputs.fail(kNoPool);
    if (span == nullptr) return outputs.fail(kNoWindow);
    const IntervalDescriptor& S = series_interval(span);
    const bool obs = S.code == kIntObs;
    // Series with no interval or with OBS take only observation season codes 100..200.
    if ((S.code == kIntNone || obs) && !(flag >= 100 && flag <= 200)) return outputs.fail(kNoDatesHere);
    SeriesWindow w;
    *status = series_window(span, q, &w);
    if (*status != 0) return nullptr;

    // Room and year range.
    const int32_t seasons = span->interval.nseasons;
    int64_t room = 0;
    int32_t row = -1;
    IntervalDescriptor season{};
    if (obs) {
        // Observation seasons: one per cycle of the window plus 3; a window 0..23 with 4 seasons
        // gives 24 / 4 + 3 = 9.
        const double width = std::trunc(w.E + 1 - w.B);
        room = (seasons > 0 ? trunc64(width) / seasons : trunc64(width)) + 3;
    } else if (flag < 100 || (flag >= 9000 && flag <= 9419)) {
        // Holidays and n-th weekdays give at most one date per year of the range.
        room = w.y2 - w.y1 + 1;
    } else {
        // Seasonal codes: the season interval counted across the window plus 3, in days or seconds
        // by its units; codes 5300..5399 get twice that.
        row = season_row_of(flag);
        if (row < 0) {
            *status = kUnresolved;
            return nullptr;
        }
        IntervalDescriptor D{};
        zintic(intInfo[row][2], &D);
        int32_t cycle = 0;
        *status = zintsea(&D, &season, &cycle, w.B);
        if (*status != 0) return nullptr;
        double span_count = missing();
        if (season.units == 'd') span_count = zintck2(&season, w.B, w.E);
        if (season.units == 's') span_count = zintck2(&season, w.Bs, w.Es);
        room = is_missing(span_count) ? 0 : trunc64(span_count) + 3;
        if (flag >= 5300 && flag <= 5399) room *= 2;
    }
    // No room: null comes back while the status stays 0.
    if (room < 1) return nullptr;
    Dates out;
    out.room = room;
    out.block = static_cast<double*>(model::allocate(pool, room * static_cast<int64_t>(sizeof(double)), 9));

    if (obs) {
        // Observation seasons: one cycle of seasons more on each side.
        if (!(flag >= 101 && flag <= 100 + static_cast<int64_t>(seasons))) {
            *status = kUnresolved;
        } else {
            char name[48];
            IntervalDescriptor D{}, D2{};
            // OBSn and OBSn.k with k = (flag - 100) % seasons + 1: with 4 seasons flag 101 gives
            // OBS4.2 and flag 104 gives OBS4.1.
            std::snprintf(name, sizeof name, "OBS%d", seasons);
            const bool ok = parse(name, &D);
            std::snprintf(name, sizeof name, "OBS%d.%d", seasons,
                          static_cast<int32_t>((flag - 100) % seasons) + 1);
            if (ok && parse(name, &D2)) {
                // One whole cycle before B and one after E, so seasons whose effect reaches in
                // from outside are kept.
                const double low = zintnx3(&D, "Begin", nullptr, w.B, -1);
                const double high = zintnx3(&D, "End", nullptr, w.E, 1);
                if (!is_missing(low) && !is_missing(high)) walk(D2, low, high, &out);
            }
            *kind = kEvKindObs;
        }
    } else if (flag >= kFirstHolidayCode && flag <= kLastHolidayCode) {
        *kind = kEvKindDate;
        // One holiday date per year; zholidat answers missing for a year it cannot give, and
        // keep_in drops it.
        for (int64_t y = w.y1; y <= w.y2; ++y)
            out.keep_in(zholidat(static_cast<uint32_t>(flag), static_cast<double>(y)), w.B, w.E);
    } else if (flag >= 9000 && flag <= 9419) {
        // Flag 9000 + 35 * (month - 1) + 5 * (weekday - 1) + (n - 1): 9089 decodes to month 3,
        // weekday 4, n 5 (the last one).
        const int64_t r = flag - 9000;
        const int32_t month = static_cast<int32_t>(r / 35 + 1);
        const int32_t weekday = static_cast<int32_t>((r % 35) / 5 + 1);
        const int32_t n = static_cast<int32_t>(r % 5 + 1);
        *kind = kEvKindDate;
        for (int64_t y = w.y1; y <= w.y2; ++y)
            out.keep_in(znwdomon(weekday, n, month, static_cast<double>(y)), w.B, w.E);
    } else if (flag < 100) {
        *status = kUnresolved;
    } else {
        // Interval code of the row and the season number k within it.
        const int32_t code = intInfo[row][2];
        const int64_t k = flag - intInfo[row][0];
        *kind = kEvKindDate;
        // [B', E']: the window widened to whole intervals of D.
        auto widened = [&](const IntervalDescriptor& D, double low, double high, double* lo, double* hi) {
            *lo = zintnx3(&D, "Begin", nullptr, low, 0);
            *hi = zintnx3(&D, "End", nullptr, high, 0);
            return !is_missing(*lo) && !is_missing(*hi);
        };
        double lo = 0, hi = 0;
        switch (code) {
            case kIntSemiyear:
            case kIntQtr: {
                const bool half = code == kIntSemiyear;
                const IntervalDescriptor D = interval_for(static_cast<uint8_t>(code), q, span,
                                                          half ? "SEMIYEAR.1" : "QTR");
                // Start month of the season from the interval's shift; each next flag moves it 3
                // months (6 for halves), and a remainder of 0 stands for month 12.
                const int64_t t = half ? D.shift + 6 * flag - 1205 : D.shift + 3 * flag - 1202;
                const int32_t month = static_cast<int32_t>(t % 12 == 0 ? 12 : t % 12);
                if (widened(D, w.B, w.E, &lo, &hi))
                    for (int64_t y = w.y1; y <= w.y2; ++y)
                        out.keep_in(zintnx2(&D, zmdy(month, 1, static_cast<double>(y)), 0), lo, hi);
                break;
            }
            case kIntMonth: {
                IntervalDescriptor D{};
                if (parse("MONTH", &D) && widened(D, w.B, w.E, &lo, &hi))
                    for (int64_t y = w.y1; y <= w.y2; ++y)
                        out.keep_in(zmdy(static_cast<double>(k), 1, static_cast<double>(y)), lo, hi);
                break;
            }
            case kIntSemimonth:
            case kIntTenday:
            case kIntHour:
            case kIntMinute:
            case kIntSecond: {
                const bool seconds = code == kIntHour || code == kIntMinute || code == kIntSecond;
                char base[40], name[64];
                IntervalDescriptor D{}, D2{};
                // The interval name comes from the catalogue text of the row's base, then the
                // season interval from that text, the row's season count and k.
                if (!catalogue_interval(intInfo[row][0], base, sizeof base) || !parse(base, &D)) break;
                std::snprintf(name, sizeof name, "%s%d.%d", base, intInfo[row][1], static_cast<int32_t>(k));
                if (!parse(name, &D2)) break;
                // Hour, minute and second seasons are walked in seconds and give datetimes.
                if (seconds) {
                    *kind = kEvKindDatetime;
                    if (widened(D, w.Bs, w.Es, &lo, &hi)) walk(D2, lo, hi, &out);
                } else if (widened(D, w.B, w.E, &lo, &hi)) {
                    walk(D2, lo, hi, &out);
                }
                break;
            }
            case kIntDay: {
                IntervalDescriptor D{};
                char name[8] = "WEEK.0";
                // Day seasons are weekdays: WEEK.k with k written as one digit.
                name[5] = static_cast<char>('0' + k);
                if (!parse(name, &D)) break;
                if (widened(D, w.B, w.E, &lo, &hi)) walk(D, lo, hi, &out);
                break;
            }
            case kIntWeek:
            case kIntWeekV: {
                const bool iso = code == kIntWeekV;
                const IntervalDescriptor D = interval_for(static_cast<uint8_t>(code), q, span,
                                                          iso ? "WEEKV.1" : "WEEK.1");
                // First weekday of the weeks from D's shift (1 Sunday .. 7 Saturday).
                const int32_t first_day = D.shift + 1;
                const int32_t kk = static_cast<int32_t>(k);
                for (int64_t y = w.y1; y <= w.y2; ++y) {
                    const auto yy = static_cast<int32_t>(y);
                    if (iso) {
                        // ISO weeks: week kk begins 7 * (kk - 1) days after week 1; week 53 is the
                        // interval holding the day before week 1, and only a day whose ISO week is
                        // kk is kept.
                        const double start = ziddywd(yy, 1, first_day);
                        if (is_missing(start)) continue;
                        const double d = kk == 53 ? zintnx2(&D, start - 1, 0) : start + 7.0 * (kk - 1);
                        if (iso_week(d) == kk) out.keep(d);
                        continue;
                    }
                    bool keep = false;
                    if (kk == 53) {
                        // Non-ISO week 53: the week holding 31 December, kept when zweekyr (week
                        // 53 kept) says so.
                        const double d = zintnx2(&D, zmdy(12, 31, static_cast<double>(y)), 0);
                        *status = week_test(first_day, d, kk, false, &keep);
                        if (keep) out.keep(d);
                        continue;
                    }
                    // Week kk counts from the year's first first_day in January; for week 1 the
                    // week before is also tried as week 53 of the year before. Each test's status
                    // replaces the last.
                    const double jan = znwdomon(first_day, 1, 1, static_cast<double>(y));
                    if (is_missing(jan)) continue;
                    const double d = jan + 7.0 * (kk - 1);
                    *status = week_test(first_day, d, kk, true, &keep);
                    if (keep) out.keep(d);
                    if (kk == 1) {
                        *status = week_test(first_day, d - 7, 53, false, &keep);
                        if (keep) out.keep(d - 7);
                    }
                }
                break;
            }
            default: {  // retail months and quarters
                // Retail seasons take the pulse or series interval with its shift when their code
                // matches, else the code's default descriptor.
                const bool quarter = code == kIntR445Qtr || code == kIntR454Qtr || code == kIntR544Qtr;
                IntervalDescriptor fallback{};
                zintic(code, &fallback);
                IntervalDescriptor D = fallback;
                if (q != nullptr && q->pulse.code == code) {
                    D = q->pulse;
                    D.units = 'd';
                } else if (series_interval(span).code == code) {
                    D = series_interval(span);
                    D.units = 'd';
                }
                int64_t entry = k;
                if (quarter) {
                    // Quarter k begins in month (shift + 3k - 2) mod 12, 0 read as 12: shift 0 and
                    // k 2 give month 4.
                    const int64_t m = (D.shift + 3 * k - 2) % 12;
                    entry = m == 0 ? 12 : m;
                }
                if (k == 0 || entry < 1 || entry > 12) {
                    *status = kUnresolved;
                    break;
                }
                // Week number that begins the month: entry 4 of 4-4-5 gives 13 weeks before, so
                // week 14.
                const int32_t week = retail_table(code)[entry - 1] + 1;
                if (widened(D, w.B, w.E, &lo, &hi))
                    for (int64_t y = w.y1; y <= w.y2; ++y)
                        out.keep_in(zintnx2(&D, ziddywd(static_cast<int32_t>(y), week, 1), 0), lo, hi);
                break;
            }
        }
    }
    // On any failure the block goes back to the pool and no dates are returned.
    if (*status != 0) {
        model::release(pool, out.block);
        return nullptr;
    }
    *count = out.count;
    return out.block;
}

// Seasons of a custom interval: k = flag - 10000; the interval is named by the datekey text up to
// its first underscore. Each custom interval over the window is indexed and the beginnings of
// those with index k are returned.
double* ZTSEVCustDatekey2Dates(int64_t flag, const EventQualifiers* q, const SeriesSpan* span,
                               int64_t* count_out, int32_t* kind_out, MemoryPool* pool, DatekeyName name,
                               int32_t* status_out) {
    DateOutputs outputs(count_out, kind_out, status_out, false);
    int64_t* const count = outputs.count;
    int32_t* const kind = outputs.kind;
    if (pool == nullptr) return outputs.fail(kNoPool);
    if (span == nullptr) return outputs.fail(kNoWindow);
    const int64_t k = flag - 10000;
    const IntervalDescriptor& S = series_interval(span);
    double b = zintnx3(&S, "Begin", nullptr, base_time_id(span), 0);
    double e = zintnx3(&S, "End", nullptr, b, static_cast<double>(span->observations - 1));
    if (is_missing(b) || is_missing(e)) return outputs.fail(kNoWindow);
    int32_t length = 0;
    while (length < 32 && name.text[length] != '_') ++length;
    ExtendedIntervalDescriptor custom{};
    if (length == 32 || length == 0 || zintstr(name.text, length, &custom.interval) != 0 ||
        custom.interval.code != kIntCustom)
        return outputs.fail(kUnresolved);
    // Counts of 0 reach the custom calendar's first or last interval.
    if (q != nullptr && S.units == custom.interval.units) {
        const IntervalDescriptor& C = custom.interval;
        const double first = q->after == 0 ? custom_edge(C, "Begin", false) : missing();
        const double last = q->before == 0 ? custom_edge(C, "End", true) : missing();
        if (!is_missing(first) && first < b) b = first;
        if (!is_missing(last) && last > e) e = last;
    }
    const double total = zintck2(&custom.interval, b, e);
    if (is_missing(total) || total < 0) return outputs.fail(kNoDatesHere);
    const int64_t N = trunc64(total);
    // Season index of each of the N + 1 intervals, -1 where none, counted for matches before the
    // dates are allocated.
    auto* found = static_cast<int32_t*>(model::allocate(pool, (N + 1) * 4, 9));
    int64_t matches = 0;
    for (int64_t j = 0; j <= N; ++j) {
        const double s = customINTINDEX(&custom, b, static_cast<double>(j));
        found[j] = is_missing(s) ? -1 : trunc32(s);
        if (!is_missing(s) && static_cast<int64_t>(found[j]) == k) ++matches;
    }
    double* dates = nullptr;
    if (matches > 0) {
        dates = static_cast<double*>(model::allocate(pool, matches * 8, 9));
        for (int64_t j = 0; j <= N; ++j)
            if (static_cast<int64_t>(found[j]) == k)
                dates[(*count)++] = zintnx3(&custom.interval, "Begin", nullptr, b, static_cast<double>(j));
        char format[kFormatNameRoom];
        int16_t flength = 0, w1 = 0, w2 = 0;
        // Kind is datetime when the custom interval's format is a datetime format, else date.
        zintfmt(&custom.interval, format, &flength, &w1, &w2);
        *kind = zfmttype(format, flength) == kEvKindDatetime ? kEvKindDatetime : kEvKindDate;
    }
    model::release(pool, found);
    // Releases the custom table reference that zintstr left in the descriptor.
    zcintcReleaseRef(custom.custom_table);
    return dates;
}

// Fractional week of date in its year plus *year, so a caller passing -1 measures from the year
// before. lead is the days since the last first_weekday: with j1 + 9 on weekday 3 and
// first_weekday 1, lead 2 gives (9 + 7 - 2) / 7 = 2.
int32_t weekfrac(int32_t first_weekday, double* week, double* year, double date) {
    const double y = zyear(date);
    if (is_missing(y)) return kCannotPlace;
    *year = *year + y;
    const double j1 = zmdy(1, 1, *year);
    const double wd = zwekday(date);
    if (is_missing(j1) || is_missing(wd)) return kCannotPlace;
    const double lead = std::fmod(wd - first_weekday + 7, 7);
    *week = (date - j1 + 7 - lead) / 7;
    return 0;
}

// Whole week and its year: week 53 becomes week 1 of the next year unless keep53; week 0 is
// measured again from the year before, whose 53 also folds to 1 of this year unless keep53.
int32_t zweekyr(int32_t first_weekday, double* week, double* year, int32_t keep53, double date) {
    double w = 0, y = 0;
    const int32_t status = weekfrac(first_weekday, &w, &y, date);
    if (status != 0) return status;
    const double b = std::floor(w);
    if (b == 53 && keep53 == 0) {
        *week = 1;
        *year = y + 1;
    } else if (b == 0) {
        double c = 0, p = -1;
        const int32_t again = weekfrac(first_weekday, &c, &p, date);
        if (again != 0) return again;
        c = std::floor(c);
        if (c == 53 && keep53 == 0) {
            *week = 1;
            *year = y;
        } else {
            *week = c;
            *year = p;
        }
    } else {
        *week = b;
        *year = y;
    }
    return 0;
}

}  // extern "C"
