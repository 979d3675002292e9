// The kernel build of custom intervals answers as the host build over the
// same tables, which the kernel only ever finds in its manager's cache.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "kalends/custom_abi.h"
#include "kalends/datasets.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/interval_arith.h"
#include "kalends/interval_names.h"

namespace {

using kalends::missing;
using kalends::special_missing;
using kalends::test::KernelHost;
using kalends::test::same_bits;
using kalends::test::wide;

const char* const kTables[][2] = {
    {"t1", "BEGIN\n1\n11\n21\n"},
    {"t2", "BEGIN,END,SEASON\n1,5,1\n11,15,2\n21,25,3\n"},
    {"t5", "BEGIN,END\n1,10\n11,20\n21,30\n31,40\n41,50\n"},
    {"one", "BEGIN\n7\n"},
    {"holes", "BEGIN,SEASON\n1,1\n,2\n21,1\n31,\n"},
    {"overlap", "BEGIN,END\n1,15\n11,25\n21,30\n"},
    {"down", "BEGIN,END\n21,30\n1,10\n11,20\n"},
    {"huge", "BEGIN\n1\n1e300\n"},
    {"secs", "BEGIN\n0\n86400\n172800\n"},
    {"nobegin", "START\n1\n2\n"},
    {"empty", "BEGIN\n"},
};

// Names the host parses (and so loads into the manager's cache).
const char* const kNames[] = {"ROWS", "ROWS2", "ENDS", "FIVE2", "FIVE2.2", "FIVE3.3", "ONE", "HOLES", "MIXED", "SECS"};

class CustomCross : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed;
        // data() gives a writable pointer since C++17.
        std::string path = (std::filesystem::temp_directory_path() / "kalends-kcustom-XXXXXX").string();
        ASSERT_NE(::mkdtemp(path.data()), nullptr);
        dir_ = path;
        // The temporary stream is closed at the end of the statement, so each file is complete
        // before the library is assigned.
        for (const auto& t : kTables) std::ofstream(dir_ / (std::string(t[0]) + ".csv")) << t[1];
        ASSERT_EQ(kalends::host::assign_library("t", dir_.string()), "");
        // NEVER names the same file as ROWS but is left out of kNames, so only
        // OnlyCachedTablesAnswer loads it under that name, and only after its failing checks.
        k_.host().set_intervalds(
            "(ROWS=T.T1 ENDS=T.T2 FIVE=T.T5 ONE=T.ONE HOLES=T.HOLES MIXED=T.OVERLAP SECS=T.SECS NOB=T.NOBEGIN "
            "EMPTY=T.EMPTY NEVER=T.T1 DOWN=T.DOWN HUGE=T.HUGE)");
    }
    void TearDown() override {
        // The task ends first so the host drops its cached tables; only then can the kernel's
        // count of custom references be expected back at zero.
        k_.host().end_task();
        EXPECT_EQ(k_.kernel().custom_references(), 0);
        EXPECT_EQ(k_.kernel().custom_bad_releases(), 0);
        std::filesystem::remove_all(dir_);
    }

    // The manager the kernel hands out under _QVECINTC_.
    CustomIntervalManager* manager() {
        CustomIntervalRegistry* r = nullptr;
        EXPECT_EQ(zcintcInit(&r), 0);  // the task's manager is made with the registry
        void* value = nullptr;
        // size is both in and out: the byte size of the pointer slot that receives the value.
        int64_t size = 8;
        const std::u32string name = wide("_QVECINTC_");
        KernelHandle* h = k_.kernel().handle();
        using NamedValueFn = int32_t (*)(KernelHandle*, const uint32_t*, int64_t, int32_t, void*, int64_t*);
        // The named-value lookup is not a direct call but a function pointer read from the
        // handle's table at slot kHandleNamedValue.
        const auto get = reinterpret_cast<NamedValueFn>(reinterpret_cast<void**>(h)[kalends::kernel::kHandleNamedValue]);
        // 10 is the length of _QVECINTC_ in UTF-32 units.
        EXPECT_EQ(get(h, reinterpret_cast<const uint32_t*>(name.data()), 10, 5, &value, &size), 0);
        // The value found is an interface object; its kValueGetManager operation, called on the
        // object itself, yields the manager.
        return kalends::custom::interface_op<kalends::custom::GetManagerFn>(value, kalends::custom::kValueGetManager)(value, 0);
    }
    // A kernel record that knows the manager, parsed from a name.
    int32_t kernel_parse(const std::string& name, WideIntervalDescriptor* out, CustomIntervalManager* m) {
        *out = WideIntervalDescriptor{};
        // Presetting the code and manager lets qvzintstr resolve a custom name through this
        // manager; the record is cleared first so no earlier name or table survives.
        out->code = kIntCustom;
        out->custom_manager = m;
        const std::u32string w = wide(name);
        return qvzintstr(w.c_str(), static_cast<int32_t>(w.size()), out);
    }
    // Releases through the table's own release pointer and clears the field, so calling it twice
    // on one record releases only once.
    static void release(WideIntervalDescriptor& d) {
        if (d.custom_table != nullptr) d.custom_table->release(d.custom_table);
        d.custom_table = nullptr;
    }

    KernelHost k_;
    std::filesystem::path dir_;
};

