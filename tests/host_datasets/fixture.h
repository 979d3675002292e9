// A stand-in with a library LIB in a fresh directory, and helpers that write
// and read data sets through the service vectors as a plug-in does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "../host/call_slot.h"
#include "kalends/datasets.h"
#include "kalends/host.h"

namespace kalends::test {

// mkdtemp rewrites the trailing XXXXXX of the template in place, so the string's own buffer
// becomes the new directory's name; an empty result means the directory was not made, which SetUp
// asserts against.
inline std::string make_temp_dir() {
    std::string path = (std::filesystem::temp_directory_path() / "kalends-ds-test-XXXXXX").string();
    if (::mkdtemp(path.data()) == nullptr) return {};
    return path;
}

// Both name fields are blank padded and not terminated, and names longer than the field are cut:
// "LIB" fills libref as "LIB" plus five blanks, and member_length holds the cut length, at most
// 32.
inline HostOpenBlock open_block(std::string_view libref, std::string_view member, int32_t access) {
    HostOpenBlock b{};
    std::memset(b.libref, ' ', sizeof b.libref);
    std::memcpy(b.libref, libref.data(), std::min<std::size_t>(libref.size(), 8));
    std::memset(b.member, ' ', sizeof b.member);
    std::memcpy(b.member, member.data(), std::min<std::size_t>(member.size(), 32));
    b.member_length = static_cast<int16_t>(std::min<std::size_t>(member.size(), 32));
    // Only kOpenInput gets the first mode value; every other access gets the second.
    b.mode = access == kOpenInput ? 0x4000001u : 0x2000002u;
    b.minus_one = -1;
    b.access = access;
    return b;
}

// Opens LIB.MEMBER for input through xoopen; null when it does not open.
inline void* open_input(std::string_view member) {
    HostOpenBlock b = open_block("LIB", member, kOpenInput);
    void* h = nullptr;
    // EXPECT rather than ASSERT lets the test go on; h stays null when the open fails.
    EXPECT_EQ(svc::xoopen(&h, &b), 0) << member;
    return h;
}

// One output variable as a plug-in defines it.
struct OutVar {
    std::string name;
    bool numeric = true;
    int32_t length = 0;  // character: 0 = the bound width
    std::string label;
    std::string format;
    int16_t width = 0;
};

using Cell = std::variant<double, std::string>;
using Row = std::vector<Cell>;

// Fills all of room with blanks, then copies at most room bytes of text, so "ab" in 8 bytes gives
// "ab" and six blanks, and longer text is cut.
inline void pad(char* field, std::size_t room, std::string_view text) {
    std::memset(field, ' ', room);
    std::memcpy(field, text.data(), std::min(room, text.size()));
}

// Writes rows to LIB.MEMBER through xoopen, xvputi, xvnamei, xvputd, xyvput, xoclose.
inline int32_t write_dataset(std::string_view libref, std::string_view member, const std::vector<OutVar>& vars,
                             const std::vector<Row>& rows, std::string_view label = {}) {
    HostOpenBlock b = open_block(libref, member, kOpenOutput);
    void* h = nullptr;
    if (int32_t s = svc::xoopen(&h, &b); s != 0) return s;
    void* tr = nullptr;
    // The variable count is declared before any variable is defined; tr is the transfer handle
    // that every later define and put call uses.
    EXPECT_EQ(svc::xvputi(h, static_cast<int32_t>(vars.size()), 32, &tr), 0);
    std::vector<std::vector<char>> buffers;
    for (const OutVar& v : vars) {
        // Called once per variable, in the order of vars, so the attributes it returns belong to
        // the variable that the next xvputd names.
        VariableAttributes* a = svc::xvnamei(tr);
        EXPECT_NE(a, nullptr);
        a->type = v.numeric ? kVariableNumeric : kVariableCharacter;
        a->length = v.length;
        a->label_length = static_cast<int16_t>(v.label.size());
        std::memcpy(a->label, v.label.data(), v.label.size());
        a->format_length = static_cast<int16_t>(v.format.size());
        std::memcpy(a->format, v.format.data(), v.format.size());
        a->format_width = v.width;
        char name[32];
        pad(name, sizeof name, v.name);
        // A numeric value takes the 8 bytes of a double; a character one takes its length, or 64
        // bytes when length is 0.
        const int32_t width = v.numeric ? 8 : (v.length > 0 ? v.length : 64);
        // Each buffer handed to xvputd is the one refilled for every row before xyvput, so buffers
        // keeps one per variable for the whole write.
        buffers.emplace_back(static_cast<std::size_t>(width));
        EXPECT_EQ(svc::xvputd(tr, name, 0, buffers.back().data(), width, 0, 0), 0) << v.name;
    }
    // Ends the definitions; the label and the rows come only after it.
    EXPECT_EQ(svc::xvpute(tr), 0);
    if (!label.empty()) {
        DataSetLabel l{};
        l.length = static_cast<int16_t>(label.size());
        pad(l.text, sizeof l.text, label);
        EXPECT_EQ(svc::xoinfo(h, kInfoSetLabel, &l), 0);
    }
    // Each row needs one cell per variable. A double is copied as its 8 raw bytes, and any other
    // cell is a string, blank padded into the buffer.
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < vars.size(); ++i) {
            std::vector<char>& buf = buffers[i];
            if (const double* d = std::get_if<double>(&row[i])) std::memcpy(buf.data(), d, 8);
            else pad(buf.data(), buf.size(), std::get<std::string>(row[i]));
        }
        EXPECT_EQ(svc::xyvput(tr, 0), 0);
    }
    // The status of the close is the result; a failed open returned its own status earlier.
    return svc::xoclose(h, 0);
}

