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
    void end_step(bool completed) override {
        ends.push_back(completed);
        if (announce) std::fprintf(stderr, "services: end_step(%s)\n", completed ? "completed" : "ended");
    }

    std::set<std::string> refused;  // members that do not open
    std::vector<Open> opened;
    std::vector<bool> ends;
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
