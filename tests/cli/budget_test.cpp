// What the kalends command says of the event data sets, run as a user runs
// it: the warnings of one event list under one budget, a message about the
// data sets once a command, and no word on a correct call.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test.h"

namespace fs = std::filesystem;

namespace {

using kalends::test::lines;
using kalends::test::Outcome;

constexpr char kLimitLine[] = "WARNING: The warning limit has been reached; further warnings are not shown.";

class CommandMessages : public kalends::test::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        fs::create_directories(dir_ / "ev");
    }
    void write(const std::string& member, const std::string& text) {
        std::ofstream(dir_ / "ev" / (member + ".csv"), std::ios::binary) << text;
    }
    // kalends --library ev=DIR args..., as CommandTest::run.
    Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                const std::string& stdin_text = "") {
        std::vector<std::string> all{"--library", "ev=" + (dir_ / "ev").string()};
        all.insert(all.end(), args.begin(), args.end());
        return CommandTest::run(all, env, stdin_text);
    }
};

// Every warning and note about one event list's events and rows draws on
// one budget of 25 lines: the host's (cells the data-set layer refuses,
// values the rows hold that their events cannot use) as the engine's (rows
// ending before they start, dates that could not be produced, dummy columns
// zero everywhere, events without dates), in a call or batch as in a step.
// One line says the limit is reached, and nothing comes after it.
TEST_F(CommandMessages, WarningsOfOneEventListShareOneBudget) {
    std::string bad = "_NAME_,_STARTDATE_,_DUR_BEFORE_\n";
    for (int i = 0; i < 1000; ++i) bad += "B" + std::to_string(i) + (i % 2 ? ",2026-02-30,0\n" : ",2026-03-01,two\n");
    write("bad", bad);
    std::string mixed = "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_DUR_BEFORE_\n";
    for (int i = 0; i < 30; ++i) mixed += "R" + std::to_string(i) + ",2026-02-02,2026-02-01,DAY,0\n";
    for (int i = 0; i < 30; ++i) mixed += "I" + std::to_string(i) + ",2026-02-30,,.,0\n";
    for (int i = 0; i < 10; ++i) mixed += "N" + std::to_string(i) + ",2026-02-03,,.,-1\n";
    write("mixed", mixed);
    std::string empty = "_NAME_,_KEYNAME_\n";
    for (int i = 0; i < 1000; ++i) empty += "U" + std::to_string(i) + ",CHRISTMAS\n";
    empty += "U1000,NOSUCH\n";
    for (int i = 0; i < 1000; ++i) empty += "V" + std::to_string(i) + ",\n";
    write("empty", empty);
    // A complete graph of 30 events each naming all the others.
    std::string web = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\n";
    for (int i = 0; i < 30; ++i) {
        web += "W" + std::to_string(i) + ",DATEKEY,.,2026-03-" + std::to_string(10 + i % 15) + "\n";
        for (int j = 0; j < 30; ++j)
            if (j != i) web += "W" + std::to_string(i) + ",DATEKEY,W" + std::to_string(j) + ",\n";
    }
    write("web", web);
    std::string adds = "OPTIONS EVENTDS=\"(ev.web)\";\nPROC EVENT;\n";
    for (int i = 0; i < 30; ++i) adds += "  DEFINE x" + std::to_string(i) + " DATEKEYS=(W" + std::to_string(i) + ") RULE=ADD;\n";
    adds += "  SERIES START=2026-03-01 END=2026-03-03 INTERVAL=DAY;\n  DUMMY OUT=ev.d;\nRUN;\n";
    const std::string batch = "HOLIDAYCOUNT 2026-01-01\nHOLIDAYNAME 2026-01-01 1\nHOLIDAYCOUNT 2026-01-02\n";
    const struct {
        std::vector<std::string> args;
        std::string in;
    } cases[] = {
        {{"--eventds", "ev.bad", "call", "HOLIDAYCOUNT", "2026-01-01"}, ""},
        {{"--eventds", "ev.bad", "call", "--batch", "-"}, batch},
        {{"run", "-"}, "PROC DATEKEY;\n  DATA IN=ev.bad;\nRUN;\n"},
        {{"run", "-"}, "PROC EVENT;\n  DATA IN=ev.bad;\nRUN;\n"},
        {{"--eventds", "ev.mixed", "call", "--batch", "-"}, batch},
        {{"run", "-"}, "PROC DATEKEY;\n  DATA IN=ev.mixed;\nRUN;\n"},
        {{"--eventds", "ev.empty", "call", "HOLIDAYCOUNT", "2026-01-01"}, ""},
        {{"--eventds", "ev.empty", "call", "--batch", "-"}, batch},
        {{"--eventds", "(ev.mixed ev.empty)", "call", "--batch", "-"}, batch},
        {{"run", "-"}, adds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.in);
        const Outcome r = run(c.args, {}, c.in);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::vector<std::string> err = lines(r.err);
        ASSERT_FALSE(err.empty());
        EXPECT_LE(err.size(), 26u) << r.err;
        std::size_t limits = 0;
        for (const std::string& line : err) limits += line.ends_with(kLimitLine) ? 1 : 0;
        EXPECT_EQ(limits, 1u) << r.err;
        EXPECT_TRUE(err.back().ends_with(kLimitLine)) << r.err;
    }
}

