// Message catalogues, the log, the print services, the trace and the options.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "kalends_test/file_size_limit.h"
#include "call_slot.h"
#include "kalends/datasets.h"
#include "kalends/datasets_abi.h"

namespace kalends {
namespace {

using host::LogRecord;
using host::StandIn;
namespace svc = test::svc;

// This is shorthand for the task handle that the xpmrlog, xpmrstr and option services take as
// their first or last argument.
TaskHandle* task(StandIn& host) { return host.control_block()->task_context->task; }

// xpmlog takes a catalogue, a number and the message's arguments; xpmrlog takes the same after a
// task handle. Each call appends one LogRecord in call order. Where a length precedes a text, as 5
// before locale does, only that many bytes are shown.
TEST(Messages, CatalogueTextsTakeTheirArguments) {
    StandIn host;
    const char locale[] = "EN_USxxxx";
    // This is a blank-padded fixed field with no NUL: message 354 shows it as is, while message
    // 500 is given a length of 7.
    const char name32[] = "MYEVENT                         ";  // a 32-byte field, no NUL in it
    svc::xpmlog(744, 14, "INTFIT", "01JAN1960", "01JAN1960");
    svc::xpmlog(744, 350, "HOLIDAYCOUNT");
    svc::xpmlog(744, 351, "HOLIDAYCOUNT", 5, locale);
    svc::xpmlog(1023, 352, "HOLIDAY", "NOSUCHDAY");
    svc::xpmlog(1023, 353, "HOLIDAY", "NOSUCHDAY", 5, locale);
    svc::xpmlog(1023, 354, "HOLIDAYTEST", name32);
    svc::xpmrlog(task(host), 883, 500, int64_t{7}, name32);
    svc::xpmrlog(task(host), 883, 602, "OTHER");
    svc::xpmrlog(task(host), 883, 3);
    // The 300-byte text checks the 80-byte bound: the log holds at most 77 x's followed by "...",
    // and no run of 257 x's.
    const std::string longtext(300, 'x');
    svc::xpmrlog(task(host), 208, 176, 5, "label", longtext.data(), 256, longtext.data());

    const std::vector<LogRecord>& log = host.log();
    // Ten calls give exactly ten records.
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[0].catalogue, 744);
    EXPECT_EQ(log[0].number, 14);
    EXPECT_NE(log[0].text.find("INTFIT"), std::string::npos);
    EXPECT_NE(log[0].text.find("01JAN1960"), std::string::npos);
    EXPECT_NE(log[1].text.find("HOLIDAYCOUNT"), std::string::npos);
    EXPECT_NE(log[2].text.find("EN_US"), std::string::npos);
    EXPECT_EQ(log[2].text.find("EN_USx"), std::string::npos);  // only the given length
    EXPECT_NE(log[3].text.find("NOSUCHDAY"), std::string::npos);
    EXPECT_EQ(log[4].number, 353);
    EXPECT_NE(log[4].text.find("EN_US"), std::string::npos);
    EXPECT_EQ(log[4].text.find("EN_USx"), std::string::npos);
    EXPECT_NE(log[5].text.find("MYEVENT"), std::string::npos);
    EXPECT_NE(log[6].text.find("MYEVENT "), std::string::npos);
    EXPECT_EQ(log[6].text.find("MYEVENT  "), std::string::npos);  // length 7 only
    EXPECT_NE(log[7].text.find("OTHER"), std::string::npos);
    EXPECT_EQ(log[8].catalogue, 883);
    EXPECT_EQ(log[9].catalogue, 208);
    EXPECT_NE(log[9].text.find("label"), std::string::npos);
    EXPECT_NE(log[9].text.find(std::string(77, 'x') + "..."), std::string::npos);
    EXPECT_EQ(log[9].text.find(std::string(257, 'x')), std::string::npos);
    // No '%' may remain in any text, so every conversion in the catalogue texts was replaced by
    // its argument.
    for (const LogRecord& r : log) EXPECT_EQ(r.text.find('%'), std::string::npos) << r.text;
    host.clear_log();
    EXPECT_TRUE(host.log().empty());
}

// A plug-in's message shows the texts it passes (names read from data sets,
// values of a call) as every message shows outside text: control bytes as
// \xHH (a NUL does not end the line), at most 80 bytes, "..." where cut.
TEST(Messages, TextArgumentsAreBoundedAndEscaped) {
    // Each case clears the log, makes one call and checks the one record it leaves. The text must
    // contain the expected escaped or cut form, stay within 300 bytes and hold no byte below 0x20.
    StandIn host;
    const std::string esc = std::string("E\x1b[31m") + '\0' + "X";  // %T reads past the NUL
    const std::string mega(1000000, 'N');
    // This is 80 bytes in all: 77 kept bytes and the three dots.
    const std::string cut = std::string(77, 'N') + "...";
    struct Case {
        std::function<void()> log;
        std::string shown;
    };
    const Case cases[] = {
        {[&] { svc::xpmrlog(task(host), 883, 304, static_cast<int64_t>(esc.size()), esc.data()); },
         "The event E\\x1B[31m\\x00X is not defined."},
        {[&] { svc::xpmrlog(task(host), 883, 304, static_cast<int64_t>(mega.size()), mega.data()); },
         "The event " + cut + " is not defined."},
        {[&] { svc::xpmlog(1023, 352, "HOLIDAY", "NO\x1b[2JPE"); }, "HOLIDAY: NO\\x1B[2JPE is neither"},
        {[&] { svc::xpmlog(1023, 352, "HOLIDAY", mega.c_str()); }, "HOLIDAY: " + cut + " is neither"},
        {[&] { svc::xpmrlog(task(host), 883, 603, "E\x07\x7F"); }, "the event E\\x07\\x7F could not"},
        {[&] { svc::xpmlog(744, 351, "HOLIDAYCOUNT", 4, "a\tb\n"); }, "for the locale a\\x09b\\x0A:"},
        {[&] {
             // A million-byte value given with its length is still cut to 80 bytes within the
             // message.
             svc::xpmrlog(task(host), 883, 693, int64_t{1}, "E", "_TYPE_", static_cast<int64_t>(mega.size()),
                          mega.data());
         },
         "the unknown _TYPE_ value " + cut + ";"},
    };
    for (const Case& c : cases) {
        host.clear_log();
        c.log();
        ASSERT_EQ(host.log().size(), 1u) << c.shown;
        const std::string& text = host.log()[0].text;
        EXPECT_NE(text.find(c.shown), std::string::npos) << text.substr(0, 300);
        EXPECT_LE(text.size(), 300u);
        // The bytes are compared as unsigned char, so a byte of 0x80 or above does not count as a
        // control byte.
        for (char ch : text) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.shown;
    }
}

// This checks that every message number listed has a non-empty raw text. The lambda returns 0 when
// wkread fails, so a missing message and an empty one both fail EXPECT_GT.
TEST(Messages, EveryNamedMessageHasAText) {
    StandIn host;
    const int numbers883[] = {3,   301, 302, 303, 304, 305, 306, 307, 308, 322, 300, 310, 311, 312, 313,
                              410, 420, 434, 440, 441, 443, 460, 461, 462, 463, 465, 466, 467, 468,
                              469, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 500, 601, 602,
                              603, 608, 673, 674};
    // The raw texts (the fetch services format them with their arguments).
    auto length = [](int32_t catalogue, int32_t number) {
        const char* text = nullptr;
        int64_t n = 0;
        return svc::wkread(catalogue, number, &text, &n) == 0 ? n : 0;
    };
    for (int n : numbers883) EXPECT_GT(length(883, n), 0) << n;
    for (auto [c, n] : {std::pair{744, 14}, {744, 350}, {744, 351}, {1023, 352}, {1023, 353}, {1023, 354}, {208, 176}})
        EXPECT_GT(length(c, n), 0) << c << "/" << n;
}

TEST(Messages, KeywordTextsNameHolidaysSeasonsAndIntervals) {
    StandIn host;
    // xpmstr returns the length it wrote, and 0 for an unknown number, which gives the empty
    // strings below.
    auto word = [&](int32_t n) {
        char buf[64];
        const int64_t len = svc::xpmstr(buf, 64, 883, n, 0);
        return std::string(buf, static_cast<std::size_t>(len));
    };
    // The numbers pair a base with an index: 1200 is MONTH and 1201 to 1212 its seasons, 700-range
    // numbers name the weekdays, and 5353 and 6060 are WK53 and MIN60. Numbers past the last
    // season, such as 1213 and 203, have no text.
    EXPECT_EQ(word(20), "EASTER");
    EXPECT_EQ(word(44), "JUNETEENTHUSPS");
    EXPECT_EQ(word(1201), "JANUARY");
    EXPECT_EQ(word(1212), "DECEMBER");
    EXPECT_EQ(word(701), "SUNDAY");
    EXPECT_EQ(word(707), "SATURDAY");
    EXPECT_EQ(word(402), "SECONDQUARTER");
    EXPECT_EQ(word(5353), "WK53");
    EXPECT_EQ(word(6060), "MIN60");
    EXPECT_EQ(word(202), "SECONDHALF");
    EXPECT_EQ(word(1000), "TENDAY");
    EXPECT_EQ(word(1500), "SEMIMONTH");
    EXPECT_EQ(word(2400), "HOUR");
    EXPECT_EQ(word(3600), "SECOND");
    EXPECT_EQ(word(6000), "MINUTE");
    EXPECT_EQ(word(1200), "MONTH");  // every seasonal interval's name stands at its base
    EXPECT_EQ(word(400), "QTR");
    EXPECT_EQ(word(1213), "");  // no such season
    EXPECT_EQ(word(203), "");
}

// wkread returns a pointer and a length, with no NUL counted in the length.
TEST(Messages, KeywordTextsByPointer) {
    StandIn host;
    const char* text = nullptr;
    int64_t length = -1;
    EXPECT_EQ(svc::wkread(883, 1203, &text, &length), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "MARCH");
    const char* first = text;
    EXPECT_EQ(svc::wkread(883, 5301, &text, &length), 0);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "WK1");
    // The pointer from the first lookup must still read MARCH after a second lookup.
    EXPECT_EQ(std::string(first, 5), "MARCH");  // earlier texts stay valid
    text = nullptr;
    // An unknown number returns a negative status and leaves text null.
    EXPECT_LT(svc::wkread(883, 99999, &text, &length), 0);
    EXPECT_EQ(text, nullptr);
}

