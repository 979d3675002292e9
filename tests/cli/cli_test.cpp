// The kalends command, run as a user runs it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test.h"

namespace fs = std::filesystem;

namespace {

using namespace kalends::test;

// Checks the top-level help and every usage error of the command line. Help must exit 0 and show
// the usage text. Each bad command line must exit 2, name its problem somewhere on standard error
// and write nothing to standard output, so a script that reads answers never sees a partial one.
TEST_F(CommandTest, HelpAndUsageErrors) {
    // --help alone counts as a whole command, so it must not fall into the "no command" usage
    // error that the first case below expects for an empty command line.
    Outcome help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    // This check and the ones below are substring finds, so the help may be reworded around these
    // phrases without breaking the test; only the phrases themselves are pinned.
    EXPECT_NE(help.out.find("usage: kalends"), std::string::npos);
    // What a new user needs: --as covers every numeric result, the holiday
    // functions' optional locale, the holiday names.
    for (const char* text : {"every numeric result", "HOLIDAY(name, year [, locale])", "USINDEPENDENCE", "--max-line",
                             "--echo"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;

    // Each message is matched as a substring, so the "kalends: " prefix and any trailing hint need
    // not be spelled out. env defaults to empty; only the last case sets a variable. The 200-x
    // option expects 2 dashes, 75 x's and "...", which is 80 bytes, the same cut the later message
    // tests use for outside text.
    struct Case {
        std::vector<std::string> args;
        std::string message;
        std::map<std::string, std::string> env = {};
    } cases[] = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown command frobnicate (kalends --help)"},
        {{"runn", "job.kal"}, "unknown command runn (did you mean run?) (kalends --help)"},
        {{"cal", "INTNX", "MONTH", "0", "1"}, "unknown command cal (did you mean call?)"},
        {{"FUNCTION"}, "unknown command FUNCTION (did you mean functions?)"},
        {{"call"}, "needs a function name"},
        {{"call", "X", "--batch", "f"}, "not both"},
        {{"call", "X", "--bogus"}, "unknown option --bogus"},
        {{"call", "X", "--capacity"}, "--capacity needs a value"},
        {{"call", "X", "--capacity=-1"}, "--capacity takes a whole number"},
        {{"call", "X", "--capacity", "12abc"}, "--capacity takes a whole number"},
        {{"call", "X", "--as=month"}, "--as takes date, datetime or number, not \"month\""},
        // A value that is no number, a mistyped option.
        {{"--capacity", "call", "INTTEST", "MONTH"}, "--capacity needs a number, not \"call\""},
        {{"--max-line", "call", "INTTEST", "MONTH"}, "--max-line needs a number, not \"call\""},
        {{"call", "X", "--max-line=0"}, "--max-line takes a whole number from 1 to"},
        {{"call", "X", "--capcity=3"}, "unknown option --capcity (did you mean --capacity?)"},
        {{"call", "X", "--jsn"}, "unknown option --jsn (did you mean --json?)"},
        {{"call", "X", "--max"}, "unknown option --max (did you mean --max-line?)"},
        {{"call", "X", "--frobnicate"}, "unknown option --frobnicate (put -- before words that are not options)"},
        {{"call", "X", "--" + std::string(200, 'x')}, "unknown option --" + std::string(75, 'x') + "... (put"},
        {{"call", "X", "--json=1"}, "--json takes no value"},
        {{"call", "X", "--yearcutoff=26"}, "--yearcutoff: the year cutoff must be a year from 1582 to 20000, not \"26\""},
        // A bad value from the environment names its variable.
        {{"call", "X"}, "KALENDS_YEARCUTOFF: the year cutoff must be a year from 1582 to 20000, not \"26\"",
         {{"KALENDS_YEARCUTOFF", "26"}}},
    };
    // Every case runs against the fixture's plug-ins; a usage error must be found before any
    // function is looked up, since several cases name a function X that does not exist.
    for (const auto& c : cases) {
        Outcome r = kalends(c.args, c.env);
        // Exit 2 marks a command line that does not parse. The other tests expect a call that runs
        // and fails to end with 1, so the two codes must stay apart.
        EXPECT_EQ(r.exit_code, 2) << c.message;
        // r.err is shown on failure so the actual message can be compared with the expected
        // fragment.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // No result line at all, not even an error line, may reach standard output for a usage
        // error.
        EXPECT_EQ(r.out, "") << c.message;
    }
}

// A plug-in directory that cannot be read, and a file in the plug-in directory that is not a
// loadable library, each give a warning and exit 1, while the command still does the work it was
// asked for.
TEST_F(CommandTest, BadPluginDirectory) {
    // A directory that does not exist: listed own functions, a warning, exit 1.
    Outcome missing = run({"--plugins", (dir_ / "nowhere").string(), "functions"});
    // The listing is still made from the command's own functions; exit 1 only reports that a
    // plug-in source could not be used.
    EXPECT_EQ(missing.exit_code, 1);
    // The warning must say the directory cannot be read, not just that a function is absent.
    EXPECT_NE(missing.err.find("cannot read the plug-in directory"), std::string::npos) << missing.err;

    // A file that is not a deliverable next to one that is.
    std::ofstream(plugins_ / "broken.so") << "not a shared library";
    // broken.so was written into plugins_, the directory this call reads by default, so the
    // listing must meet it next to the real plug-in.
    Outcome listed = kalends({"functions"});
    // One bad file is enough for exit 1, even though every loadable function is listed.
    EXPECT_EQ(listed.exit_code, 1);
    // One line that names the file once.
    const std::string broken = (plugins_ / "broken.so").string();
    // rfind(prefix, 0) == 0 means the text starts with the prefix, so the warning is the very
    // first thing on standard error and carries the loader's reason after the colon.
    EXPECT_EQ(listed.err.rfind("kalends: warning: " + broken + ": cannot be loaded: ", 0), 0u) << listed.err;
    // The second search starts one byte past the first match; finding nothing there proves the
    // path appears exactly once in the warning.
    EXPECT_EQ(listed.err.find(broken, listed.err.find(broken) + 1), std::string::npos) << listed.err;
    // One line only: the warning is not repeated for each function or for each pass over the
    // directory.
    EXPECT_EQ(lines(listed.err).size(), 1u) << listed.err;
    // The good module's name is looked for only when the test plug-in was built, so the test also
    // passes without it.
    if (have_plugin_) {
        EXPECT_NE(listed.out.find("qebtestx"), std::string::npos) << listed.out;
    }

    // Calling a function nobody offers names the load problem.
    Outcome call = kalends({"call", "NOSUCH", "1"});
    // An unknown function with a broken library present still ends with exit 1 and its error on
    // standard output, like any failed call.
    EXPECT_EQ(call.exit_code, 1);
    EXPECT_NE(call.out.find("error: unknown function NOSUCH"), std::string::npos) << call.out;
    // The unknown-function error also names the file that did not load, because the function the
    // user wanted might have been in it.
    EXPECT_NE(call.out.find("broken.so"), std::string::npos) << call.out;
}

// Two modules offer the same function: the call must still answer, and a warning must say which
// module's function hides the other's.
TEST_F(CommandTest, SameFunctionTwice) {
    NEED_PLUGIN();
    // The copy is a second file with the same functions, so every function of the original now has
    // two providers under different module names.
    fs::copy_file(plugins_ / "qebtestx.so", plugins_ / "qebtestx2.so");
    Outcome r = kalends({"call", "TSTNUM", "1"});
    EXPECT_EQ(r.exit_code, 0);
    // The duplicate does not change the answer: TSTNUM of 1 is still 1, and the exit code stays 0
    // despite the warning.
    EXPECT_EQ(r.out, "1\n");
    // The warning names both full paths: the copy qebtestx2.so as hidden and qebtestx.so as the
    // one used.
    EXPECT_NE(r.err.find("TSTNUM of " + (plugins_ / "qebtestx2.so").string() + " is hidden by the one of " +
                         (plugins_ / "qebtestx.so").string()),
              std::string::npos)
        << r.err;
}

// An unknown function is a failed call, not a usage error: exit 1, with the error line on standard
// output, in plain and in JSON form alike.
TEST_F(CommandTest, UnknownFunction) {
    Outcome r = kalends({"call", "NOSUCH"});
    EXPECT_EQ(r.exit_code, 1);
    // The plain form is exactly one line beginning "error: ", with nothing else on standard
    // output.
    EXPECT_EQ(r.out, "error: unknown function NOSUCH\n");
    Outcome j = kalends({"--json", "call", "NOSUCH"});
    EXPECT_EQ(j.exit_code, 1);
    // In JSON mode the error is one object with a single "error" key instead of the function,
    // result, status and flags fields.
    EXPECT_EQ(j.out, "{\"error\":\"unknown function NOSUCH\"}\n");
}

// A batch file that cannot be opened and a batch path that names a directory each end with exit 1
// and their own reason on standard error.
TEST_F(CommandTest, UnreadableBatchFile) {
    // absent.txt is never created, so opening it must fail.
    Outcome r = kalends({"call", "--batch", (dir_ / "absent.txt").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
    // dir_ exists, so the test expects the directory to be told apart from a missing file rather
    // than reported as an open failure.
    Outcome d = kalends({"call", "--batch", dir_.string()});
    EXPECT_EQ(d.exit_code, 1);
    EXPECT_NE(d.err.find("is a directory"), std::string::npos) << d.err;
}


// The function list must give each function's module, its range of argument counts, its result
// type and its argument types, with nothing on standard error.
TEST_F(CommandTest, ListsFunctions) {
    NEED_PLUGIN();
    Outcome r = kalends({"functions"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // A clean listing writes no warning; the plug-in directory here holds only loadable modules.
    EXPECT_EQ(r.err, "");
    const auto out = lines(r.out);
    // The lambda takes a line's first word as the function name and joins the other words with
    // single spaces, so column padding in the listing does not matter. It compares only the first
    // line whose name matches, and gives false when no line has that name.
    auto has = [&](const std::string& name, const std::string& rest) {
        for (const auto& line : out) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            std::string others, w;
            while (words >> w) others += (others.empty() ? "" : " ") + w;
            if (first == name) return others == rest;
        }
        return false;
    };
    // The fields read: module qebtestx, 1 to 3 arguments, a numeric result, then argument types
    // numeric, character and either, in argument order.
    EXPECT_TRUE(has("TSTNUM", "qebtestx 1-3 numeric numeric,character,either")) << r.out;
    // TSTCHAR takes 1 or 2 arguments and gives a character result; its second argument is numeric.
    EXPECT_TRUE(has("TSTCHAR", "qebtestx 1-2 character character,numeric")) << r.out;
}

// TSTNUM(n, text, extra) is n + length(text) + extra: argument 1 shows how a
// numeric word is read (as a whole number >= 0), argument 3 (numeric or
// character) shows the exact value read, plus 1 for the text "x".
TEST_F(CommandTest, ReadsNumericWords) {
    NEED_PLUGIN();
    // first is what TSTNUM prints with the word as argument 1; third is what it prints with the
    // word as argument 3 after 0 and "x", so it is 0 + 1 + the value read. For "1234e-3" argument
    // 1 reads the whole number 1, while argument 3 gives 0 + 1 + 1.234 = 2.234. For "1582-01-01"
    // argument 1 is refused as below 0, while argument 3 gives 1 + (-138061) = -138060.
    struct Case {
        std::string word;
        std::string first;  // output of TSTNUM word
        std::string third;  // output of TSTNUM 0 x word
    } cases[] = {
        {"12", "12", "13"},
        {"+7", "7", "8"},
        {"2e3", "2000", "2001"},
        {"1234e-3", "1", "2.234"},
        {"-1.5", ".\tstatus=120836\tflags=1", "-0.5"},
        {"1960-01-01", "0", "1"},
        {"2000-02-29", "14669", "14670"},
        {"2026-12-14", "24454", "24455"},
        {"1582-01-01", ".\tstatus=120836\tflags=1", "-138060"},
        {"20000-12-31", "6589335", "6589336"},
        {"1960-01-02T00:00:01", "86401", "86402"},
        {"1960-01-01T00:00:00.5", "0", "1.5"},
        {"1959-12-31T23:59:59", ".\tstatus=120836\tflags=1", "0"},
        {".", ".\tstatus=120833\tflags=1", ".\tstatus=120833\tflags=0,0,1"},
        {"._", ".\tstatus=120833\tflags=1", ".\tstatus=120833\tflags=0,0,1"},
        {".Z", ".\tstatus=120833\tflags=1", ".\tstatus=120833\tflags=0,0,1"},
        {".a", ".\tstatus=120833\tflags=1", ".\tstatus=120833\tflags=0,0,1"},
    };
    // Each word goes through two calls, so one table tests both the whole-number reading of
    // argument 1 and the exact reading of argument 3.
    for (const auto& c : cases) {
        Outcome first = kalends({"call", "TSTNUM", c.word});
        // A refused or missing value still exits 0: the status shows in the output line, not in
        // the exit code.
        EXPECT_EQ(first.exit_code, 0) << c.word << first.out;
        EXPECT_EQ(first.out, c.first + "\n") << c.word;
        // The words 0 and "x" fill arguments 1 and 2, so argument 3 adds only its own value plus 1
        // for the text's length.
        Outcome third = kalends({"call", "TSTNUM", "0", "x", c.word});
        EXPECT_EQ(third.exit_code, 0) << c.word << third.out;
        // For "1959-12-31T23:59:59" argument 3 reads -1 second, so 0 + 1 - 1 = 0, while argument 1
        // refuses it as below 0; for "1960-01-01T00:00:00.5" argument 1 is cut to 0 and argument 3
        // gives 1.5.
        EXPECT_EQ(third.out, c.third + "\n") << c.word;
    }
}

// Each word of the wrong kind for its argument, each date that does not exist, each wrong count of
// arguments and each unknown function must end the call with exit 1 and a single "error: " line on
// standard output.
TEST_F(CommandTest, RefusesWordsOfTheWrongType) {
    NEED_PLUGIN();
    // Messages are substrings; several cases pin only the suggested form. The suggestion keeps
    // each part inside the calendar: "2026-0-99" becomes 2026-01-31 (month raised to 01, day
    // lowered to January's 31), "1000-1-5" becomes 1582-01-05 (year raised to the first year), and
    // "2024-2-30" becomes 2024-02-29 in a leap year.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"TSTNUM", "4000-02-29"}, "argument 1 of TSTNUM: \"4000-02-29\" is not a day of its month: February 4000 has 28 days"},
        {{"TSTNUM", "1581-12-31"}, "\"1581-12-31\" is not a day of the calendar (1582-01-01 to 20000-12-31)"},
        {{"TSTNUM", "2023-02-30"}, "\"2023-02-30\" is not a day of its month: February 2023 has 28 days"},
        {{"TSTNUM", "2024-04-31"}, "\"2024-04-31\" is not a day of its month: April 2024 has 30 days"},
        {{"TSTNUM", "2024-04-00"}, "\"2024-04-00\" is not a day of its month: April 2024 has 30 days"},
        {{"TSTNUM", "2026-13-01"}, "\"2026-13-01\" is not a date: the month must be 01 to 12"},
        {{"TSTNUM", "2023-2-3"}, "\"2023-2-3\" has a one-digit month or day: write two digits, as in 2023-02-03"},
        {{"TSTNUM", "2023-12-3T10:00:00"}, "write two digits, as in 2023-12-03"},
        // The example is a day of the calendar, however far the parts lie out.
        {{"TSTNUM", "2026-01-0"}, "\"2026-01-0\" has a one-digit month or day: write two digits, as in 2026-01-01"},
        {{"TSTNUM", "2026-2-31"}, "write two digits, as in 2026-02-28"},
        {{"TSTNUM", "2024-2-30"}, "write two digits, as in 2024-02-29"},
        {{"TSTNUM", "2026-0-99"}, "write two digits, as in 2026-01-31"},
        {{"TSTNUM", "1000-1-5"}, "write two digits, as in 1582-01-05"},
        {{"TSTNUM", "20001-01-01"}, "\"20001-01-01\" is not a day of the calendar"},
        {{"TSTNUM", "2026-12-14T24:00:00"}, "is not a number, date, datetime or missing value"},
        {{"TSTNUM", "2026-12-14T10:30"}, "is not a number, date, datetime or missing value"},
        {{"TSTNUM", "26-12-14"}, "is not a number, date, datetime or missing value"},
        {{"TSTNUM", "abc"}, "\"abc\" is not a number, date, datetime or missing value"},
        {{"TSTNUM", "nan"}, "is not a number"},
        {{"TSTNUM", "-inf"}, "is not a number"},
        {{"TSTNUM", "0x10"}, "is not a number"},
        {{"TSTNUM", "1e999"}, "\"1e999\" is out of the range of numbers"},
        {{"TSTNUM", ".AB"}, "is not a number"},
        {{"TSTNUM", "\"12\""}, "argument 1 of TSTNUM: \"12\" is a quoted text where a number is needed"},
        {{"TSTNUM", "0", "x", "abc"}, "argument 3 of TSTNUM: \"abc\" is not a number, date, datetime or missing value (a text goes in double quotes: \"abc\")"},
        {{"TSTNUM"}, "TSTNUM takes 1 to 3 arguments, 0 given"},
        {{"TSTNUM", "1", "a", "2", "3"}, "TSTNUM takes 1 to 3 arguments, 4 given"},
        {{"TSTCHAR", "a", "two"}, "argument 2 of TSTCHAR: \"two\" is not a number"},
        {{"INTNXX", "MONTH", "1", "1"}, "unknown function INTNXX (did you mean INTNX?)"},
        {{"intcl", "MONTH", "1", "1"}, "unknown function intcl (did you mean INTCK?)"},
        {{"INTNX", "HOUR", "2026-12-14", "1"},
         "argument 2 of INTNX: \"2026-12-14\" is a date, but the interval counts seconds: write a datetime "
         "(2026-12-14T00:00:00)"},
        {{"INTNX", "dtday", "2026-12-14", "1"}, "argument 2 of INTNX: \"2026-12-14\" is a date, but the interval"},
        {{"INTCK", "HOUR", "2026-12-14T00:00:00", "2026-12-15"},
         "argument 3 of INTCK: \"2026-12-15\" is a date, but the interval counts seconds"},
        {{"INTNX", "MONTH", "2026-12-14T10:30:00", "1"},
         "argument 2 of INTNX: \"2026-12-14T10:30:00\" is a datetime, but the interval counts days: write a date "
         "(2026-12-14)"},
    };
    // The function's words are placed after "call", so each case reads as a user's command line.
    for (const auto& c : cases) {
        std::vector<std::string> args{"call"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = kalends(args);
        // Exit 1, not 2: these words parse as a command line, and the call itself is what fails.
        EXPECT_EQ(r.exit_code, 1) << c.message;
        // The error is written to standard output as the call's answer, and it starts the output.
        EXPECT_EQ(r.out.rfind("error: ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // A single line means no extra help text or second message follows the error.
        EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
    }
}

// A quoted word is a text for character and either arguments, with its quotes removed and
// backslash escapes read. TSTNUM 0 "a b" 1 is 0 + 3 + 1 = 4; the empty text adds 0. TSTCHAR
// upper-cases its text and repeats it as often as its second argument says, so "abc" 3 gives
// ABCABCABC.
TEST_F(CommandTest, TextsAndEitherArguments) {
    NEED_PLUGIN();
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"TSTNUM", "0", "x", "\"abcd\""}, "5"},       // a quoted word is a text: 1 + 4
        {{"TSTNUM", "0", "x", "\"12\""}, "3"},         // even when it reads as a number
        {{"TSTNUM", "0", "x", "\"\""}, "1"},           // the empty text
        {{"TSTNUM", "0", "\"a b\"", "1"}, "4"},        // quotes around a character word are removed
        {{"TSTNUM", "5", "   "}, ".\tstatus=120836\tflags=0,1"},
        {{"TSTCHAR", "abc", "3"}, "ABCABCABC"},
        {{"TSTCHAR", "\"say \\\"hi\\\" \\\\ ok\""}, "SAY \"HI\" \\ OK"},
        {{"TSTCHAR", "\"12\""}, "12"},
        {{"TSTCHAR", "a", "101"}, "\tstatus=120836\tflags=0,1"},
    };
    // Every case exits 0, even where the output carries a status, such as TSTNUM with a text of
    // three blanks, whose second flag is set, or TSTCHAR a 101, whose result is empty.
    for (const auto& c : cases) {
        std::vector<std::string> args{"call"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = kalends(args);
        EXPECT_EQ(r.exit_code, 0) << c.out << r.out;
        // Output is compared whole, with the newline the command writes after each answer.
        EXPECT_EQ(r.out, c.out + "\n");
    }
}

// A character result is cut to --capacity bytes: "abc" three times is ABCABCABC, cut to 5 gives
// ABCAB, and a capacity of 0 gives an empty line rather than an error.
TEST_F(CommandTest, CharacterResultCapacity) {
    NEED_PLUGIN();
    // --capacity after the arguments applies to this call only; the next check puts it before
    // "call".
    EXPECT_EQ(kalends({"call", "TSTCHAR", "abc", "3", "--capacity", "5"}).out, "ABCAB\n");
    EXPECT_EQ(kalends({"--capacity=0", "call", "TSTCHAR", "abc"}).out, "\n");
    // The default capacity is 200 bytes.
    std::string full;
    while (full.size() < 200) full += "ABC";
    // Repeating "abc" 100 times makes 300 bytes. The loop builds ABC 67 times, 201 bytes, and
    // substr(0, 200) is what the default capacity of 200 must leave.
    EXPECT_EQ(kalends({"call", "TSTCHAR", "abc", "100"}).out, full.substr(0, 200) + "\n");
}

// --json writes one object per call: the function's name upper-cased, the result as a number, "."
// for a missing value or an escaped string, then status, one flag per argument and the call's log.
TEST_F(CommandTest, JsonOutput) {
    NEED_PLUGIN();
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"TSTNUM", "5", "abc", "2.5"}, R"({"function":"TSTNUM","result":10.5,"status":0,"flags":[0,0,0],"log":[]})"},
        {{"tstnum", ".B"}, R"({"function":"TSTNUM","result":".","status":120833,"flags":[1],"log":[]})"},
        {{"TSTCHAR", "\"a\\\"b\\\\\tc\""}, "{\"function\":\"TSTCHAR\",\"result\":\"A\\\"B\\\\\\tC\",\"status\":0,\"flags\":[0],\"log\":[]}"},
        {{"TSTCHAR", "caf\xc3\xa9\xff"}, "{\"function\":\"TSTCHAR\",\"result\":\"CAF\xc3\xa9\\u00ff\",\"status\":0,\"flags\":[0],\"log\":[]}"},
        {{"NOSUCH"}, R"({"error":"unknown function NOSUCH"})"},
    };
    // --json is given before "call"; OptionsBeforeAndAfterCall shows options may stand on either
    // side.
    for (const auto& c : cases) {
        std::vector<std::string> args{"--json", "call"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = kalends(args);
        // Each object is compared whole, so the order of its keys is part of what is checked.
        EXPECT_EQ(r.out, c.out + "\n");
    }
}

// --as turns a numeric result into a date or a datetime: 14669 days is 2000-02-29 and 86401
// seconds is 1960-01-02T00:00:01.
TEST_F(CommandTest, AsDateAndDatetime) {
    NEED_PLUGIN();
    // --as after the arguments applies to this call; the next line puts --as=date before "call".
    EXPECT_EQ(kalends({"call", "TSTNUM", "14669", "--as", "date"}).out, "2000-02-29\n");
    // TSTNUM 0 x -1.5 is 0 + 1 - 1.5 = -0.5; shown as a date it floors to day -1, the day before
    // 1960-01-01, which the trailing comment names.
    EXPECT_EQ(kalends({"--as=date", "call", "TSTNUM", "0", "x", "-1.5"}).out, "1959-12-31\n");  // -0.5 floors
    // 6589335 is the calendar's last day, 20000-12-31, so it still shows as a date.
    EXPECT_EQ(kalends({"call", "TSTNUM", "6589335", "--as", "date"}).out, "20000-12-31\n");
    // 6589336 lies one day past the calendar, so the plain number is printed and no error is
    // raised.
    EXPECT_EQ(kalends({"call", "TSTNUM", "6589336", "--as", "date"}).out, "6589336\n");  // past the calendar
    EXPECT_EQ(kalends({"call", "TSTNUM", "86401", "--as", "datetime"}).out, "1960-01-02T00:00:01\n");
    // 0 + 1 + 0.5 seconds is 1.5, and the fraction is kept in the datetime's seconds.
    EXPECT_EQ(kalends({"call", "TSTNUM", "0", "x", "1960-01-01T00:00:00.5", "--as", "datetime"}).out,
              "1960-01-01T00:00:01.5\n");
    // A missing result ignores --as and keeps its status line.
    EXPECT_EQ(kalends({"call", "TSTNUM", ".", "--as", "date"}).out, ".\tstatus=120833\tflags=1\n");
    // In JSON mode the converted result is a string, not a number, and status and flags stay as
    // for a plain call.
    EXPECT_EQ(kalends({"--json", "--as", "date", "call", "TSTNUM", "24454"}).out,
              R"({"function":"TSTNUM","result":"2026-12-14","status":0,"flags":[0],"log":[]})" "\n");
}

// --capacity may come before "call", right after it, after the function name or after an argument,
// with a blank or with "="; all five forms must cap TSTCHAR's ABCDEF at 3 bytes.
TEST_F(CommandTest, OptionsBeforeAndAfterCall) {
    NEED_PLUGIN();
    // ABC is "abcdef" upper-cased and cut to 3 bytes.
    const std::string expected = "ABC\n";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--capacity", "3", "call", "TSTCHAR", "abcdef"},
             {"--capacity=3", "call", "TSTCHAR", "abcdef"},
             {"call", "--capacity", "3", "TSTCHAR", "abcdef"},
             {"call", "TSTCHAR", "abcdef", "--capacity=3"},
             {"call", "TSTCHAR", "--capacity", "3", "abcdef"},
         }) {
        Outcome r = kalends(args);
        // Each position must be accepted as an option, not read as an argument or as an unknown
        // word.
        EXPECT_EQ(r.exit_code, 0);
        // The failure message shows the last word, which tells the five forms apart.
        EXPECT_EQ(r.out, expected) << args.back();
    }
    // After -- every word is an argument; a negative number is never an option.
    EXPECT_EQ(kalends({"call", "TSTCHAR", "--", "--json"}).out, "--JSON\n");
    // "-2" is read as argument 3, not as an option, so TSTNUM answers 0 + 1 - 2 = -1.
    EXPECT_EQ(kalends({"call", "TSTNUM", "0", "x", "-2"}).out, "-1\n");
}

// A custom interval comes from a CSV member of a library that --intervalds names: each row is one
// interval, and INTNX and INTCK step through the rows.
TEST_F(CommandTest, CustomIntervalsFromALibrary) {
    // The library directory must exist before --library is given, or the command stops.
    fs::create_directories(dir_ / "cal");
    // Three rows: 2026-11-29 to 2026-12-26, 2026-12-27 to 2027-01-30 and 2027-01-31 to 2027-02-27.
    std::ofstream(dir_ / "cal" / "fiscal.csv") << "BEGIN,END,SEASON\n2026-11-29,2026-12-26,11\n"
                                                   "2026-12-27,2027-01-30,12\n2027-01-31,2027-02-27,1\n";
    // The interval name FISCAL is bound to the member fiscal of library cal.
    const std::vector<std::string> opts = {"--library", "cal=" + (dir_ / "cal").string(), "--intervalds",
                                           "(FISCAL=cal.fiscal)"};
    // The lambda prepends the library and interval options, so each check shows only its call.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), opts.begin(), opts.end());
        return kalends(args);
    };
    // 2026-12-14 lies in the first row, so one step forward lands on the start of the second row,
    // 2026-12-27.
    EXPECT_EQ(with({"call", "INTNX", "FISCAL", "2026-12-14", "1", "--as", "date"}).out, "2026-12-27\n");
    // A lowercase name is accepted, and alignment "e" gives the end of the second row, 2027-01-30.
    EXPECT_EQ(with({"call", "INTNX", "fiscal", "2026-12-14", "1", "e", "--as", "date"}).out, "2027-01-30\n");
    // FISCAL2 is the table with multiplier 2; step 0 from 2027-02-01 gives 2027-01-31.
    EXPECT_EQ(with({"call", "INTNX", "FISCAL2", "2027-02-01", "0", "--as", "date"}).out, "2027-01-31\n");
    // From a day in the first row to a day in the third is two row boundaries, so INTCK counts 2.
    EXPECT_EQ(with({"call", "INTCK", "FISCAL", "2026-12-01", "2027-02-01"}).out, "2\n");
    // Before the first row lies interval 0; a name that is not registered is refused.
    EXPECT_EQ(with({"call", "INTNX", "FISCAL", "2026-01-01", "1", "--as", "date"}).out, "2026-11-29\n");
    // FISCALL has no entry, so the call answers missing with a status and exit 0 instead of
    // failing.
    Outcome typo = with({"call", "INTNX", "FISCALL", "2026-12-14", "1"});
    EXPECT_EQ(typo.out, ".\tstatus=120836\tflags=1,0,0\n");
    // --library needs NAME=DIR; "cal" alone is a usage error, exit 2, before the call is looked
    // at.
    Outcome bad = kalends({"--library", "cal", "call", "INTNX", "MONTH", "0", "1"});
    EXPECT_EQ(bad.exit_code, 2);
    // With HALF and HALF2 both registered, HALF2 is its own table (quarters)
    // for the step and its alignment alike; HALF22 is HALF2 with multiplier 2.
    std::ofstream(dir_ / "cal" / "half.csv") << "BEGIN\n2026-01-01\n2026-07-01\n2027-01-01\n2027-07-01\n";
    // Both tables begin 2026-01-01; half.csv's rows are six months apart and quarter.csv's three.
    std::ofstream(dir_ / "cal" / "quarter.csv") << "BEGIN\n2026-01-01\n2026-04-01\n2026-07-01\n2026-10-01\n";
    // With HALF and HALF2 both registered, "HALF2" could also be read as HALF with multiplier 2.
    const std::vector<std::string> both = {"--library", "cal=" + (dir_ / "cal").string(), "--intervalds",
                                           "(HALF=cal.half HALF2=cal.quarter)"};
    // 2026-02-12 lies in the quarter that begins 2026-01-01, so step 0 gives 2026-01-01, its end
    // 2026-03-31 and step 1 2026-04-01. HALF's row ends 2026-06-30. HALF22 takes quarters in
    // pairs, so 2026-05-12's pair of January-to-June also ends 2026-06-30.
    const struct {
        std::vector<std::string> args;
        const char* out;
    } overlapping[] = {
        {{"INTNX", "HALF2", "2026-02-12", "0"}, "2026-01-01\n"},
        {{"INTNX", "HALF2", "2026-02-12", "0", "E"}, "2026-03-31\n"},
        {{"INTNX", "HALF2", "2026-02-12", "1"}, "2026-04-01\n"},
        {{"INTNX", "HALF", "2026-02-12", "0", "E"}, "2026-06-30\n"},
        {{"INTNX", "HALF22", "2026-05-12", "0", "E"}, "2026-06-30\n"},
    };
    // Each case is built as the two options, "call", the words, then --as date.
    for (const auto& c : overlapping) {
        std::vector<std::string> args = both;
        args.push_back("call");
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--as", "date"});
        // The failure message shows the name, the start day and whether E was given, enough to
        // tell the five cases apart.
        EXPECT_EQ(kalends(args).out, c.out) << c.args[1] << " " << c.args[3] << (c.args.size() > 4 ? " E" : "");
    }
}

