// qebholid loaded by the stand-in, for tests that call the engine's exports
// through the deliverable's own copy of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "kalends/host.h"
#include "kalends/loader.h"
#include "kalends_test/engine_fixture.h"

namespace kalends::test {

class HolidExportsTest : public ::testing::Test {
protected:
    void open(const char* path) {
        anchor(&host_);  // for the host services this binary calls itself
        std::string error;
        plugin_ = host::Deliverable::open(path, host_, &error);
        ASSERT_NE(plugin_, nullptr) << error;
    }
    void TearDown() override { anchor(nullptr); }
    template <class F>
    F* fn(const char* name) {
        return reinterpret_cast<F*>(plugin_->symbol(name));
    }
    // Checks that every name of an exports list is exported; answers how many
    // names the list holds.
    int32_t expect_exported(const char* list) {
        std::ifstream in(list);
        EXPECT_TRUE(in) << list;
        int32_t count = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            EXPECT_NE(plugin_->symbol(line.c_str()), nullptr) << line;
            ++count;
        }
        return count;
    }

    host::StandIn host_;
    std::unique_ptr<host::Deliverable> plugin_;
};

}  // namespace kalends::test