// A message about the event data sets themselves is said once a command,
// however many calls of a batch read them, naming the data set and the
// lines of the definitions; --json carries it in the log of the call that
// said it.
TEST_F(CommandMessages, AMessageAboutTheDataSetsIsSaidOnce) {
    write("dup", "_NAME_,_STARTDATE_\nDUP,2026-01-01\nDUP,2026-01-02\nOTHER,2026-01-03\nDUP,2026-01-04\n");
    write("more", "_NAME_,_STARTDATE_\nDUP,2026-02-01\n");
    std::string batch;
    for (int i = 0; i < 50; ++i) batch += "HOLIDAYCK DUP 2026-01-01 2026-12-31\nHOLIDAYCOUNT 2026-01-03\n";
    const std::string warning = ": WARNING: The event DUP is defined more than once; the last definition is used.\n";
    const struct {
        std::string eventds;
        std::string err;
    } cases[] = {
        {"ev.dup", "data set EV.DUP, lines 2 and 5" + warning},
        {"(ev.dup ev.more)", "data set EV.DUP, lines 2 and 5; data set EV.MORE, line 2" + warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eventds);
        const Outcome r = run({"--eventds", c.eventds, "call", "--batch", "-"}, {}, batch);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(lines(r.out).size(), 100u);
    }
    const Outcome json = run({"--eventds", "ev.dup", "call", "--json", "--batch", "-"}, {}, batch);
    EXPECT_EQ(json.err, cases[0].err);
    EXPECT_NE(lines(json.out)[0].find("is defined more than once"), std::string::npos) << json.out;
}

