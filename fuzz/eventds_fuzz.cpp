// The EVENTDS option on any bytes: items are split where they lie inside
// the text and never overlap, library and member parts fit their fields,
// and the option is read into a datekey list over a library holding the
// event data sets EV.DAYS and EV.ROWS, which is given back without a pool
// block left. The input's first line is the option; the lines after it, when
// there are any, are the file of EV.ROWS (header and rows).
//
// An input that starts with '@' is a graph of events instead: its next byte
// is the number of events, then each three bytes (a, b, c) are a link from
// event a to event b. The links become rows of EV.ROWS (event a names event
// b by _KEYNAME_, repeated by a period or dated by c) and the members of
// combinations (C<a> combines C<b>, or a simple event), so that chains,
// diamonds and rings of both kinds are built; every event's dates and every
// combination's dummy are then made over a daily series. On days of the rows
// the columns made as the DATEKEY step makes them (every event's in one
// scope) must hold the day exactly where HOLIDAYTEST does (asked of a spread
// of the events), and HOLIDAYCOUNT and HOLIDAYNAME must answer the events
// whose columns hold it, in list order: a wrong answer aborts. A periodic row runs to the edges of the
// calendar only by years, so that expanding every event's dates stays cheap
// enough to explore many graphs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>
#include <cstring>
#include <variant>

#include "kalends/datasets.h"
#include "kalends/event_datasets.h"
#include "kalends/events_dummies.h"
#include "kalends/host.h"
#include "kalends/interval.h"
#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends_test/scratch_dir.h"

// The holiday functions, built into the program.
extern "C" int32_t qekholCount(ArgumentBlock* args, double* result);
extern "C" int32_t qekholName(ArgumentBlock* args, CharValue* result);
extern "C" int32_t qekholTest(ArgumentBlock* args, double* result);
// The kernel's holiday dates, which the calls never reach: EVENTDS holds
// NODEFAULTS, so the predefined holidays are not asked about.
extern "C" double qvzholidat(uint32_t, double) { std::abort(); }

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "eventds_fuzz: %s for \"%s\"\n", what, text.c_str());
    std::abort();
}

const kalends::test::ScratchDir& scratch() {
    static const kalends::test::ScratchDir dir{"kalends-eventds-fuzz"};
    return dir;
}

// A library with the event data set EV.DAYS, made once and removed at exit.
std::string library() {
    static const bool ready = scratch().made() &&
        (scratch().write("days.csv", "_NAME_,_CLASS_,_STARTDATE_\nOFFICE,DATEKEY,2020-03-17\n"), true);
    if (!ready) std::abort();
    return scratch().string();
}

void check_items(const std::string& text) {
    const auto length = static_cast<int64_t>(text.size());
    int64_t from = 0, previous_end = 0;
    for (int64_t guard = 0;; ++guard) {
        if (guard > length + 1) fail("the items do not end", text);
        int64_t start = -9, end = -9;
        const int32_t code = ZTSDKEventdsOptParsNextItem(text.data(), length, from, &start, &end);
        if (code == kEvdsEnd) break;
        if (code < kEvdsDefaults || code > kEvdsDataSet) fail("item code", text);
        if (start < 1 || end < start || end > length - 2 || start < previous_end) fail("item outside the text", text);
        HostName libref{}, member{};
        if (ZTSDKEventdsOptParsFileref(text.data(), start, end, &libref, &member) != 0) fail("item does not split", text);
        if (libref.length < 0 || libref.length > 32 || member.length < 0 || member.length > 32)
            fail("name part outside its field", text);
        previous_end = end + 1;
        from = end + 1;
    }
    const int32_t no_defaults = ZTSDKEventdsNoDefaultOpt(text.data(), length);
    if (no_defaults != 0 && no_defaults != 1) fail("NODEFAULTS answer", text);
}

// Gives the list's pools back and checks that no pool block is left, then
// lets the host go.
void end_list(EventList* list, const kalends::host::StandIn& host, const std::string& text) {
    kalends::events::delete_list_pools(list);
    if (!host.pool_errors().empty()) fail(host.pool_errors().front().c_str(), text);
    if (host.live_created_pools() != 0) fail("a pool left behind", text);
    v_global_gcb_anchor = nullptr;
    v_global_pidb_anchor = nullptr;
}

