// The EVENT walk: statement order, the data and dummy statements with their
// data-set nodes, and the selection statements with their printed list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "kalends/datasets.h"
#include "kalends/datasets_abi.h"
#include "kalends_test/dates.h"
#include "statement_fixture.h"

namespace kalends::test {
namespace {

// A temporary library EVT for the data sets of DATA and dummy statements.
class DataStatementTest : public StatementTest {
protected:
    void SetUp() override {
        StatementTest::SetUp();
        dir_ = (std::filesystem::temp_directory_path() / "kalends-evstmt-XXXXXX").string();
        ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
        ASSERT_EQ(host::assign_library("evt", dir_), "");
    }
    void TearDown() override {
        for (EventList* l : lists_) events::close_data_sets(l);
        host::close_all_datasets();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        StatementTest::TearDown();
    }
    void write(const char* file, const char* text) { std::ofstream(dir_ + "/" + file, std::ios::binary) << text; }
    void* open(const char* name, host::DataSetAccess access) {
        host::OpenedDataSet d = host::open_dataset(name, access);
        EXPECT_TRUE(d) << d.error;
        return d.handle;
    }
    static std::string label_of(void* handle) {
        DataSetLabel l{};
        xoinfo(handle, kInfoLabel, &l);
        return std::string(l.text, static_cast<size_t>(std::max<int16_t>(l.length, 0)));
    }

    std::string dir_;
};

int count_nodes(const DataSetNode* n) {
    int k = 0;
    for (; n != nullptr; n = n->next) ++k;
    return k;
}

std::vector<std::string> printed(const std::vector<host::LogRecord>& log) {
    std::vector<std::string> out;
    for (const host::LogRecord& r : log)
        if (r.catalogue == 0 && r.number == 0) out.push_back(r.text);
    return out;
}

// Data statements come first wherever they stand; definitions, keys and
// selections follow in statement order, then combinations and groups, so a
// combination may name an event defined after the selection. Statements of
// other procedures and unknown letters are passed over.
TEST_F(DataStatementTest, WalkOrder) {
    write("defs.csv", "_NAME_,_STARTDATE_\nZ,2020-03-01\n");
    statement("EVENTDE").names(kOptName, {"A"}).dates({{{day(2020, 1, 1), kEvKindDate}}}, ZTSEVCustom);
    statement("EVENTS").names(kOptName, {"A"}).number(kOptPeriod, 1);
    statement("EVENTG").flags1(kStmtInput).names(kOptName, {"GRP"}).names(kOptSecond, {"X", "B"});
    statement("EVENTDE").names(kOptName, {"B"}).dates({{{day(2020, 2, 1), kEvKindDate}}}, ZTSEVCustom);
    statement("EVENTC").names(kOptName, {"X"}).names(kOptSecond, {"A", "B"});
    statement("SERIES").names(kOptName, {"IGNORED"});
    statement("DATEKEYDE").names(kOptName, {"NOTEVENT"}).dates({{{1, kEvKindObs}}}, ZTSEVCustom);
    statement("EVENTDEX").names(kOptName, {"NOTEITHER"}).dates({{{1, kEvKindObs}}}, ZTSEVCustom);
    statement("EVENTDA").flags1(kStmtInput).pointer(kOptName, open("evt.defs", host::DataSetAccess::read));
    EventList* l = parse_events();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->data_seen, 1);
    EXPECT_EQ(l->input_wanted, 1);
    EXPECT_EQ(names(l), (std::vector<std::string>{"Z", "A", "B", "X", "GRP"}));
    EXPECT_EQ(names(item(l, "X")->members), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(names(item(l, "GRP")->members), (std::vector<std::string>{"X", "B"}));
    EXPECT_EQ(printed(host_.log()), (std::vector<std::string>{"", " Current List:", "A required=1"}));
}

TEST_F(DataStatementTest, DataStatementsMakeTheirNodes) {
    write("defs.csv", "_NAME_,_STARTDATE_\nZ,2020-03-01\n");
    void* in = open("evt.defs", host::DataSetAccess::read);
    void* out = open("evt.out", host::DataSetAccess::write);
    void* dummies = open("evt.dum", host::DataSetAccess::write);
    statement("EVENTDA").flags1(kStmtInput | kStmtOutput | kStmtDropDefaults)
        .pointer(kOptName, in).pointer(kOptSecond, out);
    statement("EVENTDU").flags1(kStmtOutput).pointer(kOptSecond, dummies).text(kOptValue, "TOTAL");
    statement("EVENTDU").flags1(kStmtInput);
    EventList* l = parse_events();
    EXPECT_EQ(l->data_output_wanted, 1);
    EXPECT_EQ(l->input_wanted, 1);
    ASSERT_EQ(count_nodes(l->input_chain), 1);
    ASSERT_EQ(count_nodes(l->data_output_chain), 1);
    EXPECT_EQ(l->input_chain->reader.handle, in);
    const DataSetNode* o = l->data_output_chain;
    EXPECT_EQ(o->reader.handle, out);
    EXPECT_EQ(o->drop_default_columns, 1u);
    EXPECT_EQ(o->flavour, 0u);
    EXPECT_EQ(std::string(o->label.text, static_cast<size_t>(o->label.length)), "Event definitions");
    EXPECT_EQ(label_of(out), "Event definitions");
    // Dummy statements: the output one makes a node with its summary
    // column, the input one only sets its flag.
    EXPECT_EQ(l->dummy_seen, 1);
    EXPECT_EQ(l->dummy_output_wanted, 1);
    EXPECT_EQ(l->dummy_input_wanted, 1);
    ASSERT_EQ(count_nodes(l->dummy_output_chain), 1);
    const DataSetNode* d = l->dummy_output_chain;
    EXPECT_EQ(d->summary, 1u);
    EXPECT_EQ(std::string(d->summary_name, static_cast<size_t>(d->summary_name_length)), "TOTAL");
    EXPECT_EQ(d->drop_default_columns, 0u);
    EXPECT_EQ(label_of(dummies), "Event dummy variables");
    EXPECT_EQ(count_nodes(l->second_input_chain), 0);
    ASSERT_NE(item(l, "Z"), nullptr);
}

// The EVENTDS data sets of a datekey list are opened and read once, whether
// the walk makes the list or is handed one that is still empty.
TEST_F(DataStatementTest, EventdsDataSetsAreReadOnce) {
    write("keys.csv", "_NAME_,_STARTDATE_\nSTOCKTAKE,2020-03-01\n");
    host_.set_eventds(std::string("(evt.keys)"));
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "given list" : "own list");
        EventList* l = given ? ZTSDKParse(keep(ZTSDKNewDatekeyList(nullptr)), nullptr) : parse_datekeys();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(count_nodes(l->input_chain), 1);
        const EventItem* key = item(l, "STOCKTAKE");
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->date_count, 1);
    }
}