std::vector<double> values() {
    // Missing and special missing values, a fraction and ±1e300 sit beside every whole number from
    // -3 to 56, which spans all table rows (the last, in t5, ends at 50), plus second counts
    // around the day boundaries of the SECS table.
    std::vector<double> v = {missing(), special_missing('F'), special_missing('M'), special_missing('L'),
                             special_missing('I'), special_missing('X'), 10.5, -1e300, 1e300};
    for (int x = -3; x <= 56; ++x) v.push_back(x);
    for (double x : {0.0, 86399.0, 86400.0, 100000.0, 172800.0, 300000.0}) v.push_back(x);
    return v;
}

// For each name in kNames the host and the kernel both parse it, then every routine pair is called
// with the same inputs and must agree bit for bit and in status.
TEST_F(CustomCross, EveryRoutineAnswersAsTheHostOne) {
    CustomIntervalManager* m = manager();
    ASSERT_NE(m, nullptr);
    const std::vector<double> xs = values();
    const double steps[] = {missing(), -3, -1, 0, 1, 2, 4};
    int64_t failures = 0;
    // Mismatches are reported while failures runs from 0 to 20, so at most 21 are added; once it
    // reaches 21 the check returns early and one broken routine cannot flood the output.
    auto same = [&](double h, double kv, const std::string& what) {
        if (same_bits(h, kv) || failures > 20) return;
        ++failures;
        ADD_FAILURE() << what << ": host " << h << ", kernel " << kv;
    };
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        IntervalDescriptor hd{};
        ASSERT_EQ(zintstr(name, static_cast<int32_t>(std::strlen(name)), &hd), 0);
        WideIntervalDescriptor kd{};
        ASSERT_EQ(kernel_parse(name, &kd, m), 0);
        // The kernel finds a table only because the host parse just above loaded it into the
        // manager's cache.
        ASSERT_NE(kd.custom_table, nullptr);
        EXPECT_EQ(kd.units, static_cast<uint32_t>(hd.units));
        EXPECT_EQ(kd.multiplier, hd.multiplier);
        EXPECT_EQ(kd.shift, hd.shift);

        char hf[32] = {};
        char32_t kf[32] = {};
        int16_t hl = 0, hw1 = 0, hw2 = 0, kl = 0, kw1 = 0, kw2 = 0;
        // The host formats into narrow chars and the kernel into char32_t; the return codes, the
        // text up to each returned length and both widths must match.
        EXPECT_EQ(zintfmt(&hd, hf, &hl, &hw1, &hw2), qvzintfmt(&kd, kf, &kl, &kw1, &kw2));
        EXPECT_EQ(std::string(hf, static_cast<std::size_t>(hl)), std::string(kf, kf + kl));
        EXPECT_EQ(hw1, kw1);
        EXPECT_EQ(hw2, kw2);

        ExtendedIntervalDescriptor hx{};
        // Host custom routines take the extended record, which wraps the plain descriptor and
        // carries the table they attach; that table is released at the end of each name's pass.
        hx.interval = hd;
        same(customINTSEAS(&hx), qvcustomINTSEAS(&kd), "INTSEAS");
        double hr[6], kr[6];
        int64_t hrow[2], krow[2];
        int32_t hsrc[2], ksrc[2];
        // Both calls write the first and last bound, with their row and source, into slots 0 and 1
        // of each array.
        EXPECT_EQ(customRangeD(&hx, 0, &hr[0], &hrow[0], &hsrc[0], &hr[1], &hrow[1], &hsrc[1], nullptr),
                  qvcustomRangeD(&kd, 0, &kr[0], &krow[0], &ksrc[0], &kr[1], &krow[1], &ksrc[1], nullptr));
        same(hr[0], kr[0], "first bound");
        same(hr[1], kr[1], "last bound");
        EXPECT_EQ(hrow[0], krow[0]);
        EXPECT_EQ(hrow[1], krow[1]);
        EXPECT_EQ(hsrc[0], ksrc[0]);
        EXPECT_EQ(hsrc[1], ksrc[1]);
        // Rows from -1 to 6 reach before the first row and past the last of every table, none of
        // which has more than five rows, plus both kinds of missing row number.
        for (double r : {-1.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, special_missing('L'), missing()}) {
            const int32_t h = customGetObsC(&hx, &hr[0], &hr[1], &hr[2], nullptr, r);
            EXPECT_EQ(h, qvcustomGetObsC(&kd, &kr[0], &kr[1], &kr[2], nullptr, r)) << "row " << r;
            for (int i = 0; i < 3; ++i) same(hr[i], kr[i], "row " + std::to_string(r));
        }
        for (double x : xs) {
            const std::string at = " at " + std::to_string(x);
            int64_t hraw = 0, kraw = 0;
            // Each lookup returns a value and also writes a raw row index and two bounds, all of
            // which are compared.
            same(customFindRawIndexC(&hx, &hraw, &hr[0], &hr[1], nullptr, x),
                 qvcustomFindRawIndexC(&kd, &kraw, &kr[0], &kr[1], nullptr, x), "raw" + at);
            EXPECT_EQ(hraw, kraw) << at;
            same(hr[0], kr[0], "raw begin" + at);
            same(hr[1], kr[1], "raw end" + at);
            // steps mixes a missing count with negative, zero and positive moves.
            for (double n : steps) {
                const std::string step = at + " step " + std::to_string(n);
                same(zintnx2(&hd, x, n), qvzintnx2(&kd, x, n), "INTNX" + step);
                same(customINTNXE(&hx, x, n), qvcustomINTNXE(&kd, x, n), "INTNXE" + step);
                same(customINTINDEX(&hx, x, n), qvcustomINTINDEX(&kd, x, n), "INTINDEX" + step);
            }
            for (double y : {-2.0, 1.0, 12.0, 25.0, 47.0, 90000.0, special_missing('L')})
                same(zintck2(&hd, x, y), qvzintck2(&kd, x, y), "INTCK" + at + " to " + std::to_string(y));
        }

        // Time IDs: the same indexes, statuses and alignment.
        for (const char* alignment : {"B", "E", "M", "S"}) {
            // The IDs hold a duplicate (12), one out of order (7 after 25), zero and both kinds of
            // missing; the kernel gets its own copy because the calls may rewrite IDs in place,
            // which the aligned-ID check compares afterwards.
            std::vector<double> hids = {1, 12, 12, 25, 7, 48, 0, missing(), special_missing('I')};
            std::vector<double> kids = hids;
            const std::size_t n = hids.size();
            std::vector<int64_t> ha(n), hrel(n), ka(n), krel(n);
            std::vector<int32_t> hs(n), ks(n);
            int32_t ho = 0, hb = 0, ko = 0, kb = 0;
            int64_t haf = 0, hbe = 0, kaf = 0, kbe = 0;
            double hfirst = 0, hlast = 0, kfirst = 0, klast = 0;
            CustomTimeIdRequest hq{};
            hq.base = 12;
            hq.interval.interval = hd;
            hq.time_ids = hids.data();
            hq.count = static_cast<int64_t>(n);
            WideCustomTimeIdRequest kq{};
            kq.base = 12;
            kq.interval = kd;
            kq.time_ids = kids.data();
            kq.count = static_cast<int64_t>(n);
            EXPECT_EQ(zintctid(&hq, alignment, 0, ha.data(), hrel.data(), &ho, &hb, hs.data(), &haf, &hbe, &hfirst,
                               &hlast),
                      qvzintctid(&kq, alignment, 0, ka.data(), krel.data(), &ko, &kb, ks.data(), &kaf, &kbe, &kfirst,
                                 &klast));
            EXPECT_EQ(ha, ka);
            EXPECT_EQ(hrel, krel);
            EXPECT_EQ(hs, ks);
            EXPECT_EQ(ho, ko);
            EXPECT_EQ(hb, kb);
            EXPECT_EQ(haf, kaf);
            EXPECT_EQ(hbe, kbe);
            same(hfirst, kfirst, "first time ID");
            same(hlast, klast, "last time ID");
            for (std::size_t i = 0; i < n; ++i) same(hids[i], kids[i], "aligned time ID");
            // The L variant runs on constant IDs with flag 1 and no relative-index output; only
            // its indexes are compared.
            hids.assign(n, 5);
            kids.assign(n, 5);
            EXPECT_EQ(zintctidL(&hq, alignment, 1, ha.data(), nullptr, &ho, &hb, hs.data(), &haf, &hbe, &hfirst,
                                &hlast),
                      qvzintctidL(&kq, alignment, 1, ka.data(), nullptr, &ko, &kb, ks.data(), &kaf, &kbe, &kfirst,
                                  &klast));
            EXPECT_EQ(ha, ka);
        }
        // Both tables are released inside the loop, so the kernel's count must be back at zero
        // before the next name is parsed.
        zcintcReleaseRef(hx.custom_table);
        release(kd);
        EXPECT_EQ(k_.kernel().custom_references(), 0);
    }
}