// A locale is noted only where the event data sets' rows carry locales: the
// session locale of a call (covered with the call's arguments elsewhere), a
// job's OPTIONS LOCALE= and a statement's LOCALE= alike; never where no
// data set is given or no row carries one.
TEST_F(CommandMessages, LocalesAreNotedOnlyWhereRowsCarryThem) {
    write("fr", "_NAME_,_STARTDATE_,_LOCALE_\nFETE,2026-07-14,fr_FR\nSHUT,2026-08-14,.\n");
    write("plain", "_NAME_,_STARTDATE_,_LOCALE_\nSHUT,2026-08-14,.\n");
    const std::string step = "PROC EVENT;\n  DEFINE a DATES=2026-01-01 LOCALE=de_DE;\n"
                             "  DEFINE b DATES=2026-01-02 LOCALE=FR_fr;\nRUN;\n";
    const std::string tail = "; the predefined holidays do not depend on a locale\n";
    const struct {
        std::string options;
        std::string err;  // standard error, whole
    } cases[] = {
        {"OPTIONS EVENTDS=\"(ev.fr)\" LOCALE=fr_FX;\n",
         "kalends: (stdin):1:1: note: the session locale fr_FX (OPTIONS LOCALE=): no row of the EVENTDS data sets "
         "has that locale (did you mean fr_FR?)" + tail +
             "kalends: (stdin):3:3: NOTE: LOCALE=de_DE of DEFINE: no row of the EVENTDS data sets has that locale" +
             tail},
        {"OPTIONS LOCALE=fr_fr EVENTDS=\"(ev.fr)\";\n",
         "kalends: (stdin):3:3: NOTE: LOCALE=de_DE of DEFINE: no row of the EVENTDS data sets has that locale" + tail},
        {"OPTIONS LOCALE=xx_YY;\n", ""},
        {"OPTIONS EVENTDS=\"(ev.plain)\" LOCALE=xx_YY;\n", ""},
        {"OPTIONS EVENTDS=\"(ev.plain)\" LOCALE=en_US;\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Outcome r = run({"run", "-"}, {}, c.options + step);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "EVENT: 2 events: a(SIMPLE) b(SIMPLE)\n");
        EXPECT_EQ(r.err, c.err);
    }
    // The default locale, however given, on a correct call: no word.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--locale", "en_US", "call", "HOLIDAY", "EASTER", "2026"},
          {"call", "HOLIDAY", "EASTER", "2026", "en_US"},
          {"--eventds", "ev.plain", "--locale", "en_US", "call", "HOLIDAY", "EASTER", "2026"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.out, "24201\n");
        EXPECT_EQ(r.err, "");
    }
    const Outcome env = run({"call", "HOLIDAY", "EASTER", "2026"}, {{"KALENDS_LOCALE", "en_US"}});
    EXPECT_EQ(env.err, "");
}

// A holiday name no event has gets the closest name, never the word typed
// and never an event whose rows were all skipped (the call says why those
// were); a name far longer than any holiday's gets none.
TEST_F(CommandMessages, SuggestionsNeverNameTheWordTyped) {
    write("skip", "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_STARTDT_\n"
                  "BACK,2026-02-02,2026-02-01,DAY,\nR,1582-01-01,20000-12-31,DAY,\n"
                  "NOINT,2026-03-01,2026-03-05,.,\nBOTH,2026-03-01,,.,2026-03-01T10:00:00\n"
                  "BACKUP,2026-03-01,,.,\n");
    const std::string long_name(250000, 'E');
    const struct {
        std::string eventds;
        std::string name;
        std::string hint;  // the closest name offered, "" for none
    } cases[] = {
        {"ev.skip", "BACK", ""},
        {"(ev.skip NODEFAULTS)", "back", ""},
        {"ev.skip", "R", ""},
        {"ev.skip", "NOINT", ""},
        {"ev.skip", "BOTH", ""},
        {"(ev.skip NODEFAULTS)", "CHRISTMAS", ""},
        {"(ev.skip NODEFAULTS)", "BACKK", "BACKUP"},
        {"ev.skip", "BOTHH", ""},
        {"ev.skip", "CHRISTMS", "CHRISTMAS"},
        {"ev.skip", long_name, ""},
        {"ev.skip", "BACKUP" + long_name, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eventds + " " + c.name.substr(0, 40));
        const Outcome r = run({"--eventds", c.eventds, "call", "--batch", "-"}, {}, "HOLIDAY " + c.name + " 2026\n");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, ".\tstatus=120836\tflags=1,0\n");
        const std::size_t at = r.err.find("(did you mean ");
        if (c.hint.empty()) {
            EXPECT_EQ(at, std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find("(did you mean " + c.hint + "?)"), std::string::npos) << r.err;
        }
        EXPECT_LT(r.err.size(), 2000u);
    }
}

}  // namespace