// With flag 1, xpmstr cuts the text to the size or blank-fills up to it, and it returns the text's
// own length, not the size. xpmrstr writes the text only. A size of zero or less, or an unknown
// number, returns 0.
TEST(Messages, FetchingRespectsTheBuffer) {
    StandIn host;
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(svc::xpmstr(buf, 4, 883, 1201, 1), 4);  // cut to the size
    EXPECT_EQ(std::string(buf, 5), "JANU#");
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(svc::xpmstr(buf, 10, 883, 701, 1), 6);  // blank fill up to the size
    EXPECT_EQ(std::string(buf, 11), "SUNDAY    #");
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(svc::xpmrstr(task(host), buf, 10, 883, 701), 6);  // no fill, no NUL
    EXPECT_EQ(std::string(buf, 7), "SUNDAY#");
    EXPECT_EQ(svc::xpmstr(buf, 0, 883, 701, 1), 0);
    EXPECT_EQ(svc::xpmstr(buf, -5, 883, 701, 1), 0);
    EXPECT_EQ(svc::xpmstr(buf, 10, 883, 99999, 0), 0);
}

// An unknown message is still logged, and its text names the catalogue and number as "744/999".
TEST(Messages, UnknownMessageIsLoggedAsSuch) {
    StandIn host;
    svc::xpmlog(744, 999, "unused");
    ASSERT_EQ(host.log().size(), 1u);
    EXPECT_EQ(host.log()[0].catalogue, 744);
    EXPECT_EQ(host.log()[0].number, 999);
    EXPECT_NE(host.log()[0].text.find("744/999"), std::string::npos);
}

