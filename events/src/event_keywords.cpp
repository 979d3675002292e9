// Keyword events made on demand (holidays, seasons, n-th weekdays, outliers,
// trend terms, WEASTER, datekeys of the companion list) and groups of events.
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "kalends/event_statements.h"
#include "kalends/events_holidays.h"
#include "kalends/interval_names.h"
#include "kalends/interval_seasons.h"
#include "model_support.h"

namespace kalends::events::model {

namespace {

// Status used in two cases. ZTSEVFindKeyword returns it for a word that no keyword family takes,
// or when nothing of the event's name exists after creation. weekdays_group returns it when a day
// name cannot be read from the catalogue.
constexpr int32_t kStatusNotKeyword = 3;

// Results of the group look-ups.
enum : int32_t {
    kGroupOk = 0,
    // Returned when zintsea_set reports 2, or when ZTSEVFindGroupPredef gets no series at all.
    kGroupNoSeries = 12,
    kGroupSeasonFailure = 23,
    kGroupUnknown = 32,
    // The group's members depend on a series that was not given. For SEASONAL and interval groups,
    // the group's own name is added as the only member.
    kGroupNeedsSeries = 34,
    // Returned when a seasonal member cannot be added, or for an unknown group name beginning with
    // DAY.
    kGroupBadMember = 35,
};

constexpr int32_t kDayRow = 2;  // intInfo row of DAY: base 700, Sunday first

// Outlier codes of zoutlnchk.
enum : int32_t { kAo = 101, kLs = 102, kTc = 105, kTls = 111, kCbls = 112, kNls = 113 };

// Exact match on both length and bytes, so a longer name with the word as prefix does not match.
// For example, "LINEARX" fails against "LINEAR" on length alone.
bool is(const Name& n, const char* word) {
    const auto length = static_cast<int64_t>(std::strlen(word));
    return n.length == length && std::memcmp(n.text, word, static_cast<size_t>(length)) == 0;
}

// Datekey handed to events whose dates are given directly (outliers, trend terms) rather than
// found through a datekey.
const DatekeyName kNoDatekey = {0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};

// The first time id of a series (missing when there is none).
double first_time_id(const SeriesSpan* span) {
    // A recorded first time id wins. Otherwise the first entry of the time ids is used, but only
    // when the series has observations.
    if (!is_missing(span->first_time_id)) return span->first_time_id;
    if (span->time_ids != nullptr && span->observations > 0) return span->time_ids[0];
    return missing();
}

// The series interval's shift given to every member whose pulse interval has
// the series interval's code and multiplier.
void align_members(EventList* list, const SeriesSpan* span, const EventNameNode* members) {
    const IntervalDescriptor& series = span->interval.interval;
    for (const EventNameNode* m = members; m != nullptr; m = m->next) {
        Name name = name_of(m);
        int32_t status = kEvOk;
        EventItem* item = ZTSEVFindEvent(list, name.c_str(), &status);
        // Members with no event in the list are skipped silently.
        if (item == nullptr) continue;
        IntervalDescriptor& pulse = item->effective.pulse;
        // Only the effective pulse is touched, and only its shift. A member with another interval
        // code or multiplier keeps its own shift.
        if (pulse.code == series.code && pulse.multiplier == series.multiplier) pulse.shift = series.shift;
    }
}

// Sets the after count of a member (a weekend it covers) and finishes it.
void cover_days(EventList* list, const char* member, int32_t days) {
    // ZTSEVSetQualifier acts on the last item of the name, so the after count lands on the item
    // just added for this member.
    ZTSEVSetQualifier(list, member, kEvQualAfter, days);
    int32_t occurrence = 0;
    ZTSEVCreateEventDup(list, member, &occurrence);
}

// Catalogue text 883/number as a NUL-terminated name.
bool catalogue_name(int32_t number, char (&out)[kEvNameBuffer]) {
    const char* text = nullptr;
    int64_t length = 0;
    // A failed read, a null text or an empty text all give false. The caller then reports the
    // keyword as unknown.
    if (wkread(kCatalogue, number, &text, &length) != 0 || text == nullptr || length <= 0) return false;
    // Longer catalogue texts are cut to kEvNameRoom characters before the terminator is written.
    if (length > kEvNameRoom) length = kEvNameRoom;
    std::memcpy(out, text, static_cast<size_t>(length));
    out[length] = '\0';
    return true;
}

int32_t weekdays_group(EventList* list, const SeriesSpan* span, EventNameNode** members) {
    // Catalogue numbers run from base + 1 for Sunday to base + 7 for Saturday. So base + j + 1 is
    // the day at weekend index j, and base + 2 to base + 6 is Monday to Friday.
    const int32_t base = intInfo[kDayRow][0];
    char name[kEvNameBuffer];
    const IntervalDescriptor& series = span->interval.interval;
    // With a weekday interval the series' own weekend marks decide the members. Any other interval
    // falls back to Monday to Friday.
    if (series.code == kIntWeekday) {
        for (int32_t j = 0; j < 7; ++j) {
            if (series.weekend[j] != 0) continue;
            if (!catalogue_name(base + j + 1, name)) return kStatusNotKeyword;
            const int32_t added = ZTSEVAddEventName(list, members, name, kEvAddNamed);
            if (added != kEvOk) return added;
            // k counts the weekend days that directly follow day j, wrapping past Saturday to
            // Sunday, at most 6. With Saturday (6) and Sunday (0) marked, Friday (j = 5) sees 6
            // marked, then 0 marked, then 1 unmarked, so k = 2 and Friday covers the weekend.
            int32_t k = 0;
            while (k < 6 && series.weekend[(j + k + 1) % 7] != 0) ++k;
            if (k > 0) cover_days(list, name, k);
        }
        return kGroupOk;
    }
    for (int32_t day = 2; day <= 6; ++day) {  // Monday .. Friday
        if (!catalogue_name(base + day, name)) return kStatusNotKeyword;
        const int32_t added = ZTSEVAddEventName(list, members, name, kEvAddNamed);
        if (added != kEvOk) return added;
        // Friday takes an after count of 2 so that it covers Saturday and Sunday.
        if (day == 6) cover_days(list, name, 2);
    }
    return kGroupOk;
}

// An interval name followed by S: the interval's seasons as members.
int32_t interval_group(EventList* list, const SeriesSpan* span, const Name& group, EventNameNode** members) {
    // The stem is the name without its final S. For example, "MONTHS" has length 6 and stem length
    // 5, giving "MONTH", which zintstr parses as an interval.
    const int64_t stem = group.length - 1;
    ExtendedIntervalDescriptor ext{};
    if (zintstr(group.text, static_cast<int32_t>(stem), &ext.interval) != 0) return kGroupUnknown;
    // With a series, the season record and count of the span are passed along with its first time
    // id. Without one, no record is passed and the time id is missing.
    const int32_t found = span != nullptr
                              ? zintsea_set(&ext, span->interval.season, &span->interval.nseasons,
                                            first_time_id(span))
                              : zintsea_set(&ext, nullptr, nullptr, missing());
    if (found == 2) return kGroupNoSeries;
    if (found != 0) return kGroupSeasonFailure;
    int32_t n = ext.nseasons;
    // An interval of code kIntWeekV that reports 52 seasons is given 53 members.
    if (ext.interval.code == kIntWeekV && n == 52) n = 53;
    // Without a series, an interval of fewer than two seasons cannot be expanded yet. Only the
    // group name is recorded, and kGroupNeedsSeries is returned.
    if (span == nullptr && n < 2) {
        char whole[kEvNameBuffer];
        std::memcpy(whole, group.text, kEvNameBuffer);
        // The group's own name, to be resolved for a series later: no event
        // of that name is needed.
        ZTSEVAddEventName(list, members, whole, kEvAddNamedTolerant);
        return kGroupNeedsSeries;
    }
    for (int32_t i = 1; i <= n; ++i) {
        char member[48];
        // Members are named stem_i. For example, "MONTHS" with 12 seasons yields MONTH_1 through
        // MONTH_12.
        std::snprintf(member, sizeof member, "%.*s_%d", static_cast<int>(stem), group.text, i);
        // Cuts the member name to kEvNameRoom characters in case stem and suffix run longer.
        member[kEvNameRoom] = '\0';
        // Any failed add is reported as kGroupBadMember, not as the add's own status.
        if (ZTSEVAddEventName(list, members, member, kEvAddNamed) != kEvOk) return kGroupBadMember;
    }
    if (span != nullptr) align_members(list, span, *members);
    return kGroupOk;
}

// Families 2 to 5: a holiday, a season, an n-th weekday or an outlier. False
// when the keyword is none of them.
bool named_keyword(EventList* list, const char* event_name, const char* keyword, const Name& u) {
    // The families are tried in order: holiday, season name, n-th weekday, outlier. The first that
    // accepts the text decides the event, and each takes the keyword's datekey except outliers.
    const DatekeyName datekey = datekey_of(keyword, u.length);
    const auto length = static_cast<int32_t>(u.length);
    int32_t interval_code = 0;
    const auto daily = [&] {
        ZTSEVInitSimpleEvent(list, nullptr, event_name, nullptr, 0, 0, datekey, 0);
        ZTSEVSetQualifier(list, event_name, kEvQualPulse, kIntDay);
    };
    if (zholnchk(u.text, length) != 0) {
        daily();
    } else if (ZTSEVSeasNameChk(u.text, length, &interval_code) != 0) {
        ZTSEVInitSimpleEvent(list, nullptr, event_name, nullptr, 0, 0, datekey, 0);
        // A custom season's pulse is parsed from the text before the first underscore. If there is
        // no underscore, or no item is found, no pulse is given.
        if (interval_code == kIntCustom) {
            int32_t status = kEvOk;
            int32_t occurrence = 0;
            EventItem* item = ZTSEVFindEventDup(list, event_name, &occurrence, &status);
            const char* underscore = static_cast<const char*>(std::memchr(u.text, '_', static_cast<size_t>(length)));
            if (item != nullptr && underscore != nullptr) {
                item->given.pulse = IntervalDescriptor{};
                zintstr(u.text, static_cast<int32_t>(underscore - u.text), &item->given.pulse);
                item->given.pulse_flag = 1;
            }
        } else {
            ZTSEVSetQualifier(list, event_name, kEvQualPulse, interval_code);
        }
    } else if (znwkdomnchk(u.text, length, nullptr, nullptr, nullptr) != 0) {
        daily();
    } else {
        double date = missing();
        int32_t kind = 0;
        int64_t duration = 0;
        int32_t status = 0;
        // zoutlnchk returns 0 for text that is no outlier. Then nothing has been made, and false
        // sends the caller on to the trend and WEASTER words.
        const int32_t type = zoutlnchk(u.text, length, 1, &date, &kind, &duration, &status);
        if (type == 0) return false;
        // An outlier is a single date found by zoutlnchk, with the kind it reported, and no
        // datekey.
        ZTSEVInitSimpleEvent(list, nullptr, event_name, &date, 1, kind, kNoDatekey, 0);
        const auto set = [&](int32_t code, double value) { ZTSEVSetQualifier(list, event_name, code, value); };
        switch (type) {
            case kLs: set(kEvQualType, kEvTypeLs); break;
            case kTc: set(kEvQualType, kEvTypeTc); break;
            // A temporary level shift is a level shift whose after count is the duration zoutlnchk
            // reported.
            case kTls:
                set(kEvQualType, kEvTypeLs);
                set(kEvQualAfter, static_cast<double>(duration));
                break;
            case kCbls:
                set(kEvQualType, kEvTypeLs);
                set(kEvQualValue, -1);
                set(kEvQualShift, -1);
                set(kEvQualBefore, -1);
                set(kEvQualAfter, 0);
                break;
            case kNls:
                set(kEvQualType, kEvTypeLs);
                set(kEvQualValue, -1);
                break;
            default: break;  // AO: a point
        }
    }
    // Every family that matched reaches this point, so the event is finished once, after all its
    // qualifiers are set.
    int32_t occurrence = 0;
    ZTSEVCreateEventDup(list, event_name, &occurrence);
    return true;
}

// Family 6: trend terms at an observation.
struct Trend {
    const char* word;
    double observation;
    int32_t type;
};
constexpr Trend kTrends[] = {
    {"LINEAR", 0, kEvTypeLinear}, {"QUAD", 0, kEvTypeQuad},       {"CUBIC", 0, kEvTypeCubic},
    {"LOG", 1, kEvTypeLog},       {"INVERSE", 1, kEvTypeInverse},
};

// The predefined groups, those of fixed members first in ZTSEVFindGroup's order.
constexpr const char* kGroupWords[] = {"CUBICTREND", "QUADTREND", "DAYS", "MONTHS", "SEASONAL", "WEEKDAYS"};
// The members of the DAYS and MONTHS groups.
constexpr const char* kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
// Together with kDays, these are the members of the DAYS and MONTHS groups. keyword_words also
// lists them.
constexpr const char* kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                   "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

}  // namespace

}  // namespace kalends::events::model