void check_option(const std::string& text) {
    kalends::host::StandIn host;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    if (!kalends::host::assign_library("ev", library()).empty()) fail("library", text);
    host.set_eventds(text);
    int32_t status = 0;
    EventList* list = ZTSDKEventdsOpt(nullptr, nullptr, &status);
    if (list == nullptr) fail("no list", text);
    ZTSEVdsindata(list);
    for (DataSetNode* node = list->input_chain; node != nullptr; node = node->next) ZTSDKGetDKData(list, node);
    kalends::events::close_data_sets(list);
    end_list(list, host, text);
}

// A daily series of 400 days from 2026-01-01.
SeriesSpan daily() {
    SeriesSpan s{};
    s.first_time_id = 24107;  // 2026-01-01
    zintstr("DAY", 3, &s.interval.interval);
    s.observations = 400;
    return s;
}

constexpr const char* kPeriods[] = {"", "MONTH", "WEEK", "TENDAY"};

// The day of a dated row of link byte c.
std::string row_day(uint8_t c) { return "2026-0" + std::to_string(1 + c % 9) + "-1" + std::to_string(c % 10); }

// The rows of EV.ROWS a graph gives: E0 on a date, each link a row.
std::string graph_rows(std::string_view links, int events) {
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_DUR_BEFORE_,_DUR_AFTER_,_PERIOD_\n"
                       "E0,DATEKEY,.,2026-03-20,0,0,\n";
    for (std::size_t i = 0; i + 2 < links.size(); i += 3) {
        const auto a = static_cast<uint8_t>(links[i]) % events, b = static_cast<uint8_t>(links[i + 1]) % events;
        const auto c = static_cast<uint8_t>(links[i + 2]);
        const std::string name = "E" + std::to_string(a);
        if ((c & 8) != 0) {
            // A dated row, repeated by the period: to the edges of the
            // calendar by years, else over a day on each side.
            const char* period = kPeriods[(c >> 4) % 4];
            const bool edges = (c & 64) != 0;
            rows += name + ",DATEKEY,.," + row_day(c) + (edges ? ",,,YEAR" : std::string(",2,2,") + period) + "\n";
        } else {
            rows += name + ",DATEKEY,E" + std::to_string(b) + ",,0,0," + kPeriods[c % 4] + "\n";
        }
    }
    return rows;
}

// The dates of a spread of at most kMostExpanded events over the series,
// from the rows, in one scope that keeps what each event lends, as the
// calls over every event keep it. The dates come back as many times as
// paths lend them (up to the list's bound for each event), so asking every
// event of a diamond would cost the harness far more than any answer of the
// product costs.
constexpr std::size_t kMostExpanded = 8;

void expand_rows(const std::string& text) {
    kalends::host::StandIn host;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    if (!kalends::host::assign_library("ev", library()).empty()) fail("library", text);
    host.set_eventds("(ev.rows)");
    int32_t status = 0;
    EventList* list = ZTSDKEventdsOpt(nullptr, nullptr, &status);
    if (list == nullptr) fail("no list", text);
    ZTSEVdsindata(list);
    for (DataSetNode* node = list->input_chain; node != nullptr; node = node->next) ZTSDKGetDKData(list, node);
    const SeriesSpan span = daily();
    MemoryPool* pool = xmpoolc(0, 1024, 2);
    {
        const kalends::events::ReferenceReuse reuse(list);
        std::size_t events = 0;
        for (EventItem* item = list->first; item != nullptr; item = item->next) ++events;
        const std::size_t step = std::max<std::size_t>(1, events / kMostExpanded);
        std::size_t e = 0;
        for (EventItem* item = list->first; item != nullptr; item = item->next, ++e) {
            if (e % step != 0 && e + 1 != events) continue;
            double* dates = nullptr;
            int32_t* kinds = nullptr;
            int64_t count = 0;
            ZTSEVDatesFromUserDatekey(item, list, &span, pool, &dates, &count, &kinds, 0, nullptr);
            if (count < 0) fail("a negative count of dates", text);
            if (dates != nullptr) vmfree_handler(pool, dates, -1, 4);
            if (kinds != nullptr) vmfree_handler(pool, kinds, -1, 4);
        }
    }
    xmpoold(pool);
    kalends::events::close_data_sets(list);
    end_list(list, host, text);
}

