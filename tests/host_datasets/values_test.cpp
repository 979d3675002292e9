// Values, attributes and CSV forms survive a write and a read.
#include <bit>
#include <cmath>
#include <limits>

#include "fixture.h"

namespace kalends::test {
namespace {

// Builds the doubles that are written as the missing values '.', '._' and '.A' to '.Z'. The top 16
// bits are all ones and the byte lands in bits 40 to 47. That sets every exponent bit and leaves a
// nonzero fraction, so under IEEE 754 each result is a NaN. Each spelling gets its own bit
// pattern. The tests compare these values with same_bits because a NaN never equals itself.
double special(char letter) {
    // '_' gives 0xFF and '.' gives 0xFE, and letters count down from 0xFD. For example, 'Z' gives
    // 0xFD - 25 = 0xE4, so the 28 spellings take 28 distinct bytes.
    const unsigned byte = letter == '_' ? 0xFF : letter == '.' ? 0xFE : 0xFD - static_cast<unsigned>(letter - 'A');
    return std::bit_cast<double>(0xFFFF000000000000ull | (static_cast<uint64_t>(byte) << 40));
}

// Writes one data set with a plain number column, a date, a datetime and a 20-byte text, reads it
// back, then checks both the values and the CSV text on disk.
TEST_F(DataSetsTest, EveryValueKindRoundTrips) {
    // Covers both signed zeros, a huge value, the smallest subnormal 5e-324, 0.1 (which has no
    // exact binary form), a large whole number and both infinities; the missing values are
    // appended below.
    std::vector<double> numbers = {0.0,  -0.0, 1.5, -1, 3.141592653589793, 1e300, 5e-324, 0.1, 123456789012345678.0,
                                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    numbers.push_back(special('.'));
    numbers.push_back(special('_'));
    // With these 26 letters the list holds 11 + 2 + 26 = 39 entries, the longest of the four
    // lists, so it sets the row count.
    for (char c = 'A'; c <= 'Z'; ++c) numbers.push_back(special(c));
    // Dates: whole days in range are written as ISO dates, others as numbers.
    const std::vector<double> dates = {0, -138061, 6589335, 22263, 0.5, -0.0, 7000000, special('M')};
    // Seconds count from the same 1960-01-01 midnight, so 0 writes as 1960-01-01T00:00:00; 86399
    // is the last second of a day and 1.25 carries a fraction.
    const std::vector<double> datetimes = {0, 1923553800, -11928470400.0, 86399, 1.25, special('I')};
    // Cover CSV quoting (comma, quote, LF and CRLF), multibyte UTF-8, leading blanks and the empty
    // text.
    const std::vector<std::string> texts = {"plain",        "a, comma",   "a \"quote\"",   "two\nlines",
                                            "crlf\r\nline", "Ünïcödé ✓", "   leading", "",
                                            // Texts spelled like missing numbers are texts.
                                            ".", ".A", "._"};
    // Here n is 39, and each column list is cycled with i modulo its size: row 0 takes every first
    // entry (0, 0, 0, "plain") and row 8 wraps dates back to dates[0].
    const std::size_t n = std::max({numbers.size(), dates.size(), datetimes.size(), texts.size()});
    std::vector<Row> rows;
    for (std::size_t i = 0; i < n; ++i) {
        rows.push_back({numbers[i % numbers.size()], dates[i % dates.size()], datetimes[i % datetimes.size()],
                        texts[i % texts.size()]});
    }
    // Each entry gives, in order: the name, whether the variable is numeric, its length, label,
    // format name and format width (the attribute test below bears this order out); t is text of
    // length 20.
    const std::vector<OutVar> vars = {{"x"},
                                      {"d", true, 0, "", "DATE", 9},
                                      {"dt", true, 0, "", "DATETIME", 19},
                                      {"t", false, 20}};
    // Names are written upper-case and read back in other cases, so the lookups must ignore case;
    // the file on disk is values.csv.
    ASSERT_EQ(write_dataset("LIB", "values", vars, rows), 0);
    const std::vector<Row> back = read_dataset("lib", "VALUES");
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Columns 0 to 2 are numeric, column 3 is the text.
        for (int k = 0; k < 3; ++k) {
            // No cell reads as infinity: infinities are written as missing
            // values; a negative zero is written 0.
            const double want = std::get<double>(rows[i][k]);
            // An infinity must come back as the '.' missing value. Both 0.0 and -0.0 compare equal
            // to 0, so both must come back as +0.0. Every other value, NaN missing values
            // included, must keep its exact bits.
            EXPECT_TRUE(same_bits(std::get<double>(back[i][k]), std::isinf(want) ? special('.') : want == 0 ? 0.0 : want))
                << want;
        }
        std::string want = std::get<std::string>(rows[i][3]);
        // The variable's length is 20, so each text reads back blank-padded to 20 bytes (bytes,
        // not characters, for the UTF-8 text); the empty text becomes 20 blanks.
        want.resize(20, ' ');
        EXPECT_EQ(std::get<std::string>(back[i][3]), want);
    }
    // The file itself: ISO dates and datetimes, missing values by their spellings.
    const std::string csv = read_file(path("values.csv"));
    // The header row names the variables in their declared order.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "x,d,dt,t");
    // Row 0 is all zeros plus "plain", which pins day 0 and second 0 to 1960-01-01 and its
    // midnight.
    EXPECT_NE(csv.find("1960-01-01,1960-01-01T00:00:00,plain"), std::string::npos);
    EXPECT_NE(csv.find("20000-12-31"), std::string::npos);
    EXPECT_NE(csv.find(",1582-01-01,"), std::string::npos);
    // A quote inside a text is doubled and the whole field quoted, as RFC 4180 requires.
    EXPECT_NE(csv.find("\"a \"\"quote\"\"\""), std::string::npos);
    // The missing number starts its line, so special('Z') must be spelled .Z right after a
    // newline.
    EXPECT_NE(csv.find("\n.Z,"), std::string::npos);
    EXPECT_NE(csv.find("\n._,"), std::string::npos);
    EXPECT_EQ(csv.find("plain "), std::string::npos);  // trailing blanks not written
}

// Labels, formats, widths and the data set title go into a descriptor file beside the CSV and must
// come back through the open and query calls.
TEST_F(DataSetsTest, AttributesAndLabelsSurviveThroughTheDescriptor) {
    const std::vector<OutVar> vars = {{"_NAME_", false, 32, "Event name"},
                                      {"_STARTDATE_", true, 0, "Start date", "DATE", 9},
                                      {"_LABEL_", false, 256, "Event label"},
                                      {"Amount", true, 0, "", "COMMA", 12}};
    // One row: name, start day 22638, label and amount 1.5; the last argument is the data set
    // title.
    ASSERT_EQ(write_dataset("LIB", "events", vars, {{std::string("XMAS"), 22638.0, std::string("Christmas"), 1.5}},
                            "Event definitions"),
              0);
    // The descriptor is named after the member with .resource.json and must hold the title and the
    // tabular-data-resource profile.
    const std::string json = read_file(path("events.resource.json"));
    EXPECT_NE(json.find("\"title\": \"Event definitions\""), std::string::npos);
    EXPECT_NE(json.find("\"tabular-data-resource\""), std::string::npos);

    // The handle opened here stays open for every query below and is closed by xoclose at the end.
    HostOpenBlock b = open_block("LIB", "EVENTS", kOpenInput);
    void* h = nullptr;
    ASSERT_EQ(svc::xoopen(&h, &b), 0);
    DataSetLabel label{};
    ASSERT_EQ(svc::xoinfo(h, kInfoLabel, &label), 0);
    // label.length counts the used bytes of text.
    EXPECT_EQ(std::string(label.text, static_cast<std::size_t>(label.length)), "Event definitions");
    // The rest of the label buffer is blank-padded, so byte 255 is a blank after the 17-byte
    // title.
    EXPECT_EQ(label.text[255], ' ');
    struct Want {
        const char* name;
        int32_t type, length;
        const char* label;
        const char* format;
        int16_t width;
    };
    // Each name is looked up in a case other than the one it was written in, so xvfind must ignore
    // case. Type 2 is text of its declared length; type 1 is numeric with length 8 whatever its
    // format.
    const Want want[] = {{"_name_", 2, 32, "Event name", "", 0},
                         {"_StartDate_", 1, 8, "Start date", "DATE", 9},
                         {"_LABEL_", 2, 256, "Event label", "", 0},
                         {"AMOUNT", 1, 8, "", "COMMA", 12}};
    for (const Want& w : want) {
        SCOPED_TRACE(w.name);
        int32_t n = 0;
        // xvfind returns the variable's number in n, which xvname then takes.
        ASSERT_EQ(svc::xvfind(h, w.name, static_cast<int64_t>(std::strlen(w.name)), &n, 0), 0);
        VariableAttributes a{};
        ASSERT_EQ(svc::xvname(h, n, &a), 0);
        EXPECT_EQ(a.type, w.type);
        EXPECT_EQ(a.length, w.length);
        EXPECT_EQ(std::string(a.label, static_cast<std::size_t>(a.label_length)), w.label);
        EXPECT_EQ(std::string(a.format, static_cast<std::size_t>(a.format_length)), w.format);
        EXPECT_EQ(a.format_width, w.width);
    }
    // n starts at 7 so the check below proves a failed lookup resets it to 0.
    int32_t n = 7;
    EXPECT_EQ(svc::xvfind(h, "_ENDDATE_", 9, &n, 0), kStatusNoSuchVariable);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(svc::xoclose(h, 0), 0);
}

// With no descriptor, names, types, lengths and formats are all inferred from the header and the
// cells.
TEST_F(DataSetsTest, CsvAsSpreadsheetsWriteItReads) {
    // Byte-order mark, CRLF, quoted header names, a quoted field over two
    // lines, empty cells and a trailing empty line; no descriptor.
    write_file(path("sheet.csv"),
               "\xEF\xBB\xBF\"Name\",\"When\",\"Stamp\",\"Value\",\"Code\"\r\n"
               "\"Smith, J\",2024-02-29,2024-02-29T10:30:00,1.5,007\r\n"
               "\"multi\r\nline\",2024-03-01,2024-03-01 00:00,.A,x\r\n"
               "plain,,,-2e3,\r\n"
               "\r\n");
    // The member is named in mixed case against the lower-case file.
    HostOpenBlock b = open_block("lib", "Sheet", kOpenInput);
    void* h = nullptr;
    ASSERT_EQ(svc::xoopen(&h, &b), 0);
    // Three observations: the quoted field over two lines is one row, and the trailing empty line
    // is none.
    EXPECT_EQ(svc::xoinfo(h, kInfoObservationsExact, nullptr), 3);
    struct Want {
        const char* name;
        int32_t type, length;
        const char* format;
    };
    // Name's length 11 is its longest cell, "multi\r\nline" with its CRLF. Code is text of length
    // 3, so "007" keeps its zeros. Value holds 1.5, .A and -2e3, all numeric.
    const Want want[] = {{"Name", 2, 11, ""}, {"When", 1, 8, "DATE"}, {"Stamp", 1, 8, "DATETIME"}, {"Value", 1, 8, ""},
                         {"Code", 2, 3, ""}};
    // Variables are numbered from 1, hence i + 1.
    for (int32_t i = 0; i < 5; ++i) {
        VariableAttributes a{};
        ASSERT_EQ(svc::xvname(h, i + 1, &a), 0);
        EXPECT_EQ(std::string(a.name, static_cast<std::size_t>(a.name_length)), want[i].name);
        EXPECT_EQ(a.type, want[i].type) << want[i].name;
        EXPECT_EQ(a.length, want[i].length) << want[i].name;
        EXPECT_EQ(std::string(a.format, static_cast<std::size_t>(a.format_length)), want[i].format);
    }
    EXPECT_EQ(svc::xoclose(h, 0), 0);
    const std::vector<Row> rows = read_dataset("LIB", "SHEET");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::get<std::string>(rows[0][0]), "Smith, J   ");
    // 2024-02-29 is day 23435; the datetime adds 10.5 hours, that is 10:30, in seconds.
    EXPECT_EQ(std::get<double>(rows[0][1]), 23435.0);
    EXPECT_EQ(std::get<double>(rows[0][2]), 23435.0 * 86400 + 10.5 * 3600);
    EXPECT_EQ(std::get<double>(rows[0][3]), 1.5);
    EXPECT_EQ(std::get<std::string>(rows[0][4]), "007");
    // The quoted CRLF stays inside the value.
    EXPECT_EQ(std::get<std::string>(rows[1][0]), "multi\r\nline");
    // ".A" in a numeric column reads as the .A missing value, bit for bit.
    EXPECT_TRUE(same_bits(std::get<double>(rows[1][3]), special('A')));
    // An empty cell is missing in a numeric column and all blanks in a text column.
    EXPECT_TRUE(is_missing(std::get<double>(rows[2][1])));
    EXPECT_EQ(std::get<double>(rows[2][3]), -2000.0);
    EXPECT_EQ(std::get<std::string>(rows[2][4]), "   ");
}

// A descriptor's type overrides what the cells look like; fields match columns regardless of case
// (WHEN and when).
TEST_F(DataSetsTest, DescriptorTypesWinOverTheCells) {
    write_file(path("typed.csv"), "zip,when,n\n01234,2020-01-01,1\n99,18262,NA\n");
    write_file(path("typed.resource.json"),
               R"({"schema": {"fields": [{"name": "zip", "type": "string", "length": 5},
                                          {"name": "WHEN", "type": "date"}],
                              "missingValues": ["", "NA"]}})");
    const std::vector<Row> rows = read_dataset("LIB", "TYPED");
    ASSERT_EQ(rows.size(), 2u);
    // Declared string of length 5, so 01234 keeps its leading zero instead of reading as a number.
    EXPECT_EQ(std::get<std::string>(rows[0][0]), "01234");
    // 2020-01-01 is 60 years of 365 days plus 15 leap days after 1960-01-01: 21900 + 15 = 21915.
    EXPECT_EQ(std::get<double>(rows[0][1]), 21915.0);
    EXPECT_EQ(std::get<double>(rows[1][1]), 18262.0);  // a date variable reads a number too
    EXPECT_EQ(std::get<double>(rows[0][2]), 1.0);      // not described: inferred
    // NA is listed in missingValues, so n's second cell is missing even though n has no field.
    EXPECT_TRUE(is_missing(std::get<double>(rows[1][2])));
}