// The summary column's name is cut to 32 characters like the other names.
TEST_F(DataStatementTest, ALongSummaryNameIsCut) {
    void* dummies = open("evt.dum", host::DataSetAccess::write);
    const std::string name = "SUMMARY_OF_EVERY_DUMMY_COLUMN_OF_THE_LIST";
    statement("EVENTDU").flags1(kStmtOutput).pointer(kOptSecond, dummies).text(kOptValue, name.c_str());
    EventList* l = parse_events();
    const DataSetNode* d = l->dummy_output_chain;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->summary, 1u);
    ASSERT_EQ(d->summary_name_length, 32);
    EXPECT_EQ(std::string(d->summary_name, 32), name.substr(0, 32));
}

// The exported node makers, called as a host procedure calls them.
TEST_F(DataStatementTest, NodeMakersByChainAndKind) {
    EventList* l = list();
    ZTSEVGetInputDsnF(l, nullptr, 2, nullptr);
    ZTSEVGetInputDsnF(l, nullptr, 3, nullptr);
    EXPECT_EQ(count_nodes(l->second_input_chain), 1);
    EXPECT_EQ(count_nodes(l->input_chain), 0);
    OptionValue block[kStatementOptions] = {};
    uint8_t flags = kStmtDropDefaults;
    ZTSEVGetOutputDsn(l, block, &flags, 3, nullptr);
    ZTSEVGetOutputDsn(l, block, &flags, 2, nullptr);
    EXPECT_EQ(count_nodes(l->dummy_output_chain), 1);
    EXPECT_EQ(l->dummy_output_chain->summary, 0u);
    EXPECT_EQ(l->dummy_output_chain->drop_default_columns, 0u);
    EXPECT_EQ(std::string(l->dummy_output_chain->label.text, 21), "Event dummy variables");
}

