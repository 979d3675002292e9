// The control block, the service vectors and the entry convention.
#include <gtest/gtest.h>

#include <cstring>

#include "call_slot.h"

namespace kalends {
namespace {

using host::StandIn;

TEST(ControlBlock, HoldsTheHostRecords) {
    StandIn host;
    ControlBlock* cb = host.control_block();
    EXPECT_EQ(cb->host_mode, 0);
    ASSERT_NE(cb->task_context, nullptr);
    ASSERT_NE(cb->task_context->task, nullptr);
    // One task pool, reached through the control block and through the task handle.
    EXPECT_EQ(cb->task_pool, cb->task_context->task->task_pool);
    EXPECT_EQ(cb->task_pool, host.task_pool());
    EXPECT_EQ(cb->module_table_pool, host.module_table_pool());
    EXPECT_EQ(cb->task_lifetime_pool, host.task_lifetime_pool());
    EXPECT_NE(cb->module_table_pool, cb->task_pool);
    EXPECT_EQ(cb->kernel, nullptr);
    auto* kernel = reinterpret_cast<KernelHandle*>(&host);
    host.set_kernel_handle(kernel);
    EXPECT_EQ(cb->kernel, kernel);
}

// Reads fixed-offset fields out of the raw session and encoding bytes with memcpy rather than
// casting the byte pointers.
TEST(ControlBlock, SessionRecordAndEncoding) {
    StandIn host;
    ControlBlock* cb = host.control_block();
    uint64_t zero_duration = 0;
    // Both locals start at values other than the expected ones, so a copy that did not happen
    // shows up as a failure.
    double base = -1;
    std::memcpy(&zero_duration, cb->session + kSessionZeroDuration, 8);
    std::memcpy(&base, cb->session + kSessionDateBase, 8);
    EXPECT_EQ(zero_duration, 0xFFFFFE0000000000ull);
    EXPECT_EQ(base, 0.0);
    // Starts at 1 so that the expected null can only come from the copied bytes.
    void* detail = reinterpret_cast<void*>(1);
    std::memcpy(&detail, cb->session_encoding + kEncodingDetail, sizeof detail);
    EXPECT_EQ(detail, nullptr);  // single-byte session
}

// Each case gives a byte and what every table must yield for it: only ASCII letters are folded,
// classed as letters and mapped by the upper and lower tables, and the byte 0xE9 passes through
// every table unchanged.
TEST(ControlBlock, CaseClassAndTranslateTables) {
    StandIn host;
    ControlBlock* cb = host.control_block();
    struct Case {
        unsigned char c;
        unsigned char fold, cls, upper, lower;
    };
    const Case cases[] = {
        {'a', 'A', kClassLetterLower, 'A', 'a'}, {'z', 'Z', kClassLetterLower, 'Z', 'z'},
        {'A', 'A', kClassLetterUpper, 'A', 'a'}, {'Z', 'Z', kClassLetterUpper, 'Z', 'z'},
        {'0', '0', kClassDigit, '0', '0'},       {'9', '9', kClassDigit, '9', '9'},
        {'_', '_', 0, '_', '_'},                 {' ', ' ', 0, ' ', ' '},
        {0xE9, 0xE9, 0, 0xE9, 0xE9},             {'@', '@', 0, '@', '@'},
        {'[', '[', 0, '[', '['},                 {'`', '`', 0, '`', '`'},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.c));
        EXPECT_EQ(cb->case_fold[k.c], k.fold);
        EXPECT_EQ(cb->char_class[k.c], k.cls);
        EXPECT_EQ(cb->translate[4][k.c], k.upper);  // table 2
        EXPECT_EQ(cb->translate[5][k.c], k.lower);  // table 3
        // Tables at indices 2, 3 and 6 leave every byte of these cases as it is.
        for (int t : {2, 3, 6}) EXPECT_EQ(cb->translate[t][k.c], k.c);
    }
}

// The transcoders are found through pointers stored in the transcoder record and each is passed
// itself as its first argument.
TEST(ControlBlock, TranscodersRoundTrip) {
    StandIn host;
    const uint8_t* record = host.control_block()->transcoder_record;
    ASSERT_NE(record, nullptr);
    Transcoder* to_wide = nullptr;
    Transcoder* from_wide = nullptr;
    std::memcpy(&to_wide, record + kTranscoderToWide, sizeof to_wide);
    std::memcpy(&from_wide, record + kTranscoderFromWide, sizeof from_wide);
    ASSERT_NE(to_wide, nullptr);
    ASSERT_NE(from_wide, nullptr);

    const char text[] = "Ab\xE9";
    uint32_t wide[8] = {};
    int64_t written = -1;
    EXPECT_EQ(to_wide->transcode(to_wide, text, 3, wide, sizeof wide, &written, 0), 0);
    // The written count is in bytes: three input bytes become three 32-bit units, 3 × 4 = 12.
    EXPECT_EQ(written, 12);
    EXPECT_EQ(wide[0], uint32_t('A'));
    EXPECT_EQ(wide[2], 0xE9u);
    char back[8] = {};
    EXPECT_EQ(from_wide->transcode(from_wide, wide, 12, back, sizeof back, &written, 0), 0);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(std::string(back, 3), std::string(text, 3));

    // Too little room: what fits is written and the call reports a failure.
    written = -1;
    // Room for 8 bytes holds only two 32-bit units, so written is 8 and the call returns a
    // negative status.
    EXPECT_LT(to_wide->transcode(to_wide, text, 3, wide, 8, &written, 0), 0);
    EXPECT_EQ(written, 8);
}