// The holiday functions, called through the calling convention as the host
// calls them.
struct HolidayCalls {
    kalends::host::StandIn& host;
    kalends::host::FunctionInfo count{"HOLIDAYCOUNT", 1, 2, false, {kArgNumeric, kArgCharacter},
                                      reinterpret_cast<void*>(&qekholCount), "qebholid"};
    kalends::host::FunctionInfo name{"HOLIDAYNAME", 1, 3, true, {kArgNumeric, kArgNumeric, kArgCharacter},
                                     reinterpret_cast<void*>(&qekholName), "qebholid"};
    kalends::host::FunctionInfo test{"HOLIDAYTEST", 2, 3, false, {kArgCharacter, kArgNumeric, kArgCharacter},
                                     reinterpret_cast<void*>(&qekholTest), "qebholid"};

    kalends::host::Value answer(const kalends::host::FunctionInfo& fn, const std::vector<kalends::host::Value>& args,
                                const std::string& text) {
        std::string error;
        const auto result = kalends::host::call(host, fn, args, 200, &error);
        if (!result) fail(("a refused call of " + fn.name + ": " + error).c_str(), text);
        return result->result;
    }
    double number(const kalends::host::FunctionInfo& fn, const std::vector<kalends::host::Value>& args,
                  const std::string& text) {
        const kalends::host::Value v = answer(fn, args, text);
        if (const double* d = std::get_if<double>(&v)) return *d;
        fail("a text from a numeric function", text);
    }
};

// On the days of the rows: each event's column, made as the DATEKEY step
// makes every column in one scope, holds the day exactly where HOLIDAYTEST
// does; HOLIDAYCOUNT is the number of columns that hold it and HOLIDAYNAME
// names their events in list order.
void check_holidays(std::string_view links, const std::string& text) {
    kalends::host::StandIn host;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    if (!kalends::host::assign_library("ev", library()).empty()) fail("library", text);
    host.set_eventds("(ev.rows NODEFAULTS)");
    std::vector<double> days = {24107 + 78};  // 2026-03-20, E0's day
    for (std::size_t i = 0; i + 2 < links.size() && days.size() < 2; i += 3) {
        const auto c = static_cast<uint8_t>(links[i + 2]);
        if ((c & 8) != 0) days.push_back(24107 + 31.0 * (c % 9) + 10 + c % 10);  // near the row's day
    }
    // The events in list order and their columns over the days from 2026-01-01.
    EventList* list = kalends::events::new_datekey_list(nullptr, -1);
    if (list == nullptr) fail("no list", text);
    list->kind = kEvListDatekeys;
    ZTSEVdsindata(list);
    for (DataSetNode* node = list->input_chain; node != nullptr; node = node->next) ZTSDKGetDKData(list, node);
    ZTSEVCreateEvents(list, nullptr);
    SeriesSpan span = daily();
    std::vector<std::string> names;
    std::vector<std::vector<double>> columns;
    {
        kalends::events::ColumnReuse reuse(list, span);
        for (EventItem* item = list->first; item != nullptr; item = item->next) reuse.expect(item);
        for (EventItem* item = list->first; item != nullptr; item = item->next) {
            names.emplace_back(item->name, static_cast<std::size_t>(std::clamp<int16_t>(item->name_length, 0, 32)));
            double* column = nullptr;
            ZTSEVMakeDummy(list, item, &span, &column, list->current_pool);
            columns.emplace_back(column, column == nullptr ? column : column + span.observations);
            if (column != nullptr) vmfree_handler(list->current_pool, column, -1, 4);
        }
    }
    kalends::events::close_data_sets(list);
    kalends::events::delete_list_pools(list);
    HolidayCalls calls{host};
    for (const double day : days) {
        // The events whose column holds the day; HOLIDAYTEST, which builds
        // the whole list at each call, asks a spread of at most
        // kMostTested of them, so that a graph of many events stays cheap.
        constexpr std::size_t kMostTested = 8;
        const auto at = static_cast<std::size_t>(day - span.first_time_id);
        std::vector<std::string> found;
        for (std::size_t e = 0; e < names.size(); ++e) {
            const bool in_column = at < columns[e].size() && columns[e][at] != 0 && !kalends::is_missing(columns[e][at]);
            if (in_column) found.push_back(names[e]);
            const std::size_t step = std::max<std::size_t>(1, names.size() / kMostTested);
            if (e % step != 0 && e + 1 != names.size()) continue;
            const double test = calls.number(calls.test, {names[e], day}, text);
            if (test != 0 && test != 1) fail("HOLIDAYTEST neither 0 nor 1", text);
            if (in_column != (test == 1))
                fail(("the column of " + names[e] + " and HOLIDAYTEST disagree on day " + std::to_string(day)).c_str(),
                     text);
        }
        const double count = calls.number(calls.count, {day}, text);
        if (count != static_cast<double>(found.size()))
            fail(("HOLIDAYCOUNT " + std::to_string(count) + " where the columns find " +
                  std::to_string(found.size()) + " on day " + std::to_string(day))
                     .c_str(),
                 text);
        // The first, middle and last names, and none past them.
        for (const std::size_t k : {std::size_t{0}, found.size() / 2, found.size() - 1, found.size()}) {
            if (k > found.size() || (found.empty() && k != 0)) continue;
            const kalends::host::Value name = calls.answer(calls.name, {day, static_cast<double>(k + 1)}, text);
            const std::string* got = std::get_if<std::string>(&name);
            const std::string want = k < found.size() ? found[k] : "";
            if (got == nullptr || *got != want)
                fail(("HOLIDAYNAME " + std::to_string(k + 1) + " is not \"" + want + "\"").c_str(), text);
        }
    }
    v_global_gcb_anchor = nullptr;
    v_global_pidb_anchor = nullptr;
}

