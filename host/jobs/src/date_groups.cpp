/*
 * Reads the value of a DateGroups option into groups of doubles: one group per bare constant, per
 * parenthesized list and per range. read_date_groups walks the items and checks each constant with
 * constant. An item followed by TO goes to range, which steps observation numbers arithmetically,
 * and dates or datetimes through zintnx3 with the interval that range_interval parses. Every
 * refusal goes through fail, which fills the caller's DateGroupError and returns false, so each
 * check can end in return fail(...).
 */
#include "date_groups.h"

#include <algorithm>
#include <cmath>

#include "kalends/interval_arith.h"
#include "kalends/interval_names.h"
#include "kalends/jobs/words.h"
#include "kalends/shell.h"
#include "upper.h"

namespace kalends::jobs {

// Any kind other than Date or Datetime maps to kDateKindNumber, words and lists included, so
// callers run constant first to refuse those.
int16_t date_kind(const Value& v) {
    return v.kind == Value::Kind::Date       ? kDateKindDate
           : v.kind == Value::Kind::Datetime ? kDateKindDatetime
                                             : kDateKindNumber;
}

namespace {

const char* kind_words(int16_t kind) {
    return kind == kDateKindDate ? "dates" : kind == kDateKindDatetime ? "datetimes" : "observation numbers";
}

// The text is upper-cased before comparing, so "to" and "To" both match TO.
bool is_word(const Value& v, std::string_view w) { return v.kind == Value::Kind::Word && upper(v.text) == w; }

// Sets only at, message and word; range_interval fills after and unknown_interval itself before
// calling this.
bool fail(DateGroupError* e, const Value& at, std::string message) {
    e->at = at.at;
    e->message = std::move(message);
    e->word = at.text;
    return false;
}

// A date, datetime or observation number (a whole number from 1).
bool constant(const Value& v, DateGroupError* e) {
    // Whatever numeric() refuses is refused here, before any number is read.
    if (!v.numeric()) return fail(e, v, "a date group holds dates, datetimes or observation numbers, not");
    // The negated test also refuses NaN, since every comparison with NaN is false; 0 and 2.5 are
    // refused, while dates and datetimes skip this check.
    if (v.kind == Value::Kind::Number && !(v.number >= 1 && v.number == std::floor(v.number) && v.number < 1e15))
        return fail(e, v, "an observation number is a whole number from 1, not");
    return true;
}

// The interval a range of kind steps by; false and *e when it cannot.
bool range_interval(const Value& by, int16_t kind, IntervalDescriptor* d, DateGroupError* e) {
    // Upper-cased so that BY week parses as WEEK.
    const std::string name = upper(by.text);
    // *d is cleared before each parse, so the second parse with the DT prefix does not start from
    // the first one's result.
    const auto parse = [&](const std::string& n) {
        *d = {};
        return parse_interval_name(n, d);
    };
    if (IntervalParse p = parse(name); p.code != 0) {
        e->after = std::move(p.suggestion);
        e->unknown_interval = p.code == kNameUnknown;
        return fail(e, by, std::move(p.refusal));
    }
    // For a datetime range BY MONTH (units 'd'), "DTMONTH" is parsed into d; when it parses, the
    // units check below passes, and when it does not, the name is refused.
    if (kind == kDateKindDatetime && d->units == 'd' && parse("DT" + name).code != 0)
        return fail(e, by, "no datetime interval of the name:");
    const char units = kind == kDateKindDate ? 'd' : 's';
    // A date range needs units 'd' and a datetime range units 's', so a date range by an interval
    // counting seconds is refused.
    if (d->units != units) return fail(e, by, std::string("a range of ") + kind_words(kind) + " cannot step by");
    return true;
}

// The values of START TO END [BY step]; first, to, end and by are items of
// the list (by may be null).
bool range(const Value& first, const Value& end, const Value* by, bool expand,
           const std::function<bool(std::string_view)>& custom, DateGroup* g, DateGroupError* e) {
    if (!constant(first, e) || !constant(end, e)) return false;
    // g->kind was taken from the first value by the caller, so only the end's kind is compared.
    if (date_kind(end) != g->kind) return fail(e, end, "a range ends with a value of another kind:");
    // Equal ends are allowed and give one value.
    if (end.number < first.number) return fail(e, end, "a range ends before it starts:");
    if (g->kind == kDateKindNumber) {
        double step = 1;
        if (by != nullptr) {
            if (by->kind != Value::Kind::Number || !(by->number >= 1 && by->number == std::floor(by->number)))
                return fail(e, *by, "a range of observation numbers steps by a whole number from 1, not");
            step = by->number;
        }
        // Counted before expanding: 1 TO 1000001 gives 1000000/1, which is not below the limit,
        // and is refused; 1 TO 1000000 gives 999999 and yields 1000000 values.
        if ((end.number - first.number) / step >= static_cast<double>(kMostRangeValues))
            return fail(e, end, "a range holds more than " + std::to_string(kMostRangeValues) + " values:");
        // Without expand the group stays empty, but its limits were still checked.
        if (expand)
            for (double x = first.number; x <= end.number; x += step) g->values.push_back(x);
        return true;
    }
    if (by != nullptr && by->kind != Value::Kind::Word) return fail(e, *by, "a range steps by an interval name, not");
    IntervalDescriptor d{};
    // When only checking, a range without BY passes, and so does a name that custom accepts (it is
    // left to the step); any other name is parsed, with d as scratch.
    if (!expand) return by == nullptr || (custom && custom(by->text)) || range_interval(*by, g->kind, &d, e);
    if (by != nullptr) {
        if (!range_interval(*by, g->kind, &d, e)) return false;
    } else {
        // The lengths 3 and 5 are those of "DAY" and "DTDAY".
        zintstr(g->kind == kDateKindDate ? "DAY" : "DTDAY", g->kind == kDateKindDate ? 3 : 5, &d);
    }
    double previous = first.number;
    g->values.push_back(first.number);
    for (double k = 1;; ++k) {
        // Each value is the k-th step from the first value, never from the previous one.
        const double x = zintnx3(&d, "S", nullptr, first.number, k);
        // A missing result or one past the end ends the range; the end itself is included when a
        // step lands on it.
        if (is_missing(x) || x > end.number) break;
        // A step that does not move forward is refused here rather than stored.
        if (!(x > previous)) return fail(e, by != nullptr ? *by : end, "a range does not advance by");
        // Checked before the push, so a range holds at most kMostRangeValues values, the first
        // included.
        if (g->values.size() == kMostRangeValues) return fail(e, end, "a range holds more than " + std::to_string(kMostRangeValues) + " values:");
        g->values.push_back(x);
        previous = x;
    }
    return true;
}

}  // namespace

bool read_date_groups(const Value& v, bool expand, std::vector<DateGroup>* groups, DateGroupError* error,
                      const std::function<bool(std::string_view)>& custom) {
    // On refusal, *groups keeps the groups read before the refused item.
    groups->clear();
    // A single constant becomes one group of one value.
    if (v.kind != Value::Kind::List) {
        if (!constant(v, error)) return false;
        groups->push_back({date_kind(v), {v.number}});
        return true;
    }
    if (v.items.empty()) return fail(error, v, "a list of dates is empty:");
    const std::vector<Value>& items = v.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Value& item = items[i];
        // A parenthesized group takes its kind from its first item, and every item must share it.
        if (item.kind == Value::Kind::List) {
            if (item.items.empty()) return fail(error, item, "a date group is empty:");
            DateGroup g{date_kind(item.items[0]), {}};
            for (const Value& c : item.items) {
                if (!constant(c, error)) return false;
                if (date_kind(c) != g.kind)
                    return fail(error, c, std::string("a date group mixes kinds: it holds ") + kind_words(g.kind) +
                                              ", not");
                g.values.push_back(c.number);
            }
            groups->push_back(std::move(g));
            continue;
        }
        if (!constant(item, error)) return false;
        DateGroup g{date_kind(item), {}};
        // For (2026-03-01 TO 2026-03-29 BY WEEK), items 0 to 4: last is 2, by is items[4] and i
        // becomes 4, so the loop's ++i moves past the whole range.
        if (i + 1 < items.size() && is_word(items[i + 1], "TO")) {
            // TO as the last item leaves no end.
            if (i + 2 >= items.size()) return fail(error, items[i + 1], "a range needs its last value after");
            const Value* by = nullptr;
            std::size_t last = i + 2;
            if (last + 1 < items.size() && is_word(items[last + 1], "BY")) {
                // BY as the last item leaves no step.
                if (last + 2 >= items.size()) return fail(error, items[last + 1], "a range needs its step after");
                by = &items[last + 2];
                i = last + 2;
            } else {
                i = last;
            }
            if (!range(item, items[last], by, expand, custom, &g, error)) return false;
        } else {
            // A constant not followed by TO is a group of its own.
            g.values.push_back(item.number);
        }
        groups->push_back(std::move(g));
    }
    return true;
}

}  // namespace kalends::jobs