// xprrlog logs a status word under catalogue 0, in hexadecimal. xpsprn logs printf-style lines,
// where %n stands for a newline and %*s takes its width from the arguments.
TEST(Messages, StatusLogAndPrintedLines) {
    StandIn host;
    svc::xprrlog(0, 0x8001C80Bu);
    svc::xpsprn("%n Current List:");
    svc::xpsprn("%*s required=%d", 5, "ABC", 1);
    svc::xpsprn("error tstweek=%f week=%d", 52.5, 53);
    ASSERT_EQ(host.log().size(), 4u);
    EXPECT_EQ(host.log()[0].catalogue, 0);
    EXPECT_NE(host.log()[0].text.find("0x8001C80B"), std::string::npos);
    EXPECT_EQ(host.log()[1].text, "\n Current List:");
    EXPECT_EQ(host.log()[2].text, "  ABC required=1");
    EXPECT_EQ(host.log()[3].text, "error tstweek=52.500000 week=53");
}

// The status log prints the data-set layer's reason for the status it
// failed with, once; other status words print as they are.
TEST(Messages, StatusLogGivesTheDataSetLayersReason) {
    // This uses a scratch library in a per-process temporary directory with one member, T, whose
    // START column holds numbers.
    StandIn host;
    const auto dir = std::filesystem::temp_directory_path() / ("kalends-status-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "t.csv") << "START,NAME\n1,a\n";
    ASSERT_EQ(host::assign_library("m", dir.string()), "");
    // The open block's libref and member are blank-padded fields with an explicit member length.
    // The lambda fills them, sets minus_one to -1 and asks for input access.
    const auto open = [](const char* libref, const char* member, void** handle) {
        HostOpenBlock block{};
        std::memset(block.libref, ' ', sizeof block.libref);
        std::memcpy(block.libref, libref, std::strlen(libref));
        std::memset(block.member, ' ', sizeof block.member);
        std::memcpy(block.member, member, std::strlen(member));
        block.member_length = static_cast<int16_t>(std::strlen(member));
        block.minus_one = -1;
        block.access = kOpenInput;
        return svc::xoopen(handle, &block);
    };
    void* handle = nullptr;
    const auto status = [](int32_t s) { return static_cast<uint32_t>(s); };
    // The member NOPE does not exist. The first status log below prints the reason, naming the
    // file "nope.csv", and the repeated one adds nothing.
    EXPECT_EQ(open("M", "NOPE", &handle), kStatusDataSetFailed);
    svc::xprrlog(0, status(kStatusDataSetFailed));
    svc::xprrlog(0, status(kStatusDataSetFailed));  // told once: nothing more
    // ZZ is not assigned; this is a new failure, so its reason is printed.
    EXPECT_EQ(open("ZZ", "T", &handle), kStatusDataSetFailed);
    svc::xprrlog(0, status(kStatusDataSetFailed));
    ASSERT_EQ(open("M", "T", &handle), 0);
    int32_t number = 0;
    EXPECT_EQ(svc::xvfind(handle, "BEGIN", 5, &number, 0), kStatusNoSuchVariable);
    // This status did not come from the data-set layer, so it is printed as a bare status word.
    svc::xprrlog(0, 0x8001C80Bu);  // another status: the word
    svc::xprrlog(0, status(kStatusNoSuchVariable));
    void* transfer = nullptr;
    ASSERT_EQ(svc::xvgeti(handle, 3, &transfer), 0);
    char text[4] = {};
    // START holds numbers, so reading it as a character variable fails with a type mismatch, and
    // the next status log gives that reason.
    EXPECT_EQ(svc::xvgetd(transfer, 1, 0, text, 4, 4, kVariableCharacter, 0), kStatusTypeMismatch);
    svc::xprrlog(0, status(kStatusTypeMismatch));
    svc::xvgett(transfer);
    svc::xoclose(handle, 0);
    // There are five lines for six status logs, because the repeated DataSetFailed prints nothing.
    const std::vector<std::string> expected = {
        "ERROR: data set M.NOPE does not exist (\"nope.csv\" in \"" + dir.string() + "\").",
        "ERROR: library ZZ is not assigned.",
        "ERROR: A host service failed with status 0x8001C80B.",
        "ERROR: data set M.T has no variable BEGIN.",
        "ERROR: the variable START of data set M.T is numeric, not a character variable.",
    };
    ASSERT_EQ(host.log().size(), expected.size());
    // The lines are compared in order, each in full.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(host.log()[i].text, expected[i]);
    std::filesystem::remove_all(dir);
}

// A write that fails (here past the file-size limit, with SIGXFSZ ignored
// as the command ignores it) is logged by the data-set layer naming the
// data set and the reason; the status log a writer asks for after the failed
// row, and after the failed close, adds no status word. A later failure
// still gets its own reason, and a bare status its word.
TEST(Messages, AFailedWriteGivesNoStatusWord) {
    // This sets up a one-variable output member, BIG, then writes rows under a 256 KiB file-size
    // limit until a row fails. The loop stops after 400000 rows in any case.
    StandIn host;
    const auto dir = std::filesystem::temp_directory_path() / ("kalends-write-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_EQ(host::assign_library("m", dir.string()), "");
    const auto block = [](const char* member, int32_t access) {
        HostOpenBlock b{};
        std::memset(b.libref, ' ', sizeof b.libref);
        b.libref[0] = 'M';
        std::memset(b.member, ' ', sizeof b.member);
        std::memcpy(b.member, member, std::strlen(member));
        b.member_length = static_cast<int16_t>(std::strlen(member));
        b.minus_one = -1;
        b.access = access;
        return b;
    };
    const auto status = [](int32_t s) { return static_cast<uint32_t>(s); };
    HostOpenBlock out = block("BIG", kOpenOutput);
    void* handle = nullptr;
    ASSERT_EQ(svc::xoopen(&handle, &out), 0);
    void* transfer = nullptr;
    ASSERT_EQ(svc::xvputi(handle, 1, 32, &transfer), 0);
    double x = 0;
    char name[32];
    std::memset(name, ' ', sizeof name);
    name[0] = 'X';
    svc::xvnamei(transfer);
    // The variable X is bound to the address of x; the loop updates x before each xyvput.
    ASSERT_EQ(svc::xvputd(transfer, name, 0, &x, 8, 0, 0), 0);
    ASSERT_EQ(svc::xvpute(transfer), 0);
    int32_t row_status = 0, close_status = 0;
    {
        // The braces end the limit object's lifetime before NOPE is opened.
        const kalends::test::FileSizeLimit limit(256 << 10);
        for (int64_t i = 0; i < 400000 && row_status == 0; ++i) {
            x = static_cast<double>(i) + 0.125;
            row_status = svc::xyvput(transfer, 0);
        }
        // The failed row's reason becomes the first expected line. The extra put and the second
        // status log after it add nothing.
        svc::xprrlog(0, status(row_status));
        svc::xyvput(transfer, 0);
        svc::xprrlog(0, status(row_status));
        // The failed close gets its own reason, the "left as it was" line.
        close_status = svc::xoclose(handle, 0);
        svc::xprrlog(0, status(close_status));
    }
    EXPECT_EQ(row_status, kStatusDataSetFailed);
    EXPECT_EQ(close_status, kStatusDataSetFailed);
    HostOpenBlock in = block("NOPE", kOpenInput);
    // Opening NOPE is a different failure, so its reason is logged once; the two status logs that
    // follow it add nothing beyond that.
    EXPECT_EQ(svc::xoopen(&handle, &in), kStatusDataSetFailed);
    // The same failure logged again (as an engine does when it gives up on
    // what failed) says nothing more.
    svc::xprrlog(0, status(kStatusDataSetFailed));
    svc::xprrlog(0, status(kStatusDataSetFailed));
    // A utility file that cannot be written: its reason, once.
    void* channel = nullptr;
    // A utility channel written in 32 KiB blocks must fail once it passes the 64 KiB limit, which
    // takes at most eight writes.
    ASSERT_EQ(svc::xcopen(&channel, nullptr), 0);
    int32_t channel_status = 0;
    {
        const kalends::test::FileSizeLimit limit(64 << 10);
        const std::vector<char> block(32 << 10, 'x');
        for (int i = 0; i < 8 && channel_status == 0; ++i)
            channel_status = svc::xcwrite(channel, block.data(), static_cast<int64_t>(block.size()));
    }
    EXPECT_EQ(channel_status, kStatusDataSetFailed);
    svc::xprrlog(0, status(channel_status));
    svc::xprrlog(0, status(channel_status));
    svc::xcclose(channel, 0);
    // The expected utility directory follows TMPDIR when it is set and non-empty, and /tmp
    // otherwise.
    const char* tmp = std::getenv("TMPDIR");
    const std::string utility_dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    const std::vector<std::string> expected = {
        "ERROR: data set M.BIG cannot be written: \"big.csv\" in \"" + dir.string() + "\": File too large",
        "ERROR: data set M.BIG cannot be written and is left as it was: \"big.csv\" in \"" + dir.string() +
            "\": File too large",
        "ERROR: data set M.NOPE does not exist (\"nope.csv\" in \"" + dir.string() + "\").",
        "ERROR: a utility file in \"" + utility_dir + "\" cannot be used: File too large",
    };
    // Only the texts are compared, so the catalogue numbers play no part here.
    std::vector<std::string> lines;
    for (const LogRecord& r : host.log()) lines.push_back(r.text);
    EXPECT_EQ(lines, expected);
    std::filesystem::remove_all(dir);
}

TEST(Messages, LogEchoPrintsTheText) {
    StandIn host;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // While set, the echo writes each record's text followed by a newline to the file. It is
    // cleared before the file is read back.
    host.set_log_echo(f);
    svc::xpmlog(744, 350, "HOLIDAYCOUNT");
    host.set_log_echo(nullptr);
    std::rewind(f);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(std::string(line), host.log()[0].text + "\n");
    std::fclose(f);
}

// xpsstr returns the bytes written, not counting any NUL. A NUL follows only if room is left, and
// a capacity of zero or less writes nothing.
TEST(PrintServices, FormatIntoABufferOfGivenCapacity) {
    StandIn host;
    char buf[16];
    struct Case {
        int64_t capacity;
        int64_t written;
        const char* bytes;  // the buffer afterwards (first 8 bytes)
    };
    // "MONTH12." is 8 bytes.
    const Case cases[] = {
        {8, 8, "MONTH12."},           // exactly the text: no NUL
        {10, 8, "MONTH12.\0#"},       // room left: a NUL follows
        {5, 5, "MONTH###"},           // cut
        {0, 0, "########"},
        {-3, 0, "########"},
    };
    for (const Case& c : cases) {
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(svc::xpsstr(buf, c.capacity, "%s%d.", "MONTH", 12), c.written) << c.capacity;
        // Only the capacity-10 case compares 10 bytes, since its expected bytes hold an embedded
        // NUL and a '#'; the other cases compare the first 8.
        const std::size_t n = c.capacity == 10 ? 10 : 8;
        EXPECT_EQ(std::string(buf, n), std::string(c.bytes, n)) << c.capacity;
    }
}

TEST(PrintServices, Conversions) {
    StandIn host;
    char buf[128];
    auto fmt = [&](int64_t n) { return std::string(buf, static_cast<std::size_t>(n)); };
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "%d|%5d|%-5d|%05d|%i", -3, 42, 42, 42, 7)), "-3|   42|42   |00042|7");
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "%ld|%lld|%u|%x|%X|%o", 1L << 40, -(1LL << 40), 4000000000u, 255u, 255u, 8u)),
              "1099511627776|-1099511627776|4000000000|ff|FF|10");
    // h and hh narrow the value: 70000 − 65536 = 4464 and 300 − 256 = 44.
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "%hd|%hhu", 70000, 300)), "4464|44");
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "%.2f|%8.3e|%g|%c|%%", 3.14159, 1234.5, 0.5, 'Q')),
              "3.14|1.234e+03|0.5|Q|%");
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "[%*s][%-*s][%.*s]", 4, "ab", 4, "ab", 2, "abcdef")), "[  ab][ab  ][ab]");
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "[%*d]", -4, 7)), "[7   ]");
    // %T takes an int64 length and then a pointer. A length of 3 shows "abc", while a negative
    // length or a null pointer shows nothing.
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "[%T][%T][%T]", int64_t{3}, "abcdef", int64_t{-1}, "x", int64_t{2},
                              static_cast<const char*>(nullptr))),
              "[abc][][]");
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "%s", static_cast<const char*>(nullptr))), "(null)");
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "a%nb")), "a\nb");
    // A conversion the host does not know stops the reading of arguments.
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "%d %q %d", 1, 2)), "1 %q %d");
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "%ls", L"x")), "%ls");
    EXPECT_EQ(fmt(svc::xpsstr(buf, 128, "tail %")), "tail %");
    const std::string big(1000, 'z');
    char large[1200];
    // The return value counts all 1002 bytes: the 1000 z's and the two brackets.
    EXPECT_EQ(svc::xpsstr(large, 1200, "<%s>", big.c_str()), 1002);
}

