// Seasonal positions of runs of consecutive intervals.
#include <cmath>
#include <cstdint>
#include <limits>

#include "kalends/int_math.h"
#include "kalends/interval.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/interval/units.h"
#include "kalends/seasonal_index.h"
#include "kalends/shell.h"

namespace {

using kalends::floor_mod;
using kalends::is_missing;
using kalends::interval::Units;
using kalends::interval::units_of;

// A shift of 83 on WEEK or WEEKV marks plain weeks counted in multiples of
// the interval, without the neighbour test for a colliding 53rd week.
constexpr int32_t kFixedWeekShift = 83;

void clear(int32_t* p, int32_t n) {
    for (int32_t i = 0; i < n; ++i) p[i] = 0;
}

IntervalDescriptor plain(const char* base, bool dt) {
    char name[16] = {};
    int32_t n = 0;
    if (dt) {
        name[n++] = 'D';
        name[n++] = 'T';
    }
    for (const char* c = base; *c != 0 && n < 15; ++c) name[n++] = *c;
    IntervalDescriptor d{};
    zintstr(name, n, &d);
    return d;
}

// Positions of weekly intervals in week-years: weeks counted from the week
// that holds the year's fourth day; a 53rd week that collides with the next
// year's first position gets position `collision` (0 when it exceeds seasons).
int32_t week_positions(const IntervalDescriptor& interval, int32_t collision, int32_t n, int32_t* out,
                       int32_t seasons, double x) {
    const bool dt = units_of(interval) == Units::kSeconds;
    const bool iso = interval.code == kIntWeekV;
    const bool fixed = interval.shift == kFixedWeekShift;
    const IntervalDescriptor week = fixed ? plain(iso ? "WEEKV" : "WEEK", dt) : interval;
    const IntervalDescriptor year = plain(fixed && iso ? "YEARV" : "YEAR", dt);
    const double fourth = dt ? 259200.0 : 3.0;  // the year's fourth day, from its first
    const double multiplier = interval.multiplier > 1 ? interval.multiplier : 1;
    const int32_t collide = seasons < collision ? 0 : collision;

    // Position of the week holding h.
    auto position = [&](double h, int64_t* position_out) {
        if (is_missing(h)) return false;
        const double this_year = zintnx2(&year, h, 0);
        const double next_year = zintnx2(&year, h, 1);
        if (is_missing(this_year)) return false;
        const double first = zintnx2(&week, this_year + fourth, 0);
        if (is_missing(first)) return false;
        // The calendar's last year has no next one: its weeks count from its own first week.
        const bool last_year = is_missing(next_year);
        const double next_first = last_year ? next_year : zintnx2(&week, next_year + fourth, 0);
        if (!last_year && is_missing(next_first)) return false;
        const double weeks = zintck2(&week, !last_year && next_first <= h ? next_first : first, h);
        if (is_missing(weeks)) return false;
        if (fixed) {
            const int64_t p = kalends::trunc64(weeks / multiplier);
            *position_out = (p < 0 || p >= seasons) ? collide : p;
        } else {
            *position_out = floor_mod(kalends::trunc64(weeks), seasons);
        }
        return true;
    };

    int64_t previous = 0;
    for (int32_t i = 0; i < n; ++i) {
        int64_t p = 0;
        if (!position(zintnx2(&interval, x, i), &p)) {
            clear(out, n);
            return -1;
        }
        out[i] = static_cast<int32_t>(p);
        if (!fixed) {
            if (i == 0) {
                int64_t q = 0;
                if (position(zintnx2(&interval, x, 1), &q) && q == p) out[0] = collide;
            } else if (p == previous) {
                out[i - 1] = collide;
            }
        }
        previous = p;
    }
    return 0;
}

// One call of zintscd or zintscd2: the record, the rules that apply and where
// the positions go.
class PositionRun {
public:
    PositionRun(ExtendedIntervalDescriptor* record, bool extended, int32_t start, int32_t n, int32_t* out,
                int32_t* seasons, double x)
        : record_(record),
          extended_(extended),
          start_(start),
          n_(n),
          out_(out),
          seasons_(*seasons),
          requested_(*seasons),
          x_(x),
          interval_(record->interval),
          given_(record->season),
          season_(extended && given_ != nullptr ? given_ : &local_) {}

    int32_t run();

private:
    int32_t finish(int32_t rc);
    int32_t none(int32_t rc) {
        clear(out_, n_);
        return finish(rc);
    }
    bool is_week() const { return interval_.code == kIntWeek || interval_.code == kIntWeekV; }
    int32_t find_cycle(int32_t* cycle_count);
    int32_t custom_positions();
    int32_t first_position(int32_t cycle_status, int64_t* first);

