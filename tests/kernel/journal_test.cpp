// The kernel binding against the stand-in kernel: journals and their front
// ends, named values, extensions, informats and locales.
#include <bit>
#include <cmath>
#include <cstring>

#include "fixture.h"
#include "kalends/kernel/access.h"

namespace kalends::test {
namespace {

using namespace kalends::kernel;
// Base status number. The holiday, interval and season names sit at fixed offsets from it.
constexpr uint32_t kBase = 0x857FC000u;

std::u32string text_of(const uint32_t* buffer, int64_t length) {
    return std::u32string(buffer, buffer + length);
}

// The text of a status through qvlStatusToBuf, or nullopt when it has none.
std::optional<std::u32string> status_text(MessageJournal* journal, uint32_t status,
                                          int64_t capacity = 32) {
    // Pre-filling with '#' lets the check below prove that nothing was written at or past the
    // returned length. The 64-unit buffer leaves room beyond the default capacity of 32.
    uint32_t buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), uint32_t('#'));
    int64_t length = -1;
    // A nonzero return means the status has no text.
    if (qvlStatusToBuf(journal, status, buffer, capacity, &length) != 0) return std::nullopt;
    EXPECT_LE(length, capacity);
    EXPECT_EQ(buffer[length], uint32_t('#'));
    return text_of(buffer, length);
}

class Journals : public testing::Test {
protected:
    KernelFixture fixture{Mode::WithNls};
};

TEST_F(Journals, HolidayNamesUnderTheirStatusNumbers) {
    MessageJournal* journal = open_journal("HOLIDAYJnl");
    ASSERT_NE(journal, nullptr);
    // Names for status offsets 20 through 44 in order, so offset 20 + i maps to names[i].
    const char32_t* names[25] = {
        U"EASTER", U"THANKSGIVING", U"BOXING", U"CANADA", U"CHRISTMAS", U"FATHERS",
        U"HALLOWEEN", U"USINDEPENDENCE", U"LABOR", U"MEMORIAL", U"MOTHERS", U"NEWYEAR",
        U"THANKSGIVINGCANADA", U"VALENTINES", U"VICTORIA", U"CANADAOBSERVED", U"MLK",
        U"USPRESIDENTS", U"VETERANS", U"VETERANSUSG", U"VETERANSUSPS", U"COLUMBUS",
        U"JUNETEENTH", U"JUNETEENTHUSG", U"JUNETEENTHUSPS"};
    for (uint32_t code = 20; code <= 44; ++code)
        EXPECT_EQ(status_text(journal, kBase + code), names[code - 20]) << code;
    // Offsets just outside 20..44, and status 0, have no text.
    EXPECT_EQ(status_text(journal, kBase + 19), std::nullopt);
    EXPECT_EQ(status_text(journal, kBase + 45), std::nullopt);
    EXPECT_EQ(status_text(journal, 0), std::nullopt);
    // The capacity bounds the copy.
    EXPECT_EQ(status_text(journal, kBase + 32, 8), U"THANKSGI");
    EXPECT_EQ(status_text(journal, kBase + 32, 0), U"");
    release(journal);
    // Releasing the only journal leaves no kernel objects alive.
    EXPECT_EQ(fixture.kernel().live_objects(), 0);
}