TEST_F(StatementTest, NoStatementsStillGiveAList) {
    EventList* l = parse_events();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->item_count, 0);
    EXPECT_EQ(l->data_seen, 0);
    // A list of the caller's is filled, not replaced.
    EventList* mine = list();
    statement("EVENTDE").names(kOptName, {"A"}).dates({{{3, kEvKindObs}}}, ZTSEVCustom);
    EXPECT_EQ(ZTSEVParse(mine, nullptr), mine);
    EXPECT_EQ(names(mine), std::vector<std::string>{"A"});
}

// Selections: undefined names and names selected twice are reported and the
// statement goes on; the chain lasts for the whole walk; all events takes
// every item but combinations and groups.
TEST_F(StatementTest, Selections) {
    statement("EVENTDE").names(kOptName, {"A"}).dates({{{3, kEvKindObs}}}, ZTSEVCustom);
    statement("EVENTDE").names(kOptName, {"B"}).dates({{{4, kEvKindObs}}}, ZTSEVCustom);
    statement("EVENTC").names(kOptName, {"AB"}).names(kOptSecond, {"A", "B"});
    statement("EVENTS").names(kOptName, {"A", "NOSUCH", "a", "christmas"}).number(kOptPeriod, 1).number(kOptLabel, 7);
    statement("EVENTS").flags1(kStmtInput);
    EventList* l = parse_events();
    EXPECT_EQ(texts(883, 304), std::vector<std::string>{"WARNING: The event NOSUCH is not defined."});
    // The second statement selects A again (required now 0), B, and the
    // keyword event christmas made by the first.
    EXPECT_EQ(texts(883, 305), (std::vector<std::string>{"WARNING: The event a is selected more than once.",
                                                           "WARNING: The event A is selected more than once.",
                                                           "WARNING: The event christmas is selected more than once."}));
    EXPECT_EQ(printed(host_.log()),
              (std::vector<std::string>{"", " Current List:", "A required=1", "christmas required=1", "",
                                        " Current List:", "A required=0", "christmas required=0", "B required=0"}));
    EXPECT_EQ(names(l), (std::vector<std::string>{"A", "B", "christmas", "AB"}));
}

// The selection statement's own routine, with the chain of the caller.
TEST_F(StatementTest, SelectionWithValues) {
    EventList* l = list();
    int32_t status = 0;
    ZTSEVNewItem(l, nullptr, "A", kEvClassSimple, &status);
    ZTSEVNewItem(l, nullptr, "B", kEvClassSimple, &status);
    ZTSEVNewItem(l, nullptr, "G", kEvClassComplex, &status);
    auto s = statement("EVENTS").names(kOptName, {"A", "B"}).number(kOptPeriod, 1).number(kOptLabel, 2)
                 .numbers(kOptLocale, {10, 11}).numbers(kOptDatekeyCodes, {20}).numbers(kOptDateKinds, {5.9});
    EventNameNode* chain = nullptr;
    EXPECT_EQ(ZTSEVGetEventQ(s.node(), l, &chain), 0);
    ASSERT_EQ(names(chain), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(chain->option1, 1);
    EXPECT_EQ(chain->option2, 2);
    EXPECT_EQ(chain->value1, 10);
    EXPECT_EQ(chain->value2, 20);
    EXPECT_EQ(chain->value3, 5);
    EXPECT_EQ(chain->next->value1, 11);
    EXPECT_TRUE(is_missing(chain->next->value2));
    EXPECT_EQ(chain->next->value3, 0);
    // All events: the first element of each list for every item; the group is left out.
    auto all = statement("EVENTS").flags1(kStmtInput).numbers(kOptLocale, {10, 11});
    EventNameNode* every = nullptr;
    EXPECT_EQ(ZTSEVGetEventQ(all.node(), l, &every), 0);
    ASSERT_EQ(names(every), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(every->next->value1, 10);
    EXPECT_TRUE(is_missing(every->value2));
    EXPECT_EQ(ZTSEVGetEvent(all.node(), nullptr, &every, nullptr), kEvNoList);
}

// The printed list goes through a format of its own: a name holding
// conversions prints as it stands.
TEST_F(StatementTest, SelectionPrintsNamesAsTheyStand) {
    statement("EVENTDE").names(kOptName, {"a%n%s%d"}).dates({{{3, kEvKindObs}}}, ZTSEVCustom);
    statement("EVENTS").names(kOptName, {"a%n%s%d"});
    parse_events();
    EXPECT_EQ(printed(host_.log()), (std::vector<std::string>{"", " Current List:", "a%n%s%d required=0"}));
}

}  // namespace
}  // namespace kalends::test
