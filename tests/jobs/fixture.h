// The stand-in in charge, the test procedure registered, and job services
// that record what they are asked.
#pragma once

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kalends/jobs/libraries.h"
#include "kalends_test/engine_fixture.h"
#include "kalends/shell.h"
#include "kalends_test/test_procedure.h"

namespace kalends::test {

template <typename T>
T at(const void* base, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof value);
    return value;
}

// The anchor as the front ends find it: TaskContext+0x48, +0x50, +0xA0.
inline const uint8_t* anchor_from_task() {
    const void* r1 = at<const void*>(task_context(), 0x48);
    if (r1 == nullptr) return nullptr;
    const void* r2 = at<const void*>(r1, 0x50);
    return at<const uint8_t*>(r2, 0xA0);
}

// The statement nodes in order, from the anchor's head record.
inline std::vector<const uint8_t*> nodes_from_task() {
    std::vector<const uint8_t*> out;
    const void* head = at<const void*>(anchor_from_task(), 0x00);
    for (auto* n = at<const uint8_t*>(head, 0); n != nullptr; n = at<const uint8_t*>(n, 0x00)) out.push_back(n);
    return out;
}

// Option k of a node, raw.
inline const uint8_t* option(const uint8_t* node, int k) { return at<const uint8_t*>(node, 0x50) + 24 * k; }

inline std::vector<std::string> names(const void* chain, int32_t count) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) {
        const char* text = nullptr;
        int64_t length = -1;
        if (zgetnmr(chain, i, &text, &length) != 0) break;
        out.emplace_back(text, static_cast<std::size_t>(length));
    }
    return out;
}

inline std::vector<double> doubles(const uint8_t* o) {
    const auto n = at<int32_t>(o, 8);
    const auto* p = at<const double*>(o, 16);
    return n > 0 ? std::vector<double>(p, p + n) : std::vector<double>{};
}

class RecordingServices : public jobs::DirectoryLibraries {
public:
    struct Open {
        std::string libref, member;
        Mode mode;
        void* handle;
    };
    bool open(const jobs::DataSetName& name, Mode mode, void** handle, std::string* error) override {
        if (refused.count(name.member) != 0) {
            *error = "no such member";
            return false;
        }
        *handle = &handles[opened.size() % handles.size()];
        opened.push_back({name.libref, name.member, mode, *handle});
        return true;
    }
    bool end_step(bool completed) override {
        ends.push_back(completed);
        if (announce) std::fprintf(stderr, "services: end_step(%s)\n", completed ? "completed" : "ended");
        return !completed || closes;
    }

    std::set<std::string> refused;  // members that do not open
    std::vector<Open> opened;
    std::vector<bool> ends;
    bool closes = true;  // false: the outputs of a completed step cannot be put in place
    std::array<int, 8> handles{};  // what the handles point at
    bool announce = false;
};

class JobTest : public EngineTest {
protected:
    // Reads text as the job file "job.kal"; the error's text when it does not read.
    std::optional<std::string> read(const std::string& text, const std::string& file = "job.kal") {
        auto error = jobs::read_job(text, file, registry_, &job_);
        if (!error) return std::nullopt;
        return error->text();
    }
    const jobs::Step& step(std::size_t entry) { return std::get<jobs::Step>(job_.entries.at(entry).what); }

    jobs::Registry registry_;
    jobs::Job job_;
    RecordingServices services_;

    void SetUp() override {
        EngineTest::SetUp();
        registry_.add(jobs::Procedure{&kTestProcedure, nullptr, nullptr});
    }
};

}  // namespace kalends::test