TEST_F(Journals, IntervalAndSeasonNames) {
    MessageJournal* journal = open_journal("HOLIDAYJnl");
    ASSERT_NE(journal, nullptr);
    // An interval's name sits at its offset, and its seasons sit at offset + 1 through offset +
    // seasons. For example, MONTH is at 1200, with JANUARY at 1201 and DECEMBER at 1212.
    struct Row {
        uint32_t offset;
        const char32_t* interval;
        int32_t seasons;
        const char32_t* first;
        const char32_t* last;
    };
    const Row rows[] = {
        {1200, U"MONTH", 12, U"JANUARY", U"DECEMBER"},
        {400, U"QTR", 4, U"FIRSTQUARTER", U"FOURTHQUARTER"},
        {700, U"DAY", 7, U"SUNDAY", U"SATURDAY"},
        {1700, U"WEEK", 53, U"WK1", U"WK53"},
        {1900, U"WEEKV", 53, U"WKV1", U"WKV53"},
        {1300, U"R445MON", 12, U"R445M1", U"R445M12"},
        {1350, U"R454MON", 12, U"R454M1", U"R454M12"},
        {1400, U"R544MON", 12, U"R544M1", U"R544M12"},
        {370, U"R445QTR", 4, U"R445Q1", U"R445Q4"},
        {380, U"R454QTR", 4, U"R454Q1", U"R454Q4"},
        {390, U"R544QTR", 4, U"R544Q1", U"R544Q4"},
        {800, U"HOUR", 24, U"HR1", U"HR24"},
        {600, U"MINUTE", 60, U"MIN1", U"MIN60"},
        {1600, U"SECOND", 60, U"SEC1", U"SEC60"},
        {1000, U"TENDAY", 36, U"TD1", U"TD36"},
        {1500, U"SEMIMONTH", 24, U"SM1", U"SM24"},
        {200, U"SEMIYEAR", 2, U"FIRSTHALF", U"SECONDHALF"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(status_text(journal, kBase + row.offset), row.interval);
        EXPECT_EQ(status_text(journal, kBase + row.offset + 1), row.first);
        EXPECT_EQ(status_text(journal, kBase + row.offset + row.seasons), row.last);
        // Every season has a name, and none begins with its interval's name
        // (a name that does is never compared with that interval's seasons).
        for (int32_t k = 1; k <= row.seasons; ++k) {
            auto name = status_text(journal, kBase + row.offset + k);
            ASSERT_TRUE(name.has_value()) << row.offset + k;
            EXPECT_FALSE(name->starts_with(std::u32string_view(row.interval)))
                << std::string(name->begin(), name->end());
        }
    }
    // 1213 is one past December, and 2400 lies past every row.
    EXPECT_EQ(status_text(journal, kBase + 1213), std::nullopt);
    EXPECT_EQ(status_text(journal, kBase + 2400), std::nullopt);
    release(journal);
}

TEST_F(Journals, FrontEndsPassTheirArgumentsThrough) {
    MessageJournal* journal = open_journal("HOLIDAYJnl");
    ASSERT_NE(journal, nullptr);
    uint32_t buffer[32];
    int64_t length = 0;
    // The message key is the status number written as text; 0x857FC018 is kBase + 24, which is
    // names[4].
    Wide key = W(U"0x857FC018");
    ASSERT_EQ(qvlMessageToBuf(journal, key.data(), len(key), buffer, 32, &length), 0);
    EXPECT_EQ(text_of(buffer, length), U"CHRISTMAS");
    // Decimal keys are read too; this one is kBase + 20, which is names[0].
    Wide decimal = W(U"2239741972");  // 0x857FC014
    ASSERT_EQ(qvlMessageToBuf(journal, decimal.data(), len(decimal), buffer, 32, &length), 0);
    EXPECT_EQ(text_of(buffer, length), U"EASTER");
    Wide bad = W(U"0xZZ");
    EXPECT_NE(qvlMessageToBuf(journal, bad.data(), len(bad), buffer, 32, &length), 0);

    // kBase + 36 is names[16], MLK, which is written with the number 2 into the kernel's journal
    // log.
    EXPECT_EQ(qvlStatusToJnl(journal, 2, kBase + 36), 0);
    EXPECT_EQ(qvlMessageToJnl(journal, 1, key.data(), len(key)), 0);
    // kBase + 1 has no text, so this write fails and adds no log line, which leaves exactly two
    // lines.
    EXPECT_NE(qvlStatusToJnl(journal, 2, kBase + 1), 0);
    const auto& log = fixture.kernel().journal_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "HOLIDAYJnl 2: MLK");
    EXPECT_EQ(log[1], "HOLIDAYJnl 1: CHRISTMAS");

    uint32_t locale[8];
    int64_t locale_length = 0;
    EXPECT_EQ(qvlGetLocale(journal, locale, int64_t{8}, &locale_length), 0);
    EXPECT_EQ(text_of(locale, locale_length), U"en_US");
    // A capacity of 2 truncates en_US to two units, and the call still returns 0.
    EXPECT_EQ(qvlGetLocale(journal, locale, int64_t{2}, &locale_length), 0);
    EXPECT_EQ(locale_length, 2);
    release(journal);
    EXPECT_EQ(fixture.kernel().live_objects(), 0);
}

