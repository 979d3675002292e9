// TESTPROC: a small procedure table for the tests of the job reader, the
// parse-tree builder and the runner. It uses every form of option:
//
//   PROC TESTPROC [LOCALE=x] [STRICT];                  node TESTPS
//   DATA [IN=ds] [OUT=ds] [DROP];                       node TESTDA
//   DEF name [DATES=(...)] [VALUE=n] [PULSE=i] [BEFORE=n] [TYPE=w]
//       [LABEL="..."] [PERIOD=i] [RULE=w] [KEYS=(...)]; node TESTDE
//   SELECT [names] [ALL] [REQUIRED=n] [WEIGHTS=(...) | SCORES=(...)];  node TESTS
//   NOTE [anything];                                    no node
#pragma once

#include <array>
#include <string>
#include <vector>

#include "kalends/jobs/parse_tree.h"

namespace kalends::test {

using jobs::Form;
using jobs::OptionSpec;
using jobs::WordCode;

inline constexpr std::array<WordCode, 4> kTestTypes = {{{"POINT", 1}, {"LS", 2}, {"RAMP", 3}, {"TEMPRAMP", 4}}};
inline constexpr std::array<WordCode, 3> kTestRules = {{{"ADD", 1}, {"MAX", 2}, {"MIN", 3}}};

// KEYS: EASTER 20, CHRISTMAS 21, any other name 19 with its name in option 16.
inline bool test_keys(const jobs::Value& v, jobs::OptionWriter& out, std::string* error) {
    std::vector<double> codes;
    std::vector<std::string_view> user;
    const auto one = [&](const jobs::Value& item) {
        std::string w = item.text;
        for (char& c : w)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        codes.push_back(w == "EASTER" ? 20 : w == "CHRISTMAS" ? 21 : 19);
        if (codes.back() == 19) user.emplace_back(item.text);
    };
    if (v.kind == jobs::Value::Kind::List) {
        for (const auto& item : v.items) {
            if (item.kind != jobs::Value::Kind::Word) {
                *error = "KEYS takes names, not '" + item.text + "'";
                return false;
            }
            one(item);
        }
    } else {
        one(v);
    }
    auto names = out.other(16);
    return out.numbers(codes) && names && names->names(user);
}

inline constexpr std::array<OptionSpec, 2> kTestProcOptions = {{
    {"LOCALE", Form::Text, 11},
    {"STRICT", Form::Flag, -1, 0x40},
}};
inline constexpr std::array<OptionSpec, 3> kTestDataOptions = {{
    {"IN", Form::DataSetIn, 1, 0x40},
    {"OUT", Form::DataSetOut, 2, 0x20},
    {"DROP", Form::Flag, -1, 0x10},
}};
inline constexpr std::array<OptionSpec, 1> kTestDefName = {{{"NAME", Form::Names, 1, 0, 0, true}}};
inline constexpr std::array<OptionSpec, 10> kTestDefOptions = {{
    {"DATES", Form::DateGroups, 2},
    {"VALUE", Form::Number, 3},
    {"PULSE", Form::Interval, 5},
    {"BEFORE", Form::Number, 6, 0, 0x08},
    {"TYPE", Form::Code, 8, 0x40, 0, false, kTestTypes},
    {"LABEL", Form::Text, 11},
    {"PERIOD", Form::Interval, 12},
    {"RULE", Form::Code, 14, 0, 0x02, false, kTestRules},
    {"KEYS", Form::Custom, 15, 0, 0, false, {}, &test_keys},
    {"WEIGHT", Form::Number, 23},
}};
inline constexpr std::array<OptionSpec, 1> kTestSelectNames = {{{"NAMES", Form::Names, 1}}};
inline constexpr std::array<OptionSpec, 4> kTestSelectOptions = {{
    {"ALL", Form::Flag, -1, 0x40},
    {"REQUIRED", Form::Number, 12},
    {"WEIGHTS", Form::Numbers, 15},
    {"SCORES", Form::Numbers, 15, 0x20},  // the same option as WEIGHTS
}};
inline constexpr std::array<OptionSpec, 1> kTestNoteValues = {{{"TEXT", Form::Custom, 1}}};

inline constexpr std::array<jobs::StatementSpec, 4> kTestStatements = {{
    {"DATA", "TESTDA", {}, kTestDataOptions},
    {"DEF", "TESTDE", kTestDefName, kTestDefOptions, 20, 21},
    {"SELECT", "TESTS", kTestSelectNames, kTestSelectOptions},
    {"NOTE", "", kTestNoteValues, {}},
}};

inline constexpr jobs::ProcedureSpec kTestProcedure = {"TESTPROC", {"PROC", "TESTPS", {}, kTestProcOptions},
                                                        kTestStatements};

}  // namespace kalends::test
