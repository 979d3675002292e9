// What the kalends command says of data it reads that does not hold what it
// seems to: event data-set rows read by calls and by steps, bare numbers
// where dates go, and dates written another way. Run as a user runs it.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test.h"

namespace {

using kalends::test::lines;
using kalends::test::Outcome;

// The lines of text holding word.
std::vector<std::string> lines_with(const std::string& text, const std::string& word) {
    std::vector<std::string> out;
    for (std::string& line : lines(text))
        if (line.find(word) != std::string::npos) out.push_back(std::move(line));
    return out;
}

// The command runs in the scratch directory, with its own deliverables.
class DataWarnings : public kalends::test::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        cwd_ = dir_;
    }
    void write(const std::string& name, const std::string& text) { scratch_.write(name, text); }

    // A batch of calls over the event data set ev.rows.
    Outcome calls(const std::string& batch) {
        write("batch.txt", batch);
        return run({"--library", "ev=" + dir_.string(), "--eventds", "ev.rows", "call", "--batch", "batch.txt"});
    }
    Outcome job(const std::string& text) {
        write("job.kal", "LIBRARY ev \"" + dir_.string() + "\";\n" + text);
        return run({"run", "job.kal"});
    }
};

// Rows of an event data set whose values their datekeys cannot use as
// written, and what is said of each, at its line.
const char kRows[] =
    "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_PERIOD_,_SHIFT_,_DUR_BEFORE_,_DUR_AFTER_,_VALUEE_\n"
    "TYPO,DATEKEY,.,2026-12-14,,.,MONHT,,0,0,\n"
    "TICK,DATEKEY,.,2026-12-14,,.,SECOND,,,,\n"
    "BACK,DATEKEY,.,2026-12-14,2026-12-01,DAY,,,,,\n"
    "HALF,DATEKEY,.,2026-12-14,,.,,1.5,0.5,0,3\n"
    "TURN,,.,2026-12-14,,.,,-1.5,,2.5,\n"
    "MISCLASS,DATEKY,.,2026-12-14,,.,,,,,\n"
    "EMPTY,DATEKEY,.,2026-12-14,,.,,,0,0,\n"
    "MONTHLY,DATEKEY,.,2026-12-14,,.,MONTH,2,1,1,\n";

const std::vector<std::string> kSaid = {
    "WARNING: The variable _VALUEE_ of the event data set is no event variable, so it is not read (did you mean "
    "_VALUE_?).",
    "data set EV.ROWS, line 2: WARNING: The datekey TYPO has an invalid _PERIOD_ interval.",
    "data set EV.ROWS, line 3: WARNING: The datekey TICK has an invalid _PERIOD_ interval.",
    "data set EV.ROWS, line 4: WARNING: The event BACK ends before it starts (dates).",
    "data set EV.ROWS, line 5: WARNING: The _SHIFT_ value 1.5 of the event HALF is not a whole number, so it is cut "
    "to 1.",
    "data set EV.ROWS, line 5: WARNING: The _DUR_BEFORE_ value 0.5 of the event HALF is not a whole number, so it "
    "is cut to 0.",
    "data set EV.ROWS, line 6: WARNING: The _SHIFT_ value -1.5 of the event TURN is not a whole number, so it is cut "
    "to -1.",
    "data set EV.ROWS, line 6: WARNING: The _DUR_AFTER_ value 2.5 of the event TURN is not a whole number, so it is "
    "cut to 2.",
    "data set EV.ROWS, line 7: WARNING: The event MISCLASS has the unknown _CLASS_ value DATEKY, so the row is "
    "passed over (did you mean DATEKEY?).",
};

// Calls say what a DATEKEY step says of the same rows, each once however
// many calls read them; an empty _PERIOD_ is not given, and a row that is
// all right gives no word.
TEST_F(DataWarnings, EventRowsInCallsGetTheWarningsOfAStep) {
    write("rows.csv", kRows);
    const Outcome c = calls(
        "HOLIDAYCK TYPO 2026-12-01 2026-12-31\n"
        "HOLIDAYCK EMPTY 2026-12-01 2026-12-31\n"
        "HOLIDAYTEST MONTHLY 2026-12-16\n"
        "HOLIDAYCK TYPO 2026-12-01 2026-12-31\n");
    EXPECT_EQ(lines(c.out), (std::vector<std::string>{"1", "1", "1", "1"})) << c.err;
    EXPECT_EQ(lines_with(c.err, "WARNING"), kSaid) << c.err;

    const Outcome s = job(
        "PROC DATEKEY;\n"
        "  DATA IN=ev.rows;\n"
        "  SERIES START=2026-12-01 END=2026-12-31 INTERVAL=DAY;\n"
        "RUN;\n");
    EXPECT_EQ(s.exit_code, 0) << s.err;
    std::vector<std::string> step;
    for (std::string& line : lines_with(s.err, "WARNING")) {
        const std::string place = "kalends: job.kal:2:1: ";
        EXPECT_EQ(line.rfind(place, 0), 0u) << line;
        step.push_back(line.substr(std::min(place.size(), line.size())));
    }
    EXPECT_EQ(step, kSaid) << s.err;
}

