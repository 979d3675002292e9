// The statement tables of PROC EVENT and PROC DATEKEY and the options that
// the grammar computes itself (names, datekey codes, durations).
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "date_groups.h"
#include "event_grammar.h"
#include "kalends/event_statements.h"
#include "kalends/events_holidays.h"
#include "kalends/jobs/event_procedures.h"
#include "kalends/jobs/parse_tree.h"
#include "kalends/jobs/words.h"
#include "kalends/shell.h"
#include "upper.h"

namespace kalends::jobs {

namespace {

// TR and TEMPRAMP both give kEvTypeTr, so two words share one code.
constexpr std::array kTypes = {
    WordCode{"POINT", kEvTypePoint},     WordCode{"LS", kEvTypeLs},         WordCode{"RAMP", kEvTypeRamp},
    WordCode{"TR", kEvTypeTr},           WordCode{"TEMPRAMP", kEvTypeTr},   WordCode{"TC", kEvTypeTc},
    WordCode{"LINEAR", kEvTypeLinear},   WordCode{"QUAD", kEvTypeQuad},     WordCode{"CUBIC", kEvTypeCubic},
    WordCode{"INVERSE", kEvTypeInverse}, WordCode{"LOG", kEvTypeLog},
};
constexpr std::array kRules = {
    WordCode{"ADD", kEvRuleAdd},     WordCode{"MAX", kEvRuleMax},       WordCode{"MIN", kEvRuleMin},
    WordCode{"MINNZ", kEvRuleMinNz}, WordCode{"MINMAG", kEvRuleMinMag}, WordCode{"MULT", kEvRuleMult},
    WordCode{"AND", kEvRuleAnd},     WordCode{"OR", kEvRuleOr},
};
constexpr std::array kSlopes = {WordCode{"DECAY", kEvSlopeDecay}, WordCode{"GROWTH", kEvSlopeGrowth}};
// REQUIRED= of SELECT stores YES as 1 and NO as 0.
constexpr std::array kYesNo = {WordCode{"YES", 1}, WordCode{"NO", 0}};

}  // namespace

// Lets the code outside this file read the TYPE= words without seeing the table.
std::span<const WordCode> type_words() { return kTypes; }

namespace {

// ---- Checks of options, builders of Custom options ----

bool name_word(const Value& v) {
    // Only a Word value counts, so quoted text is refused even when its characters fit; the length
    // is counted in bytes and must be 1 to kEventNameMax.
    if (v.kind != Value::Kind::Word || v.text.empty() || v.text.size() > kEventNameMax) return false;
    for (const char c : v.text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The 32 in this message must be kept equal to kEventNameMax.
constexpr const char* kNameRule = "a name has 1 to 32 letters, digits or '_', not";

bool check_name(const Value& v, std::string* error) {
    if (name_word(v)) return true;
    *error = kNameRule;
    return false;
}

// A name, or a list of names.
std::vector<const Value*> items(const Value& v) {
    // Lets a single value and a list be walked the same way; the pointers point into v and last
    // only as long as v does.
    std::vector<const Value*> out;
    if (v.kind == Value::Kind::List) {
        for (const Value& i : v.items) out.push_back(&i);
    } else {
        out.push_back(&v);
    }
    return out;
}

bool check_names(const Value& v, std::string* error) {
    // An empty list is refused here, because the loop below would find nothing to refuse.
    if (v.kind == Value::Kind::List && v.items.empty()) {
        *error = "a list of names is empty:";
        return false;
    }
    for (const Value* i : items(v))
        if (!name_word(*i)) {
            *error = kNameRule;
            // For an item of a list the message names that item and ends in "in", so the list's
            // own text follows it; a lone value is just followed by its text.
            if (i != &v) *error = std::string(kNameRule) + " " + quoted(i->text) + " in";
            return false;
        }
    return true;
}

// Writes each name's code to this option and, in their order, the names coded kUserDatekey to
// kOptDatekeyNames. For (CHRISTMAS MYEVENT), when only MYEVENT gets kUserDatekey, it writes two
// codes and one name.
bool build_datekeys(const Value& v, OptionWriter& out, std::string* error) {
    std::vector<double> codes;
    std::vector<std::string_view> user;
    for (const Value* i : items(v)) {
        codes.push_back(static_cast<double>(datekey_code(i->text)));
        if (codes.back() == kUserDatekey) user.emplace_back(i->text);
    }
    // other() yields nothing when that option cannot be written, and the whole value is refused.
    auto names = out.other(kOptDatekeyNames);
    if (!names) {
        *error = "DATEKEYS has no room for its names";
        return false;
    }
    // The codes are written first; the names are written only when that succeeds.
    return out.numbers(codes) && names->names(user);
}

// BEFORE= and AFTER=: whole numbers of periods, never negative.
bool check_duration(const Value& v, std::string* error) {
    // The 1e9 bound matches the message: from 0 to 1000000000.
    if (v.kind == Value::Kind::Number && v.number >= 0 && v.number == std::floor(v.number) && v.number <= 1e9)
        return true;
    *error = "a duration is a whole number of periods from 0 to 1000000000, not";
    return false;
}

bool check_whole(const Value& v, std::string* error) {
    // Negative shifts are allowed, from -1e9 to 1e9, whole numbers only.
    if (v.kind == Value::Kind::Number && v.number == std::floor(v.number) && std::fabs(v.number) <= 1e9) return true;
    *error = "a shift is a whole number of periods from -1000000000 to 1000000000, not";
    return false;
}

// AO= and LS= of SHOW: dates, datetimes or observation numbers; their kinds
// go to the next option.
bool check_outlier_dates(const Value& v, std::string* error) {
    // Items are checked before emptiness; an empty list passes the loop and is refused just below.
    for (const Value* i : items(v)) {
        // A Number must be whole and from 1 to stand for an observation.
        const bool obs = i->kind == Value::Kind::Number && i->number >= 1 && i->number == std::floor(i->number);
        if (!(obs || i->kind == Value::Kind::Date || i->kind == Value::Kind::Datetime)) {
            *error = "an outlier is at a date, a datetime or an observation number from 1, not";
            if (i != &v) *error += " " + quoted(i->text) + " in";
            return false;
        }
    }
    if (v.kind == Value::Kind::List && v.items.empty()) {
        *error = "a list of dates is empty:";
        return false;
    }
    return true;
}

// Values and kinds are parallel: entry n of the kinds is date_kind of entry n of the values.
bool build_outlier_dates(const Value& v, OptionWriter& out, std::string* error) {
    std::vector<double> values, kinds;
    for (const Value* i : items(v)) {
        values.push_back(i->number);
        kinds.push_back(date_kind(*i));
    }
    // The kinds go to the option numbered one above this one, so the numbers after kShowAo and
    // kShowLs must be left for them.
    auto kind_option = out.other(static_cast<int16_t>(out.option_number() + 1));
    if (!kind_option) {
        *error = "no room for the kinds of the dates";
        return false;
    }
    return out.numbers(values) && kind_option->numbers(kinds);
}

// ---- Options ----

constexpr OptionSpec kName{"NAME", Form::Names, kOptName, 0, 0, true, {}, nullptr, &check_name};

// Copies a, then b, at compile time, so each statement's own options come before the shared
// qualifiers.
template <std::size_t A, std::size_t B>
constexpr std::array<OptionSpec, A + B> join(const std::array<OptionSpec, A>& a, const std::array<OptionSpec, B>& b) {
    std::array<OptionSpec, A + B> out{};
    for (std::size_t i = 0; i < A; ++i) out[i] = a[i];
    for (std::size_t i = 0; i < B; ++i) out[A + i] = b[i];
    return out;
}

// The qualifiers of DEFINE and KEY.
constexpr std::array kQualifiers = {
    OptionSpec{"VALUE", Form::Number, kOptValue},
    OptionSpec{"TCPARM", Form::Number, kOptTcParm},
    OptionSpec{"PULSE", Form::Interval, kOptPulse},
    OptionSpec{"BEFORE", Form::Number, kOptBefore, 0, 0x08, false, {}, nullptr, &check_duration},
    OptionSpec{"AFTER", Form::Number, kOptAfter, 0, 0x04, false, {}, nullptr, &check_duration},
    OptionSpec{"TYPE", Form::Code, kOptType, 0x40, 0, false, kTypes},
    OptionSpec{"SLOPEBEFORE", Form::Code, kOptSlopeBefore, 0, 0x08, false, kSlopes},
    OptionSpec{"SLOPEAFTER", Form::Code, kOptSlopeAfter, 0, 0x04, false, kSlopes},
    OptionSpec{"LABEL", Form::Text, kOptLabel},
    OptionSpec{"PERIOD", Form::Interval, kOptPeriod},
    OptionSpec{"SHIFT", Form::Number, kOptShift, 0, 0, false, {}, nullptr, &check_whole},
    OptionSpec{"RULE", Form::Code, kOptRule, 0, 0x02, false, kRules},
    OptionSpec{"LOCALE", Form::Text, kOptLocale},
};
// DATES gets its kind and group-size options from the DEFINE statement's kind_option and
// group_option, not from this entry.
constexpr std::array kDefineOnly = {
    OptionSpec{"DATES", Form::DateGroups, kOptSecond},
    OptionSpec{"DATEKEYS", Form::Custom, kOptDatekeyCodes, 0, 0, false, {}, &build_datekeys, &check_names},
};
// FROM uses kOptSecond, the number DATES has under DEFINE, and check_name limits it to one name.
constexpr std::array kKeyOnly = {
    OptionSpec{"FROM", Form::Names, kOptSecond, 0, 0, false, {}, nullptr, &check_name},
};
constexpr auto kDefineOptions = join(kDefineOnly, kQualifiers);
constexpr auto kKeyOptions = join(kKeyOnly, kQualifiers);

constexpr std::array kNamePositional = {kName};
// MEMBERS is required in COMBINE; in GROUP it is optional and sets flags1 bit 0x40 when given.
constexpr std::array kCombinePositional = {
    kName, OptionSpec{"MEMBERS", Form::Names, kOptSecond, 0, 0, true, {}, nullptr, &check_names}};
constexpr std::array kGroupPositional = {
    kName, OptionSpec{"MEMBERS", Form::Names, kOptSecond, 0x40, 0, false, {}, nullptr, &check_names}};
constexpr std::array kCombineOptions = {
    OptionSpec{"RULE", Form::Code, kOptRule, 0, 0x02, false, kRules},
    OptionSpec{"LABEL", Form::Text, kOptLabel},
    OptionSpec{"LOCALE", Form::Text, kOptLocale},
};
// PREDEFINED shares kOptSecond with MEMBERS and sets flags1 bit 0x20.
constexpr std::array kGroupOptions = {
    OptionSpec{"PREDEFINED", Form::Names, kOptSecond, 0x20, 0, false, {}, nullptr, &check_name},
    OptionSpec{"LABEL", Form::Text, kOptLabel},
    OptionSpec{"LOCALE", Form::Text, kOptLocale},
};
constexpr std::array kSelectPositional = {
    OptionSpec{"NAMES", Form::Names, kOptName, 0, 0, false, {}, nullptr, &check_names}};
// ALL sets a flag bit only; REQUIRED is stored under kOptPeriod's number.
constexpr std::array kSelectOptions = {
    OptionSpec{"ALL", Form::Flag, -1, 0x40},
    OptionSpec{"REQUIRED", Form::Code, kOptPeriod, 0, 0, false, kYesNo},
};
constexpr std::array kEventDataOptions = {
    OptionSpec{"IN", Form::DataSetIn, kOptName, 0x40},
    OptionSpec{"OUT", Form::DataSetOut, kOptSecond, 0x20},
    OptionSpec{"DROPDEFAULTS", Form::Flag, -1, 0x10},
};
// Adds NAMESONLY and NOPREDEFINED to the EVENT DATA words, each setting its own flags1 bit.
constexpr std::array kDatekeyDataOptions = {
    OptionSpec{"IN", Form::DataSetIn, kOptName, 0x40},
    OptionSpec{"OUT", Form::DataSetOut, kOptSecond, 0x20},
    OptionSpec{"DROPDEFAULTS", Form::Flag, -1, 0x10},
    OptionSpec{"NAMESONLY", Form::Flag, -1, 0x08},
    OptionSpec{"NOPREDEFINED", Form::Flag, -1, 0x04},
};
// SUMMARY is a Text option, but check_name replaces its form's check, so only a name word passes
// and quoted text is refused.
constexpr std::array kDummyOptions = {
    OptionSpec{"OUT", Form::DataSetOut, kOptSecond, 0x20, 0, true},
    OptionSpec{"SUMMARY", Form::Text, kOptValue, 0, 0, false, {}, nullptr, &check_name},
};
constexpr std::array kPeriodsOptions = {OptionSpec{"OUT", Form::DataSetOut, kOptSecond, 0x20, 0, true}};
// BY and COPY set once, so a name given twice in any case is refused; SKIPGAPS passes
// kSeriesSkipGaps as its flags1 bits.
constexpr std::array kSeriesOptions = {
    OptionSpec{"DATA", Form::DataSetIn, kSeriesData},
    OptionSpec{"ID", Form::Text, kSeriesId, 0, 0, false, {}, nullptr, &check_name},
    OptionSpec{"INTERVAL", Form::Interval, kSeriesInterval},
    OptionSpec{"BY", Form::Names, kSeriesBy, 0, 0, false, {}, nullptr, &check_names, true},
    OptionSpec{"COPY", Form::Names, kSeriesCopy, 0, 0, false, {}, nullptr, &check_names, true},
    OptionSpec{"START", Form::Number, kSeriesStart},
    OptionSpec{"END", Form::Number, kSeriesEnd},
    OptionSpec{"FILL", Form::Number, kSeriesFill},
    OptionSpec{"SKIPGAPS", Form::Flag, -1, kSeriesSkipGaps},
};
constexpr std::array kShowOptions = {
    OptionSpec{"DUMMIES", Form::Names, kShowDummies, 0, 0, false, {}, nullptr, &check_names, true},
    OptionSpec{"GROUPS", Form::Names, kShowGroups, 0, 0, false, {}, nullptr, &check_names, true},
    OptionSpec{"AO", Form::Custom, kShowAo, 0, 0, false, {}, &build_outlier_dates, &check_outlier_dates},
    OptionSpec{"LS", Form::Custom, kShowLs, 0, 0, false, {}, &build_outlier_dates, &check_outlier_dates},
};
// PROC DATEKEY stores LOCALE under kOptLabel's number.
constexpr std::array kDatekeyProcOptions = {
    OptionSpec{"LOCALE", Form::Text, kOptLabel},
    OptionSpec{"STRICT", Form::Flag, -1, 0x40},
};

// SERIES and SHOW use the same options and node keywords in both procedures.
constexpr std::array kEventStatements = {
    StatementSpec{"DATA", "EVENTDA", {}, kEventDataOptions},
    StatementSpec{"DUMMY", "EVENTDU", {}, kDummyOptions},
    StatementSpec{"DEFINE", "EVENTDE", kNamePositional, kDefineOptions, kOptDateKinds, kOptGroupSizes},
    StatementSpec{"KEY", "EVENTK", kNamePositional, kKeyOptions},
    StatementSpec{"SELECT", "EVENTS", kSelectPositional, kSelectOptions},
    StatementSpec{"COMBINE", "EVENTC", kCombinePositional, kCombineOptions},
    StatementSpec{"GROUP", "EVENTG", kGroupPositional, kGroupOptions},
    StatementSpec{"SERIES", "SERIES", {}, kSeriesOptions},
    StatementSpec{"SHOW", "SHOW", {}, kShowOptions},
};
// DUMMY and LIST share kDummyOptions, so OUT is required in both.
constexpr std::array kDatekeyStatements = {
    StatementSpec{"DATA", "DATEKEYDA", {}, kDatekeyDataOptions},
    StatementSpec{"DUMMY", "DATEKEYCA", {}, kDummyOptions},
    StatementSpec{"LIST", "DATEKEYLI", {}, kDummyOptions},
    StatementSpec{"PERIODS", "DATEKEYP", {}, kPeriodsOptions},
    StatementSpec{"DEFINE", "DATEKEYDE", kNamePositional, kDefineOptions, kOptDateKinds, kOptGroupSizes},
    StatementSpec{"KEY", "DATEKEYK", kNamePositional, kKeyOptions},
    StatementSpec{"SELECT", "DATEKEYS", kSelectPositional, kSelectOptions},
    StatementSpec{"COMBINE", "DATEKEYCO", kCombinePositional, kCombineOptions},
    StatementSpec{"GROUP", "DATEKEYG", kGroupPositional, kGroupOptions},
    StatementSpec{"SERIES", "SERIES", {}, kSeriesOptions},
    StatementSpec{"SHOW", "SHOW", {}, kShowOptions},
};

// The empty keyword means that the PROC EVENT statement makes no node.
constexpr ProcedureSpec kEventSpec{"EVENT", StatementSpec{"EVENT", ""}, kEventStatements};
// PROC DATEKEY's own statement makes a DATEKEYDS node with LOCALE and STRICT.
constexpr ProcedureSpec kDatekeySpec{"DATEKEY", StatementSpec{"DATEKEY", "DATEKEYDS", {}, kDatekeyProcOptions},
                                     kDatekeyStatements};

}  // namespace

int32_t datekey_code(std::string_view name) {
    // Only the first kEventNameMax bytes are looked up, upper-cased.
    const std::string u = upper(name.substr(0, kEventNameMax));
    const auto length = static_cast<int32_t>(u.size());
    int32_t interval = 0;
    // A season counts only when its catalogue text names it again: the
    // engine stores the text of the code, not the name given.
    if (const int32_t season = ZTSEVSeasNameChk(u.c_str(), length, &interval); season != 0) {
        const char* text = nullptr;
        int64_t n = 0;
        // When the read fails, gives no text, or its length is outside 1 to kEventNameMax, the
        // season is dropped and the holiday lookup runs.
        if (wkread(883, season, &text, &n) >= 0 && text != nullptr && n > 0 && n <= static_cast<int64_t>(kEventNameMax)) {
            const std::string t = upper(std::string_view(text, static_cast<std::size_t>(n)));
            if (ZTSEVSeasNameChk(t.c_str(), static_cast<int32_t>(t.size()), &interval) == season) return season;
        }
    }
    // A season found first takes precedence over a holiday.
    if (const int32_t holiday = zholnchk(u.c_str(), length); holiday != 0) return holiday;
    // Any name neither lookup knows gets kUserDatekey, the code build_datekeys pairs with a
    // written name.
    return kUserDatekey;
}

// The tables are constexpr objects with static storage, so the references stay valid for the whole
// run.
const ProcedureSpec& event_procedure_spec() { return kEventSpec; }
const ProcedureSpec& datekey_procedure_spec() { return kDatekeySpec; }

}  // namespace kalends::jobs