// xebug lines go to the trace only, never to the log.
TEST(DebugTrace, IsCapturedAndSilentByDefault) {
    StandIn host;
    svc::xebug("zintnx2: bad intcode=%i", 99);
    svc::xebug("plain");
    ASSERT_EQ(host.trace().size(), 2u);
    EXPECT_EQ(host.trace()[0], "zintnx2: bad intcode=99");
    EXPECT_TRUE(host.log().empty());
    host.clear_trace();
    EXPECT_TRUE(host.trace().empty());
}

TEST(Options, IntervaldsThroughTheOptionText) {
    StandIn host;
    char unused[4];
    int64_t length = -1;
    // xoptcgt returns a pointer to the option's text and sets its length; an unset option gives an
    // empty text of length 0.
    const char* text = svc::xoptcgt("INTERVALDS", unused, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(text, "");

    host.set_intervalds("(myint=lib.x)");
    text = svc::xoptcgt("INTERVALDS", unused, &length);
    EXPECT_EQ(length, 13);
    EXPECT_STREQ(text, "(myint=lib.x)");
    // The caller may upper-case its copy in place; the option is unchanged.
    svc::wzstrup(const_cast<char*>(text), length);
    EXPECT_STREQ(text, "(MYINT=LIB.X)");
    const char* again = svc::xoptcgt("INTERVALDS", unused, &length);
    EXPECT_STREQ(again, "(myint=lib.x)");
    EXPECT_STREQ(text, "(MYINT=LIB.X)");  // an earlier copy stays valid
    EXPECT_EQ(*host.intervalds(), "(myint=lib.x)");
    host.set_intervalds("");
    EXPECT_STREQ(svc::xoptcgt("INTERVALDS", unused, &length), "");
}

// xyrcgef reads the option into a buffer counted in the option pool, at most 256 bytes here, and
// xyrfree releases it. An unset option returns a negative status.
TEST(Options, EventdsIsReadIntoABufferThatIsFreed) {
    StandIn host;
    TaskHandle* t = task(host);
    char* buffer = nullptr;
    int64_t length = -1;
    EXPECT_LT(svc::xyrcgef("EVENTDS", 7, 0, 0, 256, &buffer, &length, 0, t), 0);  // unset

    host.set_eventds("(DEFAULTS)");
    EXPECT_EQ(svc::xyrcgef("EVENTDS", 7, 0, 0, 256, &buffer, &length, 0, t), 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(std::string(buffer, 10), "(DEFAULTS)");
    EXPECT_EQ(host.pool_stats(host.option_pool()).live_blocks, 1);
    svc::xyrfree(t, buffer);
    EXPECT_EQ(host.pool_stats(host.option_pool()).live_blocks, 0);

    // A 300-byte value is cut to the 256-byte limit passed in the call.
    host.set_eventds(std::string(300, 'e'));  // at most the buffer limit
    EXPECT_EQ(svc::xyrcgef("EVENTDS", 7, 0, 0, 256, &buffer, &length, 0, t), 0);
    EXPECT_EQ(length, 256);
    svc::xyrfree(t, buffer);

    // An empty value yields a non-null, NUL-terminated buffer that the pool does not count.
    // Freeing it, twice here, records no pool error.
    host.set_eventds("");  // set but empty: nothing to free
    buffer = nullptr;
    EXPECT_EQ(svc::xyrcgef("EVENTDS", 7, 0, 0, 256, &buffer, &length, 0, t), 0);
    EXPECT_EQ(length, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(host.pool_stats(host.option_pool()).live_blocks, 0);
    svc::xyrfree(t, buffer);  // harmless
    EXPECT_TRUE(host.pool_errors().empty());
    svc::xyrfree(t, buffer + 0);
    char other[4];
    // Freeing a pointer that did not come from the option reader is recorded as exactly one pool
    // error.
    svc::xyrfree(t, other);  // not an option value
    EXPECT_EQ(host.pool_errors().size(), 1u);
}

// Option 4443 reads the year cutoff, which is 1926 by default. Clearing the cutoff makes the read
// fail without touching value, and 4444 names no option.
TEST(Options, YearCutoff) {
    StandIn host;
    TaskHandle* t = task(host);
    double value = 0;
    EXPECT_EQ(svc::xyrn6gf(4443, 0, &value, nullptr, t), 0);
    EXPECT_EQ(value, 1926);
    host.set_year_cutoff(1950);
    EXPECT_EQ(svc::xyrn6gf(4443, 0, &value, nullptr, t), 0);
    EXPECT_EQ(value, 1950);
    host.set_year_cutoff(std::nullopt);
    value = -1;
    EXPECT_LT(svc::xyrn6gf(4443, 0, &value, nullptr, t), 0);
    EXPECT_EQ(value, -1);
    host.set_year_cutoff(1926);
    EXPECT_LT(svc::xyrn6gf(4444, 0, &value, nullptr, t), 0);  // no such option
}

}  // namespace
}  // namespace kalends