// An EVENT step reads the rows of other classes: a class that is none is
// said with the closest class there too.
TEST_F(DataWarnings, AnEventStepNamesTheClosestClass) {
    write("rows.csv",
          "_NAME_,_CLASS_,_STARTDATE_\n"
          "A,SIMPEL,2026-12-14\n"
          "B,SIMPLE,2026-12-15\n"
          "C,NOCLASSATALL,2026-12-16\n");
    const Outcome s = job(
        "PROC EVENT;\n"
        "  DATA IN=ev.rows;\n"
        "  SERIES START=2026-12-01 END=2026-12-31 INTERVAL=DAY;\n"
        "RUN;\n");
    EXPECT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(lines_with(s.err, "WARNING"),
              (std::vector<std::string>{
                  "kalends: job.kal:2:1: data set EV.ROWS, line 2: WARNING: The event A has the unknown _CLASS_ value "
                  "SIMPEL, so the row is passed over (did you mean SIMPLE?).",
                  "kalends: job.kal:2:1: data set EV.ROWS, line 4: WARNING: The event C has the unknown _CLASS_ value "
                  "NOCLASSATALL, so the row is passed over."}))
        << s.err;
}

// A bare number in DATES= is an observation number: when none of them lies
// in the series, the step says so, how many observations the series has
// and, for one that reads as yyyymmdd, its ISO form. Numbers of which one
// lies in the series, and dates, give no word.
TEST_F(DataWarnings, BareNumbersInDatesAreObservationNumbers) {
    struct Case {
        const char* dates;
        const char* said;  // "" for no word
    };
    const Case cases[] = {
        {"20261214",
         "DATES=20261214 is a bare number, which DATES= reads as an observation number, and the series has 31 "
         "observations; as a date, write 2026-12-14."},
        {"24121",
         "DATES=24121 is a bare number, which DATES= reads as an observation number, and the series has 31 "
         "observations; a date is written yyyy-mm-dd."},
        {"(20261214 20261225)",
         "DATES=20261214 (and 1 more) is a bare number, which DATES= reads as an observation number, and the series "
         "has 31 observations; as a date, write 2026-12-14."},
        {"(40 TO 60 BY 5)",
         "DATES=40 (and 1 more) is a bare number, which DATES= reads as an observation number, and the series has 31 "
         "observations; a date is written yyyy-mm-dd."},
        {"(3 5)", ""},
        {"(1 TO 40 BY 45)", ""},
        {"2026-12-14", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dates);
        const Outcome s = job(std::string("PROC EVENT;\n  DEFINE x DATES=") + c.dates +
                              ";\n  SERIES START=2026-12-01 END=2026-12-31 INTERVAL=DAY;\nRUN;\n");
        EXPECT_EQ(s.exit_code, 0) << s.err;
        const std::vector<std::string> said = lines_with(s.err, "bare number");
        if (*c.said == '\0') {
            EXPECT_TRUE(said.empty()) << s.err;
        } else {
            EXPECT_EQ(said, std::vector<std::string>{"kalends: job.kal:3:3: WARNING: " + std::string(c.said)});
        }
    }
}

// A cell that holds a date written another way is refused with the ISO
// form to write, in a custom interval's table and in an event data set, as
// the command shows it for its own arguments.
TEST_F(DataWarnings, DatesWrittenAnotherWayInDataSets) {
    write("fp.csv", "BEGIN,END\n01/01/2026,\n2026-02-01,\n2026-03-01,\n");
    const Outcome table =
        run({"--library", "c=" + dir_.string(), "--intervalds", "FP=c.fp", "call", "INTNX", "FP", "2026-02-14", "1"});
    EXPECT_EQ(lines_with(table.err, "01/01/2026"),
              std::vector<std::string>{"ERROR: data set C.FP, line 2: \"01/01/2026\" is not a value of the numeric "
                                       "variable BEGIN (write 2026-01-01)"})
        << table.err;

    write("rows.csv", "_NAME_,_CLASS_,_STARTDATE_\nSALE,DATEKEY,12/14/2026\nFAIR,DATEKEY,14DEC2026\n");
    const Outcome c = calls("HOLIDAY SALE 2026\n");
    EXPECT_EQ(lines_with(c.err, "WARNING"),
              (std::vector<std::string>{
                  "data set EV.ROWS, line 2: WARNING: \"12/14/2026\" is not a value of the numeric variable "
                  "_STARTDATE_ (write 2026-12-14), so the row is left out, and with it the event SALE.",
                  "data set EV.ROWS, line 3: WARNING: \"14DEC2026\" is not a value of the numeric variable "
                  "_STARTDATE_ (write 2026-12-14), so the row is left out, and with it the event FAIR."}))
        << c.err;
}

// Time IDs that all read as dates written yyyymmdd are numbers to TIMEID
// and ACCUMULATE: a note says how to write them. Other numbers get none.
TEST_F(DataWarnings, TimeIdsWrittenYyyymmdd) {
    write("compact.csv", "date,sales\n20260101,1\n20260102,2\n20260103,3\n");
    write("counts.csv", "date,sales\n20260101,1\n20260102,2\n20261301,3\n");
    const std::string note =
        "NOTE: every time ID date of EV.COMPACT reads as a date written yyyymmdd, but a step reads it as a number, "
        "not a date: as a date, write 2026-01-01 (for 20260101).";
    const Outcome timeid = job("PROC TIMEID DATA=ev.compact ID=date;\n");
    EXPECT_EQ(lines_with(timeid.err, "NOTE"), std::vector<std::string>{"kalends: job.kal:2:1: " + note}) << timeid.err;
    const Outcome accumulate =
        job("PROC ACCUMULATE DATA=ev.compact ID=date INTERVAL=DAY VAR=sales METHOD=SUM OUT=ev.daily;\n");
    EXPECT_EQ(lines_with(accumulate.err, "NOTE"), std::vector<std::string>{"kalends: job.kal:2:1: " + note})
        << accumulate.err;
    // 20261301 is no date: the numbers are what they are.
    const Outcome counts = job("PROC TIMEID DATA=ev.counts ID=date;\n");
    EXPECT_EQ(counts.exit_code, 0) << counts.err;
    EXPECT_TRUE(lines_with(counts.err, "NOTE").empty()) << counts.err;
}

}  // namespace
