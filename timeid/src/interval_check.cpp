// Guessing and checking the interval of time IDs given as an array, as a
// variable of an open data set, or as a variable of a named data set.
#include <cstring>
#include <limits>

#include "host_dataset.h"
#include "kalends/interval.h"
#include "kalends/timeid.h"
#include "toolkit.h"

namespace {

using kalends::timeid::DataSetValues;
using kalends::timeid::is_missing;

// Time IDs of an array, read like a data set.
class ArrayValues {
public:
    // This gives an array the same rewind and next interface as DataSetValues, so check and guess
    // serve both; next never reports a failed read.
    ArrayValues(const double* values, int64_t n) : values_(values), n_(n) {}
    void rewind() { i_ = 0; }
    int next(double& x) {
        if (i_ >= n_) return 0;
        x = values_[i_++];
        return 1;
    }

private:
    const double* values_;
    int64_t n_;
    int64_t i_ = 0;
};

// Working-day intervals tried when a daily or observation series fits only with gaps.
constexpr const char* kWorkingDays[4] = {"WEEKDAY", "WEEKDAY56W", "WEEKDAY1W", "WEEKDAY7W"};
// Candidates are tried in this order, and the first that fits is taken.
constexpr const char* kWorkingDaysDt[4] = {"DTWEEKDAY", "DTWEEKDAY56W", "DTWEEKDAY1W", "DTWEEKDAY7W"};

// The next time ID in x: false at the end of the data, or when the read
// failed (result 106).
template <typename Source>
bool next_value(Source& source, double& x, int32_t& result) {
    // A failed read sets the result to 106 and ends the caller's loop just as the end of the data
    // does.
    const int r = source.next(x);
    if (r < 0) result = kTimeIdReadFailed;
    return r > 0;
}

// The whole series against interval; range gets the first and last value read.
template <typename Source>
int32_t check(Source& source, const IntervalDescriptor* interval, TimeIdRange* range) {
    // A weekday interval also requires each time ID to fall in the same place as under DAY (or
    // DTDAY), so a time ID on a day the interval skips gives NoFit.
    const bool weekday = interval->code == kIntWeekday;
    IntervalDescriptor day{};
    if (weekday) zintstr(interval->units == 's' ? "DTDAY" : "DAY", -1, &day);
    // The source is rewound both before and after the pass, because guess scans it first and then
    // checks it again, up to four more times.
    source.rewind();
    int32_t result = kTimeIdFits;
    bool gaps = false, first = true;
    double previous = 0, last = 0;
    // A failed read sets result to 106 inside next_value; the loop then ends and that result is
    // returned.
    for (double x = 0; next_value(source, x, result);) {
        // last is set before the value is tested, so the range ends at the value that stopped the
        // pass, even a missing one.
        last = x;
        if (is_missing(x)) {
            result = kTimeIdMissing;
            break;
        }
        if (first) {
            if (range != nullptr) range->first = x;
        } else {
            if (x < previous) {
                result = kTimeIdDecreasing;
                break;
            }
            if (x == previous) {
                result = kTimeIdRepeated;
                break;
            }
            // This counts the intervals from previous to x. Example: daily IDs 1, 2, 4 give counts
            // 1 and 2, so the series fits with gaps (result 1).
            const double count = zintck2(interval, previous, x);
            if (is_missing(count)) {
                result = kTimeIdMissing;
                break;
            }
            // A count below 1 means two time IDs fall in the same interval.
            if (count < 1) {
                result = kTimeIdNoFit;
                break;
            }
            if (count > 1) gaps = true;
        }
        if (weekday && ((interval->units == 'd' && x > 86400) ||
                        zintnx2(interval, x, 0) != zintnx2(&day, x, 0))) {
            result = kTimeIdNoFit;
            break;
        }
        first = false;
        previous = x;
    }
    if (range != nullptr) range->last = last;
    source.rewind();
    // Gaps only weaken a full fit; any failure found earlier stands.
    if (result == kTimeIdFits && gaps) result = kTimeIdGaps;
    return result;
}

// Guesses the interval from the tightest three neighbours and checks the
// series against it; a daily or observation guess that fits only with gaps
// gives way to the first working-day interval that fits. units: the kind of
// the time IDs when known ('d' dates, 's' datetimes), else 0.
template <typename Source>
int32_t guess(Source& source, IntervalDescriptor* out, IntervalGuessInfo* info, char units) {
    // The three consecutive time IDs with the smallest span are kept, with the first such triple
    // winning a tie. Example: 0, 7, 14, 15, 16 gives spans 14, 8 and 2, so the triple is 14, 15,
    // 16.
    source.rewind();
    int64_t count = 0;
    double before_previous = 0, previous = 0;
    double best = std::numeric_limits<double>::max();
    double triple[3] = {0, 0, 0};
    int32_t result = 0;
    for (double x = 0; next_value(source, x, result);) {
        if (is_missing(x)) {
            result = kTimeIdMissing;
            break;
        }
        if (count > 0 && x < previous) {
            result = kTimeIdDecreasing;
            break;
        }
        if (count > 0 && x == previous) {
            result = kTimeIdRepeated;
            break;
        }
        if (count >= 2 && x - before_previous < best) {
            best = x - before_previous;
            triple[0] = before_previous;
            triple[1] = previous;
            triple[2] = x;
        }
        before_previous = previous;
        previous = x;
        ++count;
    }
    // A clean read with fewer than three values gives 30; a read failure or bad value found
    // earlier keeps its own code.
    if (result == 0 && count < 3) result = kTimeIdTooFew;
    if (result != 0) {
        source.rewind();
        return result;
    }
    if (kalends::interval::guess_of_kind(out, info, triple[0], triple[1], triple[2], units) != 0) {
        source.rewind();
        return kTimeIdNoFit;
    }
    // Any check result other than a fit or a fit with gaps is reported as NoFit.
    const int32_t fit = check(source, out, nullptr);
    if (fit != kTimeIdGaps) return fit == kTimeIdFits ? kTimeIdFits : kTimeIdNoFit;
    // Only a plain daily or observation guess (multiplier 1) is tried against working days; every
    // other guess with gaps returns 1 as it is.
    if ((out->code != kIntObs && out->code != kIntDay) || out->multiplier != 1) return kTimeIdGaps;

    const char* const* names = out->units == 's' ? kWorkingDaysDt : kWorkingDays;
    for (int i = 0; i < 4; ++i) {
        IntervalDescriptor candidate{};
        // A name that does not parse is skipped.
        if (zintstr(names[i], -1, &candidate) != 0) continue;
        const int32_t r = check(source, &candidate, nullptr);
        if (r != kTimeIdFits && r != kTimeIdGaps) continue;
        *out = candidate;
        if (info != nullptr) {
            char name[kFormatNameRoom] = {};
            int16_t length = 0, long_width = 0, short_width = 0;
            zintfmt(&candidate, name, &length, &long_width, &short_width);
            // The format name is clamped to the buffer, stripped of trailing blanks and cut to at
            // most 9 characters.
            int16_t trimmed = length < 0 ? 0 : length > kFormatNameRoom ? kFormatNameRoom : length;
            while (trimmed > 0 && name[trimmed - 1] == ' ') --trimmed;
            if (trimmed > 9) trimmed = 9;
            info->long_width = long_width;
            info->format_name_length = trimmed;
            std::memset(info->format_name, 0, sizeof info->format_name);
            std::memcpy(info->format_name, name, static_cast<size_t>(trimmed));
            // The season is taken at the first time ID of the tightest triple.
            zintsea(&candidate, &info->season, &info->nseasons, triple[0]);
        }
        return r;
    }
    // If no working-day interval fits, out keeps the original daily or observation guess.
    return kTimeIdGaps;
}

void clear(IntervalDescriptor* out, IntervalGuessInfo* info) {
    *out = IntervalDescriptor{};
    if (info != nullptr) *info = IntervalGuessInfo{};
}

// Opens the data set libref.member, finds the numeric variable, makes it
// active, runs body on the open data set and closes it.
template <typename Body>
int32_t with_variable(const char* data_set_name, int32_t name_length, const char* variable_name,
                      int32_t variable_length, Body body) {
    using namespace kalends::timeid;
    // The name is split into libref and member, which must fit in 8 and 32 characters; the libref
    // is blank-padded in the open block.
    if (data_set_name == nullptr || name_length <= 0) return kTimeIdBadDataSetName;
    HostName libref{}, member{};
    if (znamdiv(4, data_set_name, name_length, 0, 2, &libref, &member) != 0 || libref.length < 0 ||
        libref.length > 8 || member.length < 0 || member.length > 32)
        return kTimeIdBadDataSetName;
    HostOpenBlock parameters{};
    std::memset(parameters.libref, ' ', sizeof parameters.libref);
    std::memcpy(parameters.libref, libref.text, static_cast<size_t>(libref.length));
    parameters.member_length = member.length;
    std::memcpy(parameters.member, member.text, sizeof parameters.member);
    parameters.mode = kTimeIdOpenMode;
    parameters.minus_one = -1;
    parameters.access = kOpenInput;
    void* data_set = nullptr;
    // A failed open returns before anything needs closing.
    if (xoopen(&data_set, &parameters) < 0) return kTimeIdCannotOpen;

    // Result stays 104 when the variable name is absent or the variable cannot be found or
    // described.
    int32_t result = kTimeIdBadVariable;
    int32_t variable = 0;
    VariableAttributes attributes{};
    if (variable_name != nullptr && variable_length > 0 &&
        xvfind(data_set, variable_name, variable_length, &variable, 0) >= 0 && variable >= 1 &&
        xvname(data_set, variable, &attributes) >= 0) {
        if (attributes.type != kVariableNumeric) {
            result = kTimeIdNotNumeric;
        } else {
            // The variable is made active for transfer before body reads it through DataSetValues.
            xvsele(data_set);
            result = body(data_set, variable);
        }
    }
    // Once opened, the data set is closed whatever body or the variable lookup returned.
    xoclose(data_set, 0);
    return result;
}

// The guess over a variable of an open data set; units 0 takes either kind.
int32_t guess_data_set(void* data_set, int32_t variable, IntervalDescriptor* out, IntervalGuessInfo* info,
                       char units) {
    // A null data set is rejected here, before a reader is built over it.
    if (data_set == nullptr) return kTimeIdInvalid;
    DataSetValues source(data_set, variable);
    return guess(source, out, info, units);
}

}  // namespace

