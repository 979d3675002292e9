// Parse trees: the layout the front ends read, checked at the offsets they
// read; value-block chains; the grammar action; zaddlst; the step's pool.
#include <gtest/gtest.h>

#include "fixture.h"
#include "kalends/shell.h"

namespace kalends::test {
namespace {

using jobs::OptionValue;
using jobs::ParseAnchor;
using jobs::StatementNode;

// A grammar action that does what the event engine's does, through zaddlst.
struct ActionLog {
    // Fields of what test_action saw, for checks after the build; each test using it resets it
    // first. This one holds the action steps seen, in order.
    std::vector<int> steps;
    // How many values DATES held at the start of each date group.
    std::vector<int32_t> held_at_group_start;
    int16_t option_number = -1;
    const void* current = nullptr;
} g_action;

// For DATES, builds a kind list with one code per date and a group list with one size per group.
// Step 1 points the anchor's lists at the statement's options named by the record. Step 2 appends
// the group's code and the count held so far. Step 3 replaces those two with the code repeated
// once per date of the group.
int32_t test_action(void*, const ActionToken* tok, const ActionRecord* rec) {
    auto* anchor = const_cast<ParseAnchor*>(reinterpret_cast<const ParseAnchor*>(anchor_from_task()));
    // Records of any other kind are ignored.
    if (rec->kind != kDateAction) return 0;
    g_action.steps.push_back(rec->step);
    g_action.option_number = anchor->option_number;
    g_action.current = anchor->current;
    OptionValue* options = anchor->current->options;
    // held is how many values the option now being read holds so far.
    const int32_t held = jobs::option_count(options[anchor->option_number]);
    if (rec->step == 1) {
        anchor->kind_list = &options[rec->kind_option];
        anchor->group_list = &options[rec->group_option];
    } else if (rec->step == 2) {
        g_action.held_at_group_start.push_back(held);
        for (OptionValue* list : {anchor->kind_list, anchor->group_list}) {
            // Marks both lists as given, with kind 3, before any item goes in.
            list->kind = 3;
            list->set = 1;
        }
        // Packs date kind and sub-kind as kind * 256 + sub_kind, for example 8 * 256 for the date
        // 2000-01-01 in the layout test.
        double code = tok->date_kind * 256.0 + tok->sub_kind;
        double count = held;
        // A failed append is reported through pending_error, which stops the statement at its
        // place.
        if (zaddlst(anchor->kind_list, 8, &code) < 0 || zaddlst(anchor->kind_list, 8, &count) < 0)
            anchor->pending_error = 1016;
    } else if (rec->step == 3) {
        auto* kinds = static_cast<double*>(anchor->kind_list->pointer);
        const int32_t n = jobs::option_count(*anchor->kind_list);
        // The last two entries are the code and held count that step 2 appended.
        double code = kinds[n - 2];
        // Trace for DATES=(2000-01-01 (1 2 3)): the first group starts at 0 and ends with 1 held,
        // size 1; the second starts at 1 and ends at 4, size 3.
        double size = held - kinds[n - 1];
        zaddlst(anchor->group_list, 8, &size);
        // Cutting the count by 2 drops those two entries before the code is appended size times.
        anchor->kind_list->value = static_cast<uint32_t>(n - 2);
        for (int i = 0; i < static_cast<int>(size); ++i) zaddlst(anchor->kind_list, 8, &code);
    }
    return 0;
}

class TreeTest : public JobTest {
protected:
    // Reads the text into an empty job and builds the tree of its last entry; on failure returns
    // null and fills error.
    std::unique_ptr<jobs::StepTree> build(const std::string& text, jobs::BuildError* error) {
        job_ = {};
        EXPECT_EQ(read(text), std::nullopt);
        return jobs::StepTree::build(job_.entries.back(), services_, error);
    }
};

TEST_F(TreeTest, LayoutAtTheDocumentedOffsets) {
    registry_.add(jobs::Procedure{&kTestProcedure, nullptr, &test_action});
    // Resets the log, since g_action outlives each test.
    g_action = {};
    const int64_t pools_before = host_.live_created_pools();
    // Counted so the test can show that the action's lists take no task-pool blocks.
    const int64_t task_blocks = host_.pool_stats(host_.task_pool()).live_blocks;
    jobs::BuildError error;
    auto tree = build("PROC TESTPROC LOCALE=fr STRICT;\n"
                      "DATA IN=lib.a OUT=b DROP;\n"
                      "DEF xmas DATES=(2000-01-01 (1 2 3)) VALUE=2.5 PULSE=month3.2 BEFORE=3 TYPE=TEMPRAMP\n"
                      "    LABEL=\"Christmas\" RULE=MAX KEYS=(easter mine) PERIOD=QTR WEIGHT=7;\n"
                      "NOTE \"no node\";\n"
                      "SELECT (a b c) ALL REQUIRED=1 WEIGHTS=(1 2);\n",
                      &error);
    ASSERT_NE(tree, nullptr) << error.text();
    // Building makes exactly one pool, the step's.
    EXPECT_EQ(host_.live_created_pools(), pools_before + 1);

    const uint8_t* anchor = anchor_from_task();
    ASSERT_EQ(anchor, reinterpret_cast<const uint8_t*>(tree->anchor()));
    // NOTE makes no node, so there are four nodes: PROC, DATA, DEF and SELECT.
    const auto nodes = nodes_from_task();
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0], reinterpret_cast<const uint8_t*>(tree->first()));
    const char* keywords[] = {"TESTPS", "TESTDA", "TESTDE", "TESTS"};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // A keyword field is 32 bytes at offset 0x08: the name, a NUL, then blanks.
        std::string expected(keywords[i]);
        expected.push_back('\0');
        expected.resize(32, ' ');
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(nodes[i] + 0x08), 32), expected) << i;
    }

    // PROC: option 11 text, flags1 0x40.
    const uint8_t* proc = nodes[0];
    EXPECT_EQ(at<uint8_t>(proc, 0x28), 0x40);
    EXPECT_EQ(at<uint8_t>(proc, 0x29), 0);
    // An option's first byte is non-zero once given; the int32 at 8 is the text's length (2 for
    // "fr") and the pointer at 16 its characters.
    EXPECT_NE(at<uint8_t>(option(proc, 11), 0), 0);
    EXPECT_EQ(at<uint8_t>(option(proc, 11), 1), 1);
    EXPECT_EQ(at<int32_t>(option(proc, 11), 8), 2);
    EXPECT_STREQ(at<const char*>(option(proc, 11), 16), "fr");

    // DATA: handles in options 1 and 2 (value slots at 0x20 and 0x38), flags.
    const uint8_t* data = nodes[1];
    // Byte 0x28 is the OR of the settings' flags1: DROP 0x10, OUT 0x20 and IN 0x40.
    EXPECT_EQ(at<uint8_t>(data, 0x28), 0x40 | 0x20 | 0x10);
    // The option array is reached through the pointer at 0x50. Each option takes 24 bytes, with
    // option n at n * 24 and its value 8 bytes in. Option 1 has its flag at 24 and its handle at
    // 0x20; option 2 has them at 48 and 0x38.
    const uint8_t* block = at<const uint8_t*>(data, 0x50);
    EXPECT_EQ(at<void*>(block, 0x20), &services_.handles[0]);
    EXPECT_EQ(at<void*>(block, 0x38), &services_.handles[1]);
    EXPECT_EQ(services_.opened[1].handle, &services_.handles[1]);
    EXPECT_NE(at<uint8_t>(block, 24), 0);
    EXPECT_NE(at<uint8_t>(block, 48), 0);
    ASSERT_EQ(services_.opened.size(), 2u);
    EXPECT_EQ(services_.opened[0].libref, "LIB");
    EXPECT_EQ(services_.opened[0].member, "A");
    EXPECT_EQ(services_.opened[0].mode, jobs::JobServices::Mode::Input);
    // The one-level OUT=b opens with an empty libref.
    EXPECT_EQ(services_.opened[1].libref, "");
    EXPECT_EQ(services_.opened[1].member, "B");
    EXPECT_EQ(services_.opened[1].mode, jobs::JobServices::Mode::Output);

    // DEF.
    const uint8_t* def = nodes[2];
    EXPECT_EQ(at<uint8_t>(def, 0x28), 0x40);
    // The OR of RULE's flags2 (0x02) and BEFORE's (0x08).
    EXPECT_EQ(at<uint8_t>(def, 0x29), 0x08 | 0x02);
    EXPECT_EQ(at<int32_t>(option(def, 1), 8), 1);
    EXPECT_EQ(names(at<const void*>(option(def, 1), 16), 1), std::vector<std::string>{"xmas"});
    // Both groups of DATES land in one array: the day number of 2000-01-01, then 1, 2 and 3.
    EXPECT_EQ(doubles(option(def, 2)), (std::vector<double>{14610, 1, 2, 3}));
    EXPECT_EQ(at<double>(option(def, 3), 8), 2.5);
    const auto* pulse = at<const IntervalDescriptor*>(option(def, 5), 8);
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->code, kIntMonth);
    EXPECT_EQ(pulse->multiplier, 3);
    // The .2 of month3.2 is stored as 1.
    EXPECT_EQ(pulse->shift, 1);
    EXPECT_EQ(pulse->units, 'd');
    EXPECT_EQ(at<const IntervalDescriptor*>(option(def, 12), 8)->code, kIntQtr);
    EXPECT_EQ(at<double>(option(def, 6), 8), 3.0);
    // TYPE=TEMPRAMP stores 4, its place among POINT LS RAMP TEMPRAMP counting from 1.
    EXPECT_EQ(at<double>(option(def, 8), 8), 4.0);
    // The length 9 leaves out the NUL that follows the label.
    EXPECT_EQ(at<int32_t>(option(def, 11), 8), 9);
    const char* label = at<const char*>(option(def, 11), 16);
    EXPECT_EQ(std::string(label, 10), std::string("Christmas\0", 10));
    EXPECT_EQ(at<double>(option(def, 14), 8), 2.0);
    // KEYS writes one number per key to option 15, and the name mine to option 16.
    EXPECT_EQ(doubles(option(def, 15)), (std::vector<double>{20, 19}));
    EXPECT_EQ(names(at<const void*>(option(def, 16), 16), at<int32_t>(option(def, 16), 8)),
              std::vector<std::string>{"mine"});
    EXPECT_EQ(at<double>(option(def, 23), 8), 7.0);
    // Options not given keep a zero first byte.
    for (int absent : {0, 4, 7, 9, 10, 13, 17, 18, 19, 22}) EXPECT_EQ(at<uint8_t>(option(def, absent), 0), 0) << absent;

    // The grammar action: one kind per date, one size per group.
    EXPECT_EQ(g_action.steps, (std::vector<int>{1, 2, 3, 2, 3}));
    EXPECT_EQ(g_action.held_at_group_start, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(g_action.option_number, 2);
    EXPECT_EQ(g_action.current, def);
    // The anchor keeps the two lists at 0x110 and 0x118, as step 1 set them.
    EXPECT_EQ(at<const void*>(anchor, 0x110), option(def, 20));
    EXPECT_EQ(at<const void*>(anchor, 0x118), option(def, 21));
    EXPECT_EQ(at<int16_t>(anchor, 0x18), 0);
    // One code per date: the date is kind 8, and each of 1, 2 and 3 is kind 4; then sizes 1 and 3,
    // one per group.
    EXPECT_EQ(doubles(option(def, 20)), (std::vector<double>{8 * 256, 4 * 256, 4 * 256, 4 * 256}));
    EXPECT_EQ(doubles(option(def, 21)), (std::vector<double>{1, 3}));
    // Their arrays are the step's (zaddlst takes the pool of the option block).
    EXPECT_EQ(host_.pool_stats(host_.task_pool()).live_blocks, task_blocks);

    // SELECT.
    const uint8_t* select = nodes[3];
    EXPECT_EQ(at<uint8_t>(select, 0x28), 0x40);
    EXPECT_EQ(at<int32_t>(option(select, 1), 8), 3);
    EXPECT_EQ(names(at<const void*>(option(select, 1), 16), 3), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(at<double>(option(select, 12), 8), 1.0);
    EXPECT_EQ(doubles(option(select, 15)), (std::vector<double>{1, 2}));

    // The step's memory goes with its pool; the task no longer reaches the tree.
    tree->release();
    EXPECT_EQ(host_.live_created_pools(), pools_before);
    EXPECT_EQ(task_context()->parse_chain, nullptr);
    EXPECT_TRUE(host_.pool_errors().empty());
}

TEST_F(TreeTest, NameChainsSpanBlocks) {
    // 100 names of 6 to 13 bytes (name_0 to name_99 plus 0 to 6 x's), then a quoted 255-byte name,
    // enough to fill several blocks.
    std::string text = "PROC TESTPROC; SELECT (";
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        expected.push_back("name_" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x'));
        text += expected.back() + " ";
    }
    text += "\"" + std::string(255, 'L') + "\");";
    expected.push_back(std::string(255, 'L'));
    jobs::BuildError error;
    auto tree = build(text, &error);
    ASSERT_NE(tree, nullptr) << error.text();
    const uint8_t* o = option(nodes_from_task()[1], 1);
    EXPECT_EQ(at<int32_t>(o, 8), 101);
    EXPECT_EQ(names(at<const void*>(o, 16), 101), expected);
    // Every block: the next block at 8, its last item's index at 24, items from 32.
    int blocks = 0;
    int64_t previous_last = -1;
    // Walks the chain: each block's last index must rise, and its first item is the one after the
    // previous block's last, with its length in the byte at 32.
    for (auto* b = at<const uint8_t*>(o, 16); b != nullptr; b = at<const uint8_t*>(b, 8), ++blocks) {
        const auto last = at<int64_t>(b, 24);
        EXPECT_GT(last, previous_last);
        EXPECT_EQ(b[32], expected[static_cast<std::size_t>(previous_last + 1)].size());
        previous_last = last;
    }
    // The last index is 100, for 101 names.
    EXPECT_EQ(previous_last, 100);
    EXPECT_GT(blocks, 3);
}

TEST_F(TreeTest, BuildFailuresNameTheirPlace) {
    services_.refused.insert("MISSING");
    const struct {
        const char* job;
        const char* error;
    } cases[] = {
        {"PROC TESTPROC;\nDATA IN=lib.missing;", "job.kal:2:6: cannot open lib.missing: no such member"},
        {"OPTIONS INTERVALDS=\"(NOSUCH=lib.x)\";\nPROC TESTPROC;\nDEF x PULSE=NOSUCH;", "job.kal:3:7: unknown interval name: 'NOSUCH'"},
        {"PROC TESTPROC;\nDEF x KEYS=(a \"b\");", "job.kal:2:7: KEYS takes names, not 'b'"},
    };
    // No failure may leave a created pool or a parse chain on the task. The custom NOSUCH passed
    // reading but is unknown once the step is built, and KEYS is refused only here.
    for (const auto& c : cases) {
        jobs::BuildError error;
        const int64_t pools = host_.live_created_pools();
        auto tree = build(c.job, &error);
        EXPECT_EQ(tree, nullptr);
        EXPECT_EQ(error.text(), c.error);
        EXPECT_EQ(host_.live_created_pools(), pools);
        EXPECT_EQ(task_context()->parse_chain, nullptr);
    }
}

// With no action registered, DATES is still written, and option 20 stays unset with a count of 0.
TEST_F(TreeTest, WithoutAnActionDatesAreStillWritten) {
    jobs::BuildError error;
    auto tree = build("PROC TESTPROC; DEF x DATES=2000-01-01T00:00:01;", &error);
    ASSERT_NE(tree, nullptr);
    const uint8_t* def = nodes_from_task()[1];
    EXPECT_EQ(doubles(option(def, 2)), std::vector<double>{14610 * 86400.0 + 1});
    EXPECT_EQ(at<uint8_t>(option(def, 20), 0), 0);
    EXPECT_EQ(at<int32_t>(option(def, 20), 8), 0);
}

TEST_F(TreeTest, ZaddlstGrowsShrinksAndRefuses) {
    // A pool of the caller's, for arrays that must grow within it.
    MemoryPool* pool = xmpoolc(0, 1024, 6);
    OptionValue list{};
    // zaddlst returns the index of the item it appended, growing the array as needed: 0 to 99
    // here.
    for (int i = 0; i < 100; ++i) {
        double v = i;
        ASSERT_EQ(zaddlst(&list, 8, &v), i);
    }
    EXPECT_EQ(jobs::option_count(list), 100);
    std::vector<double> all = doubles(reinterpret_cast<const uint8_t*>(&list));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(all[static_cast<std::size_t>(i)], i);
    // The caller drops two slots and appends again.
    list.value = 98;
    double v = -1;
    EXPECT_EQ(zaddlst(&list, 8, &v), 98);
    EXPECT_EQ(jobs::option_count(list), 99);
    EXPECT_EQ(static_cast<double*>(list.pointer)[98], -1);

    // An array of the caller's pool grows in that pool.
    OptionValue own{};
    own.pointer = pool->allocate(pool, 16, kPoolZeroFilled);
    const auto task_blocks = host_.pool_stats(host_.task_pool()).live_blocks;
    // A null item still takes a slot. Growth past the 16 bytes first allocated comes from pool,
    // not the task pool, and the new slot reads 0.0.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(zaddlst(&own, 8, nullptr), i);
    EXPECT_EQ(host_.pool_stats(host_.task_pool()).live_blocks, task_blocks);
    EXPECT_EQ(static_cast<double*>(own.pointer)[4], 0.0);

    // The next allocation from pool fails, so growing fails and zaddlst returns -1.
    host_.fail_next_allocation(pool);
    OptionValue full = own;
    full.value = 1000;  // beyond the block: it has to grow, and cannot
    EXPECT_EQ(zaddlst(&full, 8, &v), -1);
    // A null list, and an item size of 4, return below -1, apart from the -1 of a failed
    // allocation.
    EXPECT_LT(zaddlst(nullptr, 8, &v), -1);
    EXPECT_LT(zaddlst(&list, 4, &v), -1);

    // An array of the caller's own is taken over with its values.
    OptionValue caller{};
    double mine[2] = {7, 8};
    caller.pointer = mine;
    caller.value = 2;
    // The stack array's values are copied into a new array, and the caller's array is left as it
    // was.
    EXPECT_EQ(zaddlst(&caller, 8, &v), 2);
    EXPECT_NE(caller.pointer, mine);
    EXPECT_EQ(doubles(reinterpret_cast<const uint8_t*>(&caller)), (std::vector<double>{7, 8, -1}));
    EXPECT_EQ(mine[1], 8);
    EXPECT_TRUE(host_.pool_errors().empty());
    xmpoold(pool);
    // list and caller were grown into the task pool, so their arrays are released there.
    host_.task_pool()->release(host_.task_pool(), caller.pointer, 0, 0);
    host_.task_pool()->release(host_.task_pool(), list.pointer, 0, 0);
}

}  // namespace
}  // namespace kalends::test