TEST_F(Journals, FrontEndsRefuseANullJournal) {
    uint32_t buffer[4];
    int64_t length = 0;
    // Each front end returns kStatusUnsupported for a null journal, even when null buffers or keys
    // are passed alongside it.
    EXPECT_EQ(qvlStatusToBuf(nullptr, kBase + 20, buffer, 4, &length), kStatusUnsupported);
    EXPECT_EQ(qvlMessageToBuf(nullptr, nullptr, 0, buffer, 4, &length), kStatusUnsupported);
    EXPECT_EQ(qvlMessageToJnl(nullptr, 0, nullptr, 0), kStatusUnsupported);
    EXPECT_EQ(qvlStatusToJnl(nullptr, 0, kBase + 20), kStatusUnsupported);
    EXPECT_EQ(qvlGetLocale(nullptr), kStatusUnsupported);
}

TEST_F(Journals, OnlyKnownJournalsOpen) {
    EXPECT_EQ(open_journal("NOSUCHJnl"), nullptr);
    EXPECT_EQ(fixture.kernel().live_objects(), 0);
    // A wrong options block is refused.
    auto* kernel = Exported_QVHandle;
    // A zero-filled options block passed with size 0 makes the kernel's open operation return null
    // for a journal that otherwise opens.
    uint8_t options[kJournalOptionsSize] = {};
    EXPECT_EQ(op<OpenJournalFn>(kernel, kHandleOpenJournal)(kernel, options, 0, "HOLIDAYJnl"),
              nullptr);
}

TEST_F(Journals, ReleasingTwiceIsCaughtNotFollowed) {
    MessageJournal* journal = open_journal("HOLIDAYJnl");
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(fixture.kernel().live_objects(), 1);
    // The kernel's own release, called twice, never reads the freed object.
    auto release_fn = op<ReleaseFn>(journal, kRelease);
    release_fn(journal);
    release_fn(journal);
    EXPECT_EQ(fixture.kernel().live_objects(), 0);
    EXPECT_EQ(fixture.kernel().bad_releases(), 1);
}

TEST(JournalsOff, NoJournalOpensWhenTheKernelHasNone) {
    host::StandInKernel::Options options;
    // With journals disabled in the kernel options, open_journal returns null even though a kernel
    // and a service are present.
    options.journals = false;
    KernelFixture fixture(Mode::WithNls, options);
    EXPECT_EQ(open_journal("HOLIDAYJnl"), nullptr);
}

// ---- The three set-ups ----

class Binding : public EachSetup {};
// Runs each Binding test once per set-up, named by setup_name.
INSTANTIATE_TEST_SUITE_P(Setups, Binding,
                         testing::Values(Mode::WithNls, Mode::WithoutNls, Mode::NoKernel),
                         setup_name);

// The value name as 4-byte units with no terminator; its length comes from the array.
const uint32_t kCutoffName[] = {'Q', 'V', '_', 'N', 'A', 'M', 'E', '_', 'Y',
                                'E', 'A', 'R', 'C', 'U', 'T', 'O', 'F', 'F'};