// A bad cell fails only the read of its row, while a malformed file or descriptor refuses the open
// itself.
TEST_F(DataSetsTest, BadCellsAndFilesAreReadErrors) {
    write_file(path("bad.resource.json"), R"({"schema": {"fields": [{"name": "x", "type": "number"}]}})");
    write_file(path("bad.csv"), "x\n1\nabc\n");
    HostOpenBlock b = open_block("LIB", "BAD", kOpenInput);
    void* h = nullptr;
    ASSERT_EQ(svc::xoopen(&h, &b), 0);
    ReaderBlock block{};
    block.handle = h;
    EXPECT_EQ(svc::xybyget(&block), 0);
    EXPECT_LT(svc::xybyget(&block), 0);
    EXPECT_EQ(block.observation, nullptr);
    EXPECT_NE(standin.log().back().text.find("line 3"), std::string::npos);
    EXPECT_EQ(svc::xoclose(h, 0), 0);

    // Files and descriptors refused when the data set opens: the message
    // names the data set and the line or the descriptor's member.
    const struct {
        const char* csv;
        const char* json;  // the descriptor, or null
        const char* message;
    } cases[] = {
        {"", nullptr, "no header row"},
        {"a,a\n1,2\n", nullptr, "appears twice"},
        {"my var\n1\n", nullptr, "not a valid variable name"},
        {"x\n\"open\n", nullptr, "not closed"},
        // Strict RFC 4180: a malformed quoted field does not swallow the rows after it.
        {"a,b,c\n1,\"x\"y,1\n2,\"3\n4\",5\n6,7,\"8\"\n", nullptr, "line 2: a quote inside a field"},
        {"a,b\n1,x\"y\n", nullptr, "line 2: a quote inside a field"},
        {"a\n1\n\"x\" \n", nullptr, "line 3: "},
        {"x\n1\n", R"({"schema": {"fields": [{"name": "x", "type": 1}]}})", "field 1 (x) \"type\" must be a text"},
        {"x\n1\n", R"({"schema": {"fields": [{"name": "x", "type": null}]}})", "\"type\" must be a text"},
        {"x\n1\n", R"({"schema": {"fields": [{"name": "x", "type": []}]}})", "\"type\" must be a text"},
        {"x\n1\n", R"({"schema": {"fields": [{"name": "x", "type": {}}]}})", "\"type\" must be a text"},
        {"x\n1\n", R"({"schema": {"fields": [{"name": "x", "type": true}]}})", "\"type\" must be a text"},
        {"x\n1\n", R"({"schema": {"fields": [{"name": "x", "type": "banana"}]}})", "not \"banana\""},
        {"x\n1\n", R"({"schema": {"fields": [{"name": 5, "type": "number"}]}})", "field 1 \"name\" must be a text"},
        {"x\n1\n", R"({"schema": {"fields": [{"type": "number"}]}})", "field 1 must be an object with a \"name\""},
        {"x\n1\n", R"({"schema": {"fields": ["x"]}})", "field 1 must be an object"},
        {"x\n1\n", R"({"schema": {"fields": [{"name": "x", "type": "string", "length": "5"}]}})",
         "\"length\" must be a whole number"},
        {"x\n1\n", R"({"schema": {"fields": [{"name": "x", "type": "string", "length": 0}]}})",
         "\"length\" must be a whole number from 1 to 32767"},
        {"x\n1\n", R"({"schema": {"fields": [{"name": "x", "formatWidth": 1.5}]}})", "\"formatWidth\" must be"},
        {"x\n1\n", R"({"schema": {"fields": [{"name": "x", "title": 3}]}})", "\"title\" must be a text"},
        {"x\n1\n", R"({"schema": []})", "\"schema\" must be an object"},
        {"x\n1\n", R"({"schema": {"fields": {}}})", "\"fields\" must be an array"},
        {"x\n1\n", R"({"schema": {"missingValues": ["NA", 1]}})", "\"missingValues\" must be an array of texts"},
        {"x\n1\n", R"({"name": 5})", "descriptor \"broken.resource.json\": \"name\" must be a text"},
        // A descriptor that does not parse says where it stops.
        {"x\n1\n", "{\"schema\": {\"fields\": [\n  {\"name\": \"x\"},\n]}}",
         "descriptor \"broken.resource.json\" is not valid JSON (line 3, column 1)"},
        {"x\n1\n", "{\"name\": \"x\",}", "descriptor \"broken.resource.json\" is not valid JSON (line 1, column 14)"},
        {"x\n1\n", "x{}", "descriptor \"broken.resource.json\" is not valid JSON (line 1, column 1)"},
        {"x\n1\n", "[1, 2]", "descriptor \"broken.resource.json\" is not a JSON object"},
    };
    // Each case writes broken.csv, plus the descriptor when json is not null. The open must then
    // fail with an error that names the data set upper-cased and holds the case's message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json != nullptr ? c.json : c.csv);
        write_member("broken", c.csv, c.json);
        // The name is given in lower case, yet the error must spell it LIB.BROKEN.
        const host::OpenedDataSet o = host::open_dataset("lib.broken", host::DataSetAccess::read);
        EXPECT_FALSE(o);
        EXPECT_NE(o.error.find("LIB.BROKEN"), std::string::npos) << o.error;
        EXPECT_NE(o.error.find(c.message), std::string::npos) << o.error;
    }
}

