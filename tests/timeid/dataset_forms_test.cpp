// The data-set forms of the interval guess and check, over a fake of the
// host's data-set services installed in the stand-in's service table. The
// fake follows the host records of kalends/datasets_abi.h; once the stand-in
// serves data sets itself these cases run against it unchanged in intent.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host_dataset.h"
#include "timeid_fixture.h"

namespace {

using kalends::test::missing_value;
using kalends::test::TimeIdTest;

struct Variable {
    std::string name;
    int32_t type;  // 1 numeric, 2 character
    std::vector<double> values;
};

struct FakeDataSet {
    std::vector<Variable> variables;
    int64_t observations = 0;
    int64_t cursor = 0;        // observations read
    int64_t fail_read = -1;    // observation whose read fails
    int64_t fail_value = -1;   // observation whose value cannot be had
    int opens = 0, closes = 0, rewinds = 0, selects = 0;
};

// The data sets of the fake library, by upper-case libref.member.
std::map<std::string, FakeDataSet>* g_library = nullptr;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int32_t fake_znamdiv(int32_t, const char* text, int64_t length, void*, int32_t, void* first, void* second) {
    const std::string name(text, static_cast<size_t>(length));
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return -1;
    auto put = [](void* out, const std::string& s) {
        HostName part{};
        part.length = static_cast<int16_t>(s.size());
        std::memcpy(part.text, s.data(), std::min(s.size(), sizeof part.text));
        std::memcpy(out, &part, sizeof part);
    };
    put(first, name.substr(0, dot));
    put(second, name.substr(dot + 1));
    return 0;
}

int32_t fake_xoopen(void** handle, void* parameters) {
    const auto* p = static_cast<const HostOpenBlock*>(parameters);
    std::string libref(p->libref, 8);
    libref.erase(libref.find_last_not_of(' ') + 1);
    const std::string key = upper(libref + "." + std::string(p->member, size_t(p->member_length)));
    const auto it = g_library->find(key);
    if (it == g_library->end() || p->mode != 0x1000001 || p->minus_one != -1 || p->access != kOpenInput) return -1;
    ++it->second.opens;
    it->second.cursor = 0;
    *handle = &it->second;
    return 0;
}

int32_t fake_xoclose(void* handle, int32_t) {
    ++static_cast<FakeDataSet*>(handle)->closes;
    return 0;
}

int32_t fake_xvfind(void* handle, const char* name, int64_t length, int32_t* number, int32_t) {
    const auto* ds = static_cast<FakeDataSet*>(handle);
    for (size_t i = 0; i < ds->variables.size(); ++i)
        if (upper(ds->variables[i].name) == upper(std::string(name, size_t(length)))) {
            *number = static_cast<int32_t>(i + 1);
            return 0;
        }
    return -1;
}

int32_t fake_xvname(void* handle, int32_t number, void* attributes) {
    auto* a = static_cast<VariableAttributes*>(attributes);
    a->type = static_cast<FakeDataSet*>(handle)->variables[size_t(number - 1)].type;
    return 0;
}

int32_t fake_xvsele(void* handle) {
    ++static_cast<FakeDataSet*>(handle)->selects;
    return 0;
}

int32_t fake_xbyrwnd(void* handle, int32_t mode) {
    auto* ds = static_cast<FakeDataSet*>(handle);
    EXPECT_EQ(mode, 66);
    ds->cursor = 0;
    ++ds->rewinds;
    return 0;
}

int32_t fake_xybyget(void* reader) {
    auto* ds = static_cast<FakeDataSet*>(static_cast<ReaderBlock*>(reader)->handle);
    if (ds->cursor >= ds->observations) return 1;  // end of data
    if (ds->cursor == ds->fail_read) return -5;
    ++ds->cursor;
    return 0;
}

int32_t fake_xofprc(void*, int32_t status, int32_t mode) {
    EXPECT_EQ(mode, 1);
    return status;
}

int32_t fake_xvget1f(void* handle, int32_t number, double* value) {
    const auto* ds = static_cast<FakeDataSet*>(handle);
    if (ds->cursor - 1 == ds->fail_value) return -3;
    *value = ds->variables[size_t(number - 1)].values[size_t(ds->cursor - 1)];
    return 0;
}

class DataSetForms : public TimeIdTest {
protected:
    void SetUp() override {
        TimeIdTest::SetUp();
        g_library = &library_;
        ServiceVector* vectors = host_.control_block()->vectors;
        vectors[39][182] = reinterpret_cast<ServiceFn>(&fake_znamdiv);
        vectors[48][39] = reinterpret_cast<ServiceFn>(&fake_xofprc);
        vectors[48][42] = reinterpret_cast<ServiceFn>(&fake_xvname);
        vectors[212][5] = reinterpret_cast<ServiceFn>(&fake_xbyrwnd);
        vectors[212][11] = reinterpret_cast<ServiceFn>(&fake_xoclose);
        vectors[212][21] = reinterpret_cast<ServiceFn>(&fake_xvget1f);
        vectors[212][26] = reinterpret_cast<ServiceFn>(&fake_xybyget);
        vectors[212][53] = reinterpret_cast<ServiceFn>(&fake_xoopen);
        vectors[212][60] = reinterpret_cast<ServiceFn>(&fake_xvfind);
        vectors[212][72] = reinterpret_cast<ServiceFn>(&fake_xvsele);
    }
    void TearDown() override {
        for (const auto& [name, ds] : library_) EXPECT_EQ(ds.opens, ds.closes) << name << " left open";
        g_library = nullptr;
        TimeIdTest::TearDown();
    }

