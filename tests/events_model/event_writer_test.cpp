// Event data sets written by the engine and read back: the same events, with
// and without the columns that carry nothing, names-only outputs and the
// items that cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "kalends_test/dates.h"
#include "writer_fixture.h"

#ifdef KALENDS_HOLID
#include "kalends_test/holid_exports.h"
#endif

namespace {

using kalends::test::day;
using kalends::test::fields;
using kalends::test::name;

constexpr char kDefinitions[] =
    "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_STARTDT_,_ENDDT_,_DTINTRVL_,_STARTOBS_,_ENDOBS_,"
    "_OBSINTRVL_,_TYPE_,_VALUE_,_PULSE_,_DUR_BEFORE_,_DUR_AFTER_,_SLOPE_BEF_,_SLOPE_AFT_,_SHIFT_,_TCPARM_,_RULE_,"
    "_PERIOD_,_LABEL_,_LOCALE_\n"
    "BOTH,COMB,PROMO,,,.,,,.,,,,.,,.,,,.,.,,,MAX,.,.,.\n"
    "BOTH,COMB,SALE,,,.,,,.,,,,.,,.,,,.,.,,,MAX,.,.,.\n"
    "PROMO,SIMPLE,.,2020-01-15,2020-04-15,MONTH,,,.,,,,LS,,.,2,,.,.,,,.,.,Spring promotion,en_US\n"
    "PROMO,SIMPLE,.,2021-03-01,,.,,,.,,,,LS,,.,2,,.,.,,,.,.,Spring promotion,en_US\n"
    "SALE,SIMPLE,CHRISTMAS,,,.,,,.,,,,TC,,.,0,3,DECAY,GROWTH,,0.3,.,.,.,.\n"
    "SALE,SIMPLE,EASTER,,,.,,,.,,,,TC,,.,0,3,DECAY,GROWTH,,0.3,.,.,.,.\n"
    "SALE,SIMPLE,.,2020-07-04,,.,,,.,,,,TC,,.,0,3,DECAY,GROWTH,,0.3,.,.,.,.\n"
    "HOURS,SIMPLE,.,,,.,2020-01-01T00:00:00,2020-01-01T09:00:00,HOUR3,,,,.,2.5,.,,,.,.,-1,,MULT,.,.,.\n"
    "OBSEV,,.,,,.,,,.,5,20,5,RAMP,,.,,,.,.,,,.,.,.,.\n"
    "WEEKLY,SIMPLE,.,2020-06-01,,.,,,.,,,,.,,WEEK,,,.,.,,,.,MONTH,.,.\n"
    "XMAS,PREDEF,CHRISTMAS,,,.,,,.,,,,.,,.,,,.,.,1,,.,.,.,.\n"
    "GROUP,COMPLEX,PROMO,,,.,,,.,,,,.,,.,,,.,.,,,.,.,.,.\n"
    "GROUP,COMPLEX,OBSEV,,,.,,,.,,,,.,,.,,,.,.,,,.,.,.,.\n";

std::vector<std::string> datekeys(const EventItem* item) {
    std::vector<std::string> out;
    for (int64_t k = 0; k < item->datekey_count; ++k)
        out.emplace_back(item->datekey_names[k].text, static_cast<size_t>(item->datekey_names[k].length));
    return out;
}

// Two lists hold the same events (in the order the reader's passes give):
// names, classes, dates and their kinds, datekeys, members, effective
// qualifiers, given labels and locales.
void expect_same_events(EventList* a, EventList* b) {
    std::vector<std::string> sorted_a = kalends::test::names(a), sorted_b = kalends::test::names(b);
    std::sort(sorted_a.begin(), sorted_a.end());
    std::sort(sorted_b.begin(), sorted_b.end());
    ASSERT_EQ(sorted_a, sorted_b);
    for (const EventItem* x = a->first; x != nullptr; x = x->next) {
        SCOPED_TRACE(name(x));
        int32_t status = 0;
        const EventItem* y = ZTSEVFindEvent(b, name(x).c_str(), &status);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->event_class, y->event_class);
        ASSERT_EQ(x->date_count, y->date_count);
        for (int64_t i = 0; i < x->date_count; ++i) {
            EXPECT_EQ(x->dates[i], y->dates[i]) << i;
            EXPECT_EQ(std::floor(x->date_kinds[i] / kEvKindScale), std::floor(y->date_kinds[i] / kEvKindScale)) << i;
        }
        EXPECT_EQ(datekeys(x), datekeys(y));
        EXPECT_EQ(kalends::test::names(x->members), kalends::test::names(y->members));
        kalends::test::expect_same_qualifiers(x->effective, y->effective);
        EXPECT_EQ(x->given.label_flag, y->given.label_flag);
        if (x->given.label_flag != 0) {
            EXPECT_EQ(std::string(x->given.label_text, static_cast<size_t>(x->given.label_length)),
                      std::string(y->given.label_text, static_cast<size_t>(y->given.label_length)));
        }
        EXPECT_EQ(x->given.locale_flag, y->given.locale_flag);
        EXPECT_EQ(std::string(x->given.locale, static_cast<size_t>(x->given.locale_length)),
                  std::string(y->given.locale, static_cast<size_t>(y->given.locale_length)));
    }
}