// Rows that cannot be read are refused one by one, naming their line; the
// next read goes on after them.
TEST_F(DataSetsTest, RefusedRowsNameTheirLine) {
    // Each case gives the CSV, an optional descriptor, the lines of the refused rows in order,
    // text expected in the first refusal and the number of rows read.
    const struct {
        std::string csv;
        const char* json;
        std::vector<int> lines;  // line of each refused row
        const char* message;     // of the first
        std::size_t good;        // rows read
    } cases[] = {
        {"a,b\n1,2\n3\n4,5\n", nullptr, {3}, "line 3: 1 field, the header has 2", 2},
        {"a,b\n1,2,3\n4,5\n6,\n", nullptr, {2}, "line 2: 3 fields, the header has 2", 2},
        {"a,b\n1,2\n4,5,\n", nullptr, {3}, "line 3: 3 fields", 1},
        {"a,b\n1,\"2\n\"\n\"x\",y,z\n", nullptr, {4}, "line 4: 3 fields", 1},
        {"x\ninf\n-inf\n+inf\ninfinity\n1\n", R"({"schema": {"fields": [{"name": "x", "type": "number"}]}})",
         {2, 3, 4, 5}, "\"inf\" is not a value of the numeric variable x", 1},
        {std::string("t,n\nab,1\na\0,2\n", 14), nullptr, {3}, "line 3: the value of t holds a NUL byte", 1},
        // A long cell is quoted cut, with its ellipsis.
        {"x\n1\nzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"
         "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\n2\n",
         R"({"schema": {"fields": [{"name": "x", "type": "number"}]}})", {3},
         "line 3: \"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"
         "zzzzzzzzzzzzzzzzz...\" is not a value of the numeric variable x", 2},
        // A cell that does not fit the descriptor's type.
        {"n\n1\n10.5\n-3\n1e3\n", R"({"schema": {"fields": [{"name": "n", "type": "integer"}]}})", {3},
         "line 3: \"10.5\" is not a value of the variable n, of type \"integer\" in the descriptor", 3},
        {"x\n1.5\n2026-01-02\n2026-01-02T10:00\n", R"({"schema": {"fields": [{"name": "x", "type": "number"}]}})",
         {3, 4}, "line 3: \"2026-01-02\" is not a value of the variable x, of type \"number\" in the descriptor", 1},
        {"x\n2026-01-02\n", R"({"schema": {"fields": [{"name": "x", "type": "number", "formatName": "DATE"}]}})", {},
         "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        write_member("rows", c.csv, c.json);
        void* h = open_input("ROWS");
        ASSERT_NE(h, nullptr);
        standin.clear_log();
        ReaderBlock block{};
        block.handle = h;
        std::size_t good = 0;
        std::size_t refused = 0;
        // Reads until end of data; the cap of 20 reads stops a reader that never reaches the end
        // from looping forever.
        for (int32_t status = 0; status != kStatusEndOfData && good + refused < 20;) {
            status = svc::xybyget(&block);
            if (status == 0) {
                ++good;
            } else if (status != kStatusEndOfData) {
                // Any other failure must be a row refusal, and reading goes on after it.
                EXPECT_EQ(status, kStatusRowRefused);
                ++refused;
            }
        }
        EXPECT_EQ(good, c.good);
        ASSERT_EQ(refused, c.lines.size());
        // Each refusal logs exactly one message and good rows log none.
        ASSERT_EQ(standin.log().size(), c.lines.size());
        // Only the last case, an ISO date read into a number variable with DATE format, refuses
        // nothing, so it has no message to check.
        if (c.lines.empty()) {
            EXPECT_EQ(svc::xoclose(h, 0), 0);
            continue;
        }
        // The first message names the data set upper-cased and carries the case's text; every
        // message names its own line.
        EXPECT_NE(standin.log()[0].text.find("LIB.ROWS"), std::string::npos) << standin.log()[0].text;
        EXPECT_NE(standin.log()[0].text.find(c.message), std::string::npos) << standin.log()[0].text;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_NE(standin.log()[i].text.find("line " + std::to_string(c.lines[i]) + ":"), std::string::npos)
                << standin.log()[i].text;
        EXPECT_EQ(svc::xoclose(h, 0), 0);
    }
}

// What the cells of a column read as: dates and datetimes by the variable's
// kind, blank lines of one column, spellings of missing values, infinities.
TEST_F(DataSetsTest, CellsReadByTheVariablesKind) {
    // 2024-02-29 is day 23435, and dt is its midnight in seconds.
    const double d = 23435;  // 2024-02-29
    const double dt = d * 86400;
    // Each case gives the CSV, an optional descriptor, the expected format and type of the first
    // variable, and its values row by row.
    const struct {
        const char* csv;
        const char* json;
        const char* format;  // of the first variable
        int32_t type;
        std::vector<Cell> values;  // of the first variable
    } cases[] = {
        // Dates with datetimes make a datetime column; a date is its midnight.
        {"v\n2024-02-29\n2024-02-29T06:00\n\n", nullptr, "DATETIME", 1, {dt, dt + 21600, special('.')}},
        {"v\n2024-02-29\n2024-03-01\n", nullptr, "DATE", 1, {d, d + 1}},
        {"v\n2024-02-29\n3\n", nullptr, "", 1, {d, 3.0}},
        {"v\n2024-02-29T23:59:59\n2024-02-29\n1\n", R"({"schema": {"fields": [{"name": "v", "type": "date"}]}})",
         "DATE", 1, {d, d, 1.0}},
        {"v\n2024-02-29T01:00\n2024-02-29\n", R"({"schema": {"fields": [{"name": "v", "type": "datetime"}]}})",
         "DATETIME", 1, {dt + 3600, dt}},
        // A blank line of a one-column data set is a missing value.
        {"v\n1\n\n\r\n4\n", nullptr, "", 1, {1.0, special('.'), special('.'), 4.0}},
        {"\n\nv\n1\n\n", nullptr, "", 1, {1.0, special('.')}},
        // Infinities are no numbers: the column is text.
        {"v\n1\ninf\n", nullptr, "", 2, {std::string("1  "), std::string("inf")}},
        {"v,w\n-Infinity,1\n", nullptr, "", 2, {std::string("-Infinity")}},
        // The descriptor's spellings of missing values, alike when lengths
        // are inferred and when cells are read.
        {"v,w\nNA,1\nab,2\n", R"({"schema": {"fields": [{"name": "v", "type": "string"}], "missingValues": ["NA"]}})",
         "", 2, {std::string("  "), std::string("ab")}},
        {"v\nNA\n7\n", R"({"schema": {"missingValues": ["", "NA"]}})", "", 1, {special('.'), 7.0}},
        // A declared spelling is missing whatever it looks like: a number, a
        // date, a datetime, in an inferred or a described column.
        {"v\n1\nNA\n-99\n 4\n", R"({"schema": {"missingValues": ["", "NA", "-99"]}})", "", 1,
         {1.0, special('.'), special('.'), 4.0}},
        {"v\n-99\n5\n", R"({"schema": {"fields": [{"name": "v", "type": "integer"}], "missingValues": ["-99"]}})", "",
         1, {special('.'), 5.0}},
        {"v\n2026-01-01\n2026-01-02\n", R"({"schema": {"missingValues": ["2026-01-02"]}})", "DATE", 1,
         {24107.0, special('.')}},
        {"v\n2026-01-01\n2026-01-02\n", R"({"schema": {"fields": [{"name": "v", "type": "date"}], "missingValues": ["2026-01-02"]}})",
         "DATE", 1, {24107.0, special('.')}},
        {"v\n2026-01-01T00:00\n1960-01-01T00:00:00\n", R"({"schema": {"missingValues": ["1960-01-01T00:00:00"]}})",
         "DATETIME", 1, {24107.0 * 86400, special('.')}},
        // The host's own spellings keep their kind; a text takes every spelling declared.
        {"v\n.A\n1\n", R"({"schema": {"missingValues": ["", ".A"]}})", "", 1, {special('A'), 1.0}},
        {"v,w\n.,1\nab,2\n", R"({"schema": {"fields": [{"name": "v", "type": "string"}], "missingValues": ["."]}})",
         "", 2, {std::string("  "), std::string("ab")}},
        {"v,w\n.,1\n", R"({"schema": {"fields": [{"name": "v", "type": "string"}], "missingValues": [""]}})", "", 2,
         {std::string(".")}},
        // A field's own missingValues replace the schema's.
        {"v,w\n-1,NA\n2,x\n",
         R"({"schema": {"fields": [{"name": "v", "missingValues": ["-1"]}, {"name": "w", "type": "string"}],
                        "missingValues": ["NA"]}})",
         "", 1, {special('.'), 2.0}},
    };
    // In the first case a date and a datetime make v a DATETIME, so the date reads as dt, 06:00
    // adds 21600 seconds, and the final blank line reads as the '.' missing value. In later cases
    // 2026-01-01 is day 24107.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        write_member("cells", c.csv, c.json);
        void* h = open_input("CELLS");
        ASSERT_NE(h, nullptr);
        VariableAttributes a{};
        // Type, format and exact row count are checked on an open handle, which is closed before
        // all rows are read.
        ASSERT_EQ(svc::xvname(h, 1, &a), 0);
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(std::string(a.format, static_cast<std::size_t>(a.format_length)), c.format);
        EXPECT_EQ(svc::xoinfo(h, kInfoObservationsExact, nullptr), static_cast<int64_t>(c.values.size()));
        EXPECT_EQ(svc::xoclose(h, 0), 0);
        const std::vector<Row> rows = read_dataset("LIB", "CELLS");
        ASSERT_EQ(rows.size(), c.values.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Expected doubles compare by bits so NaN missing values match; text cells compare as
            // whole values, padding included.
            if (const double* want = std::get_if<double>(&c.values[i]))
                EXPECT_TRUE(same_bits(std::get<double>(rows[i][0]), *want)) << i << ": " << *want;
            else
                EXPECT_EQ(rows[i][0], c.values[i]) << i;
        }
    }
}