// The identification word of the last service called holds the vector in its high 32 bits and the
// slot in its low 32: zmdy gives vector 164, slot 11, while wzstrup's 331 has zero in the high
// half.
TEST(ServiceEntry, SlotRecordsItsIdentificationWord) {
    StandIn host;
    EXPECT_EQ(test::svc::zmdy(1, 1, 1960), 0.0);
    EXPECT_EQ(host.last_service_id(), (uint64_t{164} << 32) | 11);
    char buf[4] = {'a', 'b', 'c', 'd'};
    test::svc::wzstrup(buf, 4);
    EXPECT_EQ(host.last_service_id(), uint64_t{331});
    EXPECT_EQ(std::string(buf, 4), "ABCD");
    // A length of 2 lowers only the first two bytes, leaving "CD" upper case.
    test::svc::wzstrlo(buf, 2);
    EXPECT_EQ(std::string(buf, 4), "abCD");
    // A null buffer or a negative length does nothing and leaves the buffer unchanged.
    test::svc::wzstrup(nullptr, 5);  // nothing to do
    test::svc::wzstrup(buf, -1);
    EXPECT_EQ(std::string(buf, 4), "abCD");
}

TEST(ServiceEntry, EveryVectorIsFilledUpToItsHighestSlot) {
    StandIn host;
    ControlBlock* cb = host.control_block();
    // Each pair is a vector index and its highest slot, checked inclusively: vector 0 needs slots
    // 0 to 410 filled.
    const std::pair<int, int> highest[] = {{0, 410}, {4, 65},   {21, 30},  {39, 336}, {40, 303},
                                           {48, 42}, {164, 20}, {206, 6},  {212, 72}};
    for (auto [v, s] : highest) {
        ASSERT_NE(cb->vectors[v], nullptr) << v;
        for (int i = 0; i <= s; ++i) ASSERT_NE(cb->vectors[v][i], nullptr) << v << "/" << i;
    }
}

// Only the first length bytes are parsed, blanks around the number are allowed, and text with
// trailing characters, no digits, inf, nan, hex or an out-of-range exponent fails; on failure the
// output is left at -99.
TEST(TextServices, NumberFromText) {
    StandIn host;
    struct Case {
        const char* text;
        int64_t length;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"2", 1, true, 2},        {" 12 ", 4, true, 12},   {"-3.5", 4, true, -3.5},
        {"+7", 2, true, 7},       {"1e3", 3, true, 1000},  {".5", 2, true, 0.5},
        {"53xyz", 2, true, 53},   // only the given length counts
        {"", 0, false, 0},        {"   ", 3, false, 0},    {"abc", 3, false, 0},
        {"1x", 2, false, 0},      {"1e", 2, false, 0},     {"-", 1, false, 0},
        {"inf", 3, false, 0},     {"nan", 3, false, 0},    {"0x10", 4, false, 0},
        {"1e999", 5, false, 0},   {".", 1, false, 0},      {"1 2", 3, false, 0},
    };
    for (const Case& c : cases) {
        double v = -99;
        const int32_t r = test::svc::wzrlchr(c.text, c.length, 0, nullptr, &v);
        EXPECT_EQ(r == 0, c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
    }
}

TEST(TextServices, FormatNameIsSessionText) {
    StandIn host;
    const char* out = nullptr;
    int64_t length = -1;
    // With a length of 4 the result is the first four bytes of the name, "DATE".
    EXPECT_EQ(test::svc::wztxcm2s("DATE9.", 4, &out, &length), 0);
    EXPECT_EQ(std::string(out, 4), "DATE");
    EXPECT_EQ(length, 4);
}

TEST(ServiceDeathTest, UnimplementedSlotAbortsNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            StandIn host;
            test::slot_fn<void (*)()>(40, 240)();
        },
        "kalends: host service 40/240 is not implemented");
    EXPECT_DEATH(
        {
            StandIn host;
            test::slot_fn<void (*)()>(212, 52)();
        },
        "kalends: host service 212/52 is not implemented");
    EXPECT_DEATH(
        {
            StandIn host;
            test::slot_fn<void (*)()>(0, 0)();
        },
        "kalends: host service 0/0 is not implemented");
}

TEST(ServiceDeathTest, ExitEndsTheProcessWithoutReturning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If xexit returned, the child would exit with status 0 instead of StandIn::kExitStatus and
    // the expectation would fail.
    EXPECT_EXIT(
        {
            StandIn host;
            host.set_log_echo(stdout);
            test::svc::xpmlog(744, 350, "HOLIDAYCOUNT");
            test::svc::xexit(1016, 0);
            std::fprintf(stderr, "returned from xexit\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(StandIn::kExitStatus), "code 1016");
}

// A second StandIn while one is alive dies, and so does asking for the current one when none
// exists.
TEST(ServiceDeathTest, OnlyOneStandInAtATime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            StandIn a;
            StandIn b;
        },
        "already in charge");
    EXPECT_DEATH(StandIn::current(), "no stand-in host");
}

TEST(ServiceEntry, StandInsFollowOneAnother) {
    { StandIn a; }
    StandIn b;
    EXPECT_EQ(&StandIn::current(), &b);
}

}  // namespace
}  // namespace kalends