extern "C" {

int32_t zintdcv(const double* values, int64_t n, const IntervalDescriptor* interval) {
    // With fewer than two time IDs there is no step to check, so the series fits even when values
    // is null.
    if (n < 2) return kTimeIdFits;
    if (values == nullptr || interval == nullptr) return kTimeIdInvalid;
    ArrayValues source(values, n);
    return check(source, interval, nullptr);
}

int32_t zintdgv(const double* values, int64_t n, IntervalDescriptor* out, IntervalGuessInfo* info) {
    if (out == nullptr) return kTimeIdInvalid;
    // out and info are cleared before the count test, so a TooFew result leaves them zeroed.
    clear(out, info);
    if (n < 3) return kTimeIdTooFew;
    if (values == nullptr) return kTimeIdInvalid;
    ArrayValues source(values, n);
    return guess(source, out, info, 0);
}

int32_t zintdcp(void* data_set, int32_t variable, const IntervalDescriptor* interval, TimeIdRange* range) {
    // range is optional; when given, it receives the first and last value read.
    if (data_set == nullptr || interval == nullptr) return kTimeIdInvalid;
    DataSetValues source(data_set, variable);
    return check(source, interval, range);
}

int32_t zintdgp(void* data_set, int32_t variable, IntervalDescriptor* out, IntervalGuessInfo* info) {
    if (out == nullptr) return kTimeIdInvalid;
    // out and info are zeroed before the data set is checked, so a null data set also leaves them
    // cleared.
    clear(out, info);
    return guess_data_set(data_set, variable, out, info, 0);
}

int32_t zintdcd(const char* data_set_name, int32_t name_length, const char* variable_name,
                int32_t variable_length, const IntervalDescriptor* interval, TimeIdRange* range) {
    // The open, lookup and close happen in with_variable; the check itself is zintdcp on the open
    // data set.
    if (interval == nullptr) return kTimeIdInvalid;
    return with_variable(data_set_name, name_length, variable_name, variable_length,
                         [&](void* data_set, int32_t variable) { return zintdcp(data_set, variable, interval, range); });
}

int32_t zintdgd(const char* data_set_name, int32_t name_length, const char* variable_name,
                int32_t variable_length, IntervalDescriptor* out, IntervalGuessInfo* info) {
    // Units 0 lets the guess take either dates or datetimes.
    return kalends::timeid::guess_variable_of_kind(data_set_name, name_length, variable_name, variable_length, out,
                                                   info, 0);
}

}  // extern "C"

namespace kalends::timeid {

int32_t guess_variable_of_kind(const char* data_set_name, int32_t name_length, const char* variable_name,
                               int32_t variable_length, IntervalDescriptor* out, IntervalGuessInfo* info,
                               char units) {
    // out and info are cleared before the data set is opened, so every failure code leaves them
    // zeroed.
    if (out == nullptr) return kTimeIdInvalid;
    clear(out, info);
    return with_variable(data_set_name, name_length, variable_name, variable_length,
                         [&](void* data_set, int32_t variable) {
                             // units passes through to guess, which hands it to the interval
                             // engine's guess_of_kind.
                             return guess_data_set(data_set, variable, out, info, units);
                         });
}

}  // namespace kalends::timeid
