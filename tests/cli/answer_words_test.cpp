// Answers that used to come without a word: the command, the deliverables
// beside it and the data-set layer say why a call or a step answers as it does.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test.h"

namespace fs = std::filesystem;

namespace {

using kalends::test::Outcome;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class AnswerWordsTest : public kalends::test::CommandTest {
protected:
    void write(const std::string& name, const std::string& text) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

};

// INTNEST flags nothing and answers .O or .T for a name it does not know:
// the command names the argument and the closest interval, as it does for
// the other interval functions.
TEST_F(AnswerWordsTest, IntnestNamesTheIntervalItDoesNotKnow) {
    expect_calls({}, {
        {{"INTNEST", "MONHT", "MONTH"}, ".O\n",
         "kalends: unknown interval name: \"MONHT\" (did you mean MONTH?); INTNEST answers .O when argument 1 is no "
         "interval name\n"},
        {{"INTNEST", "FOO", "MONTH"}, ".O\n",
         "kalends: unknown interval name: \"FOO\"; INTNEST answers .O when argument 1 is no interval name\n"},
        {{"INTNEST", "YEAR", "MNTH"}, ".T\n",
         "kalends: unknown interval name: \"MNTH\" (did you mean MONTH?); INTNEST answers .T when argument 2 is no "
         "interval name\n"},
        {{"INTNEST", "MONTH.13", "DAY"}, ".O\n",
         "kalends: argument 1 of INTNEST: \"MONTH.13\": the shift of MONTH is only 1; INTNEST answers .O when "
         "argument 1 is no interval name\n"},
        // Correct names: no word.
        {{"INTNEST", "YEAR", "MONTH"}, "12\n", ""},
        {{"INTNEST", "DAY", "MONTH"}, "-1\n", ""},
    });
}

// HOLIDAYNAME answers an empty text for an n no holiday can have, as
// HOLIDAYNY answers missing: both say why.
TEST_F(AnswerWordsTest, HolidaynameSaysWhatNMayBe) {
    const std::string why = " is refused: n is a whole number, 1 or more (the n-th holiday on the date)\n";
    expect_calls({}, {
        {{"HOLIDAYNAME", "2026-12-25", "0"}, "\n", "kalends: argument 2 of HOLIDAYNAME: 0" + why},
        {{"HOLIDAYNAME", "2026-12-25", "-1"}, "\n", "kalends: argument 2 of HOLIDAYNAME: -1" + why},
        {{"HOLIDAYNAME", "2026-12-25", "1.5"}, "\n", "kalends: argument 2 of HOLIDAYNAME: 1.5" + why},
        {{"HOLIDAYNAME", "2026-12-25", "1"}, "CHRISTMAS\n", ""},
        {{"HOLIDAYNAME", "2026-12-25"}, "CHRISTMAS\n", ""},
        // A whole n past the holidays of the date is a plain empty answer.
        {{"HOLIDAYNAME", "2026-12-25", "2"}, "\n", ""},
    });
}

// A year written where a holiday function takes a date reads as a day count
// (1964 to 2014): a note says so, with the date to write.
TEST_F(AnswerWordsTest, YearsWhereADateGoesAreNoted) {
    expect_calls({}, {
        {{"HOLIDAYTEST", "EASTER", "2026"}, "0\n",
         "kalends: note: argument 2 of HOLIDAYTEST: 2026 is read as a day count, the date 1965-07-19, not as a "
         "year: a date is written as in 2026-01-01\n"},
        {{"HOLIDAYCK", "EASTER", "2020", "2030"}, "0\n",
         "kalends: note: argument 2 of HOLIDAYCK: 2020 is read as a day count, the date 1965-07-13, not as a year: "
         "a date is written as in 2020-01-01\n"
         "kalends: note: argument 3 of HOLIDAYCK: 2030 is read as a day count, the date 1965-07-23, not as a year: "
         "a date is written as in 2030-12-31\n"},
        {{"HOLIDAYCOUNT", "1582"}, "0\n",
         "kalends: note: argument 1 of HOLIDAYCOUNT: 1582 is read as a day count, the date 1964-05-01, not as a "
         "year: a date is written as in 1582-01-01\n"},
        {{"HOLIDAYNX", "EASTER", "20000"}, "20183\n",
         "kalends: note: argument 2 of HOLIDAYNX: 20000 is read as a day count, the date 2014-10-04, not as a "
         "year: a date is written as in 20000-01-01\n"},
        // Dates, numbers outside 1582 to 20000 and the year arguments: no word.
        {{"HOLIDAYTEST", "EASTER", "2026-04-05"}, "1\n", ""},
        {{"HOLIDAYTEST", "EASTER", "1581"}, "0\n", ""},
        {{"HOLIDAYTEST", "EASTER", "20001"}, "0\n", ""},
        {{"HOLIDAYCK", "EASTER", "0", "1000"}, "3\n", ""},
        {{"HOLIDAY", "EASTER", "2026"}, "24201\n", ""},
        {{"HOLIDAYNY", "EASTER", "2026"}, "24201\n", ""},
    });
}

// --as of the other kind than a result known to be a date or a datetime is
// refused as it is on a count.
TEST_F(AnswerWordsTest, AsThatDoesNotFitTheResultIsRefused) {
    const auto refused = [](const std::string& as, const std::string& what, const std::string& answers,
                            const std::string& instead) {
        return "error: --as " + as + " does not apply to " + what + ", which answers " + answers + ", not a " + as +
               " (leave --as out, or give --as " + instead + ")\n";
    };
    expect_calls({}, {
        {{"HOLIDAY", "EASTER", "2026", "--as", "datetime"}, refused("datetime", "HOLIDAY", "a date", "date"), ""},
        {{"HOLIDAYNX", "EASTER", "2026-01-01", "--as", "datetime"},
         refused("datetime", "HOLIDAYNX", "a date", "date"), ""},
        {{"HOLIDAYNY", "EASTER", "2026", "--as", "datetime"}, refused("datetime", "HOLIDAYNY", "a date", "date"), ""},
        {{"NWKDOM", "1", "1", "1", "2026", "--as", "datetime"}, refused("datetime", "NWKDOM", "a date", "date"), ""},
        {{"INTNX", "DTDAY", "0", "1", "--as", "date"}, refused("date", "INTNX DTDAY", "a datetime", "datetime"), ""},
        {{"INTNX", "month", "0", "1", "--as", "datetime"}, refused("datetime", "INTNX MONTH", "a date", "date"), ""},
        {{"INTNX", "OBS", "0", "1", "--as", "date"}, refused("date", "INTNX OBS", "an observation number", "number"),
         ""},
        {{"INTNX", "OBS2", "0", "1", "--as", "datetime"},
         refused("datetime", "INTNX OBS2", "an observation number", "number"), ""},
        // The kind that fits.
        {{"HOLIDAY", "EASTER", "2026", "--as", "date"}, "2026-04-05\n", ""},
        {{"NWKDOM", "1", "1", "1", "2026", "--as", "date"}, "2026-01-04\n", ""},
        {{"INTNX", "DTDAY", "0", "1", "--as", "datetime"}, "1960-01-02T00:00:00\n", ""},
        {{"INTNX", "MONTH", "2026-12-14", "1", "--as", "date"}, "2027-01-01\n", ""},
        {{"INTNX", "OBS", "0", "1", "--as", "number"}, "1\n", ""},
        // A name INTNX does not know is its own error, not --as's.
        {{"INTNX", "DTDAYY", "0", "1", "--as", "date"}, ".\tstatus=120836\tflags=1,0,0\n",
         "ERROR: Invalid interval name \"DTDAYY\".\nkalends: unknown interval name: \"DTDAYY\" (did you mean "
         "DTDAY?)\n"},
    });
    // In a batch the refusal is the line's, and the other lines answer.
    write("calls.txt", "HOLIDAY EASTER 2026 --as date\nINTNX DTDAY 0 1\nINTNX MONTH 0 1 --as date\n");
    const Outcome batch = run({"call", "--as", "datetime", "--batch", (dir_ / "calls.txt").string()});
    EXPECT_EQ(batch.out, "2026-04-05\n1960-01-02T00:00:00\n1960-02-01\n");
    const Outcome mixed = run({"call", "--as", "date", "--batch", "-"}, {}, "INTNX DTDAY 0 1\nHOLIDAY EASTER 2026\n");
    EXPECT_EQ(mixed.out, "error: line 1: " + refused("date", "INTNX DTDAY", "a datetime", "datetime").substr(7) +
                             "2026-04-05\n");
}

// HOLIDAYNX looks five calendar years after (or before) the date for an
// event's occurrence: a missing answer says where it looked.
TEST_F(AnswerWordsTest, HolidaynxSaysWhereItLooked) {
    write("ev/fair.csv", "_NAME_,_STARTDATE_\nFAIR,2020-06-01\nFAIR,2026-06-01\nFAIR,2033-06-01\n");
    const std::vector<std::string> options = {"--library", "ev=" + (dir_ / "ev").string(), "--eventds", "(ev.fair)"};
    expect_calls(options, {
        {{"HOLIDAYNX", "FAIR", "2026-06-01", "1"}, ".\n",
         "NOTE: HOLIDAYNX looks 5 calendar years after the date: FAIR has no occurrence from 2026-06-02 to "
         "2031-12-31.\n"},
        {{"HOLIDAYNX", "FAIR", "2026-01-01", "2"}, ".\n",
         "NOTE: HOLIDAYNX looks 5 calendar years after the date: FAIR has fewer than 2 occurrences from 2026-01-02 "
         "to 2031-12-31.\n"},
        {{"HOLIDAYNX", "FAIR", "2026-05-31", "0"}, ".\n",
         "NOTE: HOLIDAYNX looks 5 calendar years before the date: FAIR has no occurrence from 2021-01-01 to "
         "2026-05-31.\n"},
        {{"HOLIDAYNX", "FAIR", "2026-06-01", "-1"}, ".\n",
         "NOTE: HOLIDAYNX looks 5 calendar years before the date: FAIR has fewer than 2 occurrences from "
         "2021-01-01 to 2026-06-01.\n"},
        // Occurrences inside the window, and the predefined holidays, which
        // have a date in every year: no word.
        {{"HOLIDAYNX", "FAIR", "2026-01-01", "1"}, "24258\n", ""},
        {{"HOLIDAYNX", "FAIR", "2028-01-01", "1"}, "26815\n", ""},
        {{"HOLIDAYNX", "FAIR", "2026-06-01", "0"}, "24258\n", ""},
        {{"HOLIDAYNX", "CHRISTMAS", "2026-12-26", "1"}, "24830\n", ""},
    });
}

// A custom-interval row without BEGIN is not used: the table is read as if
// the row were not there, in steps, counts and the range a note gives.
TEST_F(AnswerWordsTest, CustomRowWithoutBeginIsNotUsed) {
    write("cal/fp.csv", "BEGIN,END\n2026-01-01,2026-01-31\n,2026-02-28\n2026-03-01,2026-03-31\n");
    write("cal/fq.csv", "BEGIN,END\n2026-01-01,2026-01-31\n2026-03-01,2026-03-31\n");
    const std::string warning =
        "data set CAL.FP, line 3: WARNING: This row of the custom-interval data set CAL.FP has no BEGIN and is not "
        "used.\n";
    const std::vector<std::string> calls[] = {
        {"INTNX", "F", "2026-01-14", "1", "--as", "date"}, {"INTNX", "F", "2026-03-14", "-1", "--as", "date"},
        {"INTCK", "F", "2026-01-14", "2026-03-14"},         {"INTCK", "F", "2026-01-01", "2026-04-30"},
        {"INTNX", "F", "2026-03-14", "1", "--as", "date"},  {"INTINDEX", "F", "2026-03-14"},
    };
    for (const auto& call : calls) {
        std::vector<std::string> fp = {"--library", "cal=" + (dir_ / "cal").string(), "--intervalds", "(F=cal.fp)",
                                       "call"};
        std::vector<std::string> fq = fp;
        fq[3] = "(F=cal.fq)";
        fp.insert(fp.end(), call.begin(), call.end());
        fq.insert(fq.end(), call.begin(), call.end());
        const Outcome with = run(fp), without = run(fq);
        std::string label;
        for (const std::string& word : call) label += word + " ";
        SCOPED_TRACE(label);
        EXPECT_EQ(with.out, without.out);
        // The table's range in a note is the same too.
        EXPECT_EQ(with.err, warning + without.err);
    }
    expect_calls({"--library", "cal=" + (dir_ / "cal").string(), "--intervalds", "(F=cal.fp)"},
                 {{{"INTNX", "F", "2026-01-14", "1", "--as", "date"}, "2026-03-01\n", warning},
                  {{"INTCK", "F", "2026-01-14", "2026-03-14"}, "1\n", warning}});
    // A table none of whose rows has BEGIN is not used.
    write("cal/fz.csv", "BEGIN,END\n,2026-01-31\n,2026-02-28\n");
    const Outcome none = run({"--library", "cal=" + (dir_ / "cal").string(), "--intervalds", "(Z=cal.fz)", "call",
                              "INTNX", "Z", "2026-01-14", "1"});
    EXPECT_EQ(none.out, ".\tstatus=120836\tflags=1,0,0\n");
    EXPECT_EQ(occurrences(none.err, "has no BEGIN and is not used"), 2u) << none.err;
}

// A custom-interval data set without a BEGIN column: one error for the
// process, however many calls and functions ask for the interval.
TEST_F(AnswerWordsTest, MissingBeginColumnIsSaidOnce) {
    write("cal/nobegincol.csv", "START,END\n2026-01-01,2026-01-31\n2026-02-01,2026-02-28\n");
    const std::vector<std::string> options = {"--library", "cal=" + (dir_ / "cal").string(), "--intervalds",
                                              "(NB=cal.nobegincol)", "call"};
    const std::string error = "ERROR: data set CAL.NOBEGINCOL has no variable BEGIN.\n";
    std::vector<std::string> one = options;
    for (const char* word : {"INTNX", "NB", "2026-01-14", "1", "--as", "date"}) one.push_back(word);
    const Outcome single = run(one);
    EXPECT_EQ(single.out, ".\tstatus=120836\tflags=1,0,0\n");
    EXPECT_EQ(single.err, error);
    std::vector<std::string> batch = options;
    batch.insert(batch.end(), {"--batch", "-"});
    const Outcome many = run(batch, {}, "INTNX NB 2026-01-14 1\nINTCK NB 2026-01-01 2026-03-01\nINTSEAS NB\n"
                                        "INTFMT NB L\nINTCINDEX NB 2026-01-14\n");
    EXPECT_EQ(occurrences(many.err, "has no variable BEGIN"), 1u) << many.err;
    EXPECT_EQ(occurrences(many.out, "status=120836"), 5u) << many.out;
}

// A descriptor's members the layer reads past are warned about, once per
// data set and step: a field listed twice, a member that is no Table Schema
// property (with the closest one), a format it does not know.
TEST_F(AnswerWordsTest, DescriptorMembersReadPastAreWarned) {
    write("d/s.csv", "DAY,SALES\n2026-01-01,3\n2026-01-02,4\n2026-01-03,5\n");
    write("d/s.resource.json",
          R"({"schema": {"missingValue": ["NA"], "fields": [)"
          R"({"name": "DAY", "typ": "date", "formatName": "DATE9"}, {"name": "SALES", "type": "number"},)"
          R"({"name": "day", "type": "date"}]}})");
    const std::string job = "LIBRARY d \"" + (dir_ / "d").string() +
                            "\";\nPROC TIMEID DATA=d.s ID=day;\nPROC TIMEID DATA=d.s ID=day INTERVAL=DAY;\n";
    write("job.kal", job);
    const Outcome r = run({"run", (dir_ / "job.kal").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string in = "WARNING: data set D.S: the descriptor \"s.resource.json\": ";
    for (const std::string& warning : {
             in + "the schema has the member \"missingValue\", which is no Table Schema property and is not read (did "
                  "you mean missingValues?)",
             in + "field 1 (DAY) has the member \"typ\", which is no Table Schema property and is not read (did you "
                  "mean type?)",
             in + "field 1 (DAY) has the formatName \"DATE9\", which is no format kalends knows; its values are shown "
                  "as numbers (did you mean DATE?)",
             in + "field 3 (day) names the same column as field 1; the last is used",
         }) {
        // Once for each of the two steps.
        EXPECT_EQ(occurrences(r.err, warning + "\n"), 2u) << warning << "\n" << r.err;
    }
    EXPECT_EQ(occurrences(r.err, "WARNING"), 8u) << r.err;

    // A descriptor written for another version of its CSV is not read: its
    // members are not warned about.
    write("d/v.csv", "DAY,SALES\n2026-01-01,3\n2026-01-02,4\n2026-01-03,5\n");
    write("d/v.resource.json", R"({"bytes": 1, "schema": {"fields": [{"name": "DAY", "typ": "date"}]}})");
    write("stale.kal", "LIBRARY d \"" + (dir_ / "d").string() + "\";\nPROC TIMEID DATA=d.v ID=day;\n");
    const Outcome stale = run({"run", (dir_ / "stale.kal").string()});
    EXPECT_NE(stale.err.find("was written with another version"), std::string::npos) << stale.err;
    EXPECT_EQ(stale.err.find("WARNING"), std::string::npos) << stale.err;

    // A descriptor as the layer writes it, and every member it reads: no word.
    write("d/t.csv", "DAY,N,NAME\n2026-01-01,3,a\n2026-01-02,4,b\n2026-01-03,5,c\n");
    write("d/t.resource.json",
          R"({"profile": "tabular-data-resource", "name": "t", "path": "t.csv", "title": "T",)"
          R"("schema": {"missingValues": [""], "primaryKey": ["DAY"], "fields": [)"
          R"({"name": "DAY", "type": "date", "formatName": "yymmdd", "formatWidth": 10, "title": "day",)"
          R"("description": "the day", "missingValues": ["", "."], "constraints": {"required": true}},)"
          R"({"name": "N", "type": "integer", "formatName": "BEST", "formatDecimals": 0},)"
          R"({"name": "NAME", "type": "string", "length": 4, "format": "default"}]}})");
    write("ok.kal", "LIBRARY d \"" + (dir_ / "d").string() +
                        "\";\nPROC ACCUMULATE DATA=d.t ID=day INTERVAL=DAY VAR=n METHOD=SUM OUT=d.u;\n"
                        "PROC TIMEID DATA=d.u ID=day;\n");
    const Outcome ok = run({"run", (dir_ / "ok.kal").string()});
    EXPECT_EQ(ok.exit_code, 0) << ok.err;
    EXPECT_EQ(ok.err.find("WARNING"), std::string::npos) << ok.err;
    EXPECT_EQ(ok.err.find("NOTE"), std::string::npos) << ok.err;
}

}  // namespace