int32_t read_cutoff(int32_t* status) {
    alignas(8) uint8_t buffer[8] = {};
    // 1926 is a sentinel: if the lookup leaves the buffer unwritten, read_cutoff returns 1926.
    const int32_t preset = 1926;
    std::memcpy(buffer, &preset, sizeof preset);
    *status = named_value(kCutoffName, 3, buffer);
    int32_t value = 0;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

TEST_P(Binding, YearCutoffIsTheHostOption) {
    bool kernel = GetParam() != Mode::NoKernel;
    int32_t status = 0;
    fixture.host().set_year_cutoff(1950);
    // Only a set-up with a kernel replaces the preset with the host option. Without a kernel the
    // sentinel survives and the status is nonzero.
    EXPECT_EQ(read_cutoff(&status), kernel ? 1950 : 1926);
    EXPECT_EQ(status == 0, kernel);
    fixture.host().set_year_cutoff(std::nullopt);
    // With no host option set, the lookup fails even when a kernel is present.
    EXPECT_EQ(read_cutoff(&status), 1926);
    EXPECT_NE(status, 0);
    // Another name or type is not found and leaves the buffer alone.
    fixture.host().set_year_cutoff(2001);
    uint64_t buffer = 77;
    // Dropping the last character of the name, or asking for type 5 instead of 3, is refused, and
    // the 77 stays in the buffer.
    EXPECT_NE(named_value(std::span(kCutoffName).first(17), 3, &buffer), 0);
    EXPECT_NE(named_value(kCutoffName, 5, &buffer), 0);
    EXPECT_EQ(buffer, 77u);
}

TEST_P(Binding, NullHandleMeansNoKernel) {
    bool kernel = GetParam() != Mode::NoKernel;
    EXPECT_EQ(handle() != nullptr, kernel);
    EXPECT_EQ(nls() != nullptr, has_nls());
    MessageJournal* journal = open_journal("HOLIDAYJnl");
    EXPECT_EQ(journal != nullptr, kernel);
    // release is also called on the null results of the no-kernel set-up.
    release(journal);
    const uint32_t fmt[] = {'q', 'v', 'e', 'f', 'm', 't'};
    KernelExtension* ext = attach_extension(fmt, nullptr);
    EXPECT_EQ(ext != nullptr, kernel);
    release(ext);
    const uint32_t en[] = {'e', 'n', '_', 'U', 'S'};
    KernelLocale* locale = open_locale(en);
    // A locale opens only when a language service is present, while journals and extensions need
    // only a kernel.
    EXPECT_EQ(locale != nullptr, has_nls());
    release(locale);
    EXPECT_EQ(fixture.kernel().live_objects(), 0);
}

// ---- Extensions and informats ----

const uint32_t kFmt[] = {'q', 'v', 'e', 'f', 'm', 't'};
const uint32_t kDate[] = {'D', 'A', 'T', 'E'};
const uint32_t kDatetime[] = {'D', 'A', 'T', 'E', 'T', 'I', 'M', 'E'};

// Builds an informat of the given name on the extension, with no locale, and reads s through it.
double read(KernelExtension* ext, std::span<const uint32_t> informat_name, std::u32string_view s) {
    KernelInformat* informat = make_informat(ext, informat_name, nullptr);
    EXPECT_NE(informat, nullptr);
    Wide text = W(s);
    return read_with_informat(informat, text.data(), static_cast<int32_t>(text.size()));
}

TEST_F(Journals, FormatExtensionReadsDatesAndDatetimes) {
    KernelExtension* ext = attach_extension(kFmt, nullptr);
    ASSERT_NE(ext, nullptr);
    // Dates read as days counted from 01JAN1960: 1jan1960 is 0, 31DEC1959 is -1 and 01JAN2020 is
    // 21915. The case of the month name does not matter.
    EXPECT_EQ(read(ext, kDate, U"01JAN2020"), 21915.0);
    EXPECT_EQ(read(ext, kDate, U"1jan1960"), 0.0);
    EXPECT_EQ(read(ext, kDate, U"31DEC1959"), -1.0);
    EXPECT_EQ(read(ext, kDate, U"15OCT1582"), -137774.0);
    EXPECT_EQ(read(ext, kDate, U"29FEB2000"), 14669.0);
    // A five-digit year is accepted.
    EXPECT_EQ(read(ext, kDate, U"31DEC20000"), 6589335.0);
    // A two-digit year is resolved by the host's year cutoff: 20 reads as 2020 by default and as
    // 1920 once the cutoff is 1900.
    EXPECT_EQ(read(ext, kDate, U"01JAN20"), 21915.0);
    fixture.host().set_year_cutoff(1900);
    EXPECT_EQ(read(ext, kDate, U"01JAN20"), -14610.0);  // 1920
    // Each of these, including empty text and text with trailing characters, reads as NaN.
    for (std::u32string_view bad : {U"29FEB1900", U"29FEB4000", U"32JAN2020", U"01XYZ2020",
                                    U"01JAN202", U"", U"01JAN2020X", U"01JAN1581"})
        EXPECT_TRUE(std::isnan(read(ext, kDate, bad))) << std::string(bad.begin(), bad.end());
    // NaN never compares equal, so this result is checked bit for bit against a fixed pattern.
    EXPECT_EQ(std::bit_cast<uint64_t>(read(ext, kDate, U"nonsense")), 0xFFFFFE0000000000ull);

    // Datetimes read as seconds: 21915 days times 86400, plus 10:30:00, which is 37800 seconds.
    EXPECT_EQ(read(ext, kDatetime, U"01JAN2020:10:30:00"), 21915.0 * 86400 + 37800);
    // A date given with no time reads as midnight.
    EXPECT_EQ(read(ext, kDatetime, U"01JAN1960"), 0.0);
    EXPECT_TRUE(std::isnan(read(ext, kDatetime, U"01JAN2020:24:00:00")));
    EXPECT_TRUE(std::isnan(read(ext, kDatetime, U"01JAN2020H10")));

    const uint32_t other[] = {'T', 'I', 'M', 'E'};
    // Of the names tried here, the extension makes only DATE and DATETIME; TIME gives null.
    EXPECT_EQ(make_informat(ext, other, nullptr), nullptr);
    release(ext);
    EXPECT_EQ(fixture.kernel().live_objects(), 0);
    EXPECT_EQ(fixture.kernel().bad_releases(), 0);
}

TEST(Extensions, RefusedWhenTheKernelLacksThem) {
    host::StandInKernel::Options options;
    // With both the format extension and the custom manager turned off, both attach calls fail.
    options.format_extension = false;
    options.custom_manager = false;
    KernelFixture fixture(Mode::WithNls, options);
    EXPECT_EQ(attach_extension(kFmt, nullptr), nullptr);
    const uint32_t custom[] = {'q', 'v', 'e', 'c', 'i', 'n', 't', 'c'};
    EXPECT_EQ(attach_extension(custom, nullptr), nullptr);
    // make_informat on a null extension gives null, and reading with a null informat gives NaN.
    EXPECT_EQ(make_informat(nullptr, kDate, nullptr), nullptr);
    EXPECT_TRUE(std::isnan(read_with_informat(nullptr, nullptr, 0)));
}

// A tagged extension keeps its operations in a table that its word 2 points to.
struct Tagged {
    // The sixteen bytes of tag put table at offset 16, which is word 2 in 8-byte words, as the
    // static_assert checks.
    uint32_t tag[4] = {'Q', 'V', 'F', 'M'};
    void* table = nullptr;
    // These counters are static so that the plain function pointers stored in the table can record
    // their calls.
    static inline int released = 0;
    static inline KernelExtension* made_by = nullptr;
    static void release_fn(void*) { ++released; }
    static KernelInformat* make_fn(KernelExtension* ext, const uint32_t*, int64_t, KernelLocale*,
                                   int32_t, int32_t) {
        made_by = ext;
        return nullptr;
    }
};

TEST(Extensions, TaggedFormKeepsOperationsInItsTable) {
    // Only the release and make-informat slots are filled; the rest stay null.
    void* table[kExtensionTableWords] = {};
    table[kRelease] = reinterpret_cast<void*>(&Tagged::release_fn);
    table[kExtensionMakeInformat] = reinterpret_cast<void*>(&Tagged::make_fn);
    Tagged tagged;
    tagged.table = table;
    auto* ext = reinterpret_cast<KernelExtension*>(&tagged);
    static_assert(offsetof(Tagged, table) == 16);
    EXPECT_TRUE(is_tagged(ext));
    // make_informat goes through the table's slot, which records the extension it was given and
    // returns null.
    EXPECT_EQ(make_informat(ext, kDate, nullptr), nullptr);
    EXPECT_EQ(Tagged::made_by, ext);
    release(ext);
    EXPECT_EQ(Tagged::released, 1);
}

TEST_F(Journals, LanguageServiceOperations) {
    NlsService* service = nls();
    ASSERT_NE(service, nullptr);
    // Upper-casing U+00E9 gives U+00C9, and lower-casing U+0130 gives plain i.
    EXPECT_EQ(op<NlsCaseFn>(service, kNlsUpper)(service, 0x00E9, 1), 0x00C9u);
    EXPECT_EQ(op<NlsCaseFn>(service, kNlsLower)(service, 0x0130, 1), uint32_t('i'));
    const uint32_t fr[] = {'f', 'r', '_', 'F', 'R'};
    // Only en_US opens here; fr_FR returns null.
    EXPECT_EQ(open_locale(fr), nullptr);
    const uint32_t en[] = {'e', 'n', '_', 'U', 'S'};
    KernelLocale* locale = open_locale(en);
    ASSERT_NE(locale, nullptr);
    KernelExtension* ext = attach_extension(kFmt, nullptr);
    KernelInformat* informat = make_informat(ext, kDate, locale);
    Wide text = W(U"04JUL1976");
    // With the en_US locale, 04JUL1976 reads as day 6029 counted from 01JAN1960.
    EXPECT_EQ(read_with_informat(informat, text.data(), 9), 6029.0);
    release(ext);
    release(locale);
    EXPECT_EQ(fixture.kernel().live_objects(), 0);
}

}  // namespace
}  // namespace kalends::test