    ExtendedIntervalDescriptor* record_;
    bool extended_;       // zintscd2's rules
    int32_t start_;       // kScd* code, or the position of a colliding 53rd week
    int32_t n_;
    int32_t* out_;
    int32_t& seasons_;    // requested on entry (below 0: the cycle's); the number used
    int32_t requested_;
    double x_;
    IntervalDescriptor interval_;
    ExtendedIntervalDescriptor local_{};
    ExtendedIntervalDescriptor* given_;   // the record's own season record
    ExtendedIntervalDescriptor* season_;  // where the cycle is built
};

// Drops the custom table the record took and gives it back its season record.
int32_t PositionRun::finish(int32_t rc) {
    if (record_->custom_table != nullptr) {
        zcintcReleaseRef(record_->custom_table);
        record_->custom_table = nullptr;
    }
    if (extended_) record_->season = given_;
    return rc;
}

// The seasonal cycle: a seasonality result (kSeason*) and the number of
// intervals in the cycle.
int32_t PositionRun::find_cycle(int32_t* cycle_count) {
    const bool week = is_week();
    int32_t k = 0;
    int32_t status = kSeasonOk;
    if (extended_ && given_ != nullptr) {
        k = record_->nseasons;
    } else if (start_ == kScdMultiplied && (week || !extended_ || seasons_ > 0)) {
        k = (week && seasons_ <= 0) ? 52 : seasons_;
        status = zintmult(record_, k, season_, week ? (kMultRecompute | kMultNoFold) : (kMultRecompute | kMultPrefer));
        if (extended_ && status == kSeasonOk) record_->nseasons = k;
    } else if (extended_) {
        record_->season = season_;
        status = zintsea_set(record_, season_, nullptr, x_);
        k = record_->nseasons;
    } else {
        status = zintsea(&record_->interval, &season_->interval, &k, x_);
    }
    *cycle_count = k;
    return status;
}

// A custom interval without a requested number of seasons: each position is
// the interval's own SEASON less 1.
int32_t PositionRun::custom_positions() {
    for (int32_t i = 0; i < n_; ++i) {
        const double s = customINTINDEX(record_, x_, i);
        if (is_missing(s)) return none(1);
        const int32_t season = kalends::trunc32(s);  // the most negative value when out of range
        if (season == std::numeric_limits<int32_t>::min()) return none(1);
        out_[i] = season - 1;
    }
    return finish(0);
}

// Position of the interval holding x in its cycle, unwrapped: 0 or the
// answer to give with the positions cleared.
int32_t PositionRun::first_position(int32_t cycle_status, int64_t* first) {
    const bool obs = units_of(interval_) == Units::kObservations;
    *first = 0;
    if (interval_.code == kIntCustom) {
        const double s = customINTINDEX(record_, x_, 0);
        if (is_missing(s)) {
            if (requested_ < 2) return 1;
        } else {
            *first = static_cast<int64_t>(kalends::trunc32(s)) - 1;
        }
    } else if (!obs && cycle_status != kSeasonNoCycle) {
        const double cycle_start = zintnx2(&season_->interval, x_, 0);
        const double own_start = is_missing(cycle_start) ? cycle_start : zintnx2(&interval_, cycle_start, 0);
        if (is_missing(cycle_start) || is_missing(own_start)) return -1;
        // The first interval that begins inside the cycle.
        const double inside = own_start < cycle_start ? zintnx2(&interval_, cycle_start, 1) : own_start;
        const double c = zintck2(&interval_, inside, x_);
        if (is_missing(c)) return -1;
        *first = kalends::trunc64(c);
    }
    return 0;
}

int32_t PositionRun::run() {
    // The number of seasons.
    int32_t cycle_status = kSeasonOk;
    if (units_of(interval_) == Units::kObservations) {
        if (seasons_ < 2) return none(1);
    } else {
        int32_t cycle_count = 0;
        cycle_status = find_cycle(&cycle_count);
        if (cycle_status == kSeasonRefused) return none(-1);
        if (cycle_status == kSeasonOk && cycle_count > 1) {
            if (seasons_ < 1) seasons_ = cycle_count;
        } else if (seasons_ < 2) {
            return none(1);
        }
        if (start_ >= 0 && is_week()) return finish(week_positions(interval_, start_, n_, out_, seasons_, x_));
        if (interval_.code == kIntCustom && requested_ < 0) return custom_positions();
    }

    // The positions: counted on from the first, wrapped into the cycle.
    int64_t first = 0;
    if (const int32_t rc = first_position(cycle_status, &first); rc != 0) return none(rc);
    if (interval_.code == kIntWeekV && first >= seasons_) first = start_;
    const int64_t modulus = seasons_ < 1 ? 1 : seasons_;
    const bool unwrapped = extended_ && start_ == kScdUnwrapped;
    for (int32_t i = 0; i < n_; ++i) {
        const int64_t p = unwrapped ? first + i : floor_mod(first + i, modulus);
        if (p < std::numeric_limits<int32_t>::min() || p > std::numeric_limits<int32_t>::max()) return none(-1);
        out_[i] = static_cast<int32_t>(p);
    }
    return finish(0);
}

// The positions of both entries. extended: zintscd2's rules.
int32_t positions(ExtendedIntervalDescriptor* record, bool extended, int32_t start, int32_t n, int32_t* out,
                  int32_t* seasons, double x) {
    if (record == nullptr || out == nullptr || seasons == nullptr || n < 1) return -1;
    return PositionRun(record, extended, start, n, out, seasons, x).run();
}

}  // namespace

extern "C" {

int32_t zintscd(const IntervalDescriptor* d, int32_t a, int32_t n, int32_t* positions_out, int32_t* seasons,
                double x) {
    if (d == nullptr) return -1;
    ExtendedIntervalDescriptor e{};
    e.interval = *d;
    return positions(&e, false, a, n, positions_out, seasons, x);
}

int32_t zintscd2(ExtendedIntervalDescriptor* e, int32_t a, int32_t n, int32_t* positions_out, int32_t* seasons,
                 double x) {
    return positions(e, true, a, n, positions_out, seasons, x);
}

}  // extern "C"