// Fields of the descriptor that are no column, and columns without a field,
// are noted once a step each, naming the data set and the field.
TEST_F(DataSetsTest, FieldsAndColumnsThatDoNotMatchAreNotedOnce) {
    // The column temperature has no field and the field temp names no column; day and wind match.
    write_member("weather", "day,temperature,wind\n2026-01-01,3.5,N\n",
                 R"({"schema": {"fields": [{"name": "day", "type": "date"}, {"name": "temp", "type": "number"},
                                          {"name": "wind", "type": "string"}]}})");
    const std::vector<std::string> want = {
        "NOTE: data set LIB.WEATHER: the column temperature of \"weather.csv\" has no field in the descriptor "
        "\"weather.resource.json\"; its type is read from its cells",
        "NOTE: data set LIB.WEATHER: the field temp of the descriptor \"weather.resource.json\" is no column of "
        "\"weather.csv\" and is not used"};
    // Collects the text of every logged message.
    auto log = [&] {
        std::vector<std::string> texts;
        for (const auto& r : standin.log()) texts.push_back(r.text);
        return texts;
    };
    // In each of two steps three reads must log each note once. Once close_all_datasets ends a
    // step, the next step logs them again.
    for (int step = 0; step < 2; ++step) {
        standin.clear_log();
        for (int open = 0; open < 3; ++open) {
            const std::vector<Row> rows = read_dataset("LIB", "WEATHER");
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(std::get<double>(rows[0][1]), 3.5);
        }
        EXPECT_EQ(log(), want) << step;
        ASSERT_EQ(host::close_all_datasets(), 0);  // the step ends
    }
    // A descriptor without fields, or whose fields match, says nothing.
    for (const char* json : {R"({"title": "t", "schema": {"missingValues": ["NA"]}})",
                             R"({"schema": {"fields": [{"name": "DAY"}, {"name": "Temperature"}, {"name": "wind"}]}})"}) {
        // The second descriptor matches DAY and Temperature to day and temperature regardless of
        // case.
        write_member("weather", "day,temperature,wind\n2026-01-01,3.5,N\n", json);
        standin.clear_log();
        EXPECT_EQ(read_dataset("LIB", "WEATHER").size(), 1u);
        EXPECT_EQ(log(), std::vector<std::string>{}) << json;
    }
}

