// The services of vectors 212, 48, 39 and 21 as the engines call them.
#include <bit>

#include "datasets_impl.h"
#include "fixture.h"

namespace kalends::test {
namespace {

// The custom-interval table reader: counts, BEGIN/END bound, positioned reads.
TEST_F(DataSetsTest, CountsAndPositionedReads) {
    // Three observations with BEGIN carrying a DATE format of width 9, so BEGIN and END of row k
    // are 10k-9 and 10k-5 (1/5, 11/15, 21/25); these values are checked after each positioned read
    // below.
    ASSERT_EQ(write_dataset("LIB", "T2", {{"BEGIN", true, 0, "", "DATE", 9}, {"END"}, {"SEASON"}},
                            {{1.0, 5.0, 1.0}, {11.0, 15.0, 2.0}, {21.0, 25.0, 3.0}}),
              0);
    // A member with one variable and no rows, used to show that the exact count of an empty input
    // is 0.
    ASSERT_EQ(write_dataset("LIB", "EMPTY", {{"BEGIN"}}, {}), 0);
    void* h = open_input("T2");
    int64_t n = -1;
    // The exact count comes back both as the status and through the pointer; with a null pointer
    // (next calls) only the status carries it.
    EXPECT_EQ(svc::xoinfo(h, kInfoObservationsExact, &n), 3);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(svc::xoinfo(h, kInfoObservations, nullptr), 3);
    void* e = open_input("EMPTY");
    EXPECT_EQ(svc::xoinfo(e, kInfoObservationsExact, nullptr), 0);
    EXPECT_EQ(svc::xoclose(e, 0), 0);

    ReaderBlock block{};
    block.handle = h;
    // Positioned reads go through a transfer that binds variables to caller buffers;
    // `block.transfer` is what `xyvget` later fills the slots from.
    ASSERT_EQ(svc::xvgeti(h, 3, &block.transfer), 0);
    int32_t begin = 0, end = 0;
    // Names are looked up with an explicit length and give 1-based variable numbers used for
    // binding.
    ASSERT_EQ(svc::xvfind(h, "BEGIN", 5, &begin, 0), 0);
    ASSERT_EQ(svc::xvfind(h, "END", 3, &end, 0), 0);
    double slots[2] = {};
    ASSERT_EQ(svc::xvgetd(block.transfer, begin, 0, &slots[0], 8, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvgetd(block.transfer, end, 0, &slots[1], 8, 8, 0, 0), 0);
    char text[32];
    // END is numeric, so binding it to a 32-byte character buffer is refused with a type mismatch
    // rather than converting.
    EXPECT_EQ(svc::xvgetd(block.transfer, end, 0, text, 32, 8, 0, 0), kStatusTypeMismatch);
    // Selection and binding are closed (`xvsele`, then `xvgete`) before any observation is read
    // into the slots.
    ASSERT_EQ(svc::xvsele(h), 0);
    ASSERT_EQ(svc::xvgete(block.transfer), 0);

    // Setting `observation_number` and calling `xopnt` makes the next `xybyget` read that
    // observation; 2 gives BEGIN 11 and END 15.
    block.observation_number = 2;
    ASSERT_EQ(svc::xopnt(&block), 0);
    ASSERT_EQ(svc::xybyget(&block), 0);
    ASSERT_EQ(svc::xyvget(block.transfer, 0), 0);
    EXPECT_EQ(slots[0], 11.0);
    EXPECT_EQ(slots[1], 15.0);
    // kLastObservation positions on row 3 (BEGIN 21); the read after it is end of data and clears
    // `block.observation`.
    block.observation_number = kLastObservation;
    ASSERT_EQ(svc::xopnt(&block), 0);
    ASSERT_EQ(svc::xybyget(&block), 0);
    ASSERT_EQ(svc::xyvget(block.transfer, 0), 0);
    EXPECT_EQ(slots[0], 21.0);
    EXPECT_EQ(svc::xybyget(&block), kStatusEndOfData);
    EXPECT_EQ(block.observation, nullptr);
    // Valid positions run 1..3 here, so 0, one past the end and a negative number are all refused.
    for (int64_t bad : {int64_t{0}, int64_t{4}, int64_t{-7}}) {
        block.observation_number = bad;
        EXPECT_NE(svc::xopnt(&block), 0) << bad;
    }
    // `xofprc` hands back the end-of-data status it was given.
    EXPECT_EQ(svc::xofprc(&block, kStatusEndOfData, 1), kStatusEndOfData);
    // After the transfer is ended with `xvgett`, a further `xyvget` on it reports not open.
    EXPECT_EQ(svc::xvgett(block.transfer), 0);
    EXPECT_EQ(svc::xyvget(block.transfer, 0), kStatusNotOpen);
    EXPECT_EQ(svc::xoclose(h, 0), 0);
    // Closing twice is accepted, but information requests on a closed handle report not open.
    EXPECT_EQ(svc::xoclose(h, 0), 0);
    EXPECT_EQ(svc::xoinfo(h, kInfoObservations, nullptr), kStatusNotOpen);
}

TEST_F(DataSetsTest, InformationItems) {
    ASSERT_EQ(write_dataset("LIB", "info", {{"x"}}, {{1.0}}), 0);
    void* h = open_input("INFO");
    double created = 0, modified = 0;
    EXPECT_EQ(svc::xoinfo(h, kInfoCreated, &created), 0);
    EXPECT_EQ(svc::xoinfo(h, kInfoModified, &modified), 0);
    EXPECT_GT(modified, 2e9);  // seconds since 1960: after 2023
    // Eight guard bytes beyond the area are preset to 0xAB so an overrun shows up in the check
    // below.
    uint8_t area[kInfoArea81Size + 8];
    std::memset(area, 0xAB, sizeof area);
    EXPECT_EQ(svc::xoinfo(h, kInfoArea81, area), 0);
    // The area starts with the libref blank-padded to 8 characters followed by the member name.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 12), "LIB     INFO");
    EXPECT_EQ(area[kInfoArea81Size], 0xAB);  // nothing written past the area
    DataSetLabel label{};
    EXPECT_EQ(svc::xoinfo(h, kInfoLabel, &label), 0);
    // A member written without a label reports a label length of 0.
    EXPECT_EQ(label.length, 0);
    EXPECT_LT(svc::xoinfo(h, kInfoSetLabel, &label), 0);  // inputs take no label
    // An unknown item number is refused.
    EXPECT_LT(svc::xoinfo(h, 99, &label), 0);
    EXPECT_EQ(svc::xoclose(h, 0), 0);
}

// Variables are found by name whatever its case, in an input of many
// columns and in an output whose variables are defined between lookups.
TEST_F(DataSetsTest, VariablesAreFoundByName) {
    std::string csv;
    // The header is Col0..Col2999 and the single row holds 3000 ones, so column ColV is variable
    // V+1.
    for (int v = 0; v < 3000; ++v) csv += (v > 0 ? ",Col" : "Col") + std::to_string(v);
    csv += "\n";
    for (int v = 0; v < 3000; ++v) csv += v > 0 ? ",1" : "1";
    write_member("wide", csv + "\n", nullptr);
    void* in = open_input("WIDE");
    ASSERT_NE(in, nullptr);
    const auto find = [](void* h, const std::string& name) {
        int32_t number = -1;
        const int32_t status = svc::xvfind(h, name.c_str(), static_cast<int64_t>(name.size()), &number, 0);
        return status == 0 ? number : -1;
    };
    // Every seventh column from the last down is looked up in lower case and again in upper case
    // with blanks around the name; both must give V+1.
    for (int v = 2999; v >= 0; v -= 7) {
        EXPECT_EQ(find(in, "col" + std::to_string(v)), v + 1) << v;
        EXPECT_EQ(find(in, " COL" + std::to_string(v) + "  "), v + 1) << v;
    }
    // One past the last column is not found, so `find` yields -1.
    EXPECT_EQ(find(in, "col3000"), -1);
    EXPECT_EQ(svc::xoclose(in, 0), 0);

    HostOpenBlock b = open_block("LIB", "OUT", kOpenOutput);
    void* out = nullptr;
    ASSERT_EQ(svc::xoopen(&out, &b), 0);
    void* tr = nullptr;
    ASSERT_EQ(svc::xvputi(out, 3, 32, &tr), 0);
    double x = 0;
    for (const char* name : {"a", "B", "c"}) {
        // A name is unknown until its `xvputd` has run; right after the first definition "A"
        // already resolves to 1, though later variables are still pending.
        EXPECT_EQ(find(out, name), -1) << name;
        char field[32];
        pad(field, sizeof field, name);
        svc::xvnamei(tr);
        ASSERT_EQ(svc::xvputd(tr, field, 0, &x, 8, 0, 0), 0);
        EXPECT_EQ(find(out, "A"), 1);
    }
    EXPECT_EQ(find(out, "b"), 2);
    EXPECT_EQ(find(out, "C"), 3);
    char again[32];
    pad(again, sizeof again, "b");
    svc::xvnamei(tr);
    // "b" matches the existing "B" regardless of case, so the duplicate definition fails and "B"
    // keeps number 2.
    EXPECT_LT(svc::xvputd(tr, again, 0, &x, 8, 0, 0), 0);  // a name given twice
    EXPECT_EQ(find(out, "B"), 2);
    EXPECT_EQ(svc::xvpute(tr), 0);
    EXPECT_EQ(svc::xoclose(out, 0), 0);
}

TEST_F(DataSetsTest, SeveralHandlesReadOneMemberEachAtItsOwnPlace) {
    std::vector<Row> rows;
    // 3000 observations where x equals the observation number, so every read can be checked
    // against its position.
    for (int i = 1; i <= 3000; ++i) rows.push_back({static_cast<double>(i)});
    ASSERT_EQ(write_dataset("LIB", "many", {{"x"}}, rows), 0);
    void* a = open_input("MANY");
    void* b = open_input("many");
    ReaderBlock ra{}, rb{};
    ra.handle = a;
    rb.handle = b;
    double x = 0;
    // Handle a reads 2500 observations while b reads one; each handle keeps its own position over
    // the same member.
    for (int i = 1; i <= 2500; ++i) ASSERT_EQ(svc::xybyget(&ra), 0);
    ASSERT_EQ(svc::xybyget(&rb), 0);
    EXPECT_EQ(svc::xvget1f(a, 1, &x), 0);
    EXPECT_EQ(x, 2500.0);
    EXPECT_EQ(svc::xvget1f(b, 1, &x), 0);
    EXPECT_EQ(x, 1.0);
    // Rewinding goes back to the first observation; positioning forth and back.
    EXPECT_EQ(svc::xbyrwnd(a, 66), 0);
    ASSERT_EQ(svc::xybyget(&ra), 0);
    EXPECT_EQ(svc::xvget1f(a, 1, &x), 0);
    EXPECT_EQ(x, 1.0);
    // Positions are taken out of order, backward and forward, including 1 and the last one (3000);
    // each read must return x equal to k.
    for (int64_t k : {2999, 1025, 1024, 1, 2048, 3000}) {
        rb.observation_number = k;
        ASSERT_EQ(svc::xopnt(&rb), 0);
        ASSERT_EQ(svc::xybyget(&rb), 0);
        EXPECT_EQ(svc::xvget1f(b, 1, &x), 0);
        EXPECT_EQ(x, static_cast<double>(k));
    }
    // The loop ends positioned on 3000, so the next sequential read is past the end.
    EXPECT_EQ(svc::xybyget(&rb), kStatusEndOfData);
    // `close_all_datasets` closes both handles at once.
    EXPECT_EQ(host::close_all_datasets(), 0);
}

TEST_F(DataSetsTest, ByGroupViewsRewindToTheirGroup) {
    // Two BY groups: east with y 1,2 and west with y 3,4,5; region is character of length 8.
    ASSERT_EQ(write_dataset("LIB", "series", {{"region", false, 8}, {"y"}},
                            {{std::string("east"), 1.0},
                             {std::string("east"), 2.0},
                             {std::string("west"), 3.0},
                             {std::string("west"), 4.0},
                             {std::string("west"), 5.0}}),
              0);
    void* h = open_input("SERIES");
    // An unknown BY variable yields a non-empty error text; an empty string means success.
    EXPECT_NE(host::set_by_groups(h, {"nothere"}), "");
    ASSERT_EQ(host::set_by_groups(h, {"REGION"}), "");
    ReaderBlock block{};
    block.handle = h;
    // With BY groups set, `xybyget` stops at the end of the current group, not of the member, and
    // clears `block.observation` there.
    auto read_group = [&] {
        std::vector<double> ys;
        double y = 0;
        while (svc::xybyget(&block) == 0) {
            EXPECT_EQ(svc::xvget1f(h, 2, &y), 0);
            ys.push_back(y);
        }
        EXPECT_EQ(block.observation, nullptr);
        return ys;
    };
    EXPECT_EQ(read_group(), (std::vector<double>{1, 2}));
    // Rewinding returns to the first observation of the current group, so east is read again
    // rather than the member's first row.
    EXPECT_EQ(svc::xbyrwnd(h, 66), 0);
    EXPECT_EQ(read_group(), (std::vector<double>{1, 2}));
    ASSERT_TRUE(host::next_by_group(h));
    ASSERT_EQ(svc::xybyget(&block), 0);  // one observation of the group read, then rewound
    EXPECT_EQ(svc::xbyrwnd(h, 66), 0);
    EXPECT_EQ(read_group(), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(svc::xbyrwnd(h, 66), 0);
    EXPECT_EQ(read_group(), (std::vector<double>{3, 4, 5}));
    // West is the last group, so no further group follows.
    EXPECT_FALSE(host::next_by_group(h));
    EXPECT_EQ(svc::xoclose(h, 0), 0);
}

// The dummy writer: BY variables copied from the input series and bound to its
// current observation, a time id and a value bound to buffers.
TEST_F(DataSetsTest, CopiedVariablesFollowTheInputObservation) {
    // The input has region (character, length 6, labelled) and date (DATE-formatted) with values 0
    // and 31.
    ASSERT_EQ(write_dataset("LIB", "series", {{"region", false, 6, "Sales region"}, {"date", true, 0, "", "DATE", 9}},
                            {{std::string("east"), 0.0}, {std::string("west"), 31.0}}),
              0);
    void* in = open_input("SERIES");
    HostOpenBlock b = open_block("LIB", "DUMMY", kOpenOutput);
    void* out = nullptr;
    ASSERT_EQ(svc::xoopen(&out, &b), 0);
    void* tr = nullptr;
    // Three output variables: the copied region, then DATE and XMAS bound to `id` and `dummy`.
    ASSERT_EQ(svc::xvputi(out, 3, 32, &tr), 0);
    const int32_t numbers[] = {1};
    // Variable 1 of `in` is copied into the output and takes its value from the input's current
    // observation at each `xyvput`.
    ASSERT_EQ(svc::xvputcv(tr, in, numbers, 1, 0), 0);
    double id = 0, dummy = 0;
    char name[32];
    // The attributes returned by `xvnamei` apply to the next `xvputd`, giving DATE a DATE format
    // of width 9.
    VariableAttributes* a = svc::xvnamei(tr);
    a->format_length = 4;
    std::memcpy(a->format, "DATE", 4);
    a->format_width = 9;
    pad(name, sizeof name, "DATE");
    ASSERT_EQ(svc::xvputd(tr, name, 0, &id, 8, 0, 0), 0);
    svc::xvnamei(tr);
    pad(name, sizeof name, "REGION");
    EXPECT_EQ(svc::xvputd(tr, name, 0, &dummy, 8, 0, 0), kStatusBadName);  // defined twice
    svc::xvnamei(tr);
    pad(name, sizeof name, "XMAS");
    ASSERT_EQ(svc::xvputd(tr, name, 0, &dummy, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvpute(tr), 0);
    ReaderBlock block{};
    block.handle = in;
    while (svc::xybyget(&block) == 0) {
        ASSERT_EQ(svc::xvget1f(in, 2, &id), 0);
        // Dates 0 and 31 give dummies 0 and 1, as the CSV below shows.
        dummy = id > 0 ? 1 : 0;
        ASSERT_EQ(svc::xyvput(tr, 0), 0);
    }
    EXPECT_EQ(svc::xoclose(out, 0), 0);
    // The copied column keeps the input's name "region", and DATE values are written through their
    // format: 0 is 1960-01-01, 31 is 1960-02-01.
    EXPECT_EQ(read_file(path("dummy.csv")), "region,DATE,XMAS\neast,1960-01-01,0\nwest,1960-02-01,1\n");
    void* back = open_input("DUMMY");
    VariableAttributes attr{};
    // Reading the output back shows the copied variable kept the input's type, length 6 and label.
    ASSERT_EQ(svc::xvname(back, 1, &attr), 0);
    EXPECT_EQ(attr.type, kVariableCharacter);
    EXPECT_EQ(attr.length, 6);
    EXPECT_EQ(std::string(attr.label, static_cast<std::size_t>(attr.label_length)), "Sales region");
    EXPECT_EQ(host::close_all_datasets(), 0);
}

// A batch of calls that each open, read and close data sets runs in a store
// of bounded size: closed slots are reused once enough others have closed.
// A handle stays known as closed until then, and an output never copies from
// a reused slot it was not bound to.
TEST_F(DataSetsTest, ClosedDataSetsAreReleased) {
    ASSERT_EQ(write_dataset("LIB", "A", {{"x"}}, {{1.0}}), 0);
    ASSERT_EQ(write_dataset("LIB", "B", {{"z"}, {"y", false, 4}}, {{7.0, std::string("text")}}), 0);
    const host::DataStore& store = host::current_store();
    // Slot count before the loop, the base for the growth bound checked afterwards.
    const std::size_t slots = store.datasets.size();
    // Each iteration opens A, binds and reads one value, closes it, and fails to open a missing
    // member; over 2000 iterations the store may grow by at most kKeptClosed + 2 slots.
    for (int call = 0; call < 2000; ++call) {
        HostOpenBlock b = open_block("LIB", "A", kOpenInput);
        void* h = nullptr;
        ASSERT_EQ(svc::xoopen(&h, &b), 0);
        ReaderBlock block{};
        block.handle = h;
        ASSERT_EQ(svc::xvgeti(h, 1, &block.transfer), 0);
        double x = 0;
        ASSERT_EQ(svc::xvgetd(block.transfer, 1, 0, &x, 8, 8, kVariableNumeric, 0), 0);
        ASSERT_EQ(svc::xybyget(&block), 0);
        ASSERT_EQ(svc::xyvget(block.transfer, 0), 0);
        ASSERT_EQ(x, 1.0);
        ASSERT_EQ(svc::xoclose(h, 0), 0);
        HostOpenBlock missing = open_block("LIB", "NOSUCH", kOpenInput);
        ASSERT_NE(svc::xoopen(&h, &missing), 0);
    }
    EXPECT_LE(store.datasets.size(), slots + host::DataStore::kKeptClosed + 2);

    // Closed, then kept closed while others open and close.
    const host::OpenedDataSet a = host::open_dataset("LIB.A", host::DataSetAccess::read);
    ASSERT_TRUE(a);
    // Output C copies variable 1 of A, so its rows depend on A's current observation.
    const host::OpenedDataSet out = host::open_dataset("LIB.C", host::DataSetAccess::write);
    ASSERT_TRUE(out);
    void* tr = nullptr;
    ASSERT_EQ(svc::xvputi(out.handle, 1, 32, &tr), 0);
    const int32_t first = 1;
    ASSERT_EQ(svc::xvputcv(tr, a.handle, &first, 1, 0), 0);
    ASSERT_EQ(svc::xvpute(tr), 0);
    ReaderBlock block{};
    block.handle = a.handle;
    ASSERT_EQ(svc::xybyget(&block), 0);
    ASSERT_EQ(svc::xyvput(tr, 0), 0);  // x = 1
    ASSERT_EQ(host::close_dataset(a.handle), 0);
    // Opening and closing B exactly kKeptClosed times does not reuse A's slot, so A's handle still
    // has its name and a further close returns 0.
    for (std::size_t k = 0; k < host::DataStore::kKeptClosed; ++k) {
        const host::OpenedDataSet other = host::open_dataset("LIB.B", host::DataSetAccess::read);
        ASSERT_TRUE(other);
        ASSERT_EQ(host::close_dataset(other.handle), 0);
    }
    EXPECT_EQ(host::dataset_name(a.handle), "LIB.A");
    EXPECT_EQ(svc::xoclose(a.handle, 0), 0);
    EXPECT_EQ(svc::xybyget(&block), kStatusNotOpen);
    // Past that, A's slot holds another data set, which the output does not copy from.
    std::vector<host::OpenedDataSet> now_open;
    // Four more opens of B while keeping them open push past the kept-closed allowance, so A's
    // former slot now holds B.
    for (std::size_t k = 0; k < 4; ++k) {
        now_open.push_back(host::open_dataset("LIB.B", host::DataSetAccess::read));
        ReaderBlock b{};
        b.handle = now_open.back().handle;
        ASSERT_EQ(svc::xybyget(&b), 0);
    }
    ASSERT_EQ(svc::xyvput(tr, 0), 0);  // x missing: A is closed
    EXPECT_EQ(host::close_dataset(out.handle), 0);
    // The first row carries 1 from A; the second is missing and written as an empty quoted field.
    EXPECT_EQ(read_file(path("c.csv")), "x\n1\n\"\"\n");  // a missing value in a one-column row
    EXPECT_EQ(host::close_all_datasets(), 0);
}

TEST_F(DataSetsTest, UtilityFilesKeepRecords) {
    HostOpenBlock b{};
    // A utility file has blank libref and member and the type "UTILITY ".
    std::memset(b.libref, ' ', 8);
    std::memset(b.member, ' ', 32);
    std::memcpy(b.type, "UTILITY ", 8);
    b.attributes = 0x84000008u;
    void* ch = nullptr;
    ASSERT_GE(svc::xcopen(&ch, &b), 0);
    // Three records of four doubles, 32 bytes each, written one after another.
    const double column[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    for (const auto& c : column) ASSERT_EQ(svc::xcwrite(ch, c, sizeof c), 0);
    ASSERT_EQ(svc::xcpoint(ch, 0, 0), 0);
    double rec[4];
    for (const auto& c : column) {
        ASSERT_EQ(svc::xcread(ch, rec, sizeof rec), 0);
        EXPECT_EQ(std::memcmp(rec, c, sizeof rec), 0);
    }
    // Reading past the last record returns a positive status whose masked bits equal 0x801, not a
    // failure.
    const int32_t end = svc::xcread(ch, rec, sizeof rec);
    EXPECT_EQ(end & 0x803FFFFF, 0x801);
    EXPECT_GT(end, 0);  // bit 31 clear
    // Seek to a record; a short tail is a failure.
    ASSERT_EQ(svc::xcpoint(ch, 32, 0), 0);
    ASSERT_EQ(svc::xcread(ch, rec, sizeof rec), 0);
    EXPECT_EQ(rec[0], 5.0);
    // Offset 80 leaves only 16 bytes, half a record, and the short read is a failure.
    ASSERT_EQ(svc::xcpoint(ch, 80, 0), 0);
    EXPECT_LT(svc::xcread(ch, rec, sizeof rec), 0);
    // Rewind and prepare rewriting: the file is empty, then written anew.
    ASSERT_EQ(svc::xcpoint(ch, 0, 0), 0);
    // After rewinding, offset -2 empties the file for rewriting, so an immediate read is at end
    // (0x801).
    ASSERT_EQ(svc::xcpoint(ch, -2, 0), 0);
    EXPECT_EQ(svc::xcread(ch, rec, sizeof rec), 0x801);
    ASSERT_EQ(svc::xcwrite(ch, column[2], sizeof column[2]), 0);
    ASSERT_EQ(svc::xcpoint(ch, 0, 0), 0);
    ASSERT_EQ(svc::xcread(ch, rec, sizeof rec), 0);
    EXPECT_EQ(rec[0], 9.0);
    EXPECT_EQ(svc::xcread(ch, rec, sizeof rec), 0x801);
    // A second close succeeds, but writing through the closed channel fails.
    EXPECT_EQ(svc::xcclose(ch, 1), 0);
    EXPECT_EQ(svc::xcclose(ch, 1), 0);
    EXPECT_LT(svc::xcwrite(ch, rec, 8), 0);
}

TEST(NameServices, TwoLevelNamesSplit) {
    host::StandIn standin;
    const struct {
        const char* text;
        int ok;
        const char* first;
        const char* second;
    } cases[] = {{"mylib.dates", 1, "mylib", "dates"},  {"  dates  ", 1, "", "dates"},
                 {"longlibref9.x", 1, "longlibref9", "x"}, {"a.b.c", 0, "", ""},
                 {"lib.", 0, "", ""},                     {"", 0, "", ""},
                 {"lib.1x", 0, "", ""},                   {"lib.a b", 0, "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HostName first{}, second{};
        // `znamdiv` splits a name into a first and second part; a one-level name gives an empty
        // first part, and the outputs are filled only on success.
        const int32_t s = svc::znamdiv(4, c.text, static_cast<int64_t>(std::strlen(c.text)), 0, 2, &first, &second);
        EXPECT_EQ(s == 0, c.ok == 1);
        if (s != 0) continue;
        EXPECT_EQ(std::string(first.text, static_cast<std::size_t>(first.length)), c.first);
        EXPECT_EQ(std::string(second.text, static_cast<std::size_t>(second.length)), c.second);
        // The second part is blank-padded to its 32 characters.
        EXPECT_EQ(second.text[31], ' ');
    }
}

TEST(ListServices, ValueListsShrinkAndGrowAgain) {
    host::StandIn standin;
    // The option area holds an int32 count at offset 8 and a pointer to the double values at
    // offset 16.
    alignas(8) uint8_t option[24] = {};
    for (int i = 0; i < 40; ++i) {
        const double v = i;
        // Each append returns the index the value was stored at, here 0..39.
        ASSERT_EQ(svc::zaddlst(option, 8, const_cast<double*>(&v)), i);
    }
    int32_t count = 0;
    double* values = nullptr;
    std::memcpy(&count, option + 8, 4);
    std::memcpy(&values, option + 16, 8);
    ASSERT_EQ(count, 40);
    EXPECT_EQ(values[39], 39.0);
    // The engine drops a pair by lowering the count, then appends again.
    count -= 2;
    std::memcpy(option + 8, &count, 4);
    const double v = 100;
    // With the count lowered to 38, the append goes to index 38 and returns 38, overwriting the
    // old value there while 37 stays.
    EXPECT_EQ(svc::zaddlst(option, 8, const_cast<double*>(&v)), 38);
    std::memcpy(&values, option + 16, 8);
    EXPECT_EQ(values[38], 100.0);
    EXPECT_EQ(values[37], 37.0);
    // An array the caller made is taken over with its values.
    double mine[2] = {7, 8};
    double* p = mine;
    count = 2;
    std::memcpy(option + 8, &count, 4);
    std::memcpy(option + 16, &p, 8);
    // The caller's two-value array is replaced by a new array holding 7 and 8 with the appended
    // value at index 2.
    EXPECT_EQ(svc::zaddlst(option, 8, const_cast<double*>(&v)), 2);
    std::memcpy(&values, option + 16, 8);
    EXPECT_NE(values, mine);
    EXPECT_EQ(values[0], 7.0);
    EXPECT_EQ(values[2], 100.0);
    // A value size of 4 and a null option area are both refused.
    EXPECT_LT(svc::zaddlst(option, 4, nullptr), 0);
    EXPECT_LT(svc::zaddlst(nullptr, 8, nullptr), 0);
}

TEST(LocaleServices, SessionLocaleIsAnOption) {
    host::StandIn standin;
    TaskHandle* task = standin.control_block()->task_context->task;
    LocaleRecord r{};
    // The default session locale is en_US.
    ASSERT_EQ(svc::wztxgcli(task, &r), 0);
    EXPECT_EQ(std::string(r.name, static_cast<std::size_t>(r.length)), "en_US");
    char field[40];
    std::memset(field, '#', sizeof field);
    int64_t length = 0;
    // The name fills a 32-byte field padded with the given blank, byte 32 is left alone and the
    // returned length is 5.
    ASSERT_EQ(svc::wztxgln(r.id, 0, field, &length, ' '), 0);
    EXPECT_EQ(std::string(field, 32), "en_US" + std::string(27, ' '));
    EXPECT_EQ(field[32], '#');
    EXPECT_EQ(length, 5);
    // An id of -1 is refused.
    EXPECT_LT(svc::wztxgln(-1, 0, field, &length, ' '), 0);
    standin.set_locale("a_locale_name_longer_than_thirty_two");
    ASSERT_EQ(svc::wztxgcli(task, &r), 0);
    EXPECT_EQ(r.length, 32);  // cut to the record's capacity
    EXPECT_LT(svc::wztxgcli(task, nullptr), 0);
}

TEST(MessageServices, FetchedTextsTakeArgumentsWithinTheCapacity) {
    host::StandIn standin;
    TaskHandle* task = standin.control_block()->task_context->task;
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    const char name[] = "XMAS and more";
    // Message 883/441 takes the first 4 bytes of `name`, giving "Dummy variable for XMAS", whose
    // 23 characters are returned without a terminator.
    EXPECT_EQ(svc::xpmrstr(task, buf, 40, 883, 441, int64_t{4}, name), 23);
    EXPECT_EQ(std::string(buf, 24), "Dummy variable for XMAS#");
    std::memset(buf, '#', sizeof buf);
    // With capacity 10 the text is cut to 10 bytes and nothing is written past them.
    EXPECT_EQ(svc::xpmrstr(task, buf, 10, 883, 441, int64_t{4}, name), 10);
    EXPECT_EQ(buf[10], '#');
    // `xpmstr` pads to the 12-byte capacity with the fill character and returns 7, the length of
    // "Time ID".
    EXPECT_EQ(svc::xpmstr(buf, 12, 883, 440, ' '), 7);
    EXPECT_EQ(std::string(buf, 12), "Time ID     ");
    // The print service: %n is a line break, a (length, text) pair stays within its length.
    const char field[4] = {'A', 'B', 'C', 'D'};  // no NUL
    // `%*s` with 3 prints ABC from an unterminated field, `%.*s` with 2 prints AB, and a length of
    // -1 prints nothing.
    svc::xpsprn("[%*s]%n[%.*s][%.*s]", 3, field, 2, field, -1, field);
    EXPECT_EQ(standin.log().back().text, "[ABC]\n[AB][]");
}

TEST(SessionRecord, DoublesCanBeSet) {
    host::StandIn standin;
    const uint8_t* session = standin.control_block()->session;
    double zero = 0, base = 0;
    // The zero-duration double starts out missing.
    std::memcpy(&zero, session + kSessionZeroDuration, 8);
    EXPECT_TRUE(is_missing(zero));
    standin.set_zero_duration_value(-1);
    // Both setters write doubles into the session record at fixed offsets, which are read back
    // directly below.
    standin.set_date_base(21915);
    std::memcpy(&zero, session + kSessionZeroDuration, 8);
    std::memcpy(&base, session + kSessionDateBase, 8);
    EXPECT_EQ(zero, -1.0);
    EXPECT_EQ(base, 21915.0);
}

}  // namespace
}  // namespace kalends::test