using namespace kalends;
using namespace kalends::events::model;

extern "C" {

// Builds the event for a keyword in list and returns the last item of its name. The event name is
// new_name when that is given and not empty, else the keyword itself. A datekey event of the
// companion list wins over every keyword family; trends, SEASONAL and WEASTER are tried only after
// named_keyword fails.
EventItem* ZTSEVFindKeyword(EventList* list, EventList* companion, const char* new_name, const char* keyword,
                            int32_t* status) {
    int32_t ignored = 0;
    // A null status is allowed; results then go to a local.
    if (status == nullptr) status = &ignored;
    if (list == nullptr) {
        *status = kEvNoList;
        return nullptr;
    }
    Name u = Name::of(keyword);
    u.c_str();
    const bool named = !no_name(new_name) && new_name[0] != '\0';
    const char* event_name = named ? new_name : keyword;
    int32_t found = kEvOk;
    // The keyword names an event of the companion datekey list. That event is created there, and
    // the list gets a plain event carrying the keyword's datekey.
    if (companion != nullptr && ZTSEVFindEvent(companion, keyword, &found) != nullptr) {
        ZTSEVCreateEvent(companion, keyword);
        ZTSEVInitSimpleEvent(list, nullptr, event_name, nullptr, 0, 0, datekey_of(keyword, u.length), 0);
        int32_t occurrence = 0;
        ZTSEVCreateEventDup(list, event_name, &occurrence);
        // Reset to 0 so the look-up picks the last item of the name, whatever the create call left
        // in the variable.
        occurrence = 0;
        EventItem* item = ZTSEVFindEventDup(list, event_name, &occurrence, &found);
        // The first datekey code is marked kEvDatekeyUserEvent, tying the item to the companion
        // event.
        if (item != nullptr && item->datekey_count > 0) item->datekey_codes[0] = kEvDatekeyUserEvent;
    } else if (!named_keyword(list, event_name, keyword, u)) {
        const Trend* trend = nullptr;
        // The trend words are all distinct, so at most one entry matches.
        for (const Trend& t : kTrends)
            if (is(u, t.word)) trend = &t;
        if (trend != nullptr) {
            ZTSEVInitSimpleEvent(list, nullptr, event_name, &trend->observation, 1, kEvKindObs, kNoDatekey, 0);
            ZTSEVSetQualifier(list, event_name, kEvQualType, trend->type);
            int32_t occurrence = 0;
            ZTSEVCreateEventDup(list, event_name, &occurrence);
        } else if (is(u, "SEASONAL") || (is(u, "WEASTER") && !named)) {
            *status = kEvOk;
            // SEASONAL, and WEASTER without a name of its own, give null with status kEvOk. No
            // event is made for them here.
            return nullptr;
        } else if (is(u, "WEASTER")) {
            // WEASTER with a new name becomes a predefined event with the WEASTER datekey. It gets
            // a before count of 21 and a daily pulse.
            ZTSEVInitPredefEvent(list, nullptr, new_name, 0, datekey_of("WEASTER", 7));
            ZTSEVSetQualifier(list, new_name, kEvQualBefore, 21);
            ZTSEVSetQualifier(list, new_name, kEvQualPulse, kIntDay);
            int32_t occurrence = 0;
            ZTSEVCreateEventDup(list, new_name, &occurrence);
        } else {
            *status = kStatusNotKeyword;
            return nullptr;
        }
    }
    int32_t occurrence = 0;
    // A final look-up under the event name sets the status. If no item of that name exists, even
    // after creation, the result is kStatusNotKeyword.
    EventItem* item = ZTSEVFindEventDup(list, event_name, &occurrence, &found);
    *status = item != nullptr ? kEvOk : kStatusNotKeyword;
    return item;
}

// Adds the members of a group name to members. The result is kGroupOk, a status of
// ZTSEVAddEventName, or one of the kGroup codes. Fixed groups come first, then SEASONAL and
// WEEKDAYS. Any other name ending in S is tried as an interval's seasons.
int32_t ZTSEVFindGroup(EventList* list, const SeriesSpan* span, const char* group, EventNameNode** members) {
    if (list == nullptr) return kEvNoList;
    Name g = Name::of(group);
    g.c_str();
    static constexpr const char* kCubic[] = {"LINEAR", "QUAD", "CUBIC"};
    struct Fixed {
        const char* name;
        const char* const* members;
        int32_t count;
        bool aligned;
    };
    // QUADTREND takes only the first two kCubic words, LINEAR and QUAD. CUBICTREND takes all
    // three.
    static constexpr Fixed kFixed[] = {
        {kGroupWords[0], kCubic, 3, false},
        {kGroupWords[1], kCubic, 2, false},
        {kGroupWords[2], kDays, 7, true},
        {kGroupWords[3], kMonths, 12, true},
    };
    for (const Fixed& f : kFixed) {
        if (!is(g, f.name)) continue;
        for (int32_t i = 0; i < f.count; ++i) {
            const int32_t added = ZTSEVAddEventName(list, members, f.members[i], kEvAddNamed);
            if (added != kEvOk) return added;
        }
        // Alignment happens only with a series. It also needs the first member to exist with the
        // series' interval code and multiplier; the other members are then checked one by one by
        // align_members.
        if (f.aligned && span != nullptr) {
            int32_t status = kEvOk;
            const EventItem* first = ZTSEVFindEvent(list, f.members[0], &status);
            const IntervalDescriptor& series = span->interval.interval;
            if (first != nullptr && first->effective.pulse.code == series.code &&
                first->effective.pulse.multiplier == series.multiplier)
                align_members(list, span, *members);
        }
        return kGroupOk;
    }
    if (is(g, "SEASONAL")) {
        ZTSEVAddEventName(list, members, "SEASONAL", kEvAddNamed);
        return kGroupNeedsSeries;
    }
    if (is(g, "WEEKDAYS")) return span == nullptr ? kGroupNeedsSeries : weekdays_group(list, span, members);
    // A name beginning with DAY is reported as a bad member, any other as unknown. This result is
    // used only when the name does not end in S. For example, "DAYX" gives kGroupBadMember, while
    // "DAYS" was taken by kFixed above.
    const int32_t result = g.length >= 3 && std::memcmp(g.text, "DAY", 3) == 0 ? kGroupBadMember : kGroupUnknown;
    if (g.length >= 2 && g.text[g.length - 1] == 'S') return interval_group(list, span, g, members);
    return result;
}

// Writes into out the group name that stands for a predefined group under the given series.
// WEEKDAYS is written as itself, SEASONAL as the series interval's name followed by S, and a valid
// interval name ending in S unchanged.
int32_t ZTSEVFindGroupPredef(const char* group, char* out, const SeriesSpan* span) {
    // The series is checked before out. A null span gives kGroupNoSeries even when out is null.
    if (span == nullptr) return kGroupNoSeries;
    Name g = Name::of(group);
    g.c_str();
    if (out == nullptr) return kGroupUnknown;
    if (is(g, "WEEKDAYS")) {
        std::memcpy(out, "WEEKDAYS", 9);
        return kGroupOk;
    }
    if (is(g, "SEASONAL")) {
        ExtendedIntervalDescriptor ext = span->interval;
        ext.season = nullptr;  // the caller's season record is not written
        const int32_t found = zintsea_set(&ext, nullptr, nullptr, first_time_id(span));
        if (found == 2) return kGroupNoSeries;
        // A series of fewer than two seasons has no seasonal group.
        if (found != 0 || ext.nseasons < 2) return kGroupSeasonFailure;
        int32_t length = 0;
        // A plain interval with multiplier 1 is named by its base name. Any other uses the full
        // interval string, limited to kEvGroupNameBuffer - 1 characters.
        if (ext.interval.multiplier == 1 && ext.interval.code != kIntCustom) {
            zintbase(out, &length, &ext.interval);
        } else {
            length = kEvGroupNameBuffer - 1;
            if (zinti2s(out, &length, &ext.interval) != 0) return kGroupUnknown;
        }
        out[length] = 'S';
        out[length + 1] = '\0';
        return kGroupOk;
    }
    // The name is copied back only when its stem parses as an interval. Otherwise the result is
    // kGroupUnknown.
    if (g.length >= 2 && g.text[g.length - 1] == 'S') {
        IntervalDescriptor d{};
        if (zintstr(g.text, static_cast<int32_t>(g.length - 1), &d) == 0) {
            std::memcpy(out, group, static_cast<size_t>(g.length));
            out[g.length] = '\0';
            return kGroupOk;
        }
    }
    return kGroupUnknown;
}

}  // extern "C"

std::span<const std::string_view> kalends::events::group_words() {
    // Built once from kGroupWords in their declared order. The views point at string literals and
    // stay valid for the whole run.
    static const std::vector<std::string_view> words(std::begin(kGroupWords), std::end(kGroupWords));
    return words;
}

std::span<const std::string_view> kalends::events::keyword_words() {
    // 25 words in all: the 5 trend words, WEASTER, 7 days and 12 months.
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> all;
        for (const Trend& t : kTrends) all.emplace_back(t.word);
        all.emplace_back("WEASTER");
        for (const char* day : kDays) all.emplace_back(day);
        for (const char* month : kMonths) all.emplace_back(month);
        return all;
    }();
    return words;
}