class EventWriter : public kalends::test::WriterTest {
protected:
    // Writes the list's events to LIB EVT's member with the node's flags set by `flags`.
    template <class F>
    void write_events(EventList* l, const char* member, F flags) {
        DataSetNode* out = node(l, &l->data_output_chain, member, kOpenOutput);
        flags(*out);
        EXPECT_EQ(ZTSEVdsout(l, nullptr, nullptr, CopiedVariables{}), 0);
        ZTSEVPutEVData(l, out);
        EXPECT_EQ(xoclose(out->reader.handle, 0), 0);
        out->reader.handle = nullptr;
    }
};

// Every class, every date kind, datekeys, members and qualifiers survive a
// write and a read, with all columns and with only those that carry
// something; a group that is not regular comes back as its dates.
TEST_F(EventWriter, EventsReadBackAsWritten) {
    write("defs.csv", kDefinitions);
    EventList* a = list();
    DataSetNode* in = node(a, &a->input_chain, "defs", kOpenInput);
    ZTSEVdsindata(a);
    ZTSEVGetEVData(a, in);
    const double uneven[] = {day(2020, 1, 1), day(2020, 1, 3), day(2020, 1, 10)};
    ASSERT_EQ(ZTSEVInitSimpleEvent(a, nullptr, "UNEVEN", uneven, 3, kEvKindDate, kalends::test::datekey("."), 0), 0);
    ZTSEVCreateEvents(a, nullptr);
    ASSERT_EQ(a->item_count, 10);
    EXPECT_EQ(host_.log().size(), 0u) << host_.log().front().text;
    write_events(a, "full", [](DataSetNode&) {});
    write_events(a, "small", [](DataSetNode& n) { n.drop_default_columns = 1; });
    EXPECT_EQ(logged(479) + logged(480), 0);
    expect_same_events(a, read_events("full"));
    expect_same_events(a, read_events("small"));

    const std::vector<std::string> full = lines("full");
    EXPECT_EQ(fields(full[0]).size(), 25u);
    // PROMO: a monthly range and a single date; SALE: two datekey rows and a date row.
    int promo = 0, sale_keys = 0, uneven_rows = 0;
    for (const std::string& line : full) {
        const std::vector<std::string> f = fields(line);
        if (f[1] == "PROMO") ++promo;
        if (f[1] == "SALE" && f[3] != ".") ++sale_keys;
        if (f[1] == "UNEVEN") ++uneven_rows;
        if (f[1] == "PROMO" && f[4] == "2020-01-15") {
            EXPECT_EQ(f[5], "2020-04-15");
            EXPECT_EQ(f[6], "MONTH");
            EXPECT_EQ(f[16], "2");   // an effective count of 3 is written as 2
            EXPECT_EQ(f[17], "");    // to the edge: the session's missing value
        }
    }
    EXPECT_EQ(promo, 2);
    EXPECT_EQ(sale_keys, 2);
    EXPECT_EQ(uneven_rows, 3);
    // PROMO 2, SALE 3, HOURS, OBSEV, WEEKLY, XMAS and its CHRISTMAS, BOTH 2, GROUP 2, UNEVEN 3.
    EXPECT_EQ(full.size(), 1u + 2 + 3 + 1 + 1 + 1 + 1 + 1 + 2 + 2 + 3);
    // The data set's label was written.
    EXPECT_NE(read("full.resource.json").find("Event definitions"), std::string::npos);
}

