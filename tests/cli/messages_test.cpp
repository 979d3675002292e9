// What the command says about the INTERVALDS entries and about names it does
// not know: each data set opened once, one budget of warnings, and the
// closest name wherever a name is refused.
#include <algorithm>
#include <string>
#include <vector>

#include "command_test.h"

namespace {

using namespace kalends::test;

// (C0=lib.member C1=lib.member ...)
std::string entries(int count, const std::string& data_set) {
    std::string text = "(";
    for (int i = 0; i < count; ++i) text += (i > 0 ? " C" : "C") + std::to_string(i) + "=" + data_set;
    return text + ")";
}

// Entries naming one table: read once and closed, so that a low limit of
// open files holds however many entries there are, in a job and in calls.
TEST_F(RunCommandTest, EntriesNamingOneTableOpenItOnce) {
    const fs::path cal = dir_ / "cal";
    fs::create_directories(cal);
    std::ofstream(cal / "t.csv") << "BEGIN\n2026-01-01\n2026-02-01\n";
    const std::string option = entries(2000, "cal.t");
    open_limit_ = 64;
    const Outcome step = run({"run", "-"}, {},
                             "LIBRARY cal \"" + cal.string() + "\";\nOPTIONS INTERVALDS=\"" + option +
                                 "\";\nPROC TIMEID DATA=cal.t ID=BEGIN INTERVAL=C1999;\nRUN;\n");
    EXPECT_EQ(step.exit_code, 0);
    EXPECT_EQ(step.err, "");
    EXPECT_NE(step.out.find("0 fits"), std::string::npos) << step.out;
    for (const bool from_environment : {false, true}) {
        SCOPED_TRACE(from_environment ? "KALENDS_INTERVALDS" : "--intervalds");
        std::vector<std::string> args = {"--library", "cal=" + cal.string()};
        if (!from_environment) args.insert(args.end(), {"--intervalds", option});
        args.insert(args.end(), {"call", "INTNX", "C1999", "2026-01-15", "1", "--as", "date"});
        std::map<std::string, std::string> env;
        if (from_environment) env["KALENDS_INTERVALDS"] = option;
        const Outcome call = run(args, env);
        EXPECT_EQ(call.exit_code, 0);
        EXPECT_EQ(call.out, "2026-02-01\n");
        EXPECT_EQ(call.err, "");
    }
    open_limit_ = RLIM_INFINITY;
}

// The warnings about the entries share one budget: 25, then one line that
// counts the rest, whatever is wrong with each entry.
TEST_F(RunCommandTest, EntryWarningsShareOneBudget) {
    const fs::path cal = dir_ / "cal";
    fs::create_directories(cal);
    std::ofstream(cal / "t.csv") << "BEGIN\n2026-01-01\n2026-02-01\n";
    std::string missing;
    for (int i = 0; i < 25; ++i)
        missing += "kalends: warning: INTERVALDS C" + std::to_string(i) +
                   "=cal.nosuch: data set CAL.NOSUCH does not exist (\"nosuch.csv\" in \"" + cal.string() + "\")\n";
    const struct {
        const char* what;
        std::string option;
        std::string said;
    } cases[] = {
        {"one missing data set", entries(40, "cal.nosuch"),
         missing + "kalends: warning: the warning limit is reached: 15 more INTERVALDS entries have problems that "
                   "are not shown\n"},
        {"one past the budget", entries(26, "cal.nosuch"),
         missing + "kalends: warning: the warning limit is reached: 1 more INTERVALDS entry has a problem that is "
                   "not shown\n"},
        {"within the budget", entries(25, "cal.nosuch"), missing},
        // Names given twice count against the same budget.
        {"names given before", entries(30, "cal.t") + entries(30, "cal.t"), [] {
             std::string said;
             for (int i = 0; i < 25; ++i)
                 said += "kalends: warning: INTERVALDS C" + std::to_string(i) + "=cal.t: C" + std::to_string(i) +
                         " is given before (C" + std::to_string(i) + "=cal.t), so this entry is not used\n";
             return said + "kalends: warning: the warning limit is reached: 5 more INTERVALDS entries have problems "
                           "that are not shown\n";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run({"--library", "cal=" + cal.string(), "--intervalds", c.option, "call", "INTNX", "MONTH",
                               "2026-01-15", "1", "--as", "date"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "2026-02-01\n");
        EXPECT_EQ(r.err, c.said);
    }
}

}  // namespace

namespace {

// A misspelt custom interval in a job gets the closest name of the
// INTERVALDS settings, as a call does, whether or not it extends one.
TEST_F(RunCommandTest, AJobsMisspeltCustomIntervalGetsTheClosestName) {
    const fs::path cal = dir_ / "cal";
    fs::create_directories(cal);
    std::ofstream(cal / "a.csv") << "BEGIN\n2026-01-01\n2026-02-01\n2026-03-01\n";
    const struct {
        std::string name, meant;
    } cases[] = {{"ALPHX", "ALPHA"}, {"ALPH", "ALPHA"}, {"FY2O26", "FY2026"}, {"ALPHAA", "ALPHA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string step = "PROC TIMEID DATA=cal.a ID=BEGIN INTERVAL=" + c.name + ";\nRUN;\n";
        const std::string said =
            "unknown interval name: '" + c.name + "' (did you mean " + c.meant + "?)\n";
        // Set in the job, or on the command line.
        const Outcome job = run({"run", "--library", "cal=" + cal.string(), "-"}, {},
                                "OPTIONS INTERVALDS=\"(ALPHA=cal.a FY2026=cal.a)\";\n" + step);
        EXPECT_EQ(job.exit_code, 1);
        EXPECT_EQ(job.err.rfind("kalends: (stdin):2:33: " + said, 0), 0u) << job.err;
        const Outcome option = run({"run", "--library", "cal=" + cal.string(), "--intervalds",
                                    "(ALPHA=cal.a FY2026=cal.a)", "-"}, {}, step);
        EXPECT_EQ(option.exit_code, 1);
        EXPECT_EQ(option.err.rfind("kalends: (stdin):1:33: " + said, 0), 0u) << option.err;
        // A call says the same.
        const Outcome call = run({"--library", "cal=" + cal.string(), "--intervalds", "(ALPHA=cal.a FY2026=cal.a)",
                                  "call", "INTNX", c.name, "2026-01-15", "1"});
        EXPECT_NE(call.err.find("unknown interval name: \"" + c.name + "\" (did you mean " + c.meant + "?)"),
                  std::string::npos)
            << call.err;
    }
}

// Calls whose words are refused say what was meant.
TEST_F(CommandTest, RefusedWordsOfCallsSayWhatWasMeant) {
    const struct {
        std::vector<std::string> call;
        std::string said;
    } cases[] = {
        // On standard error, or as the call's error line. A text in place of the
    // seasons: the closest interval.
        {{"INTSEAS", "MONTH", "\"QTRR\""},
         "argument 2 of INTSEAS: \"QTRR\" is refused: the number of seasons is 1 or more, or a season "
         "interval name in double quotes (did you mean QTR?)\n"},
        {{"INTINDEX", "MONTH", "2026-03-15", "\"MONTHH\""},
         "argument 3 of INTINDEX: \"MONTHH\" is refused: the number of seasons is 1 or more, or a season "
         "interval name in double quotes (did you mean MONTH?)\n"},
        // A name that holds a known one.
        {{"HOLIDAY", "MOTHERSDAY", "2026"}, "unknown holiday name: \"MOTHERSDAY\" (did you mean MOTHERS?)\n"},
        // A year of two digits.
        {{"INTNX", "MONTH", "26-12-14", "1"},
         "error: argument 2 of INTNX: \"26-12-14\" is not a number, date, datetime or missing value: the "
         "year of a date has four digits (yyyy-mm-dd)\n"},
        {{"INTNX", "DTMONTH", "126-12-14T10:30:00", "1"},
         "error: argument 2 of INTNX: \"126-12-14T10:30:00\" is not a number, date, datetime or missing "
         "value: the year of a date has four digits (yyyy-mm-dd)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.front() + " " + c.call[1]);
        std::vector<std::string> args = {"call"};
        args.insert(args.end(), c.call.begin(), c.call.end());
        const Outcome r = run(args);
        EXPECT_NE((r.err + r.out).find(c.said), std::string::npos) << r.err << r.out;
    }
}

// A header name a variable cannot have says what a name may hold.
TEST_F(RunCommandTest, AHeaderNameSaysWhatANameMayHold) {
    const fs::path d = dir_ / "d";
    fs::create_directories(d);
    std::ofstream(d / "blank.csv") << "date,total sales\n2026-01-01,1\n";
    std::ofstream(d / "digit.csv") << "1date,sales\n2026-01-01,1\n";
    const std::string rule = " (a name is 1 to 32 letters, digits or underscores, not starting with a digit)\n";
    for (const auto& [member, said] :
         {std::pair<std::string, std::string>{"blank", "column 2 has the name \"total sales\", which is not a valid "
                                                       "variable name" + rule},
          {"digit", "column 1 has the name \"1date\", which is not a valid variable name" + rule}}) {
        SCOPED_TRACE(member);
        const Outcome r = run({"run", "--library", "d=" + d.string(), "-"}, {},
                              "PROC TIMEID DATA=d." + member + " ID=date;\n");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    }
}

// Rows whose _TYPE_ is no type word: one note per distinct word, right after
// its first warning, and nothing after the limit line.
TEST_F(RunCommandTest, UnknownTypeWordsAreNotedOnceBesideTheirFirstWarning) {
    const fs::path ev = dir_ / "ev";
    fs::create_directories(ev);
    std::ofstream rows(ev / "t.csv");
    rows << "_NAME_,_STARTDATE_,_TYPE_\n";
    for (int i = 0; i < 40; ++i)
        rows << "E" << i << ",2026-01-" << 10 + i % 20 << "," << (i == 3 ? "LSS" : "RAPM") << "\n";
    rows.close();
    const Outcome r = run({"run", "--library", "ev=" + ev.string(), "-"}, {}, "PROC EVENT;\n  DATA IN=ev.t;\nRUN;\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> said = lines(r.err);
    ASSERT_GE(said.size(), 5u) << r.err;
    const std::string at = "kalends: (stdin):1:1: data set EV.T, line ";
    EXPECT_EQ(said[0], at + "2: WARNING: The event E0 has the unknown _TYPE_ value RAPM; the default is used.");
    EXPECT_EQ(said[1], at + "2: NOTE: RAPM (did you mean RAMP?)");
    EXPECT_EQ(said[4], at + "5: WARNING: The event E3 has the unknown _TYPE_ value LSS; the default is used.");
    EXPECT_EQ(said[5], at + "5: NOTE: LSS (did you mean LS?)");
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& line) { return line.find("NOTE:") != std::string::npos; }),
              2)
        << r.err;
    // The limit line ends what the rows say.
    const auto limit = std::find_if(said.begin(), said.end(), [](const std::string& line) {
        return line.find("The warning limit has been reached") != std::string::npos;
    });
    ASSERT_NE(limit, said.end()) << r.err;
    for (auto line = limit + 1; line != said.end(); ++line)
        EXPECT_EQ(line->find(": data set EV.T, line "), std::string::npos) << *line;
}

// The last row's unknown word is noted too, when the reading ends.
TEST_F(RunCommandTest, TheLastRowsUnknownTypeWordIsNoted) {
    const fs::path ev = dir_ / "ev";
    fs::create_directories(ev);
    std::ofstream(ev / "t.csv") << "_NAME_,_STARTDATE_,_TYPE_\nA,2026-01-15,POINT\nB,2026-01-16,TEMPRAMPP\n";
    const Outcome r = run({"run", "--library", "ev=" + ev.string(), "-"}, {}, "PROC EVENT;\n  DATA IN=ev.t;\nRUN;\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "kalends: (stdin):1:1: data set EV.T, line 3: WARNING: The event B has the unknown _TYPE_ value "
                     "TEMPRAMPP; the default is used.\n"
                     "kalends: (stdin):1:1: data set EV.T, line 3: NOTE: TEMPRAMPP (did you mean TEMPRAMP?)\n");
}

}  // namespace