// An explicit flag replaces the matching environment variable; a variable alone is used as given,
// and an empty value still counts as set.
TEST_F(CommandTest, FlagWinsOverEnvironment) {
    NEED_PLUGIN();
    // nowhere does not exist, so it makes a plug-in directory that cannot be read.
    const std::string nowhere = (dir_ / "nowhere").string();
    // The plug-in directory.
    EXPECT_EQ(run({"call", "TSTNUM", "1"}, {{"KALENDS_PLUGINS", plugins_.string()}}).out, "1\n");
    // The flag points at the real plug-ins, so the bad variable is never read and standard error
    // stays empty.
    Outcome flag = run({"--plugins", plugins_.string(), "call", "TSTNUM", "1"}, {{"KALENDS_PLUGINS", nowhere}});
    EXPECT_EQ(flag.out, "1\n");
    EXPECT_EQ(flag.err, "");
    // With only the variable, the missing directory is used, reported by its path, and the call
    // ends with exit 1.
    Outcome env_only = run({"call", "TSTNUM", "1"}, {{"KALENDS_PLUGINS", nowhere}});
    EXPECT_EQ(env_only.exit_code, 1);
    EXPECT_NE(env_only.err.find(nowhere), std::string::npos);
    // The year cutoff: a bad environment value is refused unless a flag replaces it;
    // an empty one is accepted (the option is set without a value).
    EXPECT_EQ(kalends({"call", "TSTNUM", "1"}, {{"KALENDS_YEARCUTOFF", "abc"}}).exit_code, 2);
    // The flag's 1950 replaces the variable's "abc", which alone is a usage error, exit 2.
    EXPECT_EQ(kalends({"call", "TSTNUM", "1", "--yearcutoff", "1950"}, {{"KALENDS_YEARCUTOFF", "abc"}}).out, "1\n");
    // An empty KALENDS_YEARCUTOFF is not refused.
    EXPECT_EQ(kalends({"call", "TSTNUM", "1"}, {{"KALENDS_YEARCUTOFF", ""}}).out, "1\n");
    // "--yearcutoff=" with nothing after it also replaces the bad variable.
    EXPECT_EQ(kalends({"call", "TSTNUM", "1", "--yearcutoff="}, {{"KALENDS_YEARCUTOFF", "abc"}}).out, "1\n");
    // Text options take any value, the empty one included.
    EXPECT_EQ(kalends({"call", "TSTNUM", "1", "--eventds=", "--intervalds", "X=LIB.MEM"},
                      {{"KALENDS_EVENTDS", "(DEFAULTS)"}, {"KALENDS_INTERVALDS", ""}})
                  .out,
              "1\n");
}

// EVENTDS and INTERVALDS items that name no data set that opens (an event
// data set without _NAME_ among them), and values that do not read, are
// reported once each before the first call; EVENTDS may be given without its
// parentheses, as INTERVALDS may.
TEST_F(CommandTest, DataSetOptionsThatDoNotOpen) {
    NEED_PLUGIN();
    fs::create_directories(dir_ / "ev");
    // shut.csv is a complete event data set with one event, SHUT.
    std::ofstream(dir_ / "ev" / "shut.csv") << "_NAME_,_STARTDATE_\nSHUT,2026-03-01\n";
    // founders.csv names its column NAME instead of _NAME_, so it opens but holds no events.
    std::ofstream(dir_ / "ev" / "founders.csv") << "NAME,_STARTDATE_\nFOUNDERS,2026-03-01\n";
    // lib maps library ev to the directory of both members.
    const std::string lib = "ev=" + (dir_ / "ev").string();
    // err is the whole standard error when it is empty or ends in a newline; otherwise it is the
    // start of a single line whose end is in ends. ends defaults to empty, which every text ends
    // with.
    const struct {
        std::vector<std::string> options;
        std::string err;   // standard error, whole (or its start, when it does not end a line)
        std::string ends;  // and its end
    } cases[] = {
        {{"--eventds", "(ev.shut)"}, ""},
        {{"--eventds", "ev.shut", "--intervalds", ""}, ""},
        {{"--eventds", "(ev.shutt ev.shutt NODEFAULTS)"},
         "kalends: warning: EVENTDS item ev.shutt: data set EV.SHUTT does not exist (\"shutt.csv\" in \"" +
             (dir_ / "ev").string() + "\")\n"},
        {{"--eventds", "ev.nosuch"}, "kalends: warning: EVENTDS item ev.nosuch: data set EV.NOSUCH does not exist"},
        {{"--eventds", "(cal.x)"}, "kalends: warning: EVENTDS item cal.x: library CAL is not assigned\n"},
        {{"--eventds", "(evv.shut)"},
         "kalends: warning: EVENTDS item evv.shut: library EVV is not assigned (did you mean EV?)\n"},
        {{"--eventds", "(ev.shut ev.founders)"},
         "kalends: warning: EVENTDS item ev.founders: data set EV.FOUNDERS has no variable _NAME_, so it holds no "
         "events\n"},
        {{"--eventds", "(ev.a,ev.b)"},
         "kalends: warning: EVENTDS item ev.a,ev.b: not a data set name (LIBRARY.MEMBER or MEMBER)\n"},
        {{"--eventds", "(ev.shut"},
         "kalends: warning: EVENTDS \"(ev.shut\" does not read: the ')' that ends its items is missing\n"},
        {{"--eventds", "(ev.shut (ev.x)"},
         "kalends: warning: EVENTDS \"(ev.shut (ev.x)\" does not read: it is (ITEM ...), each item a data set, "
         "DEFAULTS or NODEFAULTS\n"},
        // A misspelt word of the option reads as a data set of WORK.
        {{"--eventds", "(ev.shut NODEFAULT)"},
         "kalends: warning: EVENTDS item NODEFAULT: data set WORK.NODEFAULT does not exist",
         " (did you mean NODEFAULTS?)\n"},
        {{"--eventds", "(ev.shut defaultz)"},
         "kalends: warning: EVENTDS item defaultz: data set WORK.DEFAULTZ does not exist",
         " (did you mean DEFAULTS?)\n"},
        {{"--intervalds", "FY=ev.shut Q"},
         "kalends: warning: INTERVALDS \"FY=ev.shut Q\" does not read: it is (NAME=DATASET ...), Q has no data set\n"},
        {{"--intervalds", "(FY=ev.fy)"}, "kalends: warning: INTERVALDS FY=ev.fy: data set EV.FY does not exist"},
        // An entry that is never used names itself.
        {{"--intervalds", "(FY=ev.shut fy=ev.other)"},
         "kalends: warning: INTERVALDS fy=ev.other: FY is given before (FY=ev.shut), so this entry is not used\n"},
        {{"--intervalds", "(MONTH=ev.shut dtday2=ev.shut TRADING=ev.shut)"},
         "kalends: warning: INTERVALDS MONTH=ev.shut: MONTH is a built-in interval name, so this entry is not used\n"
         "kalends: warning: INTERVALDS dtday2=ev.shut: DTDAY2 is a built-in interval name, so this entry is not "
         "used\n"},
    };
    // Every case still calls TSTNUM 1 and must print 1 with exit 0: an option that does not open
    // only warns. The ev.shutt case lists the item twice and expects one warning.
    for (const auto& c : cases) {
        std::vector<std::string> args{"--library", lib};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"call", "TSTNUM", "1"});
        // The trace shows the last option word, the value under test.
        SCOPED_TRACE(c.options.back());
        Outcome r = kalends(args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "1\n");
        // A complete expected text is compared whole; otherwise its start is checked along with
        // exactly one newline, so no second message may follow.
        if (c.err.empty() || c.err.back() == '\n') {
            EXPECT_EQ(r.err, c.err);
        } else {
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        // For complete texts ends is empty and this passes; for the suggestion cases it pins the
        // hint at the end of the line.
        EXPECT_TRUE(r.err.ends_with(c.ends)) << r.err;
    }
}

TEST_F(CommandTest, BatchGoesOnAfterBadLines) {
    NEED_PLUGIN();
    const std::string batch =
        "# a comment\n"
        "\n"
        "TSTNUM 1\n"
        "NOSUCH 1\n"
        "TSTNUM \"x\"\n"
        "  tstchar \"two words\" 1\r\n"
        "TSTCHAR \"unclosed\n"
        "TSTCHAR \"glued\"x\n"
        "TSTNUM .\n"
        "TSTNUM 2 abc\n";
    // Ten input lines give eight output lines, since the comment and the empty line write nothing.
    const std::vector<std::string> expected{
        "1",
        "error: line 4: unknown function NOSUCH",
        "error: line 5: argument 1 of TSTNUM: \"x\" is a quoted text where a number is needed",
        "TWO WORDS",
        "error: line 7: unclosed double quote",
        "error: line 8: text right after a closing double quote",
        ".\tstatus=120833\tflags=1",
        "5",
    };
    // The same lines are given once as a file and once on standard input.
    std::ofstream(dir_ / "calls.txt") << batch;
    Outcome file = kalends({"call", "--batch", (dir_ / "calls.txt").string()});
    // One bad line makes the whole batch exit 1, although the other lines were answered.
    EXPECT_EQ(file.exit_code, 1);
    EXPECT_EQ(lines(file.out), expected);
    // "--batch=-" before "call" reads the lines from standard input with the same answers.
    Outcome in = kalends({"--batch=-", "call"}, {}, batch);
    EXPECT_EQ(in.exit_code, 1);
    EXPECT_EQ(lines(in.out), expected);

    // In JSON the error line is an object whose text keeps the line number.
    Outcome json = kalends({"call", "--json", "--batch", "-"}, {}, "TSTNUM 1\nNOSUCH\n");
    EXPECT_EQ(lines(json.out), (std::vector<std::string>{
                                   R"({"function":"TSTNUM","result":1,"status":0,"flags":[0],"log":[]})",
                                   R"({"error":"line 2: unknown function NOSUCH"})"}));

    // Every line called, whatever the statuses: exit 0.
    Outcome good = kalends({"call", "--batch", "-"}, {}, "TSTNUM .\nTSTCHAR a 101\n");
    // Statuses from a missing value and a refused argument are answers, not errors, so this batch
    // exits 0.
    EXPECT_EQ(good.exit_code, 0);
    // Both lines answer, one output line each.
    EXPECT_EQ(lines(good.out).size(), 2u);
}

// INTNX with an interval name it cannot read gives a missing result and writes its log on standard
// error; in JSON the log is also put in the call's object.
TEST_F(CommandTest, LogGoesToStandardError) {
    // INTNX, the command's own function, logs an interval name it cannot read.
    if (kalends({"functions"}).out.find("INTNX ") == std::string::npos) GTEST_SKIP() << "no INTNX yet";
    // The log does not change the exit code: the call answered, so it is 0.
    Outcome plain = kalends({"call", "INTNX", "NOSUCHINTERVAL", "0", "1"});
    EXPECT_EQ(plain.exit_code, 0);
    // The first flag marks argument 1, the interval name, as the one refused.
    EXPECT_EQ(plain.out, ".\tstatus=120836\tflags=1,0,0\n");
    // The log names the interval that could not be read.
    EXPECT_NE(plain.err.find("NOSUCHINTERVAL"), std::string::npos) << plain.err;

    Outcome json = kalends({"--json", "call", "INTNX", "NOSUCHINTERVAL", "0", "1"});
    // The object must start with the result fields and then a non-empty log array whose first
    // record has a "catalogue" key.
    EXPECT_EQ(json.out.rfind(R"({"function":"INTNX","result":".","status":120836,"flags":[1,0,0],"log":[{"catalogue":)", 0),
              0u)
        << json.out;
    EXPECT_NE(json.out.find("NOSUCHINTERVAL"), std::string::npos) << json.out;
    // Even in JSON mode the log is still written to standard error.
    EXPECT_NE(json.err.find("NOSUCHINTERVAL"), std::string::npos) << json.err;

    // Each call reports only its own records.
    Outcome batch = kalends({"--json", "call", "--batch", "-"}, {}, "INTNX NOSUCHINTERVAL 0 1\nTSTNUM 1\n");
    // TSTNUM's object after the failing INTNX must have an empty log, so records do not carry from
    // one call to the next.
    if (have_plugin_) {
        EXPECT_NE(batch.out.find(R"({"function":"TSTNUM","result":1,"status":0,"flags":[0],"log":[]})"),
                  std::string::npos)
            << batch.out;
    }
}