// SIMPLE POINT events with default qualifiers keep only their name and date
// columns; the DATEKEY front end's outputs never hold the columns of types,
// values, slopes and TC parameters.
TEST_F(EventWriter, ColumnsThatCarryNothingAreLeftOut) {
    EventList* l = list();
    const double one[] = {day(2020, 3, 1)};
    const double range[] = {day(2020, 1, 1), day(2020, 2, 1), day(2020, 3, 1)};
    ZTSEVInitSimpleEvent(l, nullptr, "ONE", one, 1, kEvKindDate, kalends::test::datekey("."), 0);
    ZTSEVInitSimpleEvent(l, nullptr, "MONTHLY", range, 3, kEvKindDate, kalends::test::datekey("."), 0);
    ZTSEVCreateEvents(l, nullptr);
    write_events(l, "points", [](DataSetNode& n) { n.drop_default_columns = 1; });
    EXPECT_EQ(lines("points"), (std::vector<std::string>{"_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_",
                                                         "ONE,2020-03-01,,.", "MONTHLY,2020-01-01,2020-03-01,MONTH"}));
    int32_t drop[25] = {};
    DataSetNode datekey_node{};
    datekey_node.flavour = 2;
    ZTSEVSetQualifier(l, "ONE", kEvQualType, kEvTypeLs);
    ZTSEVSetQualifier(l, "ONE", kEvQualValue, 3);
    ZTSEVCreateEvents(l, nullptr);
    ZTSEVCheckMissDataOut(l, &datekey_node, drop);
    EXPECT_EQ(drop[13], 0);  // _TYPE_ carries LS
    write_events(l, "datekeys", [](DataSetNode& n) { n.flavour = 2; });
    const std::vector<std::string> header = fields(lines("datekeys")[0]);
    for (const char* gone : {"_TYPE_", "_VALUE_", "_SLOPE_BEF_", "_SLOPE_AFT_", "_TCPARM_"})
        EXPECT_EQ(std::find(header.begin(), header.end(), gone), header.end()) << gone;
    EXPECT_EQ(header.size(), 20u);
}

// Names only with the predefined datekeys: the predefined holidays first,
// except one that the list defines as a DATEKEY item, then the items.
TEST_F(EventWriter, NamesOnlyWithThePredefinedDatekeys) {
    EventList* l = datekey_list();
    const double one[] = {day(2020, 12, 24)};
    ZTSEVInitSimpleEvent(l, nullptr, "Christmas", one, 1, kEvKindDate, kalends::test::datekey("."), 0);
    l->last->event_class = kEvClassDatekey;
    ZTSEVInitSimpleEvent(l, nullptr, "OFFICE", one, 1, kEvKindDate, kalends::test::datekey("."), 0);
    l->last->event_class = kEvClassDatekey;
    ZTSEVCreateEvents(l, nullptr);
    write_events(l, "names", [](DataSetNode& n) {
        n.names_only = 1;
        n.predefined_datekeys = 1;
        n.flavour = 2;
    });
    const std::vector<std::string> rows = lines("names");
    ASSERT_EQ(rows.size(), 1u + 24 + 2);
    EXPECT_EQ(rows[0], "_LOCALE_,_NAME_,_LABEL_");
    EXPECT_EQ(rows[1], "en_US,EASTER,Easter Sunday");
    for (size_t i = 1; i <= 24; ++i) EXPECT_EQ(rows[i].find("CHRISTMAS"), std::string::npos);
    EXPECT_EQ(rows[25], ".,Christmas,.");
    EXPECT_EQ(rows[26], ".,OFFICE,.");
}

