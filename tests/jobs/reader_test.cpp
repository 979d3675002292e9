// Reading job files: tokens, statements, steps and errors.
#include <gtest/gtest.h>

#include "fixture.h"
#include "kalends/jobs/words.h"

namespace kalends::test {
namespace {

using jobs::Value;
using Kind = jobs::Value::Kind;

// Returns the first setting of the checked statement whose table word equals word, or nullptr when
// there is none. The compare is exact, so callers pass the table's upper-case spelling ("NAME",
// "VALUE") whatever case the job used.
const jobs::Setting* setting(const jobs::CheckedStatement& s, std::string_view word) {
    for (const auto& x : s.settings)
        if (x.spec->word == word) return &x;
    return nullptr;
}

TEST_F(JobTest, EveryTokenKind) {
    // This job holds every token kind once. It has a block comment whose ';' must not end the
    // statement, and numbers with a leading dot, an exponent and a sign. It has dates from 1582 to
    // year 20000, a datetime with a fraction, and a text with doubled quotes and a newline. Last
    // comes a comment statement whose lone quote must not open a text. read returns std::nullopt
    // when the whole text reads.
    ASSERT_EQ(read("proc TestProc;\n"
                   "  def Xmas /* a comment ; with a semicolon */ value=.5 weight=-1.5 dates=(1 2e3 +4 2000-01-01\n"
                   "      2000-01-01T00:00:01.5 20000-12-31 1582-01-01)\n"
                   "      label=\"a \"\"quoted\"\"\ntext, with; punctuation\" pulse=Month2.2;\n"
                   "* a comment statement \"with a quote;\n"
                   "run;\n"),
              std::nullopt);
    // One PROC with its DEF, ended by RUN, makes a single entry.
    ASSERT_EQ(job_.entries.size(), 1u);
    // Statement 0 of the step is the PROC statement itself, so the DEF is at index 1.
    const jobs::CheckedStatement& def = step(0).statements.at(1);
    EXPECT_EQ(def.word, "def");
    // Places are 1-based: "def" follows two spaces on the second line, so it is at column 3.
    EXPECT_EQ(def.at.line, 2);
    EXPECT_EQ(def.at.column, 3);

    // The bare word after DEF fills NAME. Its text keeps the job's case ("Xmas"), while settings
    // are looked up by upper-case words.
    const Value& name = *setting(def, "NAME")->value;
    EXPECT_EQ(name.kind, Kind::Word);
    EXPECT_EQ(name.text, "Xmas");

    const Value& dates = *setting(def, "DATES")->value;
    ASSERT_EQ(dates.kind, Kind::List);
    // Dates read as day numbers and datetimes as seconds. 2000-01-01 is day 14610, so
    // 2000-01-01T00:00:01.5 is 14610 * 86400 + 1.5. 1582-01-01 comes out negative. "2e3" and "+4"
    // stay plain numbers of 2000 and 4.
    const struct {
        Kind kind;
        double number;
    } expected[] = {{Kind::Number, 1},
                    {Kind::Number, 2000},
                    {Kind::Number, 4},
                    {Kind::Date, 14610},
                    {Kind::Datetime, 14610 * 86400.0 + 1.5},
                    {Kind::Date, 6589335},
                    {Kind::Date, -138061}};
    ASSERT_EQ(dates.items.size(), std::size(expected));
    for (std::size_t i = 0; i < dates.items.size(); ++i) {
        EXPECT_EQ(dates.items[i].kind, expected[i].kind) << i;
        EXPECT_EQ(dates.items[i].number, expected[i].number) << i;
    }
    // Each list item keeps its own place: the datetime starts the third line after six spaces, at
    // column 7.
    EXPECT_EQ(dates.items[4].at.line, 3);
    EXPECT_EQ(dates.items[4].at.column, 7);
    // ".5" reads as 0.5, and "-1.5" keeps its sign as part of the number.
    EXPECT_EQ(setting(def, "VALUE")->value->number, 0.5);
    EXPECT_EQ(setting(def, "WEIGHT")->value->number, -1.5);

    const Value& label = *setting(def, "LABEL")->value;
    EXPECT_EQ(label.kind, Kind::Text);
    // Inside a text a doubled quote stands for one quote; the newline, comma and semicolon are
    // kept as written.
    EXPECT_EQ(label.text, "a \"quoted\"\ntext, with; punctuation");
    // PULSE keeps an interval name as its text, with its case.
    EXPECT_EQ(setting(def, "PULSE")->value->text, "Month2.2");
}

TEST_F(JobTest, ErrorsNameFileLineColumnAndWord) {
    using namespace std::string_literals;
    // Each job text pairs with exactly one message, "file:line:column: what", for the first fault
    // in file order. A leading UTF-8 byte-order mark is skipped without moving columns, and "\r\n"
    // counts as one line break. For a NUL in a text, the column is that of the NUL byte itself:
    // the text opens at 28, 'a' is at 29 and the NUL at 30. The shown word ends with the escaped
    // NUL.
    const struct {
        std::string job;
        // Worked interval cases: MONTH.2 is refused because a multiplier of 1 times 1 period
        // allows only shift 1, while Month2.2 elsewhere passes. For outputs, l.m and L.M are one
        // data set, and the one-level m is the same as work.M, shown as WORK.M.
        std::string error;
    } cases[] = {
        {"PROC NOSUCH;", "job.kal:1:6: unknown procedure 'NOSUCH'"},
        {"PROC TESTPROC;\nDEF x VALUE=\"a\";", "job.kal:2:7: VALUE takes a number, date or datetime, not 'a'"},
        {"PROC TESTPROC;\n  DEF x\n", "job.kal:2:3: statement not ended by ';': 'DEF'"},
        {"\n\t\"abc", "job.kal:2:2: text not closed '\"'"},
        {"OPTIONS /* x", "job.kal:1:9: comment not closed '/*'"},
        {"* no end", "job.kal:1:1: comment statement not ended by ';' '*'"},
        {"PROC TESTPROC; DEF x DATES=(2026-02-30);", "job.kal:1:29: '2026-02-30' is not a day of its month: February 2026 has 28 days"},
        {"PROC TESTPROC; DEF x DATES=2028-02-30T00:00:00;", "job.kal:1:28: '2028-02-30T00:00:00' is not a day of its month: February 2028 has 29 days"},
        {"PROC TESTPROC; DEF x VALUE=2026-13-01;", "job.kal:1:28: '2026-13-01' is not a date: the month must be 01 to 12"},
        {"PROC TESTPROC; DEF x VALUE=20001-01-01;", "job.kal:1:28: '20001-01-01' is not a day of the calendar (1582-01-01 to 20000-12-31)"},
        {"\xEF\xBB\xBFPROC NOSUCH;", "job.kal:1:6: unknown procedure 'NOSUCH'"},
        {"PROC TESTPRC;", "job.kal:1:6: unknown procedure 'TESTPRC' (did you mean TESTPROC?)"},
        {"PROC TESTPROC LOCAL=fr;", "job.kal:1:15: unknown option of TESTPROC: 'LOCAL' (did you mean LOCALE=?)"},
        {"PROC TESTPROC; DEF x BEFOR=1;", "job.kal:1:22: unknown option of DEF: 'BEFOR' (did you mean BEFORE=?)"},
        {"PROC TESTPROC; DATA DRO;", "job.kal:1:21: unexpected value in DATA: 'DRO' (did you mean DROP?)"},
        {"PROC TESTPROC; DEFF x;", "job.kal:1:16: not a statement of PROC TESTPROC: 'DEFF' (did you mean DEF?)"},
        {"PROC TESTPROC; RNU;", "job.kal:1:16: not a statement of PROC TESTPROC: 'RNU' (did you mean RUN?)"},
        {"LIBRAY x \"/tmp\";", "job.kal:1:1: statement outside a procedure step: 'LIBRAY' (did you mean LIBRARY?)"},
        {"LIBRARY d \"d\"\nPROC TESTPROC;", "job.kal:2:1: ';' is missing after LIBRARY d \"d\" before 'PROC'"},
        {"PROC TESTPROC; SELECT a b;", "job.kal:1:25: unexpected value in SELECT: 'b'; several names go in parentheses: (a b)"},
        {"PROC TESTPROC; SELECT ();", "job.kal:1:23: a list of names is empty: '('"},
        {"PROC TESTPROC; DEF x PULSE=MNTH;", "job.kal:1:22: unknown interval name: 'MNTH' (did you mean MONTH?)"},
        {"PROC TESTPROC; DEF x PERIOD=MONTH.2;", "job.kal:1:22: the shift of an interval name is a whole number from 1 to its multiplier times the periods its shift counts in (WEEK 7, QTR 3, SEMIYEAR 6, YEAR 12, YEARV 52, else 1): 'MONTH.2'"},
        {"PROC TESTPROC; DEF x PERIOD=WEEK2W;", "job.kal:1:22: not the form of an interval name ([DT]BASE[multiplier][.shift]): 'WEEK2W'"},
        {"PROC TESTPROC; DEF x PERIOD=DAY0;", "job.kal:1:22: the multiplier of an interval name is a whole number from 1 to 2147483647: 'DAY0'"},
        {"PROC TESTPROC; DEF x DATES=(2026-01-01 TO 2026-02-01 BY MNTH);", "job.kal:1:57: unknown interval name: 'MNTH' (did you mean MONTH?)"},
        {"PROC TESTPROC; DEF x DATES=(2026-01-01 TO 2026-02-01 BY DAY0);", "job.kal:1:57: the multiplier of an interval name is a whole number from 1 to 2147483647: 'DAY0'"},
        {"PROC TESTPROC; DEF x DATES=(2026-01-01 TO 2026-02-01 BY HOUR);", "job.kal:1:57: a range of dates cannot step by 'HOUR'"},
        {"PROC TESTPROC; DEF x DATES=(2026-01-01T00:00:00 TO 2026-01-02T00:00:00 BY DTWEK);", "job.kal:1:75: unknown interval name: 'DTWEK' (did you mean DTWEEK?)"},
        {"PROC TESTPROC; DEF x DATES=(2026-01-01T25:00:00);", "job.kal:1:29: not a time of day in '2026-01-01T25:00:00'"},
        {"PROC TESTPROC; DEF x VALUE=12abc;", "job.kal:1:28: not a number, date or datetime, nor a name (a name begins with a letter or '_'): '12abc'"},
        {"PROC TESTPROC; DEF x VALUE=1 @;", "job.kal:1:30: unexpected character '@'"},
        {"PROC TESTPROC; DEF x VALUE=\xC3\xA9;", "job.kal:1:28: unexpected character '0xC3'"},
        // No data set keeps a NUL: a text with one would not read back.
        {"PROC TESTPROC; DEF x LABEL=\"a\0b\";"s, "job.kal:1:30: a text cannot hold a NUL byte: 'a\\x00'"},
        {"LIBRARY d \"/tmp\0\";"s, "job.kal:1:16: a text cannot hold a NUL byte: '/tmp\\x00'"},
        {"DEF x;", "job.kal:1:1: statement outside a procedure step: 'DEF'"},
        {"PROC TESTPROC;\r\nFOO;", "job.kal:2:1: not a statement of PROC TESTPROC: 'FOO'"},
        {"PROC TESTPROC; DEF x BOGUS=1;", "job.kal:1:22: unknown option of DEF: 'BOGUS'"},
        {"PROC TESTPROC; DEF x TYPE=spike;", "job.kal:1:22: TYPE takes one of POINT LS RAMP TEMPRAMP, not 'spike'"},
        {"PROC TESTPROC; def;", "job.kal:1:16: DEF needs NAME"},
        {"PROC TESTPROC; DEF x y;", "job.kal:1:22: unexpected value in DEF: 'y'; several names go in parentheses: (x y)"},
        {"PROC TESTPROC; DEF x VALUE=1 value=2;", "job.kal:1:30: given twice: 'value'"},
        {"PROC TESTPROC; DEF x PROC=1;", "job.kal:1:22: unknown option of DEF: 'PROC'"},
        {"PROC TESTPROC; DATA IN=1abc.x;", "job.kal:1:24: not a number, date or datetime, nor a name (a name begins with a letter or '_'): '1abc.x'"},
        {"PROC TESTPROC; DATA IN=toolonglib.x;", "job.kal:1:21: a libref has 1 to 8 letters, digits or '_' and does not start with a digit: 'toolonglib.x'"},
        {"PROC TESTPROC; DATA OUT=a.b.c;", "job.kal:1:21: a member name has 1 to 32 letters, digits or '_' and does not start with a digit: 'a.b.c'"},
        {"PROC TESTPROC; DATA OUT=\"a\";", "job.kal:1:21: OUT takes a data-set name LIB.MEMBER or MEMBER, not 'a'"},
        {"PROC TESTPROC; DEF x DATES=((1 2026-01-01));", "job.kal:1:32: a date group mixes kinds: it holds observation numbers, not '2026-01-01'"},
        {"PROC TESTPROC; DEF x DATES=((1 (2)));", "job.kal:1:32: lists nest one level deep only: '('"},
        {"PROC TESTPROC; DEF x LABEL=(a;", "job.kal:1:28: list not closed by ')': 'LABEL'"},
        {"PROC TESTPROC; DEF x LABEL=;", "job.kal:1:28: a value is missing after 'LABEL'"},
        {"PROC TESTPROC; DEF x LABEL==;", "job.kal:1:28: unexpected '='"},
        {"= x;", "job.kal:1:1: a statement starts with a word, not '='"},
        {"LIBRARY library12 \"/tmp\";", "job.kal:1:9: a library name has 1 to 8 letters, digits or '_' and does not start with a digit: 'library12'"},
        {"LIBRARY lib tmp;", "job.kal:1:1: LIBRARY takes a name and a directory in double quotes: 'LIBRARY'"},
        {"OPTIONS YEARCUTOFF=1500;", "job.kal:1:20: YEARCUTOFF takes a year from 1582 to 20000, not '1500'"},
        {"OPTIONS FOO=1;", "job.kal:1:9: unknown option of OPTIONS: 'FOO'"},
        {"OPTIONS INTERVALD=\"(A=b.c)\";", "job.kal:1:9: unknown option of OPTIONS: 'INTERVALD' (did you mean INTERVALDS=?)"},
        {"OPTIONS;", "job.kal:1:1: OPTIONS needs EVENTDS=, INTERVALDS=, YEARCUTOFF= or LOCALE=: 'OPTIONS'"},
        // An option set twice in one statement.
        {"OPTIONS EVENTDS=\"(a.b)\" eventds=\"(c.d)\";", "job.kal:1:25: given twice: 'eventds'"},
        {"OPTIONS YEARCUTOFF=1950 LOCALE=fr\n  YEARCUTOFF=1960;", "job.kal:2:3: given twice: 'YEARCUTOFF'"},
        {"RUN;", "job.kal:1:1: RUN outside a procedure step: 'RUN'"},
        {"PROC TESTPROC; RUN x;", "job.kal:1:20: RUN takes nothing: 'x'"},
        {"PROC;", "job.kal:1:1: PROC needs a procedure name: 'PROC'"},
        {"PROC TESTPROC NOSUCH;", "job.kal:1:15: unexpected value in TESTPROC: 'NOSUCH'"},
        {"PROC TESTPROC; SELECT ALL ALL;", "job.kal:1:27: given twice: 'ALL'"},
        {"PROC TESTPROC; SELECT WEIGHTS=1 SCORES=2;", "job.kal:1:33: cannot be given with WEIGHTS: 'SCORES'"},
        // The first fault in the file's order, whatever its kind.
        {"PROC NOSUCH; DEF x @;", "job.kal:1:6: unknown procedure 'NOSUCH'"},
        // A step writes each data set once.
        {"PROC TESTPROC; DATA OUT=l.m; DATA DROP OUT=L.M;", "job.kal:1:40: L.M is already an output of this step (DATA OUT= at job.kal:1:21); a step writes each data set once"},
        {"PROC TESTPROC; DATA OUT=m;\nDATA IN=m OUT=work.M;", "job.kal:2:11: WORK.M is already an output of this step (DATA OUT= at job.kal:1:21); a step writes each data set once"},
        // A statement word where a value should not be: the ';' before it.
        {"PROC TESTPROC; DEF x VALUE=1\n  SELECT a;", "job.kal:2:3: ';' is missing after the DEF statement before 'SELECT'"},
        {"PROC TESTPROC LOCALE=fr\ndef x;", "job.kal:2:1: ';' is missing after the PROC TESTPROC statement before 'def'"},
        {"PROC TESTPROC; DATA DROP\nPROC TESTPROC;", "job.kal:2:1: ';' is missing after the DATA statement before 'PROC'"},
        {"PROC TESTPROC; SELECT (a b) run;", "job.kal:1:29: ';' is missing after the SELECT statement before 'run'"},
        {"PROC TESTPROC; RUN\nPROC TESTPROC;", "job.kal:2:1: ';' is missing after the RUN statement before 'PROC'"},
        {"OPTIONS LOCALE=fr\nLIBRARY a \"b\";", "job.kal:2:1: ';' is missing after the OPTIONS statement before 'LIBRARY'"},
        // A name that only a custom interval could be, with no INTERVALDS.
        {"PROC TESTPROC; DEF x PULSE=Fiscal3.2;", "job.kal:1:22: unknown interval name: 'Fiscal3.2' (a custom interval needs an INTERVALDS setting, and none is given: OPTIONS INTERVALDS=\"(FISCAL=lib.member)\"; or --intervalds)"},
        {"PROC TESTPROC; DEF x DATES=(2026-01-01 TO 2026-03-01 BY fiscal);", "job.kal:1:57: unknown interval name: 'fiscal' (a custom interval needs an INTERVALDS setting, and none is given: OPTIONS INTERVALDS=\"(FISCAL=lib.member)\"; or --intervalds)"},
    };
    // Each case starts from an empty job. read adds to job_, so an entry or OPTIONS setting left
    // by an earlier case would change how the next one reads.
    for (const auto& c : cases) {
        jobs::Job before;
        job_ = before;
        // value_or("(read)") turns a job that reads without error into a visible mismatch naming
        // the case.
        EXPECT_EQ(read(c.job).value_or("(read)"), c.error) << c.job;
        // A job that fails to read leaves no entries, not even for the statements before its
        // fault.
        EXPECT_TRUE(job_.entries.empty()) << c.job;
    }
}

// What a message shows of a word: control bytes escaped, so that a NUL does
// not end it, and at most kShownWordMax bytes, never half a character.
TEST(ShownWords, EscapedAndCut) {
    // x77 is what remains of a long run of x's once "..." is added, 80 bytes in all.
    const std::string x77(77, 'x');
    // Worked cases: 80 bytes pass whole, and 81 are cut to 77 plus "...". A 3-byte character after
    // 76 x's would end at byte 79, past 77, so it is dropped whole; after 74 x's it ends at 77 and
    // stays. An escaped NUL takes 4 bytes, so the first one after 75 x's would end at 79 and is
    // cut.
    const struct {
        std::string word, shown;
    } cases[] = {
        {"abc", "abc"},
        {std::string("a\0b\x01\n\x7F", 6), "a\\x00b\\x01\\x0A\\x7F"},
        {std::string(80, 'x'), std::string(80, 'x')},
        {std::string(81, 'x'), x77 + "..."},
        {std::string(1000000, 'x'), x77 + "..."},
        {std::string(76, 'x') + "\xE2\x82\xAC" + "yyyy", std::string(76, 'x') + "..."},
        {std::string(74, 'x') + "\xE2\x82\xAC" + "yyyy", std::string(74, 'x') + "\xE2\x82\xAC..."},
        {std::string(75, 'x') + std::string(10, '\0'), std::string(75, 'x') + "..."},
    };
    // On failure the size is printed, not the word, since the words may hold NULs or be a million
    // bytes long.
    for (const auto& c : cases) EXPECT_EQ(jobs::shown_word(c.word), c.shown) << c.word.size();
}

// Messages quote a long or unprintable word by shown_word; a job file past
// its bound is refused whole.
TEST_F(JobTest, OffendingWordsAreShownBounded) {
    // A million-byte procedure name is cut like any other word: 77 bytes and "...".
    const std::string name(1000000, 'n');
    EXPECT_EQ(read("PROC " + name + ";").value_or(""),
              "job.kal:1:6: unknown procedure '" + std::string(77, 'n') + "...'");
    // The literal is split after \x01 so that the "b" is not read as another hex digit of that
    // escape.
    const char control[] = "PROC TESTPROC; DEF x VALUE=\"a\x01" "b\x1B\";";
    // sizeof - 1 drops the literal's terminating NUL; for the next job it keeps the embedded NUL
    // that a plain const char* constructor would stop at.
    EXPECT_EQ(read(std::string(control, sizeof control - 1)).value_or(""),
              "job.kal:1:22: VALUE takes a number, date or datetime, not 'a\\x01b\\x1B'");
    // The NUL is refused at its own column, 30, before the control byte after it is reached.
    const char nul[] = "PROC TESTPROC; DEF x VALUE=\"a\0b\x1B\";";
    EXPECT_EQ(read(std::string(nul, sizeof nul - 1)).value_or(""),
              "job.kal:1:30: a text cannot hold a NUL byte: 'a\\x00'");
    // The 20 bytes "2026-01-01T25:00:00." plus 57 nines make the 77 shown bytes.
    EXPECT_EQ(read("PROC TESTPROC; DEF x VALUE=2026-01-01T25:00:00." + std::string(100, '9') + ";").value_or(""),
              "job.kal:1:28: not a time of day in '2026-01-01T25:00:00." + std::string(57, '9') + "...'");

    // One byte over kJobFileMax refuses the file whole, with a message that has no line or column.
    EXPECT_EQ(read(std::string(jobs::kJobFileMax + 1, ' ')).value_or(""),
              "job.kal: a job file holds at most 4 MiB (4194304 bytes); this one holds more");
    // A file of exactly kJobFileMax bytes is still read: the 14 bytes of "PROC TESTPROC;" fill
    // what the spaces leave.
    EXPECT_EQ(read(std::string(jobs::kJobFileMax - 14, ' ') + "PROC TESTPROC;"), std::nullopt);
}

// A name an INTERVALDS setting may register is left to the step; any other
// is checked when the job is read.
TEST_F(JobTest, CustomIntervalNamesAreLeftToTheStep) {
    // INTERVALDS registers FISCAL, so fiscal2.2 and Fiscal pass whatever their case.
    EXPECT_EQ(read("OPTIONS INTERVALDS=\"(FISCAL=lib.fy)\";\nPROC TESTPROC; DEF x PULSE=fiscal2.2 PERIOD=Fiscal;"),
              std::nullopt);
    // job_ is not reset between these reads, so the FISCAL from the first file's OPTIONS still
    // covers later files.
    EXPECT_EQ(read("PROC TESTPROC; DEF x PULSE=FISCAL3;", "second.kal"), std::nullopt);
    EXPECT_EQ(read("PROC TESTPROC; DEF x DATES=(2026-01-01 TO 2026-12-01 BY fiscal);", "ranges.kal"), std::nullopt);
    // A name close to a registered one is still refused, and the registered name is offered.
    EXPECT_EQ(read("PROC TESTPROC; DEF x PULSE=FISKAL;", "third.kal").value_or(""),
              "third.kal:1:22: unknown interval name: 'FISKAL' (did you mean FISCAL?)");
    // With the job emptied, only the host's own INTERVALDS setting lets RETAIL through.
    job_ = {};
    host_.set_intervalds("RETAIL=lib.r");
    EXPECT_EQ(read("PROC TESTPROC; DEF x PULSE=Retail;"), std::nullopt);
    EXPECT_EQ(read("PROC TESTPROC; DEF x DATES=(2026-01-01 TO 2026-12-01 BY retail2);"), std::nullopt);
    // Month2.3 is a standard name and is still checked: a multiplier of 2 allows shifts 1 to 2.
    // Only the start of the message is compared.
    EXPECT_EQ(read("PROC TESTPROC; DEF x PULSE=Month2.3;").value_or("").substr(0, 41),
              "job.kal:1:22: the shift of an interval na");
    // Clears the host setting so later tests start with no INTERVALDS.
    host_.set_intervalds(std::nullopt);
}

TEST_F(JobTest, CustomOptionsAreCheckedWhenBuilt) {
    // KEYS (a custom option) refuses a text only when its routine runs.
    ASSERT_EQ(read("PROC TESTPROC; DEF x KEYS=(a \"b\");"), std::nullopt);
}

TEST_F(JobTest, StatementsGroupIntoSteps) {
    // LIBRARY and OPTIONS each stand alone as an entry. Each PROC opens a step, which ends at RUN,
    // at the next PROC or at the end of the text.
    ASSERT_EQ(read("LIBRARY lib \"/tmp\";\n"
                   "OPTIONS eventds=\"(DEFAULTS)\" YEARCUTOFF=1950 LOCALE=fr_FR INTERVALDS=x;\n"
                   "PROC TESTPROC STRICT;\n"
                   "  DEF a;\n"
                   "  SELECT a;\n"
                   "RUN;\n"
                   "PROC testproc;\n"
                   "PROC TESTPROC LOCALE=\"en\"; DEF b;\n"),
              std::nullopt);
    // Two entries and three steps.
    ASSERT_EQ(job_.entries.size(), 5u);
    const auto& library = std::get<jobs::Library>(job_.entries[0].what);
    // The library name is upper-cased; the directory is kept as written.
    EXPECT_EQ(library.name, "LIB");
    EXPECT_EQ(library.dir, "/tmp");
    const auto& options = std::get<jobs::Options>(job_.entries[1].what);
    EXPECT_EQ(options.eventds, "(DEFAULTS)");
    EXPECT_EQ(options.intervalds, "x");
    EXPECT_EQ(options.year_cutoff, 1950);
    EXPECT_EQ(options.locale, "fr_FR");
    // Steps are numbered from 1 in job order, apart from their entry indices.
    EXPECT_EQ(step(2).number, 1);
    // PROC, DEF and SELECT: RUN ends the step without adding a statement.
    EXPECT_EQ(step(2).statements.size(), 3u);
    EXPECT_EQ(step(2).statements[0].settings.at(0).spec->word, "STRICT");
    EXPECT_EQ(step(3).number, 2);
    // "PROC testproc;" holds only its PROC statement, ended by the next PROC.
    EXPECT_EQ(step(3).statements.size(), 1u);
    EXPECT_EQ(step(4).number, 3);
    EXPECT_EQ(step(4).statements.size(), 2u);
    // step_name gives the step's number, its procedure and the place of its PROC.
    EXPECT_EQ(jobs::step_name(job_.entries[3]), "step 2 (PROC TESTPROC at job.kal:7:1)");

    // A second file goes on numbering; a step ends with its file.
    ASSERT_EQ(read("DEF c;", "second.kal").value_or(""), "second.kal:1:1: statement outside a procedure step: 'DEF'");
    // A failed read of a second file adds nothing.
    EXPECT_EQ(job_.entries.size(), 5u);
    ASSERT_EQ(read("PROC TESTPROC;", "third.kal"), std::nullopt);
    // The third file's step is numbered 4, after the three of the first, and its entry records its
    // own file.
    EXPECT_EQ(step(5).number, 4);
    EXPECT_EQ(job_.entries[5].file, "third.kal");
    // LIBRARY and OPTIONS end a step too.
    EXPECT_EQ(read("PROC TESTPROC; OPTIONS LOCALE=de; DEF c;", "fourth.kal").value_or(""),
              "fourth.kal:1:35: statement outside a procedure step: 'DEF'");
}

TEST_F(JobTest, WordsMapToTheirTableEntries) {
    // Words in any case map to one table entry each.
    ASSERT_EQ(read("PROC TESTPROC; DATA drop out=o In=lib.i; DEF e TYPE=ramp RULE=Min BEFORE=2; SELECT ALL;"),
              std::nullopt);
    const auto& st = step(0).statements;
    ASSERT_EQ(st.size(), 4u);
    // The table row each word should map to: its option slot (-1 for a flag with no slot), its two
    // flag bytes and the form of its value.
    struct Expect {
        std::size_t statement;
        std::string_view word;
        int16_t option;
        uint8_t flags1, flags2;
        jobs::Form form;
    } expected[] = {
        {1, "DROP", -1, 0x10, 0, jobs::Form::Flag},      {1, "OUT", 2, 0x20, 0, jobs::Form::DataSetOut},
        {1, "IN", 1, 0x40, 0, jobs::Form::DataSetIn},    {2, "NAME", 1, 0, 0, jobs::Form::Names},
        {2, "TYPE", 8, 0x40, 0, jobs::Form::Code},       {2, "RULE", 14, 0, 0x02, jobs::Form::Code},
        {2, "BEFORE", 6, 0, 0x08, jobs::Form::Number},   {3, "ALL", -1, 0x40, 0, jobs::Form::Flag},
    };
    for (const auto& e : expected) {
        const jobs::Setting* s = setting(st[e.statement], e.word);
        ASSERT_NE(s, nullptr) << e.word;
        EXPECT_EQ(s->spec->option, e.option) << e.word;
        EXPECT_EQ(s->spec->flags1, e.flags1) << e.word;
        EXPECT_EQ(s->spec->flags2, e.flags2) << e.word;
        EXPECT_EQ(s->spec->form, e.form) << e.word;
    }
    // A flag carries no value.
    EXPECT_FALSE(setting(st[1], "DROP")->value.has_value());
}

TEST(DataSetNames, OneAndTwoLevels) {
    std::string why;
    // Both levels are upper-cased and split at the dot.
    auto two = jobs::data_set_name("Lib_1.Member_Name", &why);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->libref, "LIB_1");
    EXPECT_EQ(two->member, "MEMBER_NAME");
    auto one = jobs::data_set_name("m", &why);
    ASSERT_TRUE(one);
    // A one-level name has an empty libref.
    EXPECT_EQ(one->libref, "");
    // These are refused: empty parts, more than two levels, a libref over 8 bytes, a member
    // starting with a digit, a 33-byte member, and a '-'.
    for (const char* bad : {"", ".", "a.", ".b", "toolonglib.x", "a.b.c", "a..b", "_ok.1x",
                            "x23456789012345678901234567890123", "a-b"})
        EXPECT_FALSE(jobs::data_set_name(bad, &why)) << bad;
    // A 32-byte member and a libref starting with '_' are accepted.
    EXPECT_TRUE(jobs::data_set_name("_ok.x2345678901234567890123456789012", &why));
}

}  // namespace
}  // namespace kalends::test