// Combinations C0 .. C<events - 1> over the simple events S0 and S1: each
// link with c & 4 makes C<b> a member of C<a>, else S<b % 2>. Every
// combination's dummy is made; a ring's members fail, the others give
// finite values.
void combine(std::string_view links, int events, const std::string& text) {
    kalends::host::StandIn host;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    EventList* list = ZTSEVNewEventList(nullptr);
    const double s0 = 24107 + 78, s1 = 24107 + 79;
    DatekeyName none{};
    none.length = 1;
    std::memset(none.text, ' ', sizeof none.text);
    ZTSEVInitSimpleEvent(list, nullptr, "S0", &s0, 1, kEvKindDate, none, 0);
    ZTSEVInitSimpleEvent(list, nullptr, "S1", &s1, 1, kEvKindDate, none, 0);
    std::vector<bool> made(static_cast<std::size_t>(events), false);
    for (std::size_t i = 0; i + 2 < links.size(); i += 3) {
        const auto a = static_cast<uint8_t>(links[i]) % events, b = static_cast<uint8_t>(links[i + 1]) % events;
        const auto c = static_cast<uint8_t>(links[i + 2]);
        const std::string name = "C" + std::to_string(a);
        const std::string member = (c & 4) != 0 ? "C" + std::to_string(b) : "S" + std::to_string(b % 2);
        if (!made[a]) {
            DatekeyName first{};
            first.length = static_cast<int16_t>(member.size());
            std::memset(first.text, ' ', sizeof first.text);
            std::memcpy(first.text, member.data(), member.size());
            ZTSEVInitCombEvent(list, nullptr, name.c_str(), 0, first);
            made[a] = true;
        } else if (EventItem* item = ZTSEVFindEvent(list, name.c_str(), nullptr)) {
            ZTSEVAddEventName(list, &item->members, member.c_str(), kEvAddNamedTolerant);
        }
        ZTSEVSetQualifier(list, name.c_str(), kEvQualRule, 1 + (c >> 5) % 8);
    }
    ZTSEVCreateEvents(list, nullptr);
    const SeriesSpan span = daily();
    MemoryPool* pool = xmpoolc(0, 1024, 2);
    for (EventItem* item = list->first; item != nullptr; item = item->next) {
        double* column = nullptr;
        ZTSEVMakeDummy(list, item, &span, &column, pool);
        if (column != nullptr) vmfree_handler(pool, column, -1, 4);
    }
    xmpoold(pool);
    end_list(list, host, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size >= 2 && input[0] == '@') {
        const int events = 2 + static_cast<uint8_t>(input[1]) % 63;
        const std::string_view links = input.substr(2);
        library();
        scratch().write("rows.csv", graph_rows(links, events));
        const std::string text = "graph of " + std::to_string(events) + " events";
        expand_rows(text);
        check_holidays(links, text);
        combine(links, events, text);
        return 0;
    }
    const std::size_t line_end = input.find('\n');
    const std::string text(input.substr(0, std::min<std::size_t>(line_end, 256)));
    library();
    if (line_end != std::string_view::npos) scratch().write("rows.csv", input.substr(line_end + 1));
    else std::remove((scratch().string() + "/rows.csv").c_str());
    check_items(text);
    check_option(text);
    return 0;
}