// An event without dates and datekeys and a combination without members
// are reported and left out; the other items are written.
TEST_F(EventWriter, ItemsThatCannotBeWrittenAreReported) {
    EventList* l = list();
    const double one[] = {day(2020, 3, 1)};
    ZTSEVInitSimpleEvent(l, nullptr, "EMPTY", nullptr, 0, kEvKindDate, kalends::test::datekey("."), 0);
    ZTSEVInitSimpleEvent(l, nullptr, "KEPT", one, 1, kEvKindDate, kalends::test::datekey("."), 0);
    ZTSEVInitCombEvent(l, nullptr, "NOBODY", 0, kalends::test::datekey("."));
    write_events(l, "some", [](DataSetNode&) {});
    EXPECT_EQ(logged(479), 1);
    EXPECT_EQ(logged(480), 1);
    const std::vector<std::string> rows = lines("some");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(fields(rows[1])[1], "KEPT");
    bool named = false;
    for (const kalends::host::LogRecord& r : host_.log())
        named = named || (r.number == 479 && r.text.find("EMPTY: this event") != std::string::npos &&
                          r.text.find("EVENT data set") != std::string::npos);
    EXPECT_TRUE(named);
}

#ifdef KALENDS_HOLID
// The writers and utility files through qebholid's own copy of the engine.
class WriterExports : public kalends::test::HolidExportsTest {
protected:
    void SetUp() override {
        open(KALENDS_HOLID);
        dir_ = (std::filesystem::temp_directory_path() / "kalends-evexports-XXXXXX").string();
        ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
        ASSERT_EQ(kalends::host::assign_library("evt", dir_), "");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        HolidExportsTest::TearDown();
    }
    std::string dir_;
};

TEST_F(WriterExports, EveryListedNameIsExported) { EXPECT_EQ(expect_exported(KALENDS_WRITER_EXPORTS), 26); }

// The utility files are closed through their handles; the caller's
// handles are left as they are.
TEST_F(WriterExports, UtilityFilesClosedByTheirHandles) {
    auto* init = fn<decltype(ztinit)>("ztinit");
    auto* term = fn<decltype(ztterm)>("ztterm");
    auto* put = fn<decltype(ztput)>("ztput");
    ASSERT_TRUE(init && term && put);
    const auto open_files = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    const auto before = open_files();
    void* columns = nullptr;
    void* rows = nullptr;
    ASSERT_EQ(init(&columns, &rows), 0);
    double record[2] = {1, 2};
    ASSERT_EQ(put(columns, 2, record), 0);
    void* const kept[] = {columns, rows};
    EXPECT_EQ(term(columns, rows), 0);
    EXPECT_EQ(columns, kept[0]);
    EXPECT_EQ(rows, kept[1]);
    EXPECT_EQ(open_files(), before);
    // Closed: nothing more is written to either.
    EXPECT_EQ(put(columns, 2, record), 2);
    EXPECT_EQ(put(rows, 2, record), 2);
    EXPECT_EQ(term(nullptr, nullptr), 1);
}

TEST_F(WriterExports, EventsWrittenThroughTheDeliverable) {
    auto* new_list = fn<decltype(ZTSEVNewEventList)>("ZTSEVNewEventList");
    auto* init_simple = fn<decltype(ZTSEVInitSimpleEvent)>("ZTSEVInitSimpleEvent");
    auto* create = fn<decltype(ZTSEVCreateEvents)>("ZTSEVCreateEvents");
    auto* info = fn<decltype(ZTSSetDataSetInfo)>("ZTSSetDataSetInfo");
    auto* dsout = fn<decltype(ZTSEVdsout)>("ZTSEVdsout");
    auto* put = fn<decltype(ZTSEVPutEVData)>("ZTSEVPutEVData");
    ASSERT_TRUE(new_list && init_simple && create && info && dsout && put);
    EventList* l = new_list(nullptr);
    const double dates[] = {day(2026, 11, 27)};
    init_simple(l, nullptr, "BLACKFRIDAY", dates, 1, kEvKindDate, kalends::test::datekey("."), 0);
    create(l, nullptr);
    auto* node = static_cast<DataSetNode*>(vmalcp_handler(l->current_pool, sizeof(DataSetNode), kPoolZeroFilled));
    info(node, kalends::test::open_evt("written", kOpenOutput));
    l->data_output_chain = node;
    node->drop_default_columns = 1;
    EXPECT_EQ(dsout(l, nullptr, nullptr, CopiedVariables{}), 0);
    put(l, node);
    ASSERT_EQ(xoclose(node->reader.handle, 0), 0);
    xmpoold(l->pools[0]);
    std::ifstream in(dir_ + "/written.csv");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "_NAME_,_STARTDATE_\nBLACKFRIDAY,2026-11-27\n");
    EXPECT_TRUE(host_.pool_errors().empty());
}
#endif

}  // namespace
