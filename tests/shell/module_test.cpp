// Module records, module entry and the exported names of the test
// deliverable, read through the loader and through dlsym.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <string>

#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends_test/plugin_fixture.h"

namespace {

using kalends::host::Deliverable;
using kalends::host::StandIn;

// "Mon D YYYY": English month, day without a leading zero, four-digit year.
bool build_date_form(const std::string& date) {
    static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    char month[4] = {}, tail = 0;
    int day = 0, year = 0;
    // Exactly three conversions must match; if the fourth, %c, also succeeds, text follows the
    // year and the form is refused.
    if (std::sscanf(date.c_str(), "%3s %d %d%c", month, &day, &year, &tail) != 3) return false;
    // The month must be a whole three-letter entry: a find landing off a multiple of 3 would
    // accept letters spanning two months, such as "anF".
    const auto at = months.find(month);
    const bool month_ok = std::strlen(month) == 3 && at != std::string::npos && at % 3 == 0;
    // Rebuilding the string and comparing it rejects leading zeros and extra spaces that sscanf
    // skips; a day written "05" rebuilds as "5" and no longer matches.
    return month_ok && day >= 1 && day <= 31 && year >= 2000 && year <= 9999 &&
           date == std::string(month) + " " + std::to_string(day) + " " + std::to_string(year);
}

// sym() casts an exported symbol to T*. entry() returns the module entry named "qebtestx", which
// takes a request type and returns a table or null.
class ModuleTest : public kalends::test::PluginTest {
protected:
    void SetUp() override { open({KALENDS_TESTPLUGIN}); }
    template <typename T>
    T* sym(const char* name) {
        return static_cast<T*>(plugin().symbol(name));
    }
    void* (*entry())(int32_t) { return reinterpret_cast<void* (*)(int32_t)>(plugin().symbol("qebtestx")); }
};

TEST_F(ModuleTest, ImageRecord) {
    const auto* image = sym<const ModuleImageInfo>("vi_mcn");
    ASSERT_NE(image, nullptr);
    const char tag[24] = "QOR_Image_Information=";
    // All 24 bytes are compared, so the padding after the tag must be zero too.
    EXPECT_EQ(std::memcmp(image->tag, tag, sizeof tag), 0);
    EXPECT_EQ(image->magic, 0xB0BDEBEDu);
    EXPECT_EQ(image->zero, 0u);
    EXPECT_EQ(image->eight, 8u);
    EXPECT_STREQ(image->release, "0.1");
    EXPECT_TRUE(build_date_form(image->build_date)) << image->build_date;
    // The image record points at the same null-terminated descriptor list that is exported as
    // mcn_pcns.
    EXPECT_EQ(image->descriptors, sym<const ModuleDescriptor* const>("mcn_pcns"));
    ASSERT_NE(image->notice, nullptr);
    EXPECT_GT(std::strlen(image->notice), 0u);
    const char level[8] = "001";
    EXPECT_EQ(std::memcmp(image->level, level, sizeof level), 0);
}

TEST_F(ModuleTest, DescriptorList) {
    const auto* list = sym<const ModuleDescriptor* const>("mcn_pcns");
    ASSERT_NE(list, nullptr);
    const auto* descriptor = sym<const ModuleDescriptor>("pcn_QEBTESTX");
    // The list holds one descriptor, pcn_QEBTESTX, followed by a null end.
    EXPECT_EQ(list[0], descriptor);
    EXPECT_EQ(list[1], nullptr);
    const uint8_t lead[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(descriptor->lead, lead, 8), 0);
    EXPECT_EQ(descriptor->word8, 1024u);
    EXPECT_EQ(descriptor->word16, 1024u);
    const char name[16] = "qebtestx";
    EXPECT_EQ(std::memcmp(descriptor->module_name, name, sizeof name), 0);
    // The descriptor's entry is the exported module entry itself.
    EXPECT_EQ(reinterpret_cast<void*>(descriptor->entry), plugin().symbol("qebtestx"));
    EXPECT_EQ(descriptor->word48, 1u);
    EXPECT_EQ(descriptor->word56, 9683u);
    EXPECT_NE(descriptor->module_word, 0u);
    EXPECT_EQ(descriptor->word72, 15u);
}

// Request 1 allocates one 16-byte block from the module-table pool per call and returns the
// function table. Each row's name is compared over its full 24 bytes, so its padding must be zero.
TEST_F(ModuleTest, FunctionTable) {
    MemoryPool* pool = host_.module_table_pool();
    const auto before = host_.pool_stats(pool);
    auto* table = static_cast<FunctionTable*>(entry()(1));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(host_.pool_stats(pool).live_blocks, before.live_blocks + 1);
    EXPECT_EQ(host_.pool_stats(pool).live_bytes, before.live_bytes + 16);
    ASSERT_EQ(table->count, 2u);
    struct Row {
        const char* name;
        uint16_t min, max;
        uint64_t result, types;
    };
    const Row rows[] = {{"TSTNUM", 1, 3, 0, 0xD1}, {"TSTCHAR", 1, 2, 0x0102, 0x0A}};
    for (int i = 0; i < 2; ++i) {
        const FunctionItem& item = table->items[i];
        char name[24] = {};
        std::strcpy(name, rows[i].name);
        EXPECT_EQ(std::memcmp(item.name, name, sizeof name), 0) << i;
        EXPECT_EQ(item.zero, 0u);
        EXPECT_EQ(item.min_args, rows[i].min);
        EXPECT_EQ(item.max_args, rows[i].max);
        EXPECT_EQ(item.constant42, 0x42u);
        EXPECT_EQ(item.result, rows[i].result);
        EXPECT_EQ(item.arg_types, rows[i].types);
    }
    // The same rows on every request: the table stays in the module.
    auto* again = static_cast<FunctionTable*>(entry()(1));
    // Both tables share one items pointer, so the rows are not copied into the pool block.
    EXPECT_EQ(again->items, table->items);
    // Both blocks are released so the pool ends with as many live blocks as it began with.
    pool->release(pool, table, -1, 4);
    pool->release(pool, again, -1, 4);
    EXPECT_EQ(host_.pool_stats(pool).live_blocks, before.live_blocks);
}

// Request 2 returns count + 1 words: word 0 is null, then each implementation follows in
// function-table order, 3 × 8 = 24 bytes for two functions.
TEST_F(ModuleTest, ImplementationTable) {
    MemoryPool* pool = host_.module_table_pool();
    const auto before = host_.pool_stats(pool);
    auto* words = static_cast<void**>(entry()(2));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(host_.pool_stats(pool).live_bytes, before.live_bytes + 24);  // count + 1 words
    EXPECT_EQ(words[0], nullptr);
    EXPECT_EQ(words[1], plugin().find("TSTNUM")->impl);
    EXPECT_EQ(words[2], plugin().find("TSTCHAR")->impl);
    EXPECT_NE(words[1], words[2]);
    pool->release(pool, words, -1, 4);
}

TEST_F(ModuleTest, OtherRequestTypesAllocateNothing) {
    MemoryPool* pool = host_.module_table_pool();
    const auto before = host_.pool_stats(pool);
    // Request types other than 1 and 2, whether zero, negative or large, return null without
    // touching the pool.
    for (int32_t type : {0, 3, -1, 1000}) EXPECT_EQ(entry()(type), nullptr) << type;
    EXPECT_EQ(host_.pool_stats(pool).allocations, before.allocations);
}

// The buffer is pre-filled with 0xAB so untouched bytes stand out. The record writes exactly 208
// bytes: 17 words, then zeros from byte 136 on. Every word except word 3 must point at a
// terminated string under 4096 bytes.
TEST_F(ModuleTest, VersionRecord) {
    auto* version = reinterpret_cast<void (*)(void*)>(plugin().symbol("qvvercn1"));
    ASSERT_NE(version, nullptr);
    uint8_t buffer[256];
    std::memset(buffer, 0xAB, sizeof buffer);
    version(buffer);
    for (size_t i = 136; i < 208; ++i) EXPECT_EQ(buffer[i], 0) << i;
    for (size_t i = 208; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xAB) << i;
    uint64_t words[17];
    std::memcpy(words, buffer, sizeof words);
    EXPECT_GT(words[3], 1600000000u);  // build time in seconds
    for (int i = 0; i < 17; ++i) {
        if (i == 3) continue;
        ASSERT_NE(words[i], 0u) << i;
        EXPECT_LT(std::strlen(reinterpret_cast<const char*>(words[i])), 4096u) << i;
    }
}

// mcn_main stores its three anchors on every call, not just the first, and returns vi_mcn each
// time. The last call puts the host's anchors back for the rest of the fixture.
TEST_F(ModuleTest, LoadEntryStoresTheAnchorsEveryTime) {
    using LoadEntry = const ModuleImageInfo* (*)(ControlBlock*, void*);
    auto load = reinterpret_cast<LoadEntry>(plugin().symbol("mcn_main"));
    auto* gcb = sym<ControlBlock*>("v_global_gcb_anchor");
    auto* pidb = sym<void*>("v_global_pidb_anchor");
    auto* kernel = sym<KernelHandle*>("Exported_QVHandle");
    EXPECT_EQ(*gcb, host_.control_block());
    EXPECT_EQ(*pidb, host_.pidb_anchor());
    EXPECT_EQ(*kernel, host_.control_block()->kernel);

    ControlBlock other{};
    // A kernel pointer that is non-null and unlike the host's, so the stored handle can be told
    // apart.
    other.kernel = reinterpret_cast<KernelHandle*>(&other);
    int second_anchor = 0;
    EXPECT_EQ(load(&other, &second_anchor), sym<const ModuleImageInfo>("vi_mcn"));
    EXPECT_EQ(*gcb, &other);
    EXPECT_EQ(*pidb, &second_anchor);
    EXPECT_EQ(*kernel, reinterpret_cast<KernelHandle*>(&other));

    other.kernel = nullptr;  // no kernel: a null handle, still the record
    EXPECT_EQ(load(&other, nullptr), sym<const ModuleImageInfo>("vi_mcn"));
    EXPECT_EQ(*kernel, nullptr);
    EXPECT_EQ(*pidb, nullptr);
    load(host_.control_block(), host_.pidb_anchor());
}

// Lists the names nm reports as defined in the dynamic symbol table. Lines without three fields
// are skipped, and a failed popen leaves the set empty, which fails the comparison.
std::set<std::string> exported_names(const std::string& path) {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char address[64], kind[8], name[256];
        if (std::sscanf(line, "%63s %7s %255s", address, kind, name) == 3) names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST_F(ModuleTest, ExportsExactlyTheDeliverableNames) {
    const std::set<std::string> expected = {"mcn_main",         "vi_mcn",           "mcn_pcns",
                                            "qvvercn1",         "v_global_gcb_anchor",
                                            "v_global_pidb_anchor", "Exported_QVHandle",
                                            "rvmissv_struct",   "pcn_QEBTESTX",     "qebtestx"};
    EXPECT_EQ(exported_names(KALENDS_TESTPLUGIN), expected);
    // Names outside the exported set must not resolve either.
    EXPECT_EQ(plugin().symbol("xfmuent"), nullptr);
    EXPECT_EQ(plugin().symbol("wzstrip"), nullptr);
    EXPECT_EQ(plugin().symbol("qektstnum"), nullptr);
}

// The plug-in is copied to a per-process temporary path, because opening the same path twice would
// hand back the image already loaded. The two copies must then hold separate anchors, and running
// the copy's mcn_main must leave the first copy's anchor on the host.
TEST_F(ModuleTest, TwoLoadedDeliverablesShareNoState) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kalends_shell_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path copy = dir / "qebtestx_copy.so";
    fs::copy_file(KALENDS_TESTPLUGIN, copy, fs::copy_options::overwrite_existing);
    std::string error;
    auto second = Deliverable::open(copy.string(), host_, &error);
    ASSERT_NE(second, nullptr) << error;
    auto* first_gcb = sym<ControlBlock*>("v_global_gcb_anchor");
    auto* second_gcb = static_cast<ControlBlock**>(second->symbol("v_global_gcb_anchor"));
    EXPECT_NE(first_gcb, second_gcb);
    ControlBlock other{};
    auto load = reinterpret_cast<const ModuleImageInfo* (*)(ControlBlock*, void*)>(second->symbol("mcn_main"));
    load(&other, nullptr);
    EXPECT_EQ(*second_gcb, &other);
    EXPECT_EQ(*first_gcb, host_.control_block());
    // The copy is dropped before its directory is removed.
    second.reset();
    fs::remove_all(dir);
}

// EXPECT_EXIT runs the block in a child process. With the next module-table allocation failing,
// the module entry must end the process with StandIn::kExitStatus and "code 1016" on stderr. The
// line after the call is printed only if the exit returns.
TEST_F(ModuleTest, ExhaustedModuleTablePoolEndsTheStep) {
    auto module_entry = entry();
    EXPECT_EXIT(
        {
            host_.fail_next_allocation(host_.module_table_pool());
            module_entry(1);
            std::fprintf(stderr, "xexit returned\n");
        },
        ::testing::ExitedWithCode(StandIn::kExitStatus), "code 1016");
}

}  // namespace