// A byte-order mark before the first line of a batch file is passed over.
TEST_F(CommandTest, BatchFileWithAByteOrderMark) {
    NEED_PLUGIN();
    // Binary mode writes the three mark bytes and the newlines exactly as given.
    std::ofstream(dir_ / "bom.txt", std::ios::binary) << "\xEF\xBB\xBFTSTNUM 1\nTSTNUM 2\n";
    Outcome r = kalends({"call", "--batch", (dir_ / "bom.txt").string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // Both lines run: the mark is passed over before "TSTNUM 1" is read.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"1", "2"}));
    // Only at the start of the file.
    Outcome later = kalends({"call", "--batch", "-"}, {}, "TSTNUM 1\n\xEF\xBB\xBFTSTNUM 2\n");
    EXPECT_EQ(later.exit_code, 1);
}

// Results and messages sent to one file keep the order in which they came.
TEST_F(CommandTest, ResultsAndMessagesKeepTheirOrder) {
    NEED_PLUGIN();
    if (kalends({"functions"}).out.find("INTNX ") == std::string::npos) GTEST_SKIP() << "no INTNX yet";
    // With the final true the test expects the results and the INTNX message together in r.out, so
    // their positions there show the order in which they were written.
    Outcome r = kalends({"call", "--batch", "-"}, {}, "TSTNUM 1\nINTNX NOSUCHINTERVAL 0 1\nTSTNUM 2\n", true);
    const std::size_t first = r.out.find("1\n"), message = r.out.find("NOSUCHINTERVAL"),
                      result = r.out.find(".\tstatus=120836"), last = r.out.rfind("2\n");
    // Without the message the other comparisons would mean nothing.
    ASSERT_NE(message, std::string::npos) << r.out;
    // The first TSTNUM's answer starts the text, so nothing was written before it.
    EXPECT_EQ(first, 0u) << r.out;
    // INTNX's message comes before its own result line.
    EXPECT_LT(message, result) << r.out;
    EXPECT_LT(result, last) << r.out;
}

// ---- kalends run ----

TEST_F(RunCommandTest, HelpAndUsageErrors) {
    // Help for run comes from "run --help", "--help run" and "run -h"; all exit 0 with the run
    // usage and the LIBRARY statement's form.
    for (const auto& args : {std::vector<std::string>{"run", "--help"}, {"--help", "run"}, {"run", "-h"}}) {
        Outcome help = run(args);
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_NE(help.out.find("usage: kalends run"), std::string::npos);
        EXPECT_NE(help.out.find("LIBRARY NAME \"DIR\";"), std::string::npos);
    }
    // The top-level help points at the run form too.
    EXPECT_NE(run({"--help"}).out.find("kalends run [OPTION]... JOB..."), std::string::npos);
    // The words of the statements and the forms of the data-set options.
    const std::string run_help = run({"run", "--help"}).out;
    const std::string help = run({"--help"}).out;
    // run's help must list the statement words and value lists, such as the TYPE= and RULE=
    // choices and the ACCUMULATE METHOD and FILL words.
    for (const char* words : {"LIST OUT=ds", "TYPE=POINT|LS|RAMP|TR|TEMPRAMP|TC|LINEAR|QUAD|CUBIC|INVERSE|LOG",
                              "RULE=ADD|MAX|MIN|MINNZ|MINMAG|MULT|AND|OR", "SLOPEBEFORE=GROWTH|DECAY",
                              "FIRST TO LAST [BY interval]", "METHOD  SUM MEAN FIRST LAST MIN MAX MEDIAN STD USS CSS NOBS N NMISS",
                              "FILL    CONSTANT (with VALUE=) MEAN FIRST LAST MIN MAX MEDIAN PREVIOUS NEXT",
                              "(NAME=lib.member ...) or one NAME=lib.member"})
        EXPECT_NE(run_help.find(words), std::string::npos) << words;
    // The top-level help carries the data-set option forms and the interval name syntax with its
    // examples.
    for (const char* words : {"(NAME=lib.member ...) or one", "(lib.member ... [DEFAULTS|NODEFAULTS]) or one",
                              "[DT]BASE[multiplier][.shift]", "WEEKDAY17W", "WEEK1. (WEEK),\n           MINUTE15., WEEKDAY1W10.2",
                              "BEGINNING (default) MIDDLE END SAME", "CONTINUOUS"})
        EXPECT_NE(help.find(words), std::string::npos) << words;
    // Each case is a run command line that is a usage error; message is a substring of standard
    // error.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"run"}, "run needs a job file"},
        // --batch takes the word after it: no job is left, and --batch is what is wrong.
        {{"run", "--batch", "x"}, "--batch does not apply to run"},
        {{"run", "--bogus", "x"}, "unknown option --bogus"},
        {{"run", "--locle=fr", "x"}, "did you mean --locale?"},
        {{"--batch", "calls.txt", "run", "x"}, "--batch does not apply to run"},
        {{"run", "x", "--as", "date"}, "--as does not apply to run"},
        {{"run", "--json", "x"}, "--json does not apply to run"},
        {{"run", "--library", "lib", "x"}, "--library takes NAME=DIR"},
        {{"run", "x", "--locale"}, "--locale needs a value"},
        {{"--yearcutoff=26", "run", "x"}, "year cutoff must be a year"},
    };
    // Every usage error of run exits 2 and points at "kalends run --help" rather than the
    // top-level help.
    for (const auto& c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The pointer to run's own help is required in every case, including those about options
        // of call.
        EXPECT_NE(r.err.find("(kalends run --help)"), std::string::npos) << r.err;
    }
}

// Jobs are read before any of them runs: the second job's bad option stops the command, so the
// first job's LIBRARY to a missing directory is never executed and never reported.
TEST_F(RunCommandTest, AJobThatDoesNotReadRunsNothing) {
    const fs::path good = job("good.kal", "LIBRARY lib \"/no/such/directory\";\n");
    const fs::path bad = job("bad.kal", "/* fine */\nOPTIONS YEARCUTOFF=1950;\n  OPTIONS LOCALE=\"fr\" bogus=1;\n");
    Outcome r = run({"run", good.string(), bad.string()});
    EXPECT_EQ(r.exit_code, 1);
    // All of standard error is this one line: nothing about good.kal's missing directory appears.
    EXPECT_EQ(r.err, "kalends: " + bad.string() + ":3:23: unknown option of OPTIONS: 'bogus'\n");
    EXPECT_EQ(r.out, "");

    // Standard input is named "(stdin)"; "nosuch" begins at column 6, after "PROC ".
    Outcome in = run({"run", "-"}, {}, "PROC nosuch;");
    EXPECT_EQ(in.exit_code, 1);
    EXPECT_EQ(in.err, "kalends: (stdin):1:6: unknown procedure 'nosuch'\n");

    Outcome missing = run({"run", (dir_ / "none.kal").string()});
    EXPECT_EQ(missing.exit_code, 1);
    // A job file that does not exist names its path in the error.
    EXPECT_NE(missing.err.find("cannot open " + (dir_ / "none.kal").string()), std::string::npos);
    // A directory given as a job file is refused with its own reason.
    EXPECT_NE(run({"run", dir_.string()}).err.find("it is a directory"), std::string::npos);

    // An endless file is read no further than the bound of a job file.
    Outcome endless = run({"run", "/dev/zero"});
    // /dev/zero never ends; reading must stop at the bound and fail with exit 1 instead of growing
    // without limit.
    EXPECT_EQ(endless.exit_code, 1);
    // 4 MiB is 4 × 1024 × 1024 = 4194304 bytes, both forms given in the message.
    EXPECT_EQ(endless.err, "kalends: /dev/zero: a job file holds at most 4 MiB (4194304 bytes); this one holds more\n");
}

// A lent window that still cannot be placed (the custom interval's table
// ends before it) lends nothing, and a warning names the event, once however
// many events name it.
TEST_F(RunCommandTest, AWindowThatCannotBeLentIsNamed) {
    fs::create_directories(dir_ / "ev");
    // The CI table has four rows, beginning 2026-05-25, 2026-05-30, 2026-06-04 and 2026-06-09; p's
    // window of three intervals before 2026-06-01 is counted in these rows.
    std::ofstream(dir_ / "ev" / "ci.csv") << "BEGIN\n2026-05-25\n2026-05-30\n2026-06-04\n2026-06-09\n";
    // t and u both name p, so a warning per naming event would appear twice.
    Outcome r = run({"run", "-"}, {},
                    "LIBRARY ev \"" + (dir_ / "ev").string() +
                        "\";\nOPTIONS INTERVALDS=\"(CI=ev.ci)\";\nPROC DATEKEY;\n"
                        "  DEFINE p DATES=2026-06-01 PULSE=CI BEFORE=3 AFTER=0;\n"
                        "  DEFINE t DATEKEYS=(p);\n  DEFINE u DATEKEYS=(p);\n"
                        "  SERIES START=2026-05-31 END=2026-06-02 INTERVAL=DAY;\n  SHOW DUMMIES=(t u);\nRUN;\n");
    // The job still succeeds: a window that cannot be placed only warns.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string said = "WARNING: The window of the event p cannot be placed in the calendar, so it lends no dates.";
    // at is the first occurrence; searching from at + 1 must find no second copy.
    const auto at = r.err.find(said);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
}

// Lowercase statement words and a mixed-case library name are accepted, and the job's options
// together with a --library from the command line give no message at all.
TEST_F(RunCommandTest, LibrariesAndOptions) {
    const fs::path ok = job("ok.kal", "library Mine \"" + dir_.string() + "\";\n"
                                      "options eventds=\"(DEFAULTS)\" intervalds=\"(A=MINE.A)\" yearcutoff=1950 locale=fr_FR;\n");
    // a.csv is member A, which INTERVALDS names as MINE.A; it is written after the job file but
    // before the job runs.
    std::ofstream(dir_ / "a.csv") << "BEGIN\n2026-01-01\n";
    Outcome r = run({"run", "--library", "other=" + dir_.string(), ok.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");

    Outcome gone = run({"run", "-"}, {}, "OPTIONS LOCALE=de;\nLIBRARY gone \"/no/such/directory\";\n");
    EXPECT_EQ(gone.exit_code, 1);
    EXPECT_EQ(gone.err, "kalends: (stdin):2:1: library GONE: the directory \"/no/such/directory\" does not exist\n");

    // The data-set options are checked before the step after them, once the
    // libraries before that step are assigned.
    const std::string step = "PROC TIMEID DATA=ev.s ID=date;\n";
    // ev holds s, the time series for the step, and e, an event data set.
    fs::create_directories(dir_ / "ev");
    std::ofstream(dir_ / "ev" / "s.csv") << "date\n2026-01-01\n2026-01-02\n";
    std::ofstream(dir_ / "ev" / "e.csv") << "_NAME_,_STARTDATE_\nSHUT,2026-03-01\n";
    const std::string assign = "LIBRARY ev \"" + (dir_ / "ev").string() + "\";\n";
    // EVENTDS names ev.e before the LIBRARY statement assigns ev; the check waits for the step, by
    // which time ev is assigned, so nothing is said.
    Outcome later = run({"run", "-"}, {}, "OPTIONS EVENTDS=\"ev.e\";\n" + assign + step);
    EXPECT_EQ(later.exit_code, 0) << later.err;
    EXPECT_EQ(later.err, "");
    Outcome missing = run({"run", "-"}, {}, assign + step + "  OPTIONS EVENTDS=\"ev.x\";\n" + step);
    EXPECT_EQ(missing.exit_code, 0) << missing.err;
    EXPECT_EQ(missing.err.rfind("kalends: (stdin):3:3: warning: EVENTDS item ev.x: data set EV.X does not exist", 0), 0u)
        << missing.err;
    // Settings no step follows are checked at the end of the job.
    const std::vector<std::pair<std::string, std::string>> unfollowed = {
        {"OPTIONS EVENTDS=\"(nosuch)\";\n",
         "kalends: (stdin):1:1: warning: EVENTDS item nosuch: data set WORK.NOSUCH does not exist"},
        {assign + step + "OPTIONS INTERVALDS=\"(FY=ev.fy)\";\n" + assign,
         "kalends: (stdin):3:1: warning: INTERVALDS FY=ev.fy: data set EV.FY does not exist"},
    };
    for (const auto& [job, warning] : unfollowed) {
        Outcome r = run({"run", "-"}, {}, job);
        EXPECT_EQ(r.exit_code, 0) << job << r.err;
        EXPECT_EQ(r.err.rfind(warning, 0), 0u) << job << r.err;
    }
    // An option given on the command line has no place in the job, so its warning has no
    // "(stdin):" position.
    Outcome given = run({"run", "--intervalds", "FY=ev.fy", "-"}, {}, assign + step);
    EXPECT_EQ(given.err.rfind("kalends: warning: INTERVALDS FY=ev.fy: data set EV.FY does not exist", 0), 0u)
        << given.err;
    // An EVENTDS value without parentheses is the one data set, from the
    // command line and from OPTIONS alike.
    std::ofstream(dir_ / "ev" / "shut.csv") << "_NAME_,_STARTDATE_\nSHUT,2026-03-01\n";
    // SHUT in a three-day series must be 1 on 2026-03-01 only.
    const std::string key = "PROC EVENT;\n  KEY SHUT;\n  SERIES START=2026-02-28 END=2026-03-02 INTERVAL=DAY;\n"
                            "  SHOW DUMMIES=SHUT;\n";
    // The table pads each column to a fixed width, so the expected text is compared byte for byte.
    const std::string shown = "EVENT: 1 event: SHUT(SIMPLE)\n"
                              "  series _TIMEID_: 3 observations DAY from 2026-02-28 to 2026-03-02\n"
                              "  _TIMEID_                SHUT\n"
                              "  2026-02-28                 0\n"
                              "  2026-03-01                 1\n"
                              "  2026-03-02                 0\n";
    // --eventds ev.shut and OPTIONS EVENTDS="ev.shut", both without parentheses, must read the
    // same data set and show the same table.
    for (const Outcome& bare : {run({"run", "--eventds", "ev.shut", "-"}, {}, assign + key),
                                run({"run", "-"}, {}, assign + "OPTIONS EVENTDS=\"ev.shut\";\n" + key)}) {
        EXPECT_EQ(bare.exit_code, 0) << bare.err;
        EXPECT_EQ(bare.out, shown) << bare.err;
    }

    // The joined form --library=NAME=DIR also fails when the directory is missing, naming the
    // directory in quotes.
    Outcome flag = run({"run", "--library=gone=/no/such/directory", ok.string()});
    EXPECT_EQ(flag.exit_code, 1);
    EXPECT_NE(flag.err.find("\"/no/such/directory\""), std::string::npos) << flag.err;
}

// --json functions writes one object per function; lines are compared whole, so the key order is
// part of what is checked.
TEST_F(CommandTest, ListsFunctionsAsJson) {
    NEED_PLUGIN();
    Outcome r = kalends({"--json", "functions"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto out = lines(r.out);
    // Every line starts as an object whose first key is the name.
    for (const auto& line : out) EXPECT_EQ(line.rfind("{\"name\":\"", 0), 0u) << line;
    auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
    // TSTNUM's object matches the plain listing's fields: module, counts, argument types and
    // result.
    EXPECT_TRUE(has(R"({"name":"TSTNUM","module":"qebtestx","min_args":1,"max_args":3,)"
                    R"("arg_types":["numeric","character","either"],"result":"numeric"})"))
        << r.out;
    // INTNX is listed from module kalends, with 3 to 4 arguments.
    EXPECT_TRUE(has(R"({"name":"INTNX","module":"kalends","min_args":3,"max_args":4,)"
                    R"("arg_types":["character","numeric","numeric","character"],"result":"numeric"})"))
        << r.out;
}

// A batch line may carry its own --as; --echo writes each call beside its result.
TEST_F(CommandTest, LineOptionsAndEcho) {
    NEED_PLUGIN();
    const std::string batch =
        "TSTNUM 14669 --as date\n"
        "  TSTNUM 86401 --as=datetime \t\n"
        "TSTNUM --as date 14669\n"
        "TSTNUM 14669\n"
        "TSTCHAR \"--as\" 1\n"
        "TSTNUM 1 --as month\n"
        "TSTNUM 1 --as\n"
        "--as date\n"
        "TSTNUM 14669 --ass date\n"
        "TSTNUM 1 --echo\n"
        "TSTNUM 1 --As=date\n"
        "TSTNUM 14669 --as date --as number\n"
        "TSTNUM 14669 --as=date --as=date\n";
    Outcome plain = kalends({"call", "--batch", "-"}, {}, batch);
    EXPECT_EQ(plain.exit_code, 1);
    EXPECT_EQ(lines(plain.out), (std::vector<std::string>{
                                    "2000-02-29",
                                    "1960-01-02T00:00:01",
                                    "2000-02-29",
                                    "14669",
                                    "--AS",
                                    "error: line 6: --as takes date, datetime or number, not \"month\"",
                                    "error: line 7: --as needs a value (date, datetime or number)",
                                    "error: line 8: no function name",
                                    "error: line 9: unknown option of the line --ass (did you mean --as?)",
                                    "error: line 10: unknown option of the line --echo (a line takes only --as; "
                                    "quote a text that begins with --)",
                                    "error: line 11: unknown option of the line --As=date (did you mean --as?)",
                                    "error: line 12: --as is given twice; a line takes one",
                                    "error: line 13: --as is given twice; a line takes one",
                                }));
    // The run's --as holds for every line that does not say otherwise.
    Outcome run_wide = kalends({"--as=date", "call", "--batch", "-"}, {}, "TSTNUM 14669\nTSTNUM 14669 --as number\n");
    // The command-wide --as=date is the default for each line, and a line's own "--as number"
    // overrides it.
    EXPECT_EQ(lines(run_wide.out), (std::vector<std::string>{"2000-02-29", "14669"}));

    // --echo writes each call as read, leading and trailing blanks taken off, then a tab, then the
    // result or the error.
    Outcome echo = kalends({"--echo", "call", "--batch", "-"}, {}, "  TSTNUM 14669 --as date \nNOSUCH 1\nTSTNUM .\n");
    EXPECT_EQ(lines(echo.out), (std::vector<std::string>{
                                   "TSTNUM 14669 --as date\t2000-02-29",
                                   "NOSUCH 1\terror: line 2: unknown function NOSUCH",
                                   "TSTNUM .\t.\tstatus=120833\tflags=1",
                               }));
    // In JSON the echoed call is the first key, "call", of each object, error objects included.
    Outcome json = kalends({"--echo", "--json", "call", "--batch", "-"}, {}, "TSTNUM 1\nNOSUCH\n");
    EXPECT_EQ(lines(json.out),
              (std::vector<std::string>{
                  R"({"call":"TSTNUM 1","function":"TSTNUM","result":1,"status":0,"flags":[0],"log":[]})",
                  R"({"call":"NOSUCH","error":"line 2: unknown function NOSUCH"})"}));
    // For a single call the echo rebuilds the command words, putting back the quotes around the
    // word that holds a blank.
    Outcome one = kalends({"--echo", "call", "TSTCHAR", "\"a b\"", "2"});
    EXPECT_EQ(one.out, "TSTCHAR \"a b\" 2\tA BA B\n");
}

// A line longer than --max-line (1 MB by default) gives an error line; the
// batch goes on; an error line shows at most 80 bytes of a word, "..." included.
TEST_F(CommandTest, LongLinesAndWords) {
    NEED_PLUGIN();
    // 3 << 20 is 3 MiB of X's, three times the default line limit of 1048576 bytes.
    const std::string huge_name(3 << 20, 'X');
    // The last line, "TSTNUM 3", has no newline and must still be read and answered.
    Outcome r = kalends({"call", "--batch", "-"}, {},
                        "TSTNUM 1\n" + huge_name + " 1\nTSTNUM 2\n" + huge_name + "\nTSTNUM 3");
    EXPECT_EQ(r.exit_code, 1);
    // The start of the refused line shown is 77 X's plus "...", 80 bytes.
    const std::string refused = "longer than 1048576 bytes (--max-line sets the limit); it begins \"" +
                                std::string(77, 'X') + "...\"";
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"1", "error: line 2: " + refused, "2",
                                                      "error: line 4: " + refused, "3"}));

    // "TSTNUM 123456" is exactly 13 bytes and passes --max-line=13; "TSTNUM 1234567" is 14 and is
    // refused, shown whole since it is under 80 bytes.
    Outcome limited = kalends({"--max-line=13", "call", "--batch", "-"}, {}, "TSTNUM 123456\nTSTNUM 1234567\nTSTNUM 1\n");
    EXPECT_EQ(lines(limited.out),
              (std::vector<std::string>{"123456",
                                        "error: line 2: longer than 13 bytes (--max-line sets the limit); it begins "
                                        "\"TSTNUM 1234567\"",
                                        "1"}));

    // A 5000-byte word on a line far under the limit is cut to 77 bytes plus "..." in the
    // unknown-function message and in the argument message alike.
    const std::string long_word(5000, 'y');
    Outcome words = kalends({"call", "--batch", "-"}, {}, long_word + "\nTSTNUM " + long_word + "\n");
    EXPECT_EQ(lines(words.out),
              (std::vector<std::string>{"error: line 1: unknown function " + std::string(77, 'y') + "...",
                                        "error: line 2: argument 1 of TSTNUM: \"" + std::string(77, 'y') +
                                            "...\" is not a number, date, datetime or missing value"}));
}

// An interval name of blanks: the log names it without reading past it, and
// a batch goes on.
// Text from outside (job words, command-line values, data-set names and
// cells, batch lines, interval names) reaches a message as every message
// shows it: control bytes as \xHH, at most 80 bytes of it, "..." where cut.
TEST_F(RunCommandTest, OutsideTextInMessagesIsBoundedAndEscaped) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // An escape byte followed by printable text, to check that control bytes reach messages as
    // \xHH.
    const std::string esc = "\x1b[31m";
    // A single NUL byte, which has to be written as \x00.
    const std::string nul(1, '\0');
    // A million bytes, to check the 80-byte cut.
    const std::string mega(1000000, 'C');
    std::ofstream(data / "sales.csv") << "date,amount\n2026-01-01,1\n2026-02-01,2\n";
    // The escape byte inside a column name of the header.
    std::ofstream(data / "esc.csv", std::ios::binary) << "date,a" << esc << "b\n2026-01-01,1\n";
    // A column name a million bytes long.
    std::ofstream(data / "wide.csv", std::ios::binary) << "date," << mega << "\n2026-01-01,1\n";
    // A quoted cell that holds both the escape byte and a NUL.
    std::ofstream(data / "cell.csv", std::ios::binary) << "d,v\n\"x" << esc << "y" << nul << "z\",2\n";
    // fmt.csv holds dates and gets a descriptor of its own on the next line.
    std::ofstream(data / "fmt.csv") << "date,amount\n2026-01-01,1\n2026-01-02,2\n";
    std::ofstream(data / "fmt.resource.json")
        << R"({"schema": {"fields": [{"name": "date", "type": "date", "formatName": "DATE\u001b[31m"}]}})";
    // lib maps library d to the data directory for the cases that need it.
    const std::string lib = "d=" + data.string();
    const std::string timeid = "PROC TIMEID DATA=d.sales ID=date;\n";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        // shown is how the text must appear in the output, escaped or cut.
        std::string shown;  // how the hostile text appears
    };
    // A cut keeps 80 bytes: "d." plus 75 Z's plus "..." is 80, as is 77 letters plus "...". In a
    // library name the letters are upper-cased, those after the escape byte included, so the
    // expected text has an upper-case M.
    const Case cases[] = {
        {{"run", "-"}, "LIBRARY x \"" + std::string(1000000, 'A') + "\";", "\"" + std::string(77, 'A') + "...\""},
        {{"run", "-"}, "LIBRARY x \"a" + esc + "b\";", "\"a\\x1B[31mb\" does not exist"},
        {{"run", "-"}, "LIBRARY x \"a" + esc + "b" + nul + "c\";", "NUL byte: 'a\\x1B[31mb\\x00'"},
        {{"run", "--library", lib, "-"}, "OPTIONS EVENTDS=\"(d.x" + esc + ")\";\n" + timeid, "item d.x\\x1B[31m:"},
        {{"run", "--library", lib, "-"}, "OPTIONS EVENTDS=\"(d." + std::string(1000000, 'Z') + ")\";\n" + timeid,
         "item d." + std::string(75, 'Z') + "...:"},
        {{"run", "--library", lib, "-"}, "OPTIONS INTERVALDS=\"(A=d.q" + esc + ")\";\n" + timeid,
         "INTERVALDS A=d.q\\x1B[31m:"},
        {{"run", "--library", lib, "--eventds", "d.x" + esc, "-"}, timeid, "item d.x\\x1B[31m:"},
        {{"run", "--library", lib, "--eventds", "d." + std::string(100000, 'Z'), "-"}, timeid,
         "item d." + std::string(75, 'Z') + "...:"},
        {{"run", "--library", "x" + esc + "=" + data.string(), "-"}, timeid, "\"X\\x1B[31M\""},
        {{"run", "--library", "x=" + data.string() + esc, "-"}, timeid, "\\x1B[31m\" does not exist"},
        {{"run", "--library", lib, "-"}, "PROC TIMEID DATA=d.esc ID=date;", "\"a\\x1B[31mb\""},
        {{"run", "--library", lib, "-"}, "PROC TIMEID DATA=d.wide ID=date;", "\"" + std::string(77, 'C') + "...\""},
        {{"run", "--library", lib, "-"}, "PROC TIMEID DATA=d.cell ID=d;", "\"x\\x1B[31my\\x00z\""},
        {{"run", "--library", lib, "-"}, "PROC TIMEID DATA=d.fmt ID=date INTERVAL=HOUR;", "(format DATE\\x1B[31M.)"},
        {{"call", "--batch", "-"}, "F" + esc + nul + "x 1\n", "unknown function F\\x1B[31m\\x00x"},
        {{"call", "--batch", "-"}, std::string(1000000, 'F') + " 1\n", "unknown function " + std::string(77, 'F') + "..."},
        {{"call", "--batch", "-"}, "INTNX MO" + nul + "NTH 0 1\n", "\"MO\\x00NTH\""},
        {{"call", "--batch", "-"}, "INTNX " + std::string(1000000, 'M') + " 0 1\n", "\"" + std::string(77, 'M') + "...\""},
        {{"call", "INTNX", "MON" + esc + "TH", "0", "1"}, "", "Invalid interval name \"MON\\x1B[31mTH\""},
        {{"--plugins", "no" + esc + "ne", "call", "INTNX", "MONTH", "0", "1"}, "", "plug-in directory no\\x1B[31mne:"},
    };
    // Each case is run with the final true, and both the expected text and the line checks use
    // out.
    for (const Case& c : cases) {
        // The label keeps failure output short: the first command word and at most 60 bytes of
        // input.
        const std::string label = c.args.front() + " " + c.input.substr(0, 60);
        Outcome r = run(c.args, {}, c.input, true);
        // Only 2000 bytes of output are shown on failure, since some inputs are a million bytes
        // long.
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << label << "\n" << r.out.substr(0, 2000);
        for (const std::string& line : lines(r.out)) {
            // 300 bytes leaves room for a message's fixed words around an 80-byte cut, so a line
            // over it means some text was not cut.
            EXPECT_LE(line.size(), 300u) << label << "\n" << line.substr(0, 300);
            // Any byte below 0x20 other than tab, or 0x7F, fails the line; the NUL and the escape
            // byte must thus appear as \x00 and \x1B text.
            const bool control = std::any_of(line.begin(), line.end(), [](char ch) {
                const auto u = static_cast<unsigned char>(ch);
                return (u < 0x20 && ch != '\t') || u == 0x7F;
            });
            EXPECT_FALSE(control) << label << "\n" << line.substr(0, 300);
        }
    }
}

// What a job writes, a job reads: a label with any byte a job text may hold
// comes back as written; a NUL, which no data set keeps, is refused when
// the job is read, before any step runs.
TEST_F(RunCommandTest, EventDataAJobWritesReadsBack) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    const std::string lib = "d=" + data.string();
    // Each inner text goes between "a" and "b" in a LABEL: control bytes, tab, line ends, DEL, two
    // quote characters, a comma and a blank, each of which a CSV writer or reader could change.
    for (const std::string inner : {"\x01", "\t", "\n", "\r", "\x1b[31m", "\x7f", "\"\"", ",", " "}) {
        // The first step writes event x to d.one; the second reads d.one, keys x and writes d.two,
        // so equal files mean the label came through a write and a read unchanged.
        const std::string job = "PROC EVENT;\nDEFINE x DATES=2026-01-01 LABEL=\"a" + inner +
                                "b\";\nDATA OUT=d.one;\nRUN;\nPROC EVENT;\nDATA IN=d.one;\nKEY x;\nDATA OUT=d.two;\nRUN;\n";
        // Every round must exit 0 with nothing on standard error.
        Outcome r = run({"run", "--library", lib, "-"}, {}, job);
        EXPECT_EQ(r.exit_code, 0) << job << "\n" << r.err;
        EXPECT_EQ(r.err, "") << job;
        EXPECT_EQ(slurp(data / "one.csv"), slurp(data / "two.csv")) << job;
        // Both members are removed so each round starts with no files.
        fs::remove(data / "one.csv");
        fs::remove(data / "two.csv");
    }
    // The same job with a NUL inside the label.
    const std::string nul = std::string("PROC EVENT;\nDEFINE x DATES=2026-01-01 LABEL=\"a") + '\0' +
                            "b\";\nDATA OUT=d.one;\nRUN;\n";
    Outcome r = run({"run", "--library", lib, "-"}, {}, nul);
    // The job fails when it is read, with nothing on standard output.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("(stdin):2:35: a text cannot hold a NUL byte: 'a\\x00'"), std::string::npos) << r.err;
    // The member does not exist, so no step ran.
    EXPECT_FALSE(fs::exists(data / "one.csv"));
}

