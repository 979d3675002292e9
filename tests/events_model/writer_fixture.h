// Event lists written to data sets of a temporary library and read back:
// output nodes, the CSV files the stand-in writes, and series records.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kalends/datasets.h"
#include "kalends/event_datasets.h"
#include "kalends/events/writers.h"
#include "kalends_test/event_lists.h"

namespace kalends::test {

// Opens LIB EVT's member through xoopen.
inline void* open_evt(const char* member, int32_t access) {
    HostOpenBlock b{};
    std::memset(b.libref, ' ', sizeof b.libref);
    std::memcpy(b.libref, "EVT", 3);
    std::memset(b.member, ' ', sizeof b.member);
    const size_t n = std::strlen(member);
    std::memcpy(b.member, member, n);
    b.member_length = static_cast<int16_t>(n);
    b.mode = 0x4000001u;
    b.minus_one = -1;
    b.access = access;
    void* handle = nullptr;
    EXPECT_EQ(xoopen(&handle, &b), 0) << member;
    return handle;
}

class WriterTest : public EventListTest {
protected:
    void SetUp() override {
        EventListTest::SetUp();
        dir_ = (std::filesystem::temp_directory_path() / "kalends-evwrite-XXXXXX").string();
        ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
        ASSERT_EQ(host::assign_library("evt", dir_), "");
    }
    void TearDown() override {
        for (EventList* l : lists_) {
            events::close_data_sets(l);
            ztterm(l->utility.column_file, l->utility.row_file);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        EventListTest::TearDown();
    }

    void write(const std::string& file, const std::string& text) {
        std::ofstream(dir_ + "/" + file, std::ios::binary) << text;
    }
    std::string read(const std::string& file) const {
        std::ifstream in(dir_ + "/" + file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The lines of a written member, header first.
    std::vector<std::string> lines(const std::string& member) const {
        std::vector<std::string> out;
        std::stringstream s(read(member + ".csv"));
        for (std::string line; std::getline(s, line);) out.push_back(line);
        return out;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    static void* open(const char* member, int32_t access) { return open_evt(member, access); }

    // A node of one of the list's chains over LIB EVT's member.
    static DataSetNode* node(EventList* list, DataSetNode** chain, const char* member, int32_t access) {
        auto* n = static_cast<DataSetNode*>(vmalcp_handler(list->current_pool, sizeof(DataSetNode), kPoolZeroFilled));
        ZTSSetDataSetInfo(n, open(member, access));
        while (*chain != nullptr) chain = &(*chain)->next;
        *chain = n;
        return n;
    }

    // A list read from an event data set of the library, its events made.
    EventList* read_events(const char* member) {
        EventList* l = list();
        DataSetNode* in = node(l, &l->input_chain, member, kOpenInput);
        ZTSEVdsindata(l);
        ZTSEVGetEVData(l, in);
        ZTSEVCreateEvents(l, nullptr);
        return l;
    }

    std::string dir_;
};

// The fields of a CSV line (no quoted fields).
inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, ',');) out.push_back(f);
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
}

}  // namespace kalends::test