    FakeDataSet& add(const std::string& name, std::vector<double> dates) {
        FakeDataSet& ds = library_[upper(name)];
        ds.observations = static_cast<int64_t>(dates.size());
        ds.variables.push_back({"Date", 1, dates});
        ds.variables.push_back({"name", 2, std::vector<double>(dates.size())});
        return ds;
    }

    int32_t guess(const char* data_set, const char* variable, IntervalDescriptor* out, IntervalGuessInfo* info) {
        return api_.zintdgd(data_set, int32_t(std::strlen(data_set)), variable, int32_t(std::strlen(variable)), out,
                            info);
    }
    int32_t check(const char* data_set, const char* variable, const char* interval_name, TimeIdRange* range) {
        const IntervalDescriptor d = interval(interval_name);
        return api_.zintdcd(data_set, int32_t(std::strlen(data_set)), variable, int32_t(std::strlen(variable)), &d,
                            range);
    }

    std::map<std::string, FakeDataSet> library_;
};

TEST_F(DataSetForms, GuessAndCheckAVariable) {
    // Monday 1403 to Friday over two weeks.
    FakeDataSet& ds = add("work.days", {1403, 1404, 1405, 1406, 1407, 1410, 1411, 1412, 1413, 1414});
    IntervalDescriptor out{};
    IntervalGuessInfo info{};
    EXPECT_EQ(guess("work.days", "date", &out, &info), 0);
    EXPECT_EQ(name_of(out), "WEEKDAY");
    EXPECT_GT(info.nseasons, 0);
    EXPECT_EQ(ds.selects, 1);
    EXPECT_EQ(ds.cursor, 0) << "left at the first observation";

    TimeIdRange range{-1, -1};
    EXPECT_EQ(check("WORK.DAYS", "DATE", "WEEKDAY", &range), 0);
    EXPECT_EQ(range.first, 1403);
    EXPECT_EQ(range.last, 1414);
    EXPECT_EQ(check("work.days", "date", "DAY", &range), 1);
    EXPECT_EQ(check("work.days", "date", "WEEK", &range), 2);
    EXPECT_EQ(ds.cursor, 0);
}

TEST_F(DataSetForms, FailuresCloseTheDataSet) {
    add("work.days", {1403, 1404, 1405});
    IntervalDescriptor out{};
    EXPECT_EQ(guess("work.days", "", &out, nullptr), kTimeIdBadVariable);
    EXPECT_EQ(guess("work.days", "nothing", &out, nullptr), kTimeIdBadVariable);
    EXPECT_EQ(guess("work.days", "name", &out, nullptr), kTimeIdNotNumeric);
    EXPECT_EQ(guess("work.none", "date", &out, nullptr), kTimeIdCannotOpen);
    EXPECT_EQ(guess("toolongref.days", "date", &out, nullptr), kTimeIdBadDataSetName);
    EXPECT_EQ(guess("days", "date", &out, nullptr), kTimeIdBadDataSetName);
    EXPECT_EQ(check("work.days", "", "DAY", nullptr), kTimeIdBadVariable);
    EXPECT_EQ(check("work.days", "name", "DAY", nullptr), kTimeIdNotNumeric);
    EXPECT_EQ(library_.at("WORK.DAYS").opens, 5);
}

TEST_F(DataSetForms, ReadFailuresAndShortDataSets) {
    FakeDataSet& bad_read = add("work.a", {1403, 1404, 1405, 1406});
    bad_read.fail_read = 2;
    FakeDataSet& bad_value = add("work.b", {1403, 1404, 1405, 1406});
    bad_value.fail_value = 1;
    add("work.c", {1403, missing_value()});
    add("work.d", {1403, 1404});
    add("work.empty", {});
    IntervalDescriptor out{};
    TimeIdRange range{-1, -1};
    EXPECT_EQ(guess("work.a", "date", &out, nullptr), kTimeIdReadFailed);
    EXPECT_EQ(check("work.a", "date", "DAY", &range), kTimeIdReadFailed);
    EXPECT_EQ(range.last, 1404);
    EXPECT_EQ(guess("work.b", "date", &out, nullptr), kTimeIdReadFailed);
    EXPECT_EQ(guess("work.c", "date", &out, nullptr), kTimeIdMissing);
    EXPECT_EQ(guess("work.d", "date", &out, nullptr), kTimeIdTooFew);
    range = {-1, -1};
    EXPECT_EQ(check("work.empty", "date", "DAY", &range), 0);
    EXPECT_EQ(range.first, -1) << "no first observation";
    EXPECT_EQ(range.last, 0);
    for (const auto& [name, ds] : library_) EXPECT_EQ(ds.cursor, 0) << name << " rewound";
}

}  // namespace