// A blank interval name is refused with a status, and the log quotes it with its blanks taken off,
// as "".
TEST_F(CommandTest, BlankIntervalName) {
    // The interval argument is one blank.
    Outcome one = kalends({"call", "INTNX", " ", "0", "1"});
    EXPECT_EQ(one.exit_code, 0);
    EXPECT_EQ(one.out, ".\tstatus=120836\tflags=1,0,0\n");
    EXPECT_NE(one.err.find("Invalid interval name \"\""), std::string::npos) << one.err;
    // Quoted blanks in a batch are refused the same way by INTNX and INTCK, and the third line
    // still answers: day 0 plus one DAY is 1.
    Outcome batch = kalends({"call", "--batch", "-"}, {}, "INTNX \"   \" 0 1\nINTCK \" \" 0 1\nINTNX DAY 0 1\n");
    EXPECT_EQ(lines(batch.out), (std::vector<std::string>{".\tstatus=120836\tflags=1,0,0",
                                                          ".\tstatus=120836\tflags=1,0,0", "1"}));
}

// TIMEID checks the spacing of a time ID, ACCUMULATE sums a variable into intervals and writes a
// member, and each failure names its place in the job and fails the step.
TEST_F(RunCommandTest, TimeIdAndAccumulateSteps) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // Three sales: two in January (10 + 5) and one in February (4), so the monthly sums are 15 and
    // 4.
    std::ofstream(data / "sales.csv") << "date,amount,store\n2026-01-05,10,a\n2026-01-06,5,b\n2026-02-02,4,a\n";
    // back.csv has March before February, so it is not sorted by month.
    std::ofstream(data / "back.csv") << "date,amount\n2026-01-05,10\n2026-03-06,5\n2026-02-02,4\n";
    // Two datetimes an hour apart, for the datetime against MONTH error.
    std::ofstream(data / "stamps.csv") << "t\n2026-01-05T10:00:00\n2026-01-05T11:00:00\n";
    // 2026-02-30 is no day and "n/a" is no number, so the time ID reads as character.
    std::ofstream(data / "badcell.csv") << "day,amount\n2026-01-05,10\n2026-02-30,5\nn/a,4\n";
    // A file separated by semicolons reads as one column named "date;sales".
    std::ofstream(data / "semicolons.csv") << "date;sales\n2026-01-05;10\n";
    // NA is not read as missing unless the descriptor lists it.
    std::ofstream(data / "na.csv") << "date,amount\n2026-01-05,NA\n2026-01-06,5\n";
    // A 100-byte cell, longer than the 80-byte cut.
    std::ofstream(data / "longcell.csv") << "date,amount\n2026-01-05," + std::string(100, 'y') + "\n";
    // Three steps in one job: TIMEID on sales, ACCUMULATE into monthly, then TIMEID on the new
    // member.
    Outcome r = run({"run", "--library", "d=" + data.string(), "-"}, {},
                    "PROC TIMEID DATA=d.sales ID=date INTERVAL=day;\n"
                    "PROC ACCUMULATE DATA=d.sales ID=date INTERVAL=MONTH VAR=amount METHOD=SUM OUT=d.monthly;\n"
                    "PROC TIMEID DATA=d.monthly ID=date INTERVAL=month;\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The step from 2026-01-05 to 01-06 is one day and from 01-06 to 02-02 more, so DAY fits with
    // gaps. The statistics are over the two monthly sums: N=2, MIN 4, MAX 15, SUM 19, MEAN and
    // MEDIAN 9.5, and STD the square root of ((15 - 9.5)² + (4 - 9.5)²) / (2 - 1) = 60.5, about
    // 7.778.
    EXPECT_EQ(r.out,
              "TIMEID D.SALES ID=date INTERVAL=DAY (checked): 1 fits with gaps: every step is one interval or more; "
              "first 2026-01-05, last 2026-02-02\n"
              "ACCUMULATE D.SALES -> D.MONTHLY: INTERVAL=MONTH (given), 3 observations into 2 intervals from "
              "2026-01-01 to 2026-02-01\n"
              "  amount: N=2 NMISS=0 MIN=4 MAX=15 SUM=19 MEAN=9.5 STD=7.77817459305 MEDIAN=9.5\n"
              "TIMEID D.MONTHLY ID=date INTERVAL=MONTH (checked): 0 fits: every step is exactly one interval; "
              "first 2026-01-01, last 2026-02-01\n");
    // Each month is labeled by its first day.
    EXPECT_EQ(slurp(data / "monthly.csv"), "date,amount\n2026-01-01,15\n2026-02-01,4\n");
    // One observation into one interval.
    std::ofstream(data / "one.csv") << "date,amount\n2026-01-05,10\n";
    // One observation into one interval; the message must use the singular words.
    Outcome one = run({"run", "--library", "d=" + data.string(), "-"}, {},
                      "PROC ACCUMULATE DATA=d.one ID=date INTERVAL=MONTH VAR=amount METHOD=SUM OUT=d.onem;\n");
    EXPECT_EQ(one.exit_code, 0) << one.err;
    EXPECT_EQ(lines(one.out).at(0),
              "ACCUMULATE D.ONE -> D.ONEM: INTERVAL=MONTH (given), 1 observation into 1 interval from 2026-01-01 to "
              "2026-01-01");
    // monthly.resource.json was written beside monthly.csv by the first ACCUMULATE.
    EXPECT_TRUE(fs::exists(data / "monthly.resource.json"));

    // Each failing job exits 1, prints nothing and has its message in standard error. Columns
    // point at the offending value: in "PROC TIMEID DATA=d.sales ID=nope;" the value after "ID="
    // begins at column 29. A single failing step says "failed"; with a step after it, the line
    // adds that later steps did not run.
    const struct {
        std::string job;
        std::string message;
    } failures[] = {
        {"PROC TIMEID DATA=d.sales ID=nope;", "kalends: (stdin):1:29: TIMEID: D.SALES has no variable nope\n"
                                              "kalends: step 1 (PROC TIMEID at (stdin):1:1) failed\n"},
        {"PROC TIMEID DATA=d.sales ID=nope;\nPROC TIMEID DATA=d.sales ID=date;",
         "kalends: (stdin):1:29: TIMEID: D.SALES has no variable nope\n"
         "kalends: step 1 (PROC TIMEID at (stdin):1:1) failed; steps after this one did not run\n"},
        {"PROC TIMEID DATA=d.sales ID=store;",
         "kalends: (stdin):1:29: TIMEID: the time ID store of D.SALES is a character variable; it must be numeric "
         "(line 2: \"a\" is not a number, date or missing value; to read it as missing, list it in \"missingValues\" of "
         "the data set's descriptor)\n"},
        {"PROC TIMEID DATA=d.badcell ID=day;",
         "kalends: (stdin):1:31: TIMEID: the time ID day of D.BADCELL is a character variable; it must be numeric "
         "(line 3: \"2026-02-30\" is not a number, date or missing value: write 2026-02-DD; the day 30 is not 01 "
         "to 28 (February 2026))\n"},
        // A spelling of the missing value the descriptor does not list.
        {"PROC ACCUMULATE DATA=d.na ID=date VAR=amount METHOD=SUM OUT=d.o;",
         "kalends: (stdin):1:39: ACCUMULATE: the VAR variable amount of D.NA is a character variable; it must be "
         "numeric (line 2: \"NA\" is not a number, date or missing value; to read it as missing, list it in "
         "\"missingValues\" of the data set's descriptor)\n"},
        // A cell quoted is cut as every outside word is, with its ellipsis.
        {"PROC ACCUMULATE DATA=d.longcell ID=date VAR=amount METHOD=SUM OUT=d.o;",
         "(line 2: \"" + std::string(77, 'y') + "...\" is not a number, date or missing value;"},
        // A header of another separator is one column.
        {"PROC TIMEID DATA=d.semicolons ID=date;",
         "kalends: (stdin):1:13: cannot open d.semicolons: data set D.SEMICOLONS: column 1 has the name "
         "\"date;sales\", which is not a valid variable name; columns are separated by commas\n"},
        {"PROC ACCUMULATE DATA=d.sales ID=dy VAR=amount METHOD=SUM OUT=d.o;",
         "kalends: (stdin):1:33: ACCUMULATE: D.SALES has no variable dy\n"},
        {"PROC ACCUMULATE DATA=d.sales ID=date VAR=(amount revnue) METHOD=SUM OUT=d.o;",
         "kalends: (stdin):1:50: ACCUMULATE: D.SALES has no variable revnue\n"},
        {"PROC TIMEID DATA=d.sales ID=date INTERVAL=fortnight;",
         "kalends: (stdin):1:34: unknown interval name: 'fortnight' (a custom interval needs an INTERVALDS setting, "
         "and none is given: OPTIONS INTERVALDS=\"(FORTNIGHT=lib.member)\"; or --intervalds)\n"},
        {"PROC ACCUMULATE DATA=d.sales ID=date VAR=amount METOD=SUM OUT=d.o;",
         "kalends: (stdin):1:49: unknown option of ACCUMULATE: 'METOD' (did you mean METHOD=?)\n"},
        {"PROC ACCUMULATE DATA=d.sales ID=date VAR=amount OUT=d.o;",
         "kalends: (stdin):1:1: PROC ACCUMULATE needs METHOD=\n"},
        {"PROC ACUMULATE DATA=d.sales;", "kalends: (stdin):1:6: unknown procedure 'ACUMULATE' (did you mean ACCUMULATE?)\n"},
        {"PROC ACCUMULATE DATA=d.sales ID=date VAR=() METHOD=SUM OUT=d.o;",
         "kalends: (stdin):1:38: a list of names is empty: '('\n"},
        {"PROC ACCUMULATE DATA=d.sales ID=date INTERVAL=DTDAY VAR=amount METHOD=SUM OUT=d.o START=2026-01-01;",
         "kalends: (stdin):1:83: START= is a date, but the interval counts seconds: write a datetime "
         "(2026-01-01T00:00:00), not '2026-01-01'\n"},
        {"PROC ACCUMULATE DATA=d.sales ID=date INTERVAL=MONTH VAR=amount METHOD=SUM OUT=d.o END=2026-03-01T00:00:00;",
         "kalends: (stdin):1:83: END= is a datetime, but the interval counts days: write a date (2026-03-01), not "
         "'2026-03-01T00:00:00'\n"},
        {"PROC ACCUMULATE DATA=d.sales ID=date INTERVAL=DTDAY VAR=amount METHOD=SUM OUT=d.o;",
         "kalends: (stdin):1:33: ACCUMULATE: the time ID date of D.SALES holds dates (format DATE9.), but interval "
         "DTDAY counts seconds: give an interval of days (DAY, WEEK, MONTH, ...)\n"},
        {"PROC ACCUMULATE DATA=d.sales ID=date INTERVAL=second VAR=amount METHOD=SUM OUT=d.o;",
         "kalends: (stdin):1:33: ACCUMULATE: the time ID date of D.SALES holds dates (format DATE9.), but interval "
         "SECOND counts seconds: give an interval of days (DAY, WEEK, MONTH, ...)\n"},
        {"PROC TIMEID DATA=d.stamps ID=t INTERVAL=MONTH;",
         "kalends: (stdin):1:30: TIMEID: the time ID t of D.STAMPS holds datetimes (format DATETIME19.), but interval "
         "MONTH counts days: give an interval of seconds (DTDAY, DTMONTH, HOUR, ...)\n"},
        {"PROC TIMEID DATA=d.sales ID=date;\nPROC TIMEID DATA=d.sales ID=date INTERVAL=MNTH;",
         "kalends: (stdin):2:34: unknown interval name: 'MNTH' (did you mean MONTH?)\n"},
        {"PROC TIMEID DATA=d.sales ID=date;\nPROC EVENT;\nDEFINE x DATES=(2026-01-01 TO 2026-02-01 BY NOSUCH);",
         "kalends: (stdin):3:45: unknown interval name: 'NOSUCH' (a custom interval needs an INTERVALDS setting, "
         "and none is given: OPTIONS INTERVALDS=\"(NOSUCH=lib.member)\"; or --intervalds)\n"},
        {"PROC TIMEID DATA=d.sales ID=date;\nPROC ACCUMULATE DATA=d.sales ID=date VAR=amount METHOD=SUM OUT=d.o FILL=CONSTANT;",
         "kalends: (stdin):2:68: FILL=CONSTANT needs VALUE=\n"},
        {"PROC TIMEID DATA=d.sales ID=date;\nPROC ACCUMULATE DATA=d.sales ID=date VAR=amount METHOD=SUM OUT=d.o VALUE=1;",
         "kalends: (stdin):2:68: VALUE= goes with FILL=CONSTANT only\n"},
        {"PROC TIMEID DATA=d.sales ID=date;\nPROC ACCUMULATE DATA=d.sales ID=date VAR=(amount Amount) METHOD=SUM OUT=d.o;",
         "kalends: (stdin):2:50: Amount is named twice in VAR\n"},
        {"PROC TIMEID DATA=d.sales ID=date;\nPROC ACCUMULATE DATA=d.sales ID=Date VAR=date METHOD=SUM OUT=d.o;",
         "kalends: (stdin):2:42: date is the time ID; it cannot be in VAR\n"},
        {"\xEF\xBB\xBFLIBRARY e \"" + data.string() + "\";\nPROC TIMEID DATA=e.none ID=date;",
         "cannot open e.none: data set E.NONE does not exist"},
        {"PROC ACCUMULATE DATA=d.sales ID=date VAR=amount METHOD=average OUT=d.o;",
         "kalends: (stdin):1:49: METHOD takes one of SUM MEAN FIRST LAST MIN MAX MEDIAN STD USS CSS NOBS N NMISS, "
         "not 'average'\n"},
        {"PROC ACCUMULATE DATA=d.back ID=date INTERVAL=MONTH VAR=amount METHOD=SUM OUT=d.o;",
         "kalends: (stdin):1:32: ACCUMULATE: the time IDs of D.BACK are not sorted: observation 3 (2026-02-02, line 4) "
         "lies in an interval MONTH before that of the observation before it\n"},
        {"PROC TIMEID DATA=d.none ID=date;", "cannot open d.none: data set D.NONE does not exist"},
        {"PROC TIMEID DATA=d.sales ID=\"" + std::string(100000, 'x') + "\";",
         "D.SALES has no variable " + std::string(77, 'x') + "...\n"},
    };
    // Every job runs against the same library, with d mapped on the command line.
    for (const auto& f : failures) {
        Outcome bad = run({"run", "--library", "d=" + data.string(), "-"}, {}, f.job);
        EXPECT_EQ(bad.exit_code, 1) << f.job;
        // Jobs whose first step is valid, such as the one followed by INTERVAL=MNTH, also expect
        // no output, so these errors are found when the job is read, before the first step runs.
        EXPECT_EQ(bad.out, "") << f.job;
        EXPECT_NE(bad.err.find(f.message), std::string::npos) << f.job << "\n" << bad.err;
    }
    // None of the failing jobs leaves d.o behind.
    EXPECT_FALSE(fs::exists(data / "o.csv")) << "a failed step writes no member";
    // No temporary file, whose name holds ".tmp", is left in the library.
    for (const auto& entry : fs::directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // A step's result comes before a later step's error in one file.
    Outcome merged = run({"run", "--library", "d=" + data.string(), "-"}, {},
                         "PROC TIMEID DATA=d.sales ID=date INTERVAL=day;\nPROC TIMEID DATA=d.sales ID=store;\n", true);
    // The second step's error makes the job exit 1.
    EXPECT_EQ(merged.exit_code, 1);
    // The first step's line starts out, before the second step's error.
    EXPECT_EQ(merged.out.rfind("TIMEID D.SALES ID=date", 0), 0u) << merged.out;
}

// ACCUMULATE says what it does not take and what it guessed: BY groups are
// refused as such, time IDs sorted within the groups of a variable name
// that variable, a statement without OUT= is pointed at, and a guess that
// differs from TIMEID's over the same time IDs is noted.
TEST_F(RunCommandTest, AccumulateSaysWhatItTakesAndWhatItGuessed) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // Time IDs rise within store a (01-01, 01-02) and within store b (01-01, 01-03), but
    // observation 3 goes back to 01-01, so the message adds the BY-group hint.
    std::ofstream(data / "stores.csv") << "t,store,x\n2026-01-01,a,1\n2026-01-02,a,2\n2026-01-01,b,3\n2026-01-03,b,4\n";
    // The stores alternate a, b, a, b, so no variable holds the rows in groups and no hint is
    // added.
    std::ofstream(data / "mixed.csv") << "t,store,x\n2026-01-01,a,1\n2026-01-02,b,2\n2026-01-01,a,3\n2026-01-03,b,4\n";
    // Consecutive days, where both guesses are DAY.
    std::ofstream(data / "days.csv") << "t,x\n2026-01-01,1\n2026-01-02,1\n2026-01-03,1\n2026-01-04,1\n";
    // Steps of 1, 2, 1, 2, 3 and 3 days: the closest time IDs are a day apart, TIMEID's guess,
    // while ACCUMULATE's guess over the whole series differs and is noted.
    std::ofstream(data / "gaps.csv") << "t,x\n2026-01-01,1\n2026-01-02,1\n2026-01-04,1\n2026-01-05,1\n2026-01-07,1\n"
                                        "2026-01-10,1\n2026-01-13,1\n";
    // by_groups is appended to the not-sorted message in both forms, without an interval and with
    // INTERVAL=DAY.
    const std::string by_groups = "; they increase within each value of store, but ACCUMULATE takes no BY groups: "
                                  "accumulate each store from a data set of its own\n";
    // err is compared whole, except when it is empty.
    const struct {
        std::string job;
        int exit_code;
        std::string err;  // standard error, whole
    } cases[] = {
        {"PROC ACCUMULATE DATA=d.stores ID=t VAR=x METHOD=SUM OUT=d.o BY=store;", 1,
         "kalends: (stdin):1:61: unknown option of ACCUMULATE: 'BY': ACCUMULATE takes no BY groups; it reads its "
         "DATA= as one series\n"},
        {"PROC TIMEID DATA=d.stores ID=t BY=store;", 1,
         "kalends: (stdin):1:32: unknown option of TIMEID: 'BY': TIMEID takes no BY groups; it reads its DATA= as one "
         "series\n"},
        {"PROC ACCUMULATE DATA=d.stores ID=t VAR=x METHOD=SUM OUT=d.o;", 1,
         "kalends: (stdin):1:34: ACCUMULATE: the time IDs of D.STORES are not sorted: observation 3 (2026-01-01, line "
         "4) is below the time ID before it" + by_groups + "kalends: step 1 (PROC ACCUMULATE at (stdin):1:1) failed\n"},
        {"PROC ACCUMULATE DATA=d.stores ID=t INTERVAL=DAY VAR=x METHOD=SUM OUT=d.o;", 1,
         "kalends: (stdin):1:34: ACCUMULATE: the time IDs of D.STORES are not sorted: observation 3 (2026-01-01, line "
         "4) lies in an interval DAY before that of the observation before it" + by_groups +
             "kalends: step 1 (PROC ACCUMULATE at (stdin):1:1) failed\n"},
        // No variable holds them in groups: the message stays as it was.
        {"PROC ACCUMULATE DATA=d.mixed ID=t INTERVAL=DAY VAR=x METHOD=SUM OUT=d.o;", 1,
         "kalends: (stdin):1:33: ACCUMULATE: the time IDs of D.MIXED are not sorted: observation 3 (2026-01-01, line "
         "4) lies in an interval DAY before that of the observation before it\n"
         "kalends: step 1 (PROC ACCUMULATE at (stdin):1:1) failed\n"},
        {"PROC ACCUMULATE DATA=d.gaps ID=t VAR=x METHOD=SUM;\nRUN;\nPROC TIMEID DATA=d.gaps ID=t;", 1,
         "kalends: (stdin):1:1: PROC ACCUMULATE needs OUT=\n"},
        {"PROC EVENT;\n  DUMMY;\nRUN;", 1, "kalends: (stdin):2:3: DUMMY needs OUT=\n"},
        {"PROC ACCUMULATE DATA=d.gaps ID=t VAR=x METHOD=SUM OUT=d.o;", 0,
         "kalends: (stdin):1:1: NOTE: ACCUMULATE guessed INTERVAL=DAY3.3, the interval that fits the spacing of the "
         "whole series; TIMEID guesses DAY from its closest time IDs. INTERVAL= sets the interval.\n"},
        // Where the two guesses agree nothing is noted.
        {"PROC ACCUMULATE DATA=d.days ID=t VAR=x METHOD=SUM OUT=d.o;", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        // A newline is added to every job.
        Outcome r = run({"run", "--library", "d=" + data.string(), "-"}, {}, c.job + "\n");
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        // When no text is expected only the absence of a NOTE is checked, so the agreeing case
        // must note no guess.
        if (c.err.empty()) {
            EXPECT_EQ(r.err.find("NOTE"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

// The command runs EVENT steps: the dummies written, the engine's warnings on
// standard error, a job with an error pointing at its line.
TEST_F(RunCommandTest, EventSteps) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // Four days, December 23 to 26.
    std::ofstream(data / "sales.csv") << "date,amount\n2026-12-23,1\n2026-12-24,2\n2026-12-25,3\n2026-12-26,4\n";
    Outcome r = run({"run", "--library", "d=" + data.string(), "-"}, {},
                    "PROC EVENT;\n"
                    "  KEY CHRISTMAS BEFORE=1;\n"
                    "  KEY EASTER;\n"
                    "  DUMMY OUT=d.dummies;\n"
                    "  SERIES DATA=d.sales ID=date;\n");
    // A warning does not fail the step: exit 0.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "EVENT: 2 events: CHRISTMAS(SIMPLE) EASTER(SIMPLE)\n"
              "  series D.SALES: 4 observations DAY from 2026-12-23 to 2026-12-26\n"
              "  dummies: D.DUMMIES\n");
    EXPECT_NE(r.err.find("kalends: (stdin):5:3: WARNING: The dummy variable for EASTER is zero everywhere.\n"),
              std::string::npos)
        << r.err;
    // The dummies keep the series' time ID name, date, and add one column per key in KEY order.
    EXPECT_EQ(slurp(data / "dummies.csv"),
              "date,CHRISTMAS,EASTER\n2026-12-23,0,0\n2026-12-24,1,0\n2026-12-25,1,0\n2026-12-26,0,0\n");

    // In "  DEFINE x BEFORE=-2;" the word BEFORE begins at column 12, where the error points.
    Outcome bad = run({"run", "--library", "d=" + data.string(), "-"}, {},
                      "PROC EVENT;\n  KEY CHRISTMAS;\n  DEFINE x BEFORE=-2;\n");
    EXPECT_EQ(bad.exit_code, 1);
    // A negative duration is an error of the job, exit 1, with the allowed range in the message.
    EXPECT_EQ(bad.err, "kalends: (stdin):3:12: a duration is a whole number of periods from 0 to 1000000000, not '-2'\n");
}

// An output that cannot be written whole is never put in place: the step
// fails naming the data set, the command exits 1, the old member stays byte
// for byte and no temporary file is left. The same when the dummy rows
// cannot be made because a utility file cannot be written, and for an
// accumulated data set (keys: none).
// Where utility files are made: TMPDIR, or /tmp.
std::string utility_directory() {
    // An empty TMPDIR counts as unset.
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

TEST_F(RunCommandTest, FailedWritesFailTheStep) {
    const fs::path data = dir_ / "data";
    // limit is the file size limit for the run, put in file_limit_; the first three are 1000 << 10
    // = 1024000, 400 << 10 = 409600 and 256 << 10 = 262144 bytes. days sets how many rows sales
    // has, so how large the output grows.
    const struct {
        const char* what;
        int days;
        const char* keys;
        rlim_t limit;
        bool in_step;  // the step sees it (else closing the output does)
        std::string message;
        // descriptor_is_directory puts a non-empty directory where the descriptor goes, so it
        // cannot be replaced.
        bool descriptor_is_directory = false;
    } cases[] = {
        {"a row", 100000, "KEY CHRISTMAS;", 1000 << 10, true,
         "ERROR: data set D.DUMMIES cannot be written: \"dummies.csv\" in \"" + data.string() +
             "\": File too large\n"
             "kalends: step 1 (PROC EVENT at (stdin):1:1) failed\n"},
        {"the last rows", 40000, "KEY CHRISTMAS;", 400 << 10, false,
         "ERROR: data set D.DUMMIES cannot be written and is left as it was: \"dummies.csv\" in \"" + data.string() +
             "\": File too large\n"
             "kalends: step 1 (PROC EVENT at (stdin):1:1) failed: its output data sets cannot all be written\n"},
        {"a utility file", 10000, "KEY CHRISTMAS; KEY EASTER; KEY NEWYEAR; KEY HALLOWEEN;", 256 << 10, true,
         "ERROR: data set D.DUMMIES cannot be written: a utility file in \"" + utility_directory() +
             "\": File too large\n"
             "kalends: step 1 (PROC EVENT at (stdin):1:1) failed\n"},
        {"a descriptor that cannot be replaced", 10, "KEY CHRISTMAS;", RLIM_INFINITY, false,
         "ERROR: data set D.DUMMIES cannot be written and is left as it was: \"dummies.resource.json\" cannot be "
         "replaced: Is a directory\n"
         "kalends: step 1 (PROC EVENT at (stdin):1:1) failed: its output data sets cannot all be written\n",
         true},
        {"an accumulated data set whose descriptor cannot be replaced", 40, nullptr, RLIM_INFINITY, false,
         "ERROR: data set D.DUMMIES cannot be written and is left as it was: \"dummies.resource.json\" cannot be "
         "replaced: Is a directory\n"
         "kalends: step 1 (PROC ACCUMULATE at (stdin):1:1) failed: its output data sets cannot all be written\n",
         true},
    };
    // Each case works in a freshly emptied library.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data);
        fs::create_directories(data);
        {
            // The inner block closes the stream before the run reads the file.
            std::ofstream sales(data / "sales.csv");
            sales << "date,amount\n";
            for (int d = 0; d < c.days; ++d) {
                // days{10957 + d} counts from the sys_days epoch, so d gives consecutive days, one
                // row each.
                const std::chrono::year_month_day day{std::chrono::sys_days{std::chrono::days{10957 + d}}};
                char text[16];
                // yyyy-mm-dd with zero padding is 10 bytes, plus NUL within the 16.
                std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                              static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
                sales << text << ",1\n";
            }
        }
        // The old member whose bytes must survive the failed step.
        std::ofstream(data / "dummies.csv") << "kept\n1\n";
        // The inner directory keeps the descriptor's path non-empty.
        if (c.descriptor_is_directory) fs::create_directories(data / "dummies.resource.json" / "inside");
        // The limit holds for this run only and is reset right after, so the checks that follow
        // are not held by it.
        file_limit_ = c.limit;
        // With keys an EVENT step writes the dummies; with none, ACCUMULATE writes its sums into
        // the same member.
        const std::string job =
            c.keys != nullptr
                ? std::string("PROC EVENT; ") + c.keys + " DUMMY OUT=d.dummies; SERIES DATA=d.sales ID=date;\n"
                : "PROC ACCUMULATE DATA=d.sales ID=date INTERVAL=MONTH VAR=amount METHOD=SUM OUT=d.dummies;\n";
        Outcome r = run({"run", "--library", "d=" + data.string(), "-"}, {}, job);
        file_limit_ = RLIM_INFINITY;
        EXPECT_EQ(r.exit_code, 1);
        // Whether the step or the closing fails, the output is not named as
        // written, nor is what it holds shown.
        EXPECT_EQ(r.out.find("D.DUMMIES"), std::string::npos) << r.out;
        // The failed ACCUMULATE's statistics are not printed either.
        EXPECT_EQ(r.out.find("amount:"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // dummies.csv keeps its old bytes in every case.
        EXPECT_EQ(slurp(data / "dummies.csv"), "kept\n1\n");
        // Only the expected file names may remain; they are sorted so the directory's order does
        // not matter.
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(data)) files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        std::vector<std::string> kept{"dummies.csv", "sales.csv"};
        // The descriptor directory sorts between dummies.csv and sales.csv.
        if (c.descriptor_is_directory) kept.insert(kept.begin() + 1, "dummies.resource.json");
        EXPECT_EQ(files, kept);
    }
}

// While `kalends run` accumulates a long input, another program rewrites
// the files of the library in place as `sed -i` does (a new file renamed
// over each), the step's temporary among them: the step fails saying the
// file is not the one it wrote, exit 1, the member stays as it was, and the
// other program's file stays where it put it.
TEST_F(RunCommandTest, AnOutputRewrittenByAnotherProgramIsNotPutInPlace) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    {
        // 300 days of 1000 rows each, 300000 rows, so the step runs long enough for the loop below
        // to catch its temporary.
        std::ofstream sales(data / "sales.csv");
        sales << "date,amount\n";
        // 1,000 rows a day over 300 days.
        for (int d = 0; d < 300; ++d) {
            const std::chrono::year_month_day day{std::chrono::sys_days{std::chrono::days{10957 + d}}};
            char text[32];
            std::snprintf(text, sizeof text, "%04d-%02u-%02u,", static_cast<int>(day.year()),
                          static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
            // amount is k % 7, so each day's values run from 0 to 6.
            for (int k = 0; k < 1000; ++k) sales << text << k % 7 << "\n";
        }
    }
    // The member whose bytes must survive.
    std::ofstream(data / "acc.csv") << "kept\n1\n";
    // The job writes d.acc from d.sales by day.
    const std::string job = "PROC ACCUMULATE DATA=d.sales ID=date INTERVAL=DAY VAR=amount METHOD=SUM OUT=d.acc;\n";
    // The job goes in a file, so the child can be started with a path.
    std::ofstream(dir_ / "acc.kal") << job;
    const fs::path err = dir_ / "acc.err";
    // The child runs kalends itself, so the parent can change the library while the step runs.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // In the child standard error goes to acc.err and standard output is thrown away; 126
        // marks a failed open.
        const int fe = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fo = ::open("/dev/null", O_WRONLY);
        if (fe < 0 || fo < 0) ::_exit(126);
        ::dup2(fo, 1);
        ::dup2(fe, 2);
        // The strings are built before execl, so their c_str pointers stay valid for the call.
        const std::string library = "d=" + data.string(), file = (dir_ / "acc.kal").string();
        ::execl(KALENDS_COMMAND, KALENDS_COMMAND, "run", "--library", library.c_str(), file.c_str(), nullptr);
        ::_exit(127);
    }
    // The other program: each file of the library rewritten once, the
    // step's temporary as soon as it is there.
    std::string rewritten;
    // A 60-second bound keeps the loop from spinning forever if no temporary shows up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The loop polls without sleeping, so the temporary is caught soon after it appears.
    while (rewritten.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const auto& e : fs::directory_iterator(data)) {
            const std::string name = e.path().filename().string();
            // Only names beginning ".acc.csv.tmp-" are the step's temporary; every other file is
            // passed over.
            if (!name.starts_with(".acc.csv.tmp-")) continue;
            // Writing a .sed file and renaming it over the temporary puts a new file under the
            // same name, as sed -i does.
            std::ofstream(e.path().string() + ".sed") << "other\n";
            fs::rename(e.path().string() + ".sed", e.path());
            // rewritten ends the outer loop once this directory pass is done.
            rewritten = name;
        }
    }
    // status starts at -1 so a failed wait is not read as an exit.
    int status = -1;
    // The child is reaped before any ASSERT below could end the test and leave it running.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Without a rewrite nothing about the rename was tested, so the test fails.
    ASSERT_FALSE(rewritten.empty()) << "the step ended before its temporary was seen";
    // The child must have exited, not been ended by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The message names the temporary, says it is not the file the step wrote and that it is left
    // where it is.
    EXPECT_EQ(slurp(err), "kalends: " + (dir_ / "acc.kal").string() +
                              ":1:1: ERROR: data set D.ACC cannot be written and is left as it was: \"" + rewritten +
                              "\", the new version of \"acc.csv\", is not the file the step wrote; it is left where "
                              "it is\nkalends: step 1 (PROC ACCUMULATE at " + (dir_ / "acc.kal").string() +
                              ":1:1) failed: its output data sets cannot all be written\n");
    // acc.csv keeps its old bytes.
    EXPECT_EQ(slurp(data / "acc.csv"), "kept\n1\n");
    // The other program's file still holds its own text.
    EXPECT_EQ(slurp(data / rewritten), "other\n");
}

// Utility files that cannot be made (TMPDIR missing or not a directory)
// fail the step as a write does: one message
// naming the data set, the directory and the reason, the step's "failed"
// line and exit 1; never a status word or the host ending the step.
TEST_F(RunCommandTest, UtilityFilesThatCannotBeMadeFailTheStep) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // Three days over Christmas.
    std::ofstream(data / "sales.csv") << "date,amount\n2026-12-24,1\n2026-12-25,2\n2026-12-26,3\n";
    // A plain file to use as TMPDIR.
    std::ofstream(dir_ / "plain") << "a file\n";
    // In this one-line job SERIES begins at column 49 ("PROC EVENT; " is 12 bytes, "KEY CHRISTMAS;
    // " 15, "DUMMY OUT=d.dummies; " 21), where the error points.
    const std::string job = "PROC EVENT; KEY CHRISTMAS; DUMMY OUT=d.dummies; SERIES DATA=d.sales ID=date;\n";
    const std::vector<std::string> args = {"run", "--library", "d=" + data.string(), "-"};
    const struct {
        const char* what;
        std::string tmpdir;
        const char* reason;
    } cases[] = {
        {"no such directory", (dir_ / "no-such-dir").string(), "No such file or directory"},
        {"not a directory", (dir_ / "plain").string(), "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // TMPDIR is set for this run only.
        const Outcome r = run(args, {{"TMPDIR", c.tmpdir}}, job);
        EXPECT_EQ(r.exit_code, 1);
        // One message and the step's "failed" line, nothing else on standard error.
        EXPECT_EQ(r.err, "kalends: (stdin):1:49: ERROR: data set D.DUMMIES cannot be written: a utility file cannot be "
                         "made in \"" + c.tmpdir + "\": " + c.reason + "\n"
                         "kalends: step 1 (PROC EVENT at (stdin):1:1) failed\n");
        // The failed step writes no member.
        EXPECT_FALSE(fs::exists(data / "dummies.csv"));
    }
    // Too few files: whatever the limit at which the command loads, the
    // step runs or fails saying why. (The sanitizers' own runtime needs
    // files of its own to check the command, so only a plain build is run
    // with so few.)
#if defined(__SANITIZE_ADDRESS__)
    const bool sanitized = true;
#elif defined(__has_feature)
    // Clang reports sanitizers through __has_feature; GCC defines __SANITIZE_ADDRESS__ instead.
    const bool sanitized = __has_feature(address_sanitizer);
#else
    const bool sanitized = false;
#endif
    // In a sanitized build the bound is 0, below the start of 4, so no round runs; otherwise
    // limits 4 to 24 are tried.
    for (rlim_t limit = 4; limit <= (sanitized ? 0 : 24); ++limit) {
        SCOPED_TRACE("ulimit -n " + std::to_string(limit));
        // open_limit_ is set for one run and reset right after.
        open_limit_ = limit;
        const Outcome r = run(args, {}, job);
        open_limit_ = RLIM_INFINITY;
        // With too few files the loader may fail before kalends starts, exit 127 with its own
        // message; such rounds are skipped.
        if (r.exit_code == 127 && r.err.find("error while loading shared libraries") != std::string::npos) continue;
        // Every other run ends as a step ends, 0 or 1.
        EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code << r.err;
        // No raw status word and no message of the host ending the step.
        EXPECT_EQ(r.err.find("status 0x"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("ended by the host"), std::string::npos) << r.err;
    }
}

// A step's outputs go in place together: when its dummies cannot be (their
// descriptor's name is a directory), the events it wrote, already in place,
// are put back, and every output is as it was.
TEST_F(RunCommandTest, AFailedStepLeavesEveryOutputAsItWas) {
    const fs::path data = dir_ / "data";
    // A non-empty directory where D.DUMMIES's descriptor goes.
    fs::create_directories(data / "dummies.resource.json" / "inside");
    // The old events member that must be put back.
    std::ofstream(data / "events.csv") << "kept\n1\n";
    std::ofstream(data / "sales.csv") << "date,amount\n2024-12-24,1\n2024-12-25,2\n2024-12-26,3\n";
    // DATA OUT=d.events is written and put in place first; DUMMY OUT=d.dummies then cannot be, so
    // the events must be restored.
    const Outcome r = run({"run", "--library", "d=" + data.string(), "-"}, {},
                          "PROC EVENT; KEY CHRISTMAS; DATA OUT=d.events; DUMMY OUT=d.dummies; "
                          "SERIES DATA=d.sales ID=date;\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("ERROR: data set D.DUMMIES cannot be written and is left as it was: \"dummies.resource.json\" "
                         "cannot be replaced: Is a directory\n"),
              std::string::npos)
        << r.err;
    // A NOTE says D.EVENTS was left as it was and why.
    EXPECT_NE(r.err.find("NOTE: data set D.EVENTS is left as it was: D.DUMMIES cannot be written\n"), std::string::npos)
        << r.err;
    // events.csv holds its old bytes again.
    EXPECT_EQ(slurp(data / "events.csv"), "kept\n1\n");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(data)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    // Only the starting files remain: no temporary or backup copy.
    EXPECT_EQ(files, (std::vector<std::string>{"dummies.resource.json", "events.csv", "sales.csv"}));
}

}  // namespace

// --library and --locale before "call": an existing directory works; a missing one stops with exit
// 1 and nothing on standard output; a value without "=" is a usage error, exit 2.
TEST_F(CommandTest, CallAssignsLibrariesAndLocale) {
    NEED_PLUGIN();
    Outcome ok = kalends({"--library", "mine=" + dir_.string(), "--locale=fr_FR", "call", "TSTNUM", "1"});
    EXPECT_EQ(ok.exit_code, 0) << ok.err;
    Outcome gone = kalends({"--library=gone=/no/such/directory", "call", "TSTNUM", "1"});
    EXPECT_EQ(gone.exit_code, 1);
    // The library's name is upper-cased in the message.
    EXPECT_EQ(gone.err, "kalends: library GONE: the directory \"/no/such/directory\" does not exist\n");
    EXPECT_EQ(gone.out, "");
    Outcome bad = kalends({"--library", "nodir", "call", "TSTNUM", "1"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("--library takes NAME=DIR"), std::string::npos) << bad.err;
}

// TIMEID, ACCUMULATE and EVENT guess a date variable's interval among the
// date intervals and a datetime variable's among the datetime intervals,
// whatever the size of the values.
TEST_F(RunCommandTest, StepsGuessAmongTheTimeIdsKind) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // Dates in 2200, large day numbers.
    std::ofstream(data / "future.csv") << "t,x\n2200-01-01,1\n2200-01-02,2\n2200-01-03,3\n2200-01-04,4\n";
    // 1960-01-02 is day 1, so the values 1 to 4 are small enough to pass for seconds by size
    // alone.
    std::ofstream(data / "early.csv") << "t,x\n1960-01-02,1\n1960-01-03,2\n1960-01-04,3\n1960-01-05,4\n";
    // These datetimes are seconds 0, 60, 120 and 180, small enough to pass for days by size alone.
    std::ofstream(data / "minutes.csv")
        << "t,x\n1960-01-01T00:00:00,1\n1960-01-01T00:01:00,2\n1960-01-01T00:02:00,3\n1960-01-01T00:03:00,4\n";
    const struct {
        const char* data_set;
        const char* timeid;      // the TIMEID line
        const char* accumulate;  // the first line of ACCUMULATE
        const char* series;      // the series line of EVENT
    } cases[] = {
        {"future",
         "TIMEID D.FUTURE ID=t INTERVAL=DAY (guessed): 0 fits: every step is exactly one interval; first 2200-01-01, "
         "last 2200-01-04",
         "ACCUMULATE D.FUTURE -> D.O: INTERVAL=DAY (guessed), 4 observations into 4 intervals from 2200-01-01 to "
         "2200-01-04",
         "  series D.FUTURE: 4 observations DAY from 2200-01-01 to 2200-01-04"},
        {"early",
         "TIMEID D.EARLY ID=t INTERVAL=DAY (guessed): 0 fits: every step is exactly one interval; first 1960-01-02, "
         "last 1960-01-05",
         "ACCUMULATE D.EARLY -> D.O: INTERVAL=DAY (guessed), 4 observations into 4 intervals from 1960-01-02 to "
         "1960-01-05",
         "  series D.EARLY: 4 observations DAY from 1960-01-02 to 1960-01-05"},
        {"minutes",
         "TIMEID D.MINUTES ID=t INTERVAL=MINUTE (guessed): 0 fits: every step is exactly one interval; first "
         "1960-01-01T00:00:00, last 1960-01-01T00:03:00",
         "ACCUMULATE D.MINUTES -> D.O: INTERVAL=MINUTE (guessed), 4 observations into 4 intervals from "
         "1960-01-01T00:00:00 to 1960-01-01T00:03:00",
         "  series D.MINUTES: 4 observations MINUTE from 1960-01-01T00:00:00 to 1960-01-01T00:03:00"},
    };
    // One job runs TIMEID, ACCUMULATE and EVENT on the same data set.
    for (const auto& c : cases) {
        const std::string ds = std::string("d.") + c.data_set;
        Outcome r = run({"run", "--library", "d=" + data.string(), "-"}, {},
                        "PROC TIMEID DATA=" + ds + " ID=t;\nPROC ACCUMULATE DATA=" + ds +
                            " ID=t VAR=x METHOD=SUM OUT=d.o;\nPROC EVENT;\nKEY CHRISTMAS;\nSERIES DATA=" + ds +
                            " ID=t;\n");
        EXPECT_EQ(r.exit_code, 0) << c.data_set << "\n" << r.err;
        const auto out = lines(r.out);
        // Five lines: TIMEID, ACCUMULATE, its statistics line for x, EVENT's event line and its
        // series line; out[2] and out[3] are not compared.
        ASSERT_EQ(out.size(), 5u) << r.out;
        EXPECT_EQ(out[0], c.timeid);
        EXPECT_EQ(out[1], c.accumulate);
        EXPECT_EQ(out[4], c.series);
    }
}

// The interval name run --help gives as an example of a word is one a job takes.
TEST_F(RunCommandTest, HelpExampleWordIsAnIntervalAJobTakes) {
    // The help is searched for the word right after "'_' and '.'; ", up to the next comma.
    const std::string help = run({"run", "--help"}).out;
    const std::string before = "'_' and '.'; ";
    const std::size_t at = help.find(before);
    ASSERT_NE(at, std::string::npos) << help;
    const std::size_t from = at + before.size();
    const std::string word = help.substr(from, help.find(',', from) - from);
    // The word must begin with MONTH, a month-based interval.
    EXPECT_EQ(word.rfind("MONTH", 0), 0u) << word;
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // Two time IDs two months apart.
    std::ofstream(data / "months.csv") << "t\n2026-01-01\n2026-03-01\n";
    Outcome r = run({"run", "--library", "d=" + data.string(), "-"}, {},
                    "PROC TIMEID DATA=d.months ID=t INTERVAL=" + word + ";\n");
    // The job must take the word with no error and no message.
    EXPECT_EQ(r.exit_code, 0) << word << "\n" << r.err;
    EXPECT_EQ(r.err, "");
}

// Dates and datetimes where the interval takes them, and numbers anywhere,
// are answered; an interval function's unknown interval name gets the name
// closest to it on standard error, after the engine's own message.
TEST_F(CommandTest, IntervalCallsTakeTheirKindAndSuggestNames) {
    // INTNX HOUR 86400 1 is 86400 + 3600 = 90000. 2026-01-01 is day 24107, which INTSEAS and
    // INTCYCLE take as a plain number, and INTNX DAY 2026-01-01 with the count 1960-01-03, day 2,
    // gives 24107 + 2 = 24109.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } answered[] = {
        {{"INTNX", "HOUR", "2026-12-14T00:00:00", "1", "--as", "datetime"}, "2026-12-14T01:00:00\n"},
        {{"INTNX", "MONTH", "2026-12-14", "1", "--as", "date"}, "2027-01-01\n"},
        {{"INTNX", "HOUR", "86400", "1"}, "90000\n"},
        {{"INTCK", "DAY", "2026-12-14", "2026-12-16"}, "2\n"},
        // A date where no time value is taken is a number like any other:
        // the cycle of INTSEAS, the multiplier of INTCYCLE, the count of INTNX.
        {{"INTSEAS", "HOUR", "2026-01-01"}, "24107\n"},
        {{"INTCYCLE", "HOUR", "2026-01-01"}, "DTHOUR24107\n"},
        {{"INTNX", "DAY", "2026-01-01", "1960-01-03"}, "24109\n"},
    };
    for (const auto& c : answered) {
        std::vector<std::string> args{"call"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = run(args);
        // Every answered call exits 0.
        EXPECT_EQ(r.exit_code, 0) << c.out << r.err;
        EXPECT_EQ(r.out, c.out);
    }

    // The engine's ERROR line comes first where it writes one, then the suggestion; INTCINDEX
    // writes no engine line, and FORTNIGHT is close to no name, so only the engine line shows.
    const struct {
        std::vector<std::string> args;
        std::string err;  // standard error, whole
    } hinted[] = {
        {{"INTNX", "MNTH", "1", "1"},
         "ERROR: Invalid interval name \"MNTH\".\nkalends: unknown interval name: \"MNTH\" (did you mean MONTH?)\n"},
        {{"intck", "dtdy", "1", "2"},
         "ERROR: Invalid interval name \"dtdy\".\nkalends: unknown interval name: \"dtdy\" (did you mean DTDAY?)\n"},
        {{"INTCINDEX", "QRT", "1"}, "kalends: unknown interval name: \"QRT\" (did you mean QTR?)\n"},
        {{"INTNX", "FORTNIGHT", "1", "1"}, "ERROR: Invalid interval name \"FORTNIGHT\".\n"},
    };
    for (const auto& c : hinted) {
        std::vector<std::string> args{"call"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = run(args);
        // A refused interval name still exits 0 with a status result.
        EXPECT_EQ(r.exit_code, 0) << c.err;
        EXPECT_EQ(r.out.rfind(".\tstatus=", 0), 0u) << r.out;
        EXPECT_EQ(r.err, c.err);
    }

    // A batch names the line; the calls after it are made.
    Outcome batch = run({"call", "--batch", "-"}, {}, "INTNX MONTH 0 1\nINTNX MNTH 0 1\nINTNX HOUR 2026-12-14 1\n"
                                                      "INTNX MONTH 0 2\n");
    EXPECT_EQ(batch.exit_code, 1);
    EXPECT_EQ(batch.out, "31\n.\tstatus=120836\tflags=1,0,0\nerror: line 3: argument 2 of INTNX: \"2026-12-14\" is a date, "
                         "but the interval counts seconds: write a datetime (2026-12-14T00:00:00)\n60\n");
    EXPECT_NE(batch.err.find("kalends: line 2: unknown interval name: \"MNTH\" (did you mean MONTH?)\n"),
              std::string::npos)
        << batch.err;
}

// What an event data set holds that its events cannot use as written is
// said once, naming the data set and the line, in the form the engine's row
// warnings take: in calls before the first call, in a job at the step that
// reads it. A range whose interval text names no interval still steps by
// days; a misspelt _KEYNAME_ is warned of at its row only, with the closest
// name.
TEST_F(RunCommandTest, EventDataSetsTheEventsCannotUseAreReported) {
    const fs::path ev = dir_ / "ev";
    fs::create_directories(ev);
    // A and B both run from 2026-01-15 to 2026-12-15. A's interval text is misspelt, so A steps by
    // days, 349 - 15 + 1 = 335 days; B steps by months, 12.
    std::ofstream(ev / "e.csv") << "_NAME_,_CLASS_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_\n"
                                   "A,DATEKEY,2026-01-15,2026-12-15,MONHT\n"
                                   "B,DATEKEY,2026-01-15,2026-12-15,MONTH\n";
    // _NAM_ is not _NAME_, so the set holds no events.
    std::ofstream(ev / "nameless.csv") << "_NAM_,_STARTDATE_\nX,2026-01-01\n";
    // Of these keys only CHRISTMS draws a warning, with CHRISTMAS as the closest name.
    std::ofstream(ev / "k.csv") << "_NAME_,_KEYNAME_\nX,CHRISTMS\nY,JANUARY\nZ,X\nW,X1W2JANYR\n";
    // A name and a key past 32 characters, both read as their first 32.
    std::ofstream(ev / "long.csv") << "_NAME_,_KEYNAME_,_STARTDATE_\n"
                                      "AVERYLONGEVENTNAMEOFMORETHANTHIRTYTWO_CHARS,.,2026-03-20\n"
                                      "T,AVERYLONGEVENTNAMEOFMORETHANTHIRTYTWO_CHARS,\n";
    // The step's own warning when a statement names CHRISTMS as a datekey.
    const std::string undefined =
        "WARNING: CHRISTMS, named as a datekey, is no predefined holiday, season or datekey (of the EVENTDS data "
        "sets or of its own DATEKEY step; never an event), so it is left out.\n";
    const std::string keyname =
        "data set EV.K, line 2: WARNING: The _KEYNAME_ value 'CHRISTMS' of the event X is no predefined holiday, "
        "season or datekey, so the event takes no dates from it (did you mean CHRISTMAS?)\n";
    const std::string library = "ev=" + ev.string();
    // The row warning about A's interval text, given by calls and jobs alike.
    const std::string misspelt =
        "data set EV.E, line 2: WARNING: The _DATEINTRVL_ value 'MONHT' of the event A names no interval, so its "
        "dates step by days (did you mean MONTH?)\n";
    const struct {
        std::vector<std::string> args;
        std::string job;  // standard input of run
        std::string out;
        std::string err;  // standard error, whole
    } cases[] = {
        {{"--eventds", "ev.e", "call", "--batch", "-"}, "HOLIDAYCK A 2026-01-01 2026-12-31\nHOLIDAYCK B 2026-01-01 2026-12-31\n",
         "335\n12\n", misspelt},
        {{"--eventds", "ev.e", "run", "-"},
         "PROC EVENT;\n  KEY x FROM=A;\n  SERIES START=2026-01-14 END=2026-01-16 INTERVAL=DAY;\n  SHOW DUMMIES=x;\nRUN;\n",
         "EVENT: 1 event: x(SIMPLE)\n  series _TIMEID_: 3 observations DAY from 2026-01-14 to 2026-01-16\n"
         "  _TIMEID_                   x\n  2026-01-14                 0\n  2026-01-15                 1\n"
         "  2026-01-16                 1\n",
         "kalends: (stdin):1:1: " + misspelt},
        {{"run", "-"}, "PROC EVENT;\n  DATA IN=ev.e;\n  SERIES START=2026-01-14 END=2026-01-14 INTERVAL=DAY;\nRUN;\n",
         "EVENT: 0 events: none\n  series _TIMEID_: 1 observation DAY from 2026-01-14 to 2026-01-14\n",
         "kalends: (stdin):2:3: WARNING: data set EV.E holds no rows an EVENT step reads: it passed over 2 rows of "
         "_CLASS_ DATEKEY, which a DATEKEY step or the EVENTDS option (--eventds) reads.\n"
         "kalends: (stdin):1:1: " + misspelt},
        {{"run", "-"}, "PROC EVENT;\n  DATA IN=ev.nameless;\n  KEY CHRISTMAS;\nRUN;\n",
         "EVENT: 1 event: CHRISTMAS(SIMPLE)\n",
         "kalends: (stdin):2:3: WARNING: data set EV.NAMELESS has no variable _NAME_, so it holds no events.\n"},
        // A misspelt holiday named as a datekey: by a row (its line) or a
        // statement (where it stands), with the closest name.
        {{"--eventds", "ev.k", "call", "HOLIDAY", "X", "2026"}, "", ".\n",
         keyname +
             "NOTE: HOLIDAY: the event X gives no dates: it has none of its own and no datekey that names a holiday, "
             "season or datekey.\n"},
        {{"--eventds", "ev.k", "run", "-"},
         "PROC EVENT;\n  DEFINE a DATES=2026-01-01 DATEKEYS=(CHRISTMS JANUARY);\n"
         "  SERIES START=2026-01-01 END=2026-01-01 INTERVAL=DAY;\n  SHOW DUMMIES=X;\nRUN;\n",
         "EVENT: 1 event: a(SIMPLE)\n  series _TIMEID_: 1 observation DAY from 2026-01-01 to 2026-01-01\n"
         "  _TIMEID_                   X\n  2026-01-01                 0\n",
         "kalends: (stdin):1:1: " + keyname + "kalends: (stdin):2:3: " + undefined +
             "kalends: (stdin):2:3: NOTE: CHRISTMS (did you mean CHRISTMAS?)\n"
             "kalends: (stdin):4:3: WARNING: The dummy variable for X is zero everywhere.\n"},
        // Read by the step itself, the row is said once, at its line; the
        // DEFINE that names the same datekey is told on its own.
        {{"run", "-"},
         "PROC EVENT;\n  DATA IN=ev.k;\n  DEFINE a DATES=2026-01-01 DATEKEYS=(CHRISTMS JANUARY);\nRUN;\n",
         "EVENT: 5 events: X(SIMPLE) Y(SIMPLE) Z(SIMPLE) W(SIMPLE) a(SIMPLE)\n",
         "kalends: (stdin):1:1: " + keyname + "kalends: (stdin):3:3: " + undefined +
             "kalends: (stdin):1:1: WARNING: X, named as a datekey, is no predefined holiday, season or datekey (of "
             "the EVENTDS data sets or of its own DATEKEY step; never an event), so it is left out.\n"
             "kalends: (stdin):3:3: NOTE: CHRISTMS (did you mean CHRISTMAS?)\n"},
        {{"run", "-"}, "PROC DATEKEY;\n  KEY THANKSGIVNG;\nRUN;\n", "DATEKEY: 0 datekeys: none\n",
         "kalends: (stdin):2:3: WARNING: THANKSGIVNG, named as a datekey, is no predefined holiday, season or datekey "
         "(of the EVENTDS data sets or of its own DATEKEY step; never an event), so it is left out.\n"
         "kalends: (stdin):2:3: NOTE: THANKSGIVNG (did you mean THANKSGIVING?)\n"},
        {{"--eventds", "ev.long", "call", "HOLIDAYTEST", "T", "2026-03-20"}, "", "1\n",
         "NOTE: data set EV.LONG, line 2: values of _NAME_ are cut to 32 characters\n"
         "NOTE: data set EV.LONG, line 3: values of _KEYNAME_ are cut to 32 characters\n"},
        {{"--eventds", "ev.nameless", "run", "-"}, "PROC EVENT;\n  KEY CHRISTMAS;\nRUN;\n",
         "EVENT: 1 event: CHRISTMAS(SIMPLE)\n",
         "kalends: warning: EVENTDS item ev.nameless: data set EV.NAMELESS has no variable _NAME_, so it holds no "
         "events\n"},
    };
    // --library is put before each case's words; every case exits 0, and output and standard error
    // are compared whole. In the long case both values are cut to the same 32 characters, so T's
    // key still finds the event and HOLIDAYTEST answers 1.
    for (const auto& c : cases) {
        std::vector<std::string> args{"--library", library};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = run(args, {}, c.job);
        SCOPED_TRACE(c.job);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// Event data that would go quietly wrong is said: a negative duration and a
// row that cannot be read (in a call and in a job, in one form), an EVENT
// step's data set of DATEKEY rows only, and a column zero everywhere in SHOW
// as in a dummy output; an empty _TYPE_ cell is not given, as ".".
TEST_F(RunCommandTest, EventDataThatGoesQuietlyWrongIsSaid) {
    const fs::path ev = dir_ / "ev";
    fs::create_directories(ev);
    // NEG's _DUR_BEFORE_ -2 and OK's _DUR_AFTER_ -1e0 are taken as 0; NONE's empty duration and
    // the empty _TYPE_ cells draw no warning.
    std::ofstream(ev / "neg.csv") << "_NAME_,_STARTDATE_,_DUR_BEFORE_,_DUR_AFTER_,_TYPE_\n"
                                     "NEG,2026-01-10,-2,1,\nOK,2026-01-11,1,-1e0,POINT\nNONE,2026-01-12,,0,\n";
    // Both rows are of class DATEKEY, one spelt in lowercase.
    std::ofstream(ev / "keys.csv") << "_NAME_,_CLASS_,_KEYNAME_\nBF,DATEKEY,THANKSGIVING\nXM,datekey,CHRISTMAS\n";
    // One DATEKEY row and one SIMPLE row.
    std::ofstream(ev / "mixed.csv") << "_NAME_,_CLASS_,_KEYNAME_\nBF,DATEKEY,THANKSGIVING\nXM,SIMPLE,CHRISTMAS\n";
    const std::string library = "ev=" + ev.string();
    const std::string negative =
        "data set EV.NEG, line 2: WARNING: The _DUR_BEFORE_ value -2 of the event NEG is below 0, so it is taken as 0\n"
        "data set EV.NEG, line 3: WARNING: The _DUR_AFTER_ value -1e0 of the event OK is below 0, so it is taken as 0\n";
    // HOLIDAYCK NEG over 2026 counts 2: the start 2026-01-10 and one day after, the
    // before-duration now 0.
    Outcome call = run({"--library", library, "--eventds", "ev.neg", "call", "HOLIDAYCK", "NEG", "2026-01-01",
                        "2026-12-31"});
    EXPECT_EQ(call.exit_code, 0) << call.err;
    EXPECT_EQ(call.out, "2\n");
    EXPECT_EQ(call.err, negative);
    // A job says the same at the step that reads the rows, with its place.
    Outcome job = run({"--library", library, "run", "-"}, {}, "PROC EVENT;\n  DATA IN=ev.neg;\nRUN;\n");
    EXPECT_EQ(job.exit_code, 0) << job.err;
    std::string placed;
    // The job repeats each line of the call's text, prefixed by the place of PROC EVENT, 1:1.
    for (const std::string& line : lines(negative)) placed += "kalends: (stdin):1:1: " + line + "\n";
    EXPECT_EQ(job.err, placed);

    const std::string datekey_rows =
        "kalends: (stdin):2:3: WARNING: data set EV.KEYS holds no rows an EVENT step reads: it passed over 2 rows of "
        "_CLASS_ DATEKEY, which a DATEKEY step or the EVENTDS option (--eventds) reads.\n";
    // An EVENT step that reads only DATEKEY rows warns at its DATA statement; a DATEKEY step reads
    // them silently; one SIMPLE row lets the EVENT step warn of nothing.
    const struct {
        std::string job;
        std::string out;
        std::string err;
    } cases[] = {
        {"PROC EVENT;\n  DATA IN=ev.keys;\nRUN;\n", "EVENT: 0 events: none\n", datekey_rows},
        {"PROC DATEKEY;\n  DATA IN=ev.keys;\nRUN;\n", "DATEKEY: 2 datekeys: BF(DATEKEY) XM(DATEKEY)\n", ""},
        {"PROC EVENT;\n  DATA IN=ev.mixed;\nRUN;\n", "EVENT: 1 event: XM(SIMPLE)\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        Outcome r = run({"--library", library, "run", "-"}, {}, c.job);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }

    // A row the data-set layer refuses is said once, however often it is
    // read, with why, that the row is left out and, when no other row gives
    // its event, that the event goes with it.
    std::ofstream(ev / "bad.csv") << "_NAME_,_STARTDATE_,_DUR_BEFORE_\n"
                                     "TXTWIN,2026-01-12,two\nBAD,2026-02-30,0\nKEPT,2026-13-01,0\nKEPT,2026-01-14,0\n";
    const std::string refused =
        "data set EV.BAD, line 2: WARNING: \"two\" is not a value of the numeric variable _DUR_BEFORE_, so the row is "
        "left out, and with it the event TXTWIN.\n"
        "data set EV.BAD, line 3: WARNING: \"2026-02-30\" is not a value of the numeric variable _STARTDATE_ (not a "
        "day of its month: February 2026 has 28 days), so the row is left out, and with it the event BAD.\n"
        "data set EV.BAD, line 4: WARNING: \"2026-13-01\" is not a value of the numeric variable _STARTDATE_ (not a "
        "date: the month must be 01 to 12), so the row is left out.\n";
    // HOLIDAYCOUNT on 2026-01-14 counts KEPT, 1; on 2026-01-12 TXTWIN's row was left out, 0.
    Outcome calls = run({"--library", library, "--eventds", "ev.bad", "call", "--batch", "-"}, {},
                        "HOLIDAYCOUNT 2026-01-14\nHOLIDAYCOUNT 2026-01-12\n");
    EXPECT_EQ(calls.exit_code, 0) << calls.err;
    EXPECT_EQ(calls.out, "1\n0\n");
    EXPECT_EQ(calls.err, refused);
    Outcome step = run({"--library", library, "run", "-"}, {},
                       "PROC EVENT;\n  DATA IN=ev.bad;\n  SERIES START=2026-01-12 END=2026-01-14 INTERVAL=DAY;\n"
                       "  SHOW DUMMIES=KEPT;\nRUN;\n");
    EXPECT_EQ(step.exit_code, 0) << step.err;
    // KEPT is 1 only on 2026-01-14.
    EXPECT_EQ(step.out, "EVENT: 1 event: KEPT(SIMPLE)\n  series _TIMEID_: 3 observations DAY from 2026-01-12 to "
                        "2026-01-14\n  _TIMEID_                KEPT\n  2026-01-12                 0\n"
                        "  2026-01-13                 0\n  2026-01-14                 1\n");
    placed.clear();
    // The step repeats the same warnings at the place of its PROC.
    for (const std::string& line : lines(refused)) placed += "kalends: (stdin):1:1: " + line + "\n";
    EXPECT_EQ(step.err, placed);

    // SHOW (at its statement) and DUMMY OUT= (at the series it writes) tell
    // an all-zero column alike.
    const std::string zero = "WARNING: The dummy variable for far is zero everywhere.\n";
    // far falls in 2020, outside the series of 2026-01-08 to 01-10, so its column is zero; near
    // falls on 2026-01-09.
    const std::string events = "PROC EVENT;\n  DEFINE far DATES=2020-01-01;\n  DEFINE near DATES=2026-01-09;\n"
                               "  SERIES START=2026-01-08 END=2026-01-10 INTERVAL=DAY;\n";
    const struct {
        std::string statement;
        std::string place;
    } outputs[] = {{"  SHOW DUMMIES=(far near);\n", "5:3"}, {"  DUMMY OUT=ev.d;\n", "4:3"}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.statement);
        Outcome r = run({"--library", library, "run", "-"}, {}, events + o.statement + "RUN;\n");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "kalends: (stdin):" + o.place + ": " + zero);
    }
}

// The warnings of an event data set's rows stop at the list's limit of 25:
// the one that would pass it is replaced by the line saying so.
TEST_F(RunCommandTest, RowWarningsStopAtTheLimit) {
    const fs::path ev = dir_ / "ev";
    fs::create_directories(ev);
    std::ofstream rows(ev / "many.csv");
    rows << "_NAME_,_STARTDATE_,_ENDDATE_\n";
    // 40 rows, each ending a day before it starts.
    for (int i = 0; i < 40; ++i) rows << "E" << i << ",2026-01-02,2026-01-01\n";
    rows.close();
    Outcome r = run({"--library", "ev=" + ev.string(), "run", "-"}, {}, "PROC EVENT;\n  DATA IN=ev.many;\nRUN;\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> err = lines(r.err);
    ASSERT_EQ(err.size(), 26u) << r.err;
    for (std::size_t i = 0; i < 25; ++i)
        EXPECT_EQ(err[i], "kalends: (stdin):1:1: data set EV.MANY, line " + std::to_string(i + 2) +
                              ": WARNING: The event E" + std::to_string(i) + " ends before it starts (dates).");
    EXPECT_EQ(err[25], "kalends: (stdin):1:1: data set EV.MANY, line 27: WARNING: The warning limit has been reached; "
                       "further warnings are not shown.");
}

// A custom table that cannot be used is said once, naming its data set,
// however many calls ask for it; no status word of the host reaches the user.
// A data set the option check has found missing is not said missing again
// when the table is loaded, and the calls do not call the registered name
// invalid; a name that is registered nowhere still is.
TEST_F(CommandTest, CustomTablesThatCannotBeUsedAreSaidOnce) {
    const fs::path cal = dir_ / "cal";
    fs::create_directories(cal);
    // A header with no rows.
    std::ofstream(cal / "empty.csv") << "BEGIN,END\n";
    // s.csv gives the job's TIMEID step its time IDs.
    std::ofstream(cal / "s.csv") << "d\n2026-01-01\n2026-02-01\n2026-03-01\n";
    const std::string missing =
        "data set CAL.NOSUCH does not exist (\"nosuch.csv\" in \"" + cal.string() + "\")";
    const std::string empty = "ERROR: The custom-interval data set CAL.EMPTY has no rows. The table is not used.\n";
    // The last batch line asks G, registered nowhere; F is close to it.
    const std::string unknown =
        "ERROR: Invalid interval name \"G\".\nkalends: line 4: unknown interval name: \"G\" (did you mean F?)\n";
    // said_missing counts every "does not exist" in a text, each search starting one byte past the
    // last.
    const auto said_missing = [](const std::string& err) {
        std::size_t said = 0;
        for (std::size_t at = err.find("does not exist"); at != std::string::npos; at = err.find("does not exist", at + 1))
            ++said;
        return said;
    };
    const struct {
        const char* option;
        std::string err;  // standard error, whole
    } cases[] = {
        {"(F=cal.empty)", empty + unknown},
        {"(F=cal.nosuch)", "kalends: warning: INTERVALDS F=cal.nosuch: " + missing + "\n" + unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        Outcome r = run({"--library", "cal=" + cal.string(), "--intervalds", c.option, "call", "--batch", "-"}, {},
                        "INTNX F 2026-01-01 1\nINTCK F 2026-01-01 2026-03-01\nINTSEAS F\nINTNX G 2026-01-01 1\n");
        EXPECT_EQ(r.out, ".\tstatus=120836\tflags=1,0,0\n.\tstatus=120836\tflags=1,0,0\n.\tstatus=120836\tflags=1\n"
                         ".\tstatus=120836\tflags=1,0,0\n");
        // The empty table's error is said once however many calls ask F; the missing data set is
        // said by the option check and loading F does not repeat it.
        EXPECT_EQ(r.err, c.err);
        EXPECT_LE(said_missing(r.err), 1u) << r.err;
    }

    // A job: from OPTIONS, the warning points at the statement; from the
    // command line it has no place. The step then names the interval.
    const std::string step = "PROC TIMEID DATA=cal.s ID=d INTERVAL=F;\n";
    // From OPTIONS the warning has the statement's place; from --intervalds none. INTERVAL=F
    // begins at column 29 of "PROC TIMEID DATA=cal.s ID=d INTERVAL=F;", and the step is "not run"
    // rather than "failed".
    const struct {
        std::vector<std::string> args;
        std::string job;
        std::string err;  // standard error, whole
    } jobs[] = {
        {{}, "OPTIONS INTERVALDS=\"(F=cal.nosuch)\";\n" + step + "RUN;\n",
         "kalends: (stdin):1:1: warning: INTERVALDS F=cal.nosuch: " + missing + "\n"
         "kalends: (stdin):2:29: the table of the custom interval does not load: 'F'\n"
         "kalends: step 1 (PROC TIMEID at (stdin):2:1) not run\n"},
        {{"--intervalds", "(F=cal.nosuch)"}, step + step,
         "kalends: warning: INTERVALDS F=cal.nosuch: " + missing + "\n"
         "kalends: (stdin):1:29: the table of the custom interval does not load: 'F'\n"
         "kalends: step 1 (PROC TIMEID at (stdin):1:1) not run; steps after this one did not run\n"},
        {{}, "OPTIONS INTERVALDS=\"(F=cal.empty)\";\n" + step,
         "kalends: (stdin):2:1: " + empty +
         "kalends: (stdin):2:29: the table of the custom interval does not load: 'F'\n"
         "kalends: step 1 (PROC TIMEID at (stdin):2:1) not run\n"},
    };
    for (const auto& j : jobs) {
        SCOPED_TRACE(j.job);
        // Each job runs with cal mapped, its own options, and the job on standard input.
        std::vector<std::string> args{"run", "--library", "cal=" + cal.string()};
        args.insert(args.end(), j.args.begin(), j.args.end());
        args.push_back("-");
        Outcome r = run(args, {}, j.job);
        // Every job exits 1 with nothing on standard output.
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, j.err);
        EXPECT_LE(said_missing(r.err), 1u) << r.err;
    }
}

// A holiday function's unknown holiday name, and an interval name close to a
// custom interval the INTERVALDS option registers, get the closest name: in
// a call after the function's own message, in a job in the step's message.
TEST_F(CommandTest, CallsAndJobsSuggestHolidayAndCustomIntervalNames) {
    fs::create_directories(dir_ / "cal");
    // A table of two rows.
    std::ofstream(dir_ / "cal" / "myfy.csv") << "BEGIN,END,SEASON\n2026-11-29,2026-12-26,11\n"
                                                 "2026-12-27,2027-01-30,12\n";
    // s.csv gives the job's TIMEID its time IDs.
    std::ofstream(dir_ / "cal" / "s.csv") << "d\n2026-12-01\n2027-01-05\n";
    const std::vector<std::string> custom = {"--library", "cal=" + (dir_ / "cal").string(), "--intervalds",
                                             "(MYFY=cal.myfy)"};
    // Each call's note comes first, then the suggestion; FOUNDERSDAY is close to no holiday, so it
    // gets the note only.
    const struct {
        std::vector<std::string> args;
        std::string err;  // standard error, whole
    } calls[] = {
        {{"call", "HOLIDAY", "CHRISTMS", "2026"},
         "NOTE: Invalid argument to HOLIDAY: CHRISTMS is neither a predefined holiday nor a datekey of the EVENTDS data sets (only their DATEKEY rows, and rows without a _CLASS_, are holidays here).\n"
         "kalends: unknown holiday name: \"CHRISTMS\" (did you mean CHRISTMAS?)\n"},
        {{"call", "HOLIDAYNX", "thanksgivng", "2026-01-01", "1"},
         "NOTE: Invalid argument to HOLIDAYNX: thanksgivng is neither a predefined holiday nor a datekey of the EVENTDS data sets (only their DATEKEY rows, and rows without a _CLASS_, are holidays here).\n"
         "kalends: unknown holiday name: \"thanksgivng\" (did you mean THANKSGIVING?)\n"},
        {{"call", "HOLIDAY", "FOUNDERSDAY", "2026"},
         "NOTE: Invalid argument to HOLIDAY: FOUNDERSDAY is neither a predefined holiday nor a datekey of the EVENTDS data sets (only their DATEKEY rows, and rows without a _CLASS_, are holidays here).\n"},
        {{"call", "INTNX", "MYFYY", "2026-12-14", "1"},
         "ERROR: Invalid interval name \"MYFYY\".\nkalends: unknown interval name: \"MYFYY\" (did you mean MYFY?)\n"},
        {{"call", "INTCINDEX", "myfyy", "2026-12-14"},
         "kalends: unknown interval name: \"myfyy\" (did you mean MYFY?)\n"},
    };
    for (const auto& c : calls) {
        std::vector<std::string> args = custom;
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = run(args);
        // Every call exits 0 and answers with a status.
        EXPECT_EQ(r.exit_code, 0) << c.err;
        EXPECT_EQ(r.out.rfind(".\tstatus=", 0), 0u) << r.out;
        EXPECT_EQ(r.err, c.err);
    }

    // A job: the name comes from the command line or from OPTIONS.
    const std::string step = "PROC TIMEID DATA=cal.s ID=d INTERVAL=MYFYY;\n";
    // The options come from the command line; the suggestion points at INTERVAL= at column 29.
    Outcome flag = run({"run", custom[0], custom[1], custom[2], custom[3], "-"}, {}, step);
    EXPECT_EQ(flag.exit_code, 1);
    EXPECT_EQ(flag.err.rfind("kalends: (stdin):1:29: unknown interval name: 'MYFYY' (did you mean MYFY?)\n", 0), 0u)
        << flag.err;
    Outcome options = run({"run", custom[0], custom[1], "-"}, {}, "OPTIONS INTERVALDS=\"(MYFY=cal.myfy)\";\n" + step);
    EXPECT_EQ(options.err.rfind("kalends: (stdin):2:29: unknown interval name: 'MYFYY' (did you mean MYFY?)\n", 0),
              0u)
        << options.err;
}

// Graphs of events naming events, as EVENTDS rows: each event's dates are
// its own and those of every event it reaches through its names (an event
// met again on its own path gives nothing new). The calls that ask every
// event (HOLIDAYCOUNT, HOLIDAYNAME), HOLIDAYCK of each event and the
// columns of a DATEKEY step that reads the rows all give that, with no
// event refused: on diamonds 60 levels deep, layers of three 30 deep, 80
// events each naming up to six before them (with and without one mistaken
// pair naming each other at the bottom), a ring with diamonds on it and a
// complete graph.
TEST_F(RunCommandTest, CallsOverEveryEventAgreeWithEachEventAndTheDatekeyStep) {
    // events keeps row order; own holds each event's days of March 2026; names holds the events
    // each one names.
    struct Graph {
        std::string name;
        std::vector<std::string> events;             // in row order
        std::map<std::string, std::vector<int>> own;  // days of March 2026
        std::map<std::string, std::vector<std::string>> names;
    };
    // add records one event's own days and names and keeps its row order.
    const auto add = [](Graph& g, const std::string& event, std::vector<int> days,
                        std::vector<std::string> named) {
        g.events.push_back(event);
        g.own[event] = std::move(days);
        g.names[event] = std::move(named);
    };
    std::vector<Graph> graphs;
    {
        // Each level names both events of the level below, so every event reaches days 20 and 21;
        // following paths instead of events would mean 2^60 of them.
        Graph g{"diamonds"};
        add(g, "A0", {20}, {});
        add(g, "B0", {21}, {});
        for (int i = 1; i <= 60; ++i)
            for (const char* top : {"A", "B"})
                add(g, top + std::to_string(i), {}, {"A" + std::to_string(i - 1), "B" + std::to_string(i - 1)});
        graphs.push_back(g);
    }
    {
        // Level 0 owns days 20, 21 and 22; each event of level i names all three of level i - 1;
        // levels 10, 20 and 30 add day 25.
        Graph g{"layers"};
        for (int k = 0; k < 3; ++k) add(g, "L0K" + std::to_string(k), {20 + k}, {});
        for (int i = 1; i <= 30; ++i)
            for (int k = 0; k < 3; ++k) {
                std::vector<std::string> below;
                for (int b = 0; b < 3; ++b) below.push_back("L" + std::to_string(i - 1) + "K" + std::to_string(b));
                add(g, "L" + std::to_string(i) + "K" + std::to_string(k), i % 10 == 0 ? std::vector<int>{25} : std::vector<int>{},
                    below);
            }
        graphs.push_back(g);
    }
    for (const bool mistaken : {false, true}) {
        Graph g{mistaken ? "mistaken" : "webs"};
        // The seed is fixed, so the same rows are made on every run.
        unsigned seed = 7;
        // A linear congruential step that returns bits 16 to 30 of the new seed.
        const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
        for (int i = 0; i < 80; ++i) {
            std::vector<std::string> named;
            // Event i names six events below it, chosen by next() % i, possibly one twice; E0
            // names none.
            for (int k = 0; k < 6 && i > 0; ++k) named.push_back("E" + std::to_string(next() % i));
            // In the mistaken graph E0 names E1 and E1 names E0, a pair naming each other.
            if (mistaken && i <= 1) named.push_back(i == 0 ? "E1" : "E0");
            // The first 20 events own one day each, 19 + i % 6, days 19 to 24.
            add(g, "E" + std::to_string(i), i < 20 ? std::vector<int>{19 + i % 6} : std::vector<int>{}, named);
        }
        graphs.push_back(g);
    }
    {
        Graph g{"rings"};
        for (int i = 0; i < 10; ++i) {
            // R0 to R9 form a ring; each Ri also names Mi and Ni, both naming R(i + 1). R0 owns
            // day 22 and N5 day 24, so every ring event reaches both.
            const std::string next = "R" + std::to_string((i + 1) % 10);
            add(g, "R" + std::to_string(i), i == 0 ? std::vector<int>{22} : std::vector<int>{},
                {"M" + std::to_string(i), "N" + std::to_string(i), next});
            add(g, "M" + std::to_string(i), {}, {next});
            add(g, "N" + std::to_string(i), i == 5 ? std::vector<int>{24} : std::vector<int>{}, {next});
        }
        // ABOVE names R3 only, so it reaches the whole ring.
        add(g, "ABOVE", {}, {"R3"});
        graphs.push_back(g);
    }
    {
        Graph g{"complete"};
        // 12 events each naming the other 11; K0, K4 and K8 own days 20, 21 and 22, so every event
        // has all three.
        for (int i = 0; i < 12; ++i) {
            std::vector<std::string> others;
            for (int j = 0; j < 12; ++j)
                if (j != i) others.push_back("K" + std::to_string(j));
            add(g, "K" + std::to_string(i), i % 4 == 0 ? std::vector<int>{20 + i / 4} : std::vector<int>{}, others);
        }
        graphs.push_back(g);
    }
    const fs::path ev = dir_ / "ev";
    fs::create_directories(ev);
    const std::string library = "ev=" + ev.string();
    // kFirst and kLast bound March 19 to 26, all days any graph owns.
    constexpr int kFirst = 19, kLast = 26;
    for (const Graph& g : graphs) {
        SCOPED_TRACE(g.name);
        // The rows, and each event's days by plain reachability.
        std::ofstream rows(ev / (g.name + ".csv"));
        // Own-day rows have "." as key; naming rows have an empty start date.
        rows << "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\n";
        std::map<std::string, std::set<int>> days;
        for (const std::string& e : g.events) {
            for (int d : g.own.at(e)) rows << e << ",DATEKEY,.,2026-03-" << d << "\n";
            for (const std::string& n : g.names.at(e)) rows << e << ",DATEKEY," << n << ",\n";
            // The expected days: a depth-first walk from e, with seen so each event is visited
            // once, cycles included, joining the own days of each visited event.
            std::set<std::string> seen{e};
            std::vector<std::string> pending{e};
            while (!pending.empty()) {
                const std::string at = pending.back();
                pending.pop_back();
                days[e].insert(g.own.at(at).begin(), g.own.at(at).end());
                for (const std::string& n : g.names.at(at))
                    if (seen.insert(n).second) pending.push_back(n);
            }
        }
        rows.close();
        // Each event by itself, over all the days.
        std::string batch;
        std::map<int, std::set<std::string>> on;
        // First a HOLIDAYCK for each event in row order.
        for (const std::string& e : g.events)
            batch += "HOLIDAYCK " + e + " 2026-03-" + std::to_string(kFirst) + " 2026-03-" + std::to_string(kLast) + "\n";
        // Then for each day a HOLIDAYCOUNT, and on days 20 and 22 a HOLIDAYNAME from 1 to one past
        // the count.
        for (int d = kFirst; d <= kLast; ++d) {
            const std::string date = "2026-03-" + std::to_string(d);
            batch += "HOLIDAYCOUNT " + date + "\n";
            for (const std::string& e : g.events)
                if (days[e].count(d) != 0) on[d].insert(e);
            if (d == 20 || d == 22)
                for (std::size_t k = 1; k <= on[d].size() + 1; ++k) batch += "HOLIDAYNAME " + date + " " + std::to_string(k) + "\n";
        }
        // NODEFAULTS leaves out the predefined holidays, so only the graph's events are counted.
        const Outcome calls = run({"--library", library, "--eventds", "(ev." + g.name + " NODEFAULTS)", "call", "--batch", "-"},
                                  {}, batch);
        ASSERT_EQ(calls.exit_code, 0) << calls.err;
        EXPECT_EQ(calls.err, "");
        const std::vector<std::string> answers = lines(calls.out);
        std::size_t at = 0;
        // answer gives "(none)" past the end, so too few output lines show as failed comparisons
        // rather than reads past the vector.
        const auto answer = [&] { return at < answers.size() ? answers[at++] : std::string("(none)"); };
        for (const std::string& e : g.events) {
            // Counts the event's days that lie within March 19 to 26.
            const auto within = std::count_if(days[e].begin(), days[e].end(), [&](int d) { return d >= kFirst && d <= kLast; });
            EXPECT_EQ(answer(), std::to_string(within)) << "HOLIDAYCK " << e;
        }
        for (int d = kFirst; d <= kLast; ++d) {
            EXPECT_EQ(answer(), std::to_string(on[d].size())) << "HOLIDAYCOUNT on day " << d;
            if (d != 20 && d != 22) continue;
            std::set<std::string> named;
            // The names are collected as a set; their order is not checked.
            for (std::size_t k = 1; k <= on[d].size(); ++k) named.insert(answer());
            EXPECT_EQ(named, on[d]) << "HOLIDAYNAME on day " << d;
            // The index one past the count must give an empty line.
            EXPECT_EQ(answer(), "") << "HOLIDAYNAME past the last on day " << d;
        }
        // Every output line has been used, none left over.
        EXPECT_EQ(at, answers.size());
        // The DATEKEY step's columns.
        const Outcome step = run({"--library", library, "run", "-"}, {},
                                 "PROC DATEKEY;\n  DATA IN=ev." + g.name + ";\n  DUMMY OUT=ev.out" + g.name +
                                     ";\n  SERIES START=2026-03-" + std::to_string(kFirst) + " END=2026-03-" +
                                     std::to_string(kLast) + " INTERVAL=DAY;\nRUN;\n");
        ASSERT_EQ(step.exit_code, 0) << step.err;
        // None of the dates failed to be produced.
        EXPECT_EQ(step.err.find("could not be produced"), std::string::npos) << step.err;
        const std::vector<std::string> table = lines(slurp(ev / ("out" + g.name + ".csv")));
        // One header and 8 days.
        ASSERT_EQ(table.size(), static_cast<std::size_t>(kLast - kFirst + 2));
        std::vector<std::string> header;
        std::istringstream head(table[0]);
        // The header split at commas gives each column's event.
        for (std::string cell; std::getline(head, cell, ',');) header.push_back(cell);
        for (int d = kFirst; d <= kLast; ++d) {
            // The row for day d is line d - kFirst + 1, after the header.
            std::istringstream row(table[static_cast<std::size_t>(d - kFirst + 1)]);
            std::size_t column = 0;
            for (std::string cell; std::getline(row, cell, ','); ++column) {
                // Column 0 is the time ID.
                if (column == 0) continue;
                ASSERT_LT(column, header.size());
                const std::string& e = header[column];
                EXPECT_EQ(cell, days[e].count(d) != 0 ? "1" : "0") << e << " on day " << d;
            }
            // One column for the time ID and one for each event.
            EXPECT_EQ(column, g.events.size() + 1);
        }
    }
}

// ---- What a call says beside its result ----

namespace {

// The calendar's range named by the notes below, in days and in dates.
const std::string kDays = "the calendar (days -138061 to 6589335: 1582-01-01 to 20000-12-31)";

}  // namespace

// An argument outside the calendar (or past a custom interval's table), and
// a step whose result would leave it, are said in a note naming the
// argument and the calendar's range; a whole number that reads as a date
// yyyymmdd gets its ISO form. The results stay as they are.
TEST_F(CommandTest, NumbersOutsideTheCalendarAreSaid) {
    // Each entry gives a call's words, its expected output and standard error. Results stay as the
    // function gives them; only the note is added. INTNX DTDAY 20261214 1 reads seconds, within
    // day 234, so the next day starts at 235 × 86400 = 20304000 and nothing is said.
    expect_calls({},
                 {
                     {{"INTNX", "MONTH", "20261214", "1", "--as", "date"}, ".\n",
                      "kalends: note: argument 2 of INTNX: 20261214 lies outside " + kDays +
                          "; as a date, write 2026-12-14\n"},
                     {{"INTCK", "DAY", "0", "20261214"}, ".\n",
                      "kalends: note: argument 3 of INTCK: 20261214 lies outside " + kDays +
                          "; as a date, write 2026-12-14\n"},
                     {{"INTNX", "MONTH", "2026-12-14", "1e9"}, ".\n",
                      "kalends: note: the result of INTNX would lie outside " + kDays + "\n"},
                     {{"INTNX", "MONTH", "-200000", "1"}, ".\n",
                      "kalends: note: argument 2 of INTNX: -200000 lies outside " + kDays + "\n"},
                     {{"INTNX", "DTDAY", "1e15", "1"}, ".\n",
                      "kalends: note: argument 2 of INTNX: 1e15 lies outside the calendar (seconds -11928470400 to "
                      "569318630399: 1582-01-01T00:00:00 to 20000-12-31T23:59:59)\n"},
                     {{"HOLIDAYTEST", "EASTER", "99999999"}, "0\n",
                      "kalends: note: argument 2 of HOLIDAYTEST: 99999999 lies outside " + kDays + "\n"},
                     {{"HOLIDAYNX", "EASTER", "20000-06-01", "1"}, ".\n",
                      "kalends: note: the result of HOLIDAYNX would lie outside " + kDays + "\n"},
                     {{"HOLIDAYNX", "CHRISTMAS", "2026-06-01", "-500"}, ".\n",
                      "kalends: note: the result of HOLIDAYNX would lie outside " + kDays + "\n"},
                     {{"HOLIDAYNX", "EASTER", "2026-06-01", "1", "--as", "date"}, "2027-03-28\n", ""},
                     // Inside the calendar, in days and in seconds: nothing is said.
                     {{"INTNX", "MONTH", "2026-12-14", "1", "--as", "date"}, "2027-01-01\n", ""},
                     {{"INTNX", "DTDAY", "20261214", "1"}, "20304000\n", ""},
                     {{"INTNX", "MONTH", "6589335", "0", "--as", "date"}, "20000-12-01\n", ""},
                 });

    fs::create_directories(dir_ / "cal");
    // Three rows, 2026-11-29 to 2027-02-27.
    std::ofstream(dir_ / "cal" / "fiscal.csv") << "BEGIN,END,SEASON\n2026-11-29,2026-12-26,11\n"
                                                   "2026-12-27,2027-01-30,12\n2027-01-31,2027-02-27,1\n";
    const std::string table = "the table of FISCAL (2026-11-29 to 2027-02-27)";
    // 2026-12-14 plus 10 rows goes past the third row; INTCK to 2027-05-01 still counts 3 but
    // notes the argument; a day before the table is interval 0 and draws no note.
    expect_calls({"--library", "cal=" + (dir_ / "cal").string(), "--intervalds", "FISCAL=cal.fiscal"},
                 {
                     {{"INTNX", "FISCAL", "2027-03-15", "1"}, ".\n",
                      "kalends: note: argument 2 of INTNX: 2027-03-15 lies outside " + table + "\n"},
                     {{"INTNX", "FISCAL", "2026-12-14", "10"}, ".\n",
                      "kalends: note: the result of INTNX would lie outside " + table + "\n"},
                     {{"INTCK", "FISCAL", "2026-12-01", "2027-05-01"}, "3\n",
                      "kalends: note: argument 3 of INTCK: 2027-05-01 lies outside " + table + "\n"},
                     // Inside the table, and before it (its interval 0): nothing is said.
                     {{"INTNX", "FISCAL", "2027-02-27", "0", "--as", "date"}, "2027-01-31\n", ""},
                     {{"INTNX", "FISCAL", "2026-01-01", "1", "--as", "date"}, "2026-11-29\n", ""},
                 });

    // In a batch the note names the line; the calls after it are made.
    Outcome batch = run({"call", "--batch", "-"}, {}, "INTNX MONTH 2026-12-14 1\nINTNX MONTH 20261214 1\nINTNX DAY 0 1\n");
    // A note does not fail the batch: exit 0.
    EXPECT_EQ(batch.exit_code, 0);
    EXPECT_EQ(batch.out, "24472\n.\n1\n");
    EXPECT_EQ(batch.err, "kalends: line 2: note: argument 2 of INTNX: 20261214 lies outside " + kDays +
                             "; as a date, write 2026-12-14\n");
}

// A number a function cuts to a whole one is noted, once for the line
// however many of its arguments were cut.
TEST_F(CommandTest, NumbersCutToWholeOnesAreNotedOncePerLine) {
    // 1.7 becomes 1, so one month after 2026-12-14 is 2027-01-01; -1.5 becomes -2, two months back
    // to 2026-10-01; NWKDOM's three cut arguments share one note. 24454.5 is a date with part of a
    // day and is taken as it is.
    expect_calls({},
                 {
                     {{"INTNX", "MONTH", "2026-12-14", "1.7", "--as", "date"}, "2027-01-01\n",
                      "kalends: note: argument 3 of INTNX: 1.7 is cut to the whole number 1\n"},
                     // INTNX steps by the whole number below its count.
                     {{"INTNX", "MONTH", "2026-12-14", "-1.5", "--as", "date"}, "2026-10-01\n",
                      "kalends: note: argument 3 of INTNX: -1.5 is cut to the whole number -2\n"},
                     {{"INTNX", "DAY", "0", "0.5"}, "0\n",
                      "kalends: note: argument 3 of INTNX: 0.5 is cut to the whole number 0\n"},
                     {{"HOLIDAYNY", "EASTER", "2026", "-0.5"}, ".\n",
                      "kalends: argument 3 of HOLIDAYNY: -0.5 is refused: n is 1 or more (the n-th occurrence in the "
                      "year)\nkalends: note: argument 3 of HOLIDAYNY: -0.5 is cut to the whole number 0\n"},
                     {{"HOLIDAY", "EASTER", "2026.5", "--as", "date"}, "2026-04-05\n",
                      "kalends: note: argument 2 of HOLIDAY: 2026.5 is cut to the whole number 2026\n"},
                     {{"NWKDOM", "1.5", "2", "11.5", "2026.25", "--as", "date"}, "2026-11-02\n",
                      "kalends: note: arguments 1, 3 and 4 of NWKDOM are cut to whole numbers (1.5 to 1, 11.5 to 11, "
                      "2026.25 to 2026)\n"},
                     {{"INTSEAS", "MONTH", "6.9"}, "6\n",
                      "kalends: note: argument 2 of INTSEAS: 6.9 is cut to the whole number 6\n"},
                     // Whole numbers, and dates with a fraction of a day, are taken as they are.
                     {{"INTNX", "MONTH", "2026-12-14", "2e0", "--as", "date"}, "2027-02-01\n", ""},
                     {{"INTNX", "DAY", "24454.5", "1", "--as", "date"}, "2026-12-15\n", ""},
                 });
}

// An argument a function refuses, or answers nothing for, gets one line
// naming it and what it may be; the result stays as the function gives it.
TEST_F(CommandTest, RefusedArgumentsSayWhatTheyMayBe) {
    // The shared text of the year messages.
    const std::string year = "is refused: the year is 1582 to 20000, or two digits read with the year cutoff";
    // INTFMT "long" is accepted; HOLIDAYCK from 2020 to 2030 counts 10 Easters, while the same
    // range written backwards counts 0 and says why.
    expect_calls(
        {},
        {
            {{"INTFMT", "MONTH", "X"}, "\n",
             "kalends: argument 2 of INTFMT: \"X\" is refused: the size is L (long) or S (short)\n"},
            {{"INTFMT", "MONTH", "\"\""}, "\tstatus=120836\tflags=0,1\n",
             "kalends: argument 2 of INTFMT: \"\" is refused: the size is L (long) or S (short)\n"},
            {{"INTFMT", "MONTH", "long"}, "MONYY7.\n", ""},
            {{"HOLIDAYNY", "EASTER", "2026", "0"}, ".\n",
             "kalends: argument 3 of HOLIDAYNY: 0 is refused: n is 1 or more (the n-th occurrence in the year)\n"},
            {{"HOLIDAYNY", "EASTER", "2026", "2"}, ".\n",
             "kalends: argument 3 of HOLIDAYNY: 2 gives no date: EASTER, a predefined holiday, falls once a year, so "
             "n is 1\n"},
            {{"HOLIDAYCK", "EASTER", "2030-01-01", "2020-01-01"}, "0\n",
             "kalends: arguments 2 and 3 of HOLIDAYCK: the range from 2030-01-01 to 2020-01-01 runs backwards, so it "
             "counts 0: the start comes first (INTCK counts a range that runs backwards as negative)\n"},
            {{"HOLIDAYCK", "EASTER", "2020-01-01", "2030-01-01"}, "10\n", ""},
            {{"NWKDOM", "1", "8", "11", "2026"}, ".\tstatus=120836\tflags=0,1,0,0\n",
             "kalends: argument 2 of NWKDOM: 8 is refused: the weekday is 1 (Sunday) to 7 (Saturday)\n"},
            {{"NWKDOM", "1", "2", "13", "2026"}, ".\tstatus=120836\tflags=0,0,1,0\n",
             "kalends: argument 3 of NWKDOM: 13 is refused: the month is 1 to 12\n"},
            {{"NWKDOM", "6", "2", "11", "2026"}, ".\tstatus=120836\tflags=1,0,0,0\n",
             "kalends: argument 1 of NWKDOM: 6 is refused: n is 1 to 5 (5: the last of the month)\n"},
            {{"NWKDOM", "1", "2", "11", "1400"}, ".\tstatus=120836\tflags=0,0,0,1\n",
             "kalends: argument 4 of NWKDOM: 1400 " + year + "\n"},
            // A missing value says so by its status.
            {{"NWKDOM", ".", "2", "11", "2026"}, ".\tstatus=120833\tflags=1,0,0,0\n", ""},
            {{"INTSEAS", "MONTH", "-1"}, ".\tstatus=120836\tflags=0,1\n",
             "kalends: argument 2 of INTSEAS: -1 is refused: the number of seasons is 1 or more, or a season "
             "interval name in double quotes\n"},
            {{"INTCYCLE", "MONTH", "0"}, "\tstatus=120836\tflags=0,1\n",
             "kalends: argument 2 of INTCYCLE: 0 is refused: the number of seasons is 1 or more\n"},
            {{"INTFIT", "0", "31", "days"}, "\tstatus=120836\tflags=0,0,1\n",
             "kalends: argument 3 of INTFIT: \"days\" is refused: the type is d (dates), dt (datetimes) or obs "
             "(observations), or a start of one\n"},
            {{"HOLIDAY", "EASTER", "2026-01-01"}, ".\tstatus=120836\tflags=0,1\n",
             "kalends: argument 2 of HOLIDAY: 2026-01-01 " + year + "; 2026-01-01 reads as a date: give its year, 2026\n"},
            {{"HOLIDAY", "EASTER", "20261214"}, ".\tstatus=120836\tflags=0,1\n",
             "kalends: argument 2 of HOLIDAY: 20261214 " + year + "; 20261214 reads as a date: give its year, 2026\n"},
            // The shift or the multiplier of an interval name, after the engine's message.
            {{"INTNX", "MONTH.2", "0", "1"}, ".\tstatus=120836\tflags=1,0,0\n",
             "ERROR: Invalid interval name \"MONTH.2\".\n"
             "kalends: argument 1 of INTNX: \"MONTH.2\": the shift of MONTH is only 1\n"},
            {{"INTNX", "YEAR.13", "0", "1"}, ".\tstatus=120836\tflags=1,0,0\n",
             "ERROR: Invalid interval name \"YEAR.13\".\n"
             "kalends: argument 1 of INTNX: \"YEAR.13\": the shift of YEAR is 1 to 12\n"},
            {{"INTCK", "month2.3", "0", "1"}, ".\tstatus=120836\tflags=1,0,0\n",
             "ERROR: Invalid interval name \"month2.3\".\n"
             "kalends: argument 1 of INTCK: \"month2.3\": the shift of MONTH2 is 1 to 2\n"},
            {{"INTNX", "MONTH0", "0", "1"}, ".\tstatus=120836\tflags=1,0,0\n",
             "ERROR: Invalid interval name \"MONTH0\".\n"
             "kalends: argument 1 of INTNX: \"MONTH0\": the multiplier of an interval name is 1 to 2147483647\n"},
            {{"INTSEAS", "YEAR.13"}, ".\tstatus=120836\tflags=1\n",
             "kalends: argument 1 of INTSEAS: \"YEAR.13\": the shift of YEAR is 1 to 12\n"},
        });
}

// A function that answers a count refuses --as date and --as datetime as a
// bad argument of its line; the other lines of a batch are made.
TEST_F(CommandTest, AsDateIsRefusedForCounts) {
    // Each case asks --as date or datetime of a function that counts, and must fail as a bad
    // argument.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } refused[] = {
        {{"call", "INTCK", "MONTH", "2026-01-01", "2026-06-01", "--as", "date"},
         "error: --as date does not apply to INTCK, which answers a count, not a date (leave --as out, or give --as "
         "number)\n"},
        {{"--as=datetime", "call", "HOLIDAYCK", "EASTER", "2020-01-01", "2030-01-01"},
         "error: --as datetime does not apply to HOLIDAYCK, which answers a count, not a datetime (leave --as out, or "
         "give --as number)\n"},
        {{"call", "HOLIDAYCOUNT", "2026-12-25", "--as", "date"}, "error: --as date does not apply to HOLIDAYCOUNT"},
        {{"call", "INTSEAS", "MONTH", "--as", "date"}, "error: --as date does not apply to INTSEAS"},
        {{"call", "INTINDEX", "MONTH", "2026-03-01", "--as", "date"}, "error: --as date does not apply to INTINDEX"},
        {{"call", "HOLIDAYTEST", "EASTER", "2026-04-05", "--as", "date"}, "error: --as date does not apply to HOLIDAYTEST"},
    };
    // Exit 1 with one error line, the start of which is pinned.
    for (const auto& c : refused) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.exit_code, 1) << c.out;
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
    }
    // --as number is accepted: five month boundaries from 2026-01-01 to 2026-06-01.
    EXPECT_EQ(run({"call", "INTCK", "MONTH", "2026-01-01", "2026-06-01", "--as", "number"}).out, "5\n");
    Outcome batch = run({"--as", "date", "call", "--batch", "-"}, {},
                        "INTNX MONTH 0 1\nINTCK MONTH 0 100\nINTCK MONTH 0 100 --as number\n");
    // The refused line makes the batch exit 1.
    EXPECT_EQ(batch.exit_code, 1);
    EXPECT_EQ(batch.out, "1960-02-01\nerror: line 2: --as date does not apply to INTCK, which answers a count, not a "
                         "date (leave --as out, or give --as number)\n3\n");
}

// A locale that no row of the EVENTDS data sets has, as the argument of a
// holiday function or as --locale, is noted: the predefined holidays do
// not depend on it.
TEST_F(CommandTest, LocalesNoEventRowHasAreNoted) {
    fs::create_directories(dir_ / "ev");
    // One row, FETE, with locale fr_FR.
    std::ofstream(dir_ / "ev" / "fr.csv") << "_NAME_,_STARTDATE_,_LOCALE_\nFETE,2026-07-14,fr_FR\n";
    const std::string none = ": no row of the EVENTDS data sets has that locale; the predefined holidays do not depend "
                             "on a locale\n";
    // Options that make ev.fr the event data set.
    const std::vector<std::string> eventds = {"--library", "ev=" + (dir_ / "ev").string(), "--eventds", "ev.fr"};
    // Without event data sets, or where none of their rows carries a
    // locale, a locale selects nothing, so none is noted.
    std::ofstream(dir_ / "ev" / "plain.csv") << "_NAME_,_STARTDATE_,_LOCALE_\nSHUT,2026-07-14,.\n";
    // The plain row's locale is ".", so no row carries a locale.
    const std::vector<std::string> plain = {"--library", "ev=" + (dir_ / "ev").string(), "--eventds", "ev.plain"};
    // With no EVENTDS and with ev.plain, any locale, even xx_YY, goes unnoted.
    for (const auto& options : {std::vector<std::string>{}, plain})
        expect_calls(options,
                     {
                         {{"HOLIDAY", "EASTER", "2026", "xx_YY"}, "24201\n", ""},
                         {{"HOLIDAYCOUNT", "2026-04-05", "en_GB"}, "1\n", ""},
                         {{"HOLIDAY", "EASTER", "2026"}, "24201\n", ""},
                     });
    // The same locales given three ways: --locale, the holiday's argument and KALENDS_LOCALE.
    for (const std::string locale : {"en_US", "de_DE"}) {
        EXPECT_EQ(run({"--locale", locale, "call", "HOLIDAY", "EASTER", "2026"}).err, "");
        EXPECT_EQ(run({"call", "HOLIDAY", "EASTER", "2026", locale}).err, "");
        EXPECT_EQ(run({"call", "HOLIDAY", "EASTER", "2026"}, {{"KALENDS_LOCALE", locale}}).err, "");
    }
    // With ev.fr a locale no row has is noted; FR_fr matches fr_FR without a note, so case does
    // not matter; fr_FX gets fr_FR suggested.
    expect_calls(eventds,
                 {
                     {{"HOLIDAY", "EASTER", "2026", "xx_YY"}, "24201\n",
                      "kalends: note: argument 3 of HOLIDAY: \"xx_YY\"" + none},
                     {{"HOLIDAYCOUNT", "2026-04-05", "en_GB"}, "1\n",
                      "kalends: note: argument 2 of HOLIDAYCOUNT: \"en_GB\"" + none},
                     {{"HOLIDAY", "FETE", "2026", "fr_FR", "--as", "date"}, "2026-07-14\n", ""},
                     // An event with no later date is no step out of the calendar:
                     // the note tells where HOLIDAYNX looked.
                     {{"HOLIDAYNX", "FETE", "2026-08-01", "1"}, ".\n",
                      "NOTE: HOLIDAYNX looks 5 calendar years after the date: FETE has no occurrence from "
                      "2026-08-02 to 2031-12-31.\n"},
                     {{"HOLIDAY", "EASTER", "2026", "FR_fr"}, "24201\n", ""},
                     // A locale close to a row's gets it.
                     {{"HOLIDAY", "EASTER", "2026", "fr_FX"}, "24201\n",
                      "kalends: note: argument 3 of HOLIDAY: \"fr_FX\": no row of the EVENTDS data sets has that "
                      "locale (did you mean fr_FR?); the predefined holidays do not depend on a locale\n"},
                 });
    // --locale: once, at the first holiday call.
    std::vector<std::string> batch = eventds;
    // --locale en_GB for a whole batch.
    batch.insert(batch.end(), {"--locale", "en_GB", "call", "--batch", "-"});
    Outcome option = run(batch, {}, "INTNX MONTH 0 1\nHOLIDAY EASTER 2026\nHOLIDAY CHRISTMAS 2026\n");
    EXPECT_EQ(option.out, "31\n24201\n24465\n");
    EXPECT_EQ(option.err, "kalends: line 2: note: the session locale en_GB (--locale, KALENDS_LOCALE)" + none);
    std::vector<std::string> with = eventds;
    with.insert(with.end(), {"--locale", "fr_FR", "call", "HOLIDAY", "EASTER", "2026"});
    // fr_FR is a row's locale, so nothing is noted.
    EXPECT_EQ(run(with).err, "");
    std::vector<std::string> environment = eventds;
    environment.insert(environment.end(), {"call", "HOLIDAY", "EASTER", "2026"});
    // KALENDS_LOCALE is noted in the same words as --locale.
    EXPECT_EQ(run(environment, {{"KALENDS_LOCALE", "de_DE"}}).err,
              "kalends: note: the session locale de_DE (--locale, KALENDS_LOCALE)" + none);
}

// A date or datetime written another way is refused with the ISO form of its
// parts, or the part that lies outside its range; in a call and in a CSV
// time ID alike.
TEST_F(RunCommandTest, DatesWrittenAnotherWayShowTheFormToWrite) {
    // The fixed words between the quoted word and its hint.
    const std::string not_read = "\" is not a number, date, datetime or missing value: ";
    // 01/02/2026 reads either way, so both orders are offered; 12/14/2026 and 14/12/2026 read one
    // way only, since 14 is no month.
    const struct {
        std::string word;
        std::string hint;
    } cases[] = {
        {"12/14/2026", "write 2026-12-14"},
        {"14/12/2026", "write 2026-12-14"},
        {"01/02/2026", "write 2026-01-02 (or 2026-02-01, day first)"},
        {"14DEC2026", "write 2026-12-14"},
        {"14-dec-2026", "write 2026-12-14"},
        {"2026/12/14", "write 2026-12-14"},
        {"2026.12.14", "write 2026-12-14"},
        {"14DEC2026:10:30:00", "write 2026-12-14T10:30:00"},
        {"2026-12-14T10:30", "write 2026-12-14T10:30:00"},
        {"2026-12-14T9:30:15.5", "write 2026-12-14T09:30:15.5"},
        // A long fraction is cut in the message, as every long word is.
        {"2026-12-14T9:30:15." + std::string(200, '5'), "write 2026-12-14T09:30:15." + std::string(74, '5') + "..."},
        {"2026-12-14T25:00:00", "write 2026-12-14Thh:00:00; the hour 25 is not 00 to 23"},
        {"2026-12-14T24:00:00", "write 2026-12-14Thh:00:00; the hour 24 is not 00 to 23"},
        {"2026-12-14T10:61:00", "write 2026-12-14T10:mm:00; the minute 61 is not 00 to 59"},
        {"2026-12-14T10:30:60", "write 2026-12-14T10:30:ss; the second 60 is not 00 to 59"},
        {"13/45/2026", "write 2026-MM-DD; the month 13 is not 01 to 12"},
        {"2026/02/30", "write 2026-02-DD; the day 30 is not 01 to 28 (February 2026)"},
        {"1400/01/01", "write YYYY-01-01; the year 1400 is not 1582 to 20000"},
        {"1400/01/32", "write YYYY-01-DD; the year 1400 is not 1582 to 20000"},
        {"2026/13/32", "write 2026-MM-DD; the month 13 is not 01 to 12"},
    };
    for (const auto& c : cases) {
        // Each word is INTNX's start argument and must fail with exit 1.
        Outcome r = run({"call", "INTNX", "DAY", c.word, "1"});
        EXPECT_EQ(r.exit_code, 1) << c.word;
        // A word over 80 bytes is cut to 77 plus "..."; only the long-fraction word is.
        const std::string shown = c.word.size() > 80 ? c.word.substr(0, 77) + "..." : c.word;
        EXPECT_EQ(r.out, "error: argument 2 of INTNX: \"" + shown + not_read + c.hint + "\n");
    }
    // No date in any form: no hint.
    for (const std::string word : {"abc", "12/14/26", "2026-12", "1/2/3/2026"}) {
        // Words no form reads: a two-digit year, no day, four parts.
        Outcome r = run({"call", "INTNX", "DAY", word, "1"});
        EXPECT_EQ(r.out, "error: argument 2 of INTNX: \"" + word + "\" is not a number, date, datetime or missing value\n");
    }

    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    std::ofstream(data / "us.csv") << "date,x\n2026-01-01,1\n01/02/2026,2\n";
    // "date" after "ID=" is at column 26 of "PROC TIMEID DATA=d.us ID=date;".
    Outcome timeid = run({"run", "--library", "d=" + data.string(), "-"}, {}, "PROC TIMEID DATA=d.us ID=date;\n");
    EXPECT_EQ(timeid.exit_code, 1);
    EXPECT_EQ(timeid.err.rfind("kalends: (stdin):1:26: TIMEID: the time ID date of D.US is a character variable; it "
                               "must be numeric (line 3: \"01/02/2026\" is not a number, date or missing value: write "
                               "2026-01-02 (or 2026-02-01, day first))\n",
                               0),
              0u)
        << timeid.err;
}

// Names the command cannot take get what was meant: an option with its value
// joined by a dash, a call written with commas, a custom interval's table in
// a library that INTERVALDS does not name.
TEST_F(CommandTest, NamesGetWhatWasMeant) {
    // The dash-joined --as-date is a usage error, with "--as date" suggested.
    Outcome option = run({"call", "INTNX", "MONTH", "2026-12-14", "1", "--as-date"});
    EXPECT_EQ(option.exit_code, 2);
    EXPECT_EQ(option.err, "kalends: unknown option --as-date (did you mean --as date?) (kalends --help)\n");
    // Likewise for --eventds with its value joined by a dash.
    Outcome eventds = run({"--eventds-ev.x", "call", "INTNX", "MONTH", "0", "1"});
    EXPECT_EQ(eventds.err, "kalends: unknown option --eventds-ev.x (did you mean --eventds ev.x?) (kalends --help)\n");
    Outcome batch = run({"call", "--batch", "-"}, {},
                        "INTNX MONTH 2026-12-14 1 --as-datetime\nINTNX,MONTH,2026-12-14,1\nINTNX MONTH 0 1\n");
    EXPECT_EQ(batch.exit_code, 1);
    EXPECT_EQ(batch.out, "error: line 1: unknown option of the line --as-datetime (did you mean --as datetime?)\n"
                         "error: line 2: unknown function INTNX,MONTH,2026-12-14,1 (the words of a call are separated "
                         "by blanks: INTNX MONTH 2026-12-14 1)\n31\n");

    fs::create_directories(dir_ / "cal");
    // fp.csv in library c, with no INTERVALDS entry.
    std::ofstream(dir_ / "cal" / "fp.csv") << "BEGIN\n2026-01-01\n2026-02-01\n";
    const std::string lib = "c=" + (dir_ / "cal").string();
    // FP and fp2, FP with multiplier 2, both point at C.FP and say how to register it, its name
    // upper-cased.
    for (const std::string name : {"FP", "fp2"}) {
        Outcome r = run({"--library", lib, "call", "INTNX", name, "2026-01-15", "1"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, ".\tstatus=120836\tflags=1,0,0\n");
        EXPECT_EQ(r.err, "ERROR: Invalid interval name \"" + name + "\".\nkalends: unknown interval name: \"" + name +
                             "\": custom intervals come from INTERVALDS (--intervalds FP=C.FP takes the table of the "
                             "data set C.FP)\n");
    }
    // Given through INTERVALDS, the table is used.
    EXPECT_EQ(run({"--library", lib, "--intervalds", "FP=c.fp", "call", "INTNX", "FP", "2026-01-15", "1", "--as",
                   "date"})
                  .out,
              "2026-02-01\n");
    // Without a data set of that name nothing more is said.
    EXPECT_EQ(run({"--library", lib, "call", "INTNX", "FQ", "2026-01-15", "1"}).err,
              "ERROR: Invalid interval name \"FQ\".\n");
}

// Every custom interval of INTERVALDS is a name a misspelt one may be close
// to, however many there are.
TEST_F(CommandTest, CallsSuggestAnyOfManyCustomIntervals) {
    fs::create_directories(dir_ / "cal");
    // One table serves every entry.
    std::ofstream(dir_ / "cal" / "fy.csv") << "BEGIN\n2026-01-01\n2026-07-01\n";
    std::string entries;
    // 300 entries C1 to C300, each after a blank inside the parentheses.
    for (int i = 1; i <= 300; ++i) entries += " C" + std::to_string(i) + "=cal.fy";
    Outcome r = run({"--library", "cal=" + (dir_ / "cal").string(), "--intervalds", "(" + entries + ")", "call",
                     "INTNX", "C300X", "2026-12-14", "1"});
    EXPECT_EQ(r.exit_code, 0);
    // C300X is one letter from C300, the last entry, so even the last of many is offered.
    EXPECT_TRUE(r.err.ends_with("kalends: unknown interval name: \"C300X\" (did you mean C300?)\n")) << r.err;
}

// A holiday call's name gets the closest holiday of the EVENTDS data sets as
// well as of the predefined ones (a DATEKEY row or one without _CLASS_, of
// the locale asked for); a locale that no row has gets the closest one in
// its note.
TEST_F(CommandTest, HolidayCallsSuggestNamesAndLocalesOfTheEventDataSets) {
    fs::create_directories(dir_ / "ev");
    // MONTHPROMO is a DATEKEY row of fr_FR, closing has an empty class and no locale, and SALEDAY
    // is SIMPLE.
    std::ofstream(dir_ / "ev" / "promo.csv") << "_NAME_,_CLASS_,_STARTDATE_,_LOCALE_\n"
                                                 "MONTHPROMO,DATEKEY,2026-03-15,fr_FR\n"
                                                 "closing,,2026-08-14,.\n"
                                                 "SALEDAY,SIMPLE,2026-05-01,fr_FR\n";
    const std::vector<std::string> options = {"--library", "ev=" + (dir_ / "ev").string(), "--eventds", "ev.promo"};
    const struct {
        std::vector<std::string> call;
        std::string hint;  // a line of standard error, "" for no suggestion
    } cases[] = {
        {{"HOLIDAY", "MONTHPROMOO", "2026"}, "kalends: unknown holiday name: \"MONTHPROMOO\" (did you mean MONTHPROMO?)"},
        {{"HOLIDAYNX", "monthpromo0", "2026-01-01", "1", "FR_fr"},
         "kalends: unknown holiday name: \"monthpromo0\" (did you mean MONTHPROMO?)"},
        {{"HOLIDAY", "CLOSNG", "2026", "en_US"}, "kalends: unknown holiday name: \"CLOSNG\" (did you mean CLOSING?)"},
        {{"HOLIDAY", "CHRISTMS", "2026", "fr_FR"}, "kalends: unknown holiday name: \"CHRISTMS\" (did you mean CHRISTMAS?)"},
        {{"HOLIDAY", "MONTHPROMO", "2026", "fr_FX"},
         "kalends: note: argument 3 of HOLIDAY: \"fr_FX\": no row of the EVENTDS data sets has that locale (did you "
         "mean fr_FR?); the predefined holidays do not depend on a locale"},
        {{"HOLIDAYCK", "MONTHPROMO", "2026-01-01", "2026-12-31", "fr_FX"},
         "kalends: note: argument 4 of HOLIDAYCK: \"fr_FX\": no row of the EVENTDS data sets has that locale (did "
         "you mean fr_FR?); the predefined holidays do not depend on a locale"},
        // An event of another class is no holiday to suggest; a locale far
        // from every row's has none.
        {{"HOLIDAY", "SALEDAYY", "2026"}, ""},
        {{"HOLIDAY", "MONTHPROMO", "2026", "de_DE"}, ""},
    };
    // Every call answers with a status, and its first line of standard error is the engine's
    // "NOTE: Invalid argument to"; with fr_FX, MONTHPROMO is not found either, since no row has
    // that locale.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.front() + " " + c.call[1]);
        std::vector<std::string> args = options;
        args.push_back("call");
        args.insert(args.end(), c.call.begin(), c.call.end());
        Outcome r = run(args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.rfind(".\tstatus=", 0), 0u) << r.out;
        const std::vector<std::string> said = lines(r.err);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.front().rfind("NOTE: Invalid argument to ", 0), 0u) << r.err;
        // With no hint expected, "did you mean" must not appear anywhere.
        if (c.hint.empty())
            EXPECT_EQ(r.err.find("did you mean"), std::string::npos) << r.err;
        else
            EXPECT_NE(std::find(said.begin(), said.end(), c.hint), said.end()) << r.err;
    }
}

// An event data set's _TYPE_ that is no type word gets the closest one after
// the engine's warning at its row, right after it, for the rows the step reads.
TEST_F(RunCommandTest, AnUnknownTypeOfAnEventRowGetsTheClosestTypeWord) {
    const fs::path ev = dir_ / "ev";
    fs::create_directories(ev);
    // RAPM is close to RAMP, ramp in lowercase is accepted, WIGGLE is close to no type, and D's
    // LSS row carries de_DE.
    std::ofstream(ev / "t.csv") << "_NAME_,_STARTDATE_,_TYPE_,_LOCALE_\nA,2026-01-15,RAPM,.\nB,2026-01-16,ramp,.\n"
                                   "C,2026-01-17,WIGGLE,.\nD,2026-01-18,LSS,de_DE\n";
    Outcome r = run({"run", "--library", "ev=" + ev.string(), "-"}, {},
                    "PROC DATEKEY LOCALE=fr_FR;\n  DATA IN=ev.t;\nRUN;\nPROC EVENT;\n  DATA IN=ev.t;\nRUN;\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Builds the engine's warning for one row at one place.
    const auto unknown = [](const std::string& at, const std::string& line, const std::string& event,
                            const std::string& type) {
        return "kalends: (stdin):" + at + ": data set EV.T, line " + line + ": WARNING: The event " + event +
               " has the unknown _TYPE_ value " + type + "; the default is used.\n";
    };
    // Each suggestion follows its warning directly; WIGGLE has none.
    EXPECT_EQ(r.err, unknown("1:1", "2", "A", "RAPM") +
                         "kalends: (stdin):1:1: data set EV.T, line 2: NOTE: RAPM (did you mean RAMP?)\n" +
                         unknown("1:1", "4", "C", "WIGGLE") + unknown("4:1", "2", "A", "RAPM") +
                         "kalends: (stdin):4:1: data set EV.T, line 2: NOTE: RAPM (did you mean RAMP?)\n" +
                         unknown("4:1", "4", "C", "WIGGLE") + unknown("4:1", "5", "D", "LSS") +
                         "kalends: (stdin):4:1: data set EV.T, line 5: NOTE: LSS (did you mean LS?)\n");
}