// Reads every observation of LIB.MEMBER: numeric variables as doubles,
// character ones blank padded to their length.
inline std::vector<Row> read_dataset(std::string_view libref, std::string_view member) {
    HostOpenBlock b = open_block(libref, member, kOpenInput);
    void* h = nullptr;
    std::vector<Row> rows;
    if (svc::xoopen(&h, &b) != 0) {
        ADD_FAILURE() << "cannot open " << libref << "." << member;
        return rows;
    }
    ReaderBlock block{};
    block.handle = h;
    EXPECT_EQ(svc::xvgeti(h, 3, &block.transfer), 0);
    std::vector<VariableAttributes> attrs;
    std::vector<std::vector<char>> buffers;
    // Variables are numbered from 1, and the loop ends at the first number xvname refuses, so the
    // data set itself gives the count.
    for (int32_t n = 1;; ++n) {
        VariableAttributes a{};
        if (svc::xvname(h, n, &a) != 0) break;
        attrs.push_back(a);
        buffers.emplace_back(static_cast<std::size_t>(a.type == kVariableNumeric ? 8 : a.length));
        EXPECT_EQ(svc::xvgetd(block.transfer, n, 0, buffers.back().data(), static_cast<int32_t>(buffers.back().size()), 8,
                              a.type, 0),
                  0);
    }
    // The selection and the transfer definitions are both closed before the first observation is
    // read.
    EXPECT_EQ(svc::xvsele(h), 0);
    EXPECT_EQ(svc::xvgete(block.transfer), 0);
    // Each 0 from xybyget stands for one observation, whose values xyvget copies into the buffers;
    // afterwards observation is expected to be null.
    while (svc::xybyget(&block) == 0) {
        EXPECT_NE(block.observation, nullptr);
        EXPECT_EQ(svc::xyvget(block.transfer, 0), 0);
        Row row;
        for (std::size_t i = 0; i < attrs.size(); ++i) {
            if (attrs[i].type == kVariableNumeric) {
                double d = 0;
                std::memcpy(&d, buffers[i].data(), 8);
                row.emplace_back(d);
            } else {
                // Character values keep their full stored length, trailing blanks included.
                row.emplace_back(std::string(buffers[i].data(), buffers[i].size()));
            }
        }
        rows.push_back(std::move(row));
    }
    EXPECT_EQ(block.observation, nullptr);
    EXPECT_EQ(svc::xoclose(h, 0), 0);
    return rows;
}

inline void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Sorted, so comparisons do not depend on the order in which the directory is listed.
inline std::vector<std::string> dir_entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a fresh directory assigned as library "lib"; an empty string from assign_library
// means success.
class DataSetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir();
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(host::assign_library("lib", dir), "");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(std::string_view file) const { return dir + "/" + std::string(file); }
    // Writes LIB.MEMBER's file and its descriptor (none when json is null).
    void write_member(std::string_view member, std::string_view csv, const char* json) const {
        write_file(path(std::string(member) + ".csv"), csv);
        // The old descriptor is removed first, so a null json leaves the member with no descriptor
        // at all.
        std::filesystem::remove(path(std::string(member) + ".resource.json"));
        if (json != nullptr) write_file(path(std::string(member) + ".resource.json"), json);
    }

    host::StandIn standin;
    std::string dir;
};

}  // namespace kalends::test
