// Procedure tables: which word of a statement becomes which option number
// and flag bit of the host's parse tree. A procedure is one table and a
// driver; the reader and the tree builder read the tables and hold no
// procedure of their own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kalends::jobs {

struct Value;
class OptionWriter;

// How a statement's word or value becomes an option.
enum class Form : uint8_t {
    Flag,        // a bare word: sets flag bits only
    Number,      // NAME=number|date|datetime -> double
    Code,        // NAME=word -> double, the word's code from the table's codes
    Text,        // NAME="text" or NAME=word -> length and NUL-terminated text
    Names,       // a word or text, or a list of them -> count and value-block chain
    Numbers,     // a number or a list of numbers -> count and array of doubles
    DateGroups,  // dates, (groups) and ranges (date_groups.h) -> count and doubles, with the grammar action
    Interval,    // an interval name -> IntervalDescriptor* made by zintstr
    DataSetIn,   // LIB.MEMBER or MEMBER opened for input -> handle
    DataSetOut,  // LIB.MEMBER or MEMBER opened for output -> handle
    Custom,      // any value; written by the procedure's own routine
};

// A word of a Code option and the number it stands for.
struct WordCode {
    std::string_view word;  // upper case
    double code;
};

// Writes a Custom option; false and a message in *error refuse the value.
using CustomBuildFn = bool (*)(const Value& value, OptionWriter& out, std::string* error);
// Checks an option's value when the job is read, in place of its form's own
// check; false and *error (a message that the value's text follows) refuse it.
using CheckFn = bool (*)(const Value& value, std::string* error);
struct CheckedStatement;
struct Position;
// Checks a statement as a whole when the job is read, after its items; false,
// *at and *error (the whole message) refuse it.
using StatementCheckFn = bool (*)(const CheckedStatement& statement, Position* at, std::string* error);

struct OptionSpec {
    std::string_view word;           // upper case; for a positional value its name in messages
    Form form = Form::Flag;
    int16_t option = -1;             // option number; -1: flags only
    uint8_t flags1 = 0;              // statement flag bits set when given
    uint8_t flags2 = 0;
    bool required = false;
    std::span<const WordCode> codes = {};   // Code
    CustomBuildFn custom = nullptr;         // Custom
    CheckFn check = nullptr;                // any form but Flag: replaces the form's check (a Custom
                                            // option without one takes any value)
    bool once = false;                      // Names: each name once (in any case), as variables are
};

struct StatementSpec {
    std::string_view word;     // the statement's word in a job, upper case
    std::string_view keyword;  // the node's keyword (at most 31 bytes); empty: no node
    std::span<const OptionSpec> positional = {};  // values right after the word, in order
    std::span<const OptionSpec> options = {};     // NAME=value options and flag words
    // DateGroups options call the grammar action with these kind-list and
    // group-list option numbers.
    int16_t kind_option = -1;
    int16_t group_option = -1;
    StatementCheckFn check = nullptr;  // none: the items' checks only
};

struct ProcedureSpec {
    std::string_view name;         // PROC name, upper case
    StatementSpec procedure;       // the PROC statement's own options (word unused)
    std::span<const StatementSpec> statements;
};

}  // namespace kalends::jobs
