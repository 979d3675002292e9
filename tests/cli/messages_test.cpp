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
        const Outcome call = run(args, from_environment ? std::map<std::string, std::string>{{"KALENDS_INTERVALDS", option}}
                                                        : std::map<std::string, std::string>{});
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