TEST_F(CustomCross, OnlyCachedTablesAnswer) {
    CustomIntervalManager* m = manager();
    // Registered, but no host routine ever loaded its table.
    WideIntervalDescriptor d{};
    // NEVER is registered in the dataset, but nothing has loaded its table yet, so the kernel
    // parse gives 103.
    EXPECT_EQ(kernel_parse("NEVER", &d, m), 103);
    d = WideIntervalDescriptor{};
    d.code = kIntCustom;
    d.multiplier = 1;
    d.custom_manager = m;
    const std::u32string never = wide("NEVER");
    std::copy(never.begin(), never.end(), d.name);
    d.name_length = 5;
    // t starts as a non-null dummy so that the expected nullptr proves qvzcustLoad wrote it, even
    // though the call returns 0.
    CustomIntervalTable* t = reinterpret_cast<CustomIntervalTable*>(1);
    EXPECT_EQ(qvzcustLoad(&d, &t), 0);
    EXPECT_EQ(t, nullptr);
    // Without a table every routine answers missing or -1, and none attaches a table to the
    // record.
    EXPECT_TRUE(same_bits(qvcustomINTNX(&d, 5, 1), missing()));
    EXPECT_TRUE(same_bits(qvzintck2(&d, 1, 15), missing()));
    EXPECT_EQ(qvcustomGetObsC(&d, nullptr, nullptr, nullptr, nullptr, 1), -1);
    EXPECT_TRUE(same_bits(qvcustomINTSEAS(&d), missing()));
    char32_t f[32];
    int16_t fl = 0, w1 = 0, w2 = 0;
    EXPECT_EQ(qvcustomINTFMT(&d, f, &fl, &w1, &w2), -1);
    EXPECT_EQ(d.custom_table, nullptr);
    // Tables that never load: no observations, no BEGIN, not registered.
    for (const char* name : {"NOB", "EMPTY", "NOTREG"}) EXPECT_EQ(kernel_parse(name, &d, m), 103) << name;
    // Tables the host refuses as it loads them (BEGIN values that do not
    // increase, a BEGIN outside the calendar) never reach the cache.
    for (const char* name : {"DOWN", "HUGE"}) {
        IntervalDescriptor refused{};
        // The host parse must fail, so the refused table never enters the cache and the kernel
        // parse stays at 103.
        EXPECT_NE(zintstr(name, static_cast<int32_t>(std::strlen(name)), &refused), 0) << name;
        EXPECT_EQ(kernel_parse(name, &d, m), 103) << name;
        EXPECT_EQ(d.custom_table, nullptr) << name;
    }
    // Once the host has loaded it, the kernel finds it in the cache.
    IntervalDescriptor hd{};
    ASSERT_EQ(zintstr("NEVER", 5, &hd), 0);
    // Now that the host has loaded NEVER the kernel parse succeeds; with t1's BEGIN values 1, 11
    // and 21, day 12 lies in the row starting at 11, so one step forward gives 21.
    ASSERT_EQ(kernel_parse("NEVER", &d, m), 0);
    EXPECT_EQ(qvzintnx2(&d, 12, 1), 21);
    // Parsing over a record drops the table it held.
    ASSERT_EQ(qvzintstr(U"never", 5, &d), 0);
    EXPECT_EQ(k_.kernel().custom_references(), 1);
    release(d);
}