// A column with no value in any row has no type: a reader binds it as the
// kind it needs, a missing number or a text (blank, or "." as written), so a
// row reads the same whatever the other rows hold.
TEST_F(DataSetsTest, ColumnsWithoutValuesBindAsEitherKind) {
    // texts is what e reads as text, row by row, in 6 bytes. "typed" marks a case where some value
    // gives e a type, and an empty list marks a file with no rows.
    const struct {
        const char* csv;
        const char* json;
        std::vector<std::string> texts;  // of e, row by row, when it has no type
    } cases[] = {
        {"e,x\n,1\n.,2\n", nullptr, {"      ", ".     "}},
        {"e,x\nNA,1\n,2\n", R"({"schema": {"missingValues": ["", "NA"]}})", {"      ", "      "}},
        {"e,x\n,1\n,2\n", R"({"schema": {"fields": [{"name": "e", "type": "any"}]}})", {"      ", "      "}},
        {"e,x\n", nullptr, {}},
        // A value anywhere types the column.
        {"e,x\n,1\n.A,2\n", nullptr, {"typed"}},
        {"e,x\n,1\n3,2\n", nullptr, {"typed"}},
        {"e,x\n,1\n,2\n", R"({"schema": {"fields": [{"name": "e", "type": "number"}]}})", {"typed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        write_member("blank", c.csv, c.json);
        void* h = open_input("BLANK");
        ASSERT_NE(h, nullptr);
        VariableAttributes a{};
        ASSERT_EQ(svc::xvname(h, 1, &a), 0);
        // Whether it has a type or not, e reports as numeric.
        EXPECT_EQ(a.type, kVariableNumeric);
        void* text_transfer = nullptr;
        void* number_transfer = nullptr;
        // Two transfers on the same handle, one to bind e as text and one as a number.
        ASSERT_EQ(svc::xvgeti(h, 3, &text_transfer), 0);
        ASSERT_EQ(svc::xvgeti(h, 3, &number_transfer), 0);
        char text[6];
        double number = 0;
        standin.clear_log();
        const bool untyped = c.texts.empty() || c.texts[0] != "typed";
        // Binds variable 1 into the 6-byte text buffer. In these cases a typed e is numeric and
        // refuses this binding; an untyped e accepts it.
        const int32_t as_text = svc::xvgetd(text_transfer, 1, 0, text, sizeof text, 8, kVariableCharacter, 0);
        EXPECT_EQ(as_text == 0, untyped);
        // The number binding succeeds either way, and neither binding logs anything.
        EXPECT_EQ(svc::xvgetd(number_transfer, 1, 0, &number, 8, 8, kVariableNumeric, 0), 0);
        EXPECT_TRUE(standin.log().empty());
        ReaderBlock block{};
        block.handle = h;
        for (std::size_t row = 0; svc::xybyget(&block) == 0; ++row) {
            // Fills the buffer with X before each row so any byte the read leaves unwritten shows
            // in the compare.
            std::memcpy(text, "XXXXXX", sizeof text);
            ASSERT_EQ(svc::xyvget(number_transfer, 0), 0);
            ASSERT_EQ(svc::xyvget(text_transfer, 0), 0);
            // An untyped e reads, as text, blanks or "." as written, padded to 6, and as a number
            // the '.' missing value; a declared NA reads as blanks.
            if (untyped) {
                ASSERT_LT(row, c.texts.size());
                EXPECT_EQ(std::string(text, sizeof text), c.texts[row]);
                EXPECT_TRUE(same_bits(number, special('.')));
            }
        }
        EXPECT_EQ(svc::xoclose(h, 0), 0);
    }
}

// A cut of character data is noted once per variable, naming the line of the first.
TEST_F(DataSetsTest, CutsAreNoted) {
    write_file(path("cut.csv"), "t,u\nabcdef,x\nab   ,y\nlonger,z\n");
    write_file(path("cut.resource.json"),
               R"({"schema": {"fields": [{"name": "t", "type": "string", "length": 3},
                                          {"name": "u", "type": "string", "length": 1}]}})");
    const std::vector<Row> rows = read_dataset("LIB", "CUT");
    ASSERT_EQ(rows.size(), 3u);
    // "abcdef" keeps its first 3 characters.
    EXPECT_EQ(std::get<std::string>(rows[0][0]), "abc");
    EXPECT_EQ(std::get<std::string>(rows[1][0]), "ab ");
    auto notes = [&] {
        std::vector<std::string> texts;
        for (const auto& r : standin.log()) texts.push_back(r.text);
        return texts;
    };
    EXPECT_EQ(notes(), std::vector<std::string>{"NOTE: data set LIB.CUT, line 2: values of t are cut to 3 characters"});
    // So is a cell past the longest text a variable holds.
    standin.clear_log();
    write_file(path("long.csv"), "t\nx\n" + std::string(40000, 'y') + "\n");
    const std::vector<Row> long_rows = read_dataset("LIB", "LONG");
    ASSERT_EQ(long_rows.size(), 2u);
    EXPECT_EQ(std::get<std::string>(long_rows[1][0]), std::string(32767, 'y'));
    EXPECT_EQ(notes(),
              std::vector<std::string>{"NOTE: data set LIB.LONG, line 3: values of t are cut to 32767 characters"});
    // A reader's buffer narrower than the variable cuts too.
    standin.clear_log();
    write_file(path("wide.csv"), "t\nab\nabcdef\nabcdefgh\n");
    void* h = open_input("WIDE");
    ASSERT_NE(h, nullptr);
    ReaderBlock block{};
    block.handle = h;
    ASSERT_EQ(svc::xvgeti(h, 3, &block.transfer), 0);
    char narrow[3];
    ASSERT_EQ(svc::xvgetd(block.transfer, 1, 0, narrow, 3, 8, kVariableCharacter, 0), 0);
    while (svc::xybyget(&block) == 0) ASSERT_EQ(svc::xyvget(block.transfer, 0), 0);
    EXPECT_EQ(notes(), std::vector<std::string>{"NOTE: data set LIB.WIDE, line 3: values of t are cut to 3 characters"});
    EXPECT_EQ(svc::xoclose(h, 0), 0);
}

}  // namespace
}  // namespace kalends::test
