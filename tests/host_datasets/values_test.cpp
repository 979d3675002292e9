// Values, attributes and CSV forms survive a write and a read.
#include <bit>
#include <cmath>
#include <limits>

#include "fixture.h"

namespace kalends::test {
namespace {

double special(char letter) {
    const unsigned byte = letter == '_' ? 0xFF : letter == '.' ? 0xFE : 0xFD - static_cast<unsigned>(letter - 'A');
    return std::bit_cast<double>(0xFFFF000000000000ull | (static_cast<uint64_t>(byte) << 40));
}

TEST_F(DataSetsTest, EveryValueKindRoundTrips) {
    std::vector<double> numbers = {0.0,  -0.0, 1.5, -1, 3.141592653589793, 1e300, 5e-324, 0.1, 123456789012345678.0,
                                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    numbers.push_back(special('.'));
    numbers.push_back(special('_'));
    for (char c = 'A'; c <= 'Z'; ++c) numbers.push_back(special(c));
    // Dates: whole days in range are written as ISO dates, others as numbers.
    const std::vector<double> dates = {0, -138061, 6589335, 22263, 0.5, -0.0, 7000000, special('M')};
    const std::vector<double> datetimes = {0, 1923553800, -11928470400.0, 86399, 1.25, special('I')};
    const std::vector<std::string> texts = {"plain",        "a, comma",   "a \"quote\"",   "two\nlines",
                                            "crlf\r\nline", "Ünïcödé ✓", "   leading", ""};
    const std::size_t n = std::max({numbers.size(), dates.size(), datetimes.size(), texts.size()});
    std::vector<Row> rows;
    for (std::size_t i = 0; i < n; ++i) {
        rows.push_back({numbers[i % numbers.size()], dates[i % dates.size()], datetimes[i % datetimes.size()],
                        texts[i % texts.size()]});
    }
    const std::vector<OutVar> vars = {{"x"},
                                      {"d", true, 0, "", "DATE", 9},
                                      {"dt", true, 0, "", "DATETIME", 19},
                                      {"t", false, 20}};
    ASSERT_EQ(write_dataset("LIB", "values", vars, rows), 0);
    const std::vector<Row> back = read_dataset("lib", "VALUES");
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(same_bits(std::get<double>(back[i][k]), std::get<double>(rows[i][k])))
                << std::get<double>(rows[i][k]);
        std::string want = std::get<std::string>(rows[i][3]);
        want.resize(20, ' ');
        EXPECT_EQ(std::get<std::string>(back[i][3]), want);
    }
    // The file itself: ISO dates and datetimes, missing values by their spellings.
    const std::string csv = read_file(path("values.csv"));
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "x,d,dt,t");
    EXPECT_NE(csv.find("1960-01-01,1960-01-01T00:00:00,plain"), std::string::npos);
    EXPECT_NE(csv.find("20000-12-31"), std::string::npos);
    EXPECT_NE(csv.find(",1582-01-01,"), std::string::npos);
    EXPECT_NE(csv.find("\"a \"\"quote\"\"\""), std::string::npos);
    EXPECT_NE(csv.find("\n.Z,"), std::string::npos);
    EXPECT_NE(csv.find("\n._,"), std::string::npos);
    EXPECT_EQ(csv.find("plain "), std::string::npos);  // trailing blanks not written
}

TEST_F(DataSetsTest, AttributesAndLabelsSurviveThroughTheDescriptor) {
    const std::vector<OutVar> vars = {{"_NAME_", false, 32, "Event name"},
                                      {"_STARTDATE_", true, 0, "Start date", "DATE", 9},
                                      {"_LABEL_", false, 256, "Event label"},
                                      {"Amount", true, 0, "", "COMMA", 12}};
    ASSERT_EQ(write_dataset("LIB", "events", vars, {{std::string("XMAS"), 22638.0, std::string("Christmas"), 1.5}},
                            "Event definitions"),
              0);
    const std::string json = read_file(path("events.resource.json"));
    EXPECT_NE(json.find("\"title\": \"Event definitions\""), std::string::npos);
    EXPECT_NE(json.find("\"tabular-data-resource\""), std::string::npos);

    HostOpenBlock b = open_block("LIB", "EVENTS", kOpenInput);
    void* h = nullptr;
    ASSERT_EQ(svc::xoopen(&h, &b), 0);
    DataSetLabel label{};
    ASSERT_EQ(svc::xoinfo(h, kInfoLabel, &label), 0);
    EXPECT_EQ(std::string(label.text, static_cast<std::size_t>(label.length)), "Event definitions");
    EXPECT_EQ(label.text[255], ' ');
    struct Want {
        const char* name;
        int32_t type, length;
        const char* label;
        const char* format;
        int16_t width;
    };
    const Want want[] = {{"_name_", 2, 32, "Event name", "", 0},
                         {"_StartDate_", 1, 8, "Start date", "DATE", 9},
                         {"_LABEL_", 2, 256, "Event label", "", 0},
                         {"AMOUNT", 1, 8, "", "COMMA", 12}};
    for (const Want& w : want) {
        SCOPED_TRACE(w.name);
        int32_t n = 0;
        ASSERT_EQ(svc::xvfind(h, w.name, static_cast<int64_t>(std::strlen(w.name)), &n, 0), 0);
        VariableAttributes a{};
        ASSERT_EQ(svc::xvname(h, n, &a), 0);
        EXPECT_EQ(a.type, w.type);
        EXPECT_EQ(a.length, w.length);
        EXPECT_EQ(std::string(a.label, static_cast<std::size_t>(a.label_length)), w.label);
        EXPECT_EQ(std::string(a.format, static_cast<std::size_t>(a.format_length)), w.format);
        EXPECT_EQ(a.format_width, w.width);
    }
    int32_t n = 7;
    EXPECT_EQ(svc::xvfind(h, "_ENDDATE_", 9, &n, 0), kStatusNoSuchVariable);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(svc::xoclose(h, 0), 0);
}

TEST_F(DataSetsTest, CsvAsSpreadsheetsWriteItReads) {
    // Byte-order mark, CRLF, quoted header names, a quoted field over two
    // lines, a short last row and a trailing empty line; no descriptor.
    write_file(path("sheet.csv"),
               "\xEF\xBB\xBF\"Name\",\"When\",\"Stamp\",\"Value\",\"Code\"\r\n"
               "\"Smith, J\",2024-02-29,2024-02-29T10:30:00,1.5,007\r\n"
               "\"multi\r\nline\",2024-03-01,2024-03-01 00:00,.A,x\r\n"
               "plain,,,-2e3\r\n"
               "\r\n");
    HostOpenBlock b = open_block("lib", "Sheet", kOpenInput);
    void* h = nullptr;
    ASSERT_EQ(svc::xoopen(&h, &b), 0);
    EXPECT_EQ(svc::xoinfo(h, kInfoObservationsExact, nullptr), 3);
    struct Want {
        const char* name;
        int32_t type, length;
        const char* format;
    };
    const Want want[] = {{"Name", 2, 11, ""}, {"When", 1, 8, "DATE"}, {"Stamp", 1, 8, "DATETIME"}, {"Value", 1, 8, ""},
                         {"Code", 2, 3, ""}};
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
    EXPECT_EQ(std::get<double>(rows[0][1]), 23435.0);
    EXPECT_EQ(std::get<double>(rows[0][2]), 23435.0 * 86400 + 10.5 * 3600);
    EXPECT_EQ(std::get<double>(rows[0][3]), 1.5);
    EXPECT_EQ(std::get<std::string>(rows[0][4]), "007");
    EXPECT_EQ(std::get<std::string>(rows[1][0]), "multi\r\nline");
    EXPECT_TRUE(same_bits(std::get<double>(rows[1][3]), special('A')));
    EXPECT_TRUE(is_missing(std::get<double>(rows[2][1])));
    EXPECT_EQ(std::get<double>(rows[2][3]), -2000.0);
    EXPECT_EQ(std::get<std::string>(rows[2][4]), "   ");  // a short row: the rest is missing
}

TEST_F(DataSetsTest, DescriptorTypesWinOverTheCells) {
    write_file(path("typed.csv"), "zip,when,n\n01234,2020-01-01,1\n99,18262,NA\n");
    write_file(path("typed.resource.json"),
               R"({"schema": {"fields": [{"name": "zip", "type": "string", "length": 5},
                                          {"name": "WHEN", "type": "date"}],
                              "missingValues": ["", "NA"]}})");
    const std::vector<Row> rows = read_dataset("LIB", "TYPED");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::get<std::string>(rows[0][0]), "01234");
    EXPECT_EQ(std::get<double>(rows[0][1]), 21915.0);
    EXPECT_EQ(std::get<double>(rows[1][1]), 18262.0);  // a date variable reads a number too
    EXPECT_EQ(std::get<double>(rows[0][2]), 1.0);      // not described: inferred
    EXPECT_TRUE(is_missing(std::get<double>(rows[1][2])));
}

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

    const struct {
        const char* csv;
        const char* message;
    } cases[] = {{"", "no header row"},
                 {"a,a\n1,2\n", "appears twice"},
                 {"my var\n1\n", "not a valid variable name"},
                 {"x\n\"open\n", "not closed"}};
    for (const auto& c : cases) {
        write_file(path("broken.csv"), c.csv);
        const host::OpenedDataSet o = host::open_dataset("lib.broken", host::DataSetAccess::read);
        EXPECT_FALSE(o) << c.csv;
        EXPECT_NE(o.error.find(c.message), std::string::npos) << o.error;
    }
}

}  // namespace
}  // namespace kalends::test