TEST_F(CustomCross, NamesNeedAManager) {
    CustomIntervalManager* m = manager();
    IntervalDescriptor hd{};
    // The host parse puts ROWS in the cache before the name checks below.
    ASSERT_EQ(zintstr("ROWS", 4, &hd), 0);
    EXPECT_EQ(qvgetcustomname(nullptr, U"ROWS", 4), 0);
    // Lookup ignores case (rows matches ROWS) but needs the whole name, as ROWSX finds nothing; a
    // null manager finds nothing either.
    EXPECT_EQ(qvgetcustomname(m, U"rows", 4), kIntCustom);
    EXPECT_EQ(qvgetcustomname(m, U"ROWSX", 5), 0);
    // A record that holds no manager cannot resolve a custom name.
    WideIntervalDescriptor d{};
    // A zeroed record holds no manager, so the custom name cannot be resolved and the parse gives
    // 103.
    EXPECT_EQ(qvzintstr(U"ROWS", 4, &d), 103);
    // The manager comes from _QVECINTC_ when the record has none.
    d = WideIntervalDescriptor{};
    d.code = kIntCustom;
    d.multiplier = 1;
    d.name[0] = U'R';
    d.name[1] = U'O';
    d.name[2] = U'W';
    d.name[3] = U'S';
    d.name_length = 4;
    // The record names ROWS but holds no manager or table; the routine gets the manager through
    // _QVECINTC_, attaches the table, and 12 steps to 21 as with t1 above.
    EXPECT_EQ(qvcustomINTNX(&d, 12, 1), 21);
    ASSERT_NE(d.custom_table, nullptr);
    EXPECT_EQ(d.custom_table->manager, m);
    release(d);
    // Parsed names keep the table's BEGIN format and the units it gives.
    ASSERT_EQ(zintstr("SECS", 4, &hd), 0);
    ASSERT_EQ(kernel_parse("SECS", &d, m), 0);
    EXPECT_EQ(d.units, static_cast<uint32_t>('s'));
    EXPECT_EQ(d.format_name_length, 0);
    release(d);
}

// With custom_value off the kernel offers no _QVECINTC_ value, so loading fails with the status
// expected here and every routine gives missing or -1.
TEST(CustomCrossNoManager, EveryRoutineFails) {
    kalends::host::StandInKernel::Options o;
    o.custom_value = false;
    KernelHost k(true, o);
    WideIntervalDescriptor d{};
    d.code = kIntCustom;
    d.multiplier = 1;
    d.name[0] = U'X';
    d.name_length = 1;
    CustomIntervalTable* t = nullptr;
    EXPECT_EQ(qvzcustLoad(&d, &t), static_cast<int32_t>(0x803FC009u));
    EXPECT_TRUE(same_bits(qvcustomINTNX(&d, 1, 1), missing()));
    EXPECT_TRUE(same_bits(qvcustomINTCK(&d, 1, 2), missing()));
    EXPECT_EQ(qvcustomRange(&d, 0, nullptr, nullptr, nullptr), -1);
    int64_t raw = 0;
    EXPECT_TRUE(same_bits(qvcustomFindRawIndexC(&d, &raw, nullptr, nullptr, nullptr, 1), missing()));
    double id = 1;
    WideCustomTimeIdRequest rq{};
    rq.interval = d;
    rq.time_ids = &id;
    rq.count = 1;
    int64_t index = 0;
    EXPECT_EQ(qvzintctid(&rq, nullptr, 0, &index, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr),
              -1);
    // end_task runs while the KernelHost is still alive, before its destructor clears the anchors.
    k.host().end_task();
}

}  // namespace
