// The stand-in host a benchmark program calls through, with the deliverables
// it opens, and ArgumentBlocks built once over values they hold.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kalends/abi.h"
#include "kalends/loader.h"
#include "kalends_bench/main.h"

namespace kalends::bench {

// Ends the program (or the growth case whose process this is) with a
// one-line reason: there is nothing to measure without what failed.
[[noreturn]] inline void fail(const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    if (growth_detail::in_case()) {
        std::fflush(nullptr);
        ::_exit(1);
    }
    std::exit(1);
}

// The program's stand-in host (see Host), with the deliverables it opens,
// so that the engines linked into the program reach the same stand-in as
// the deliverables.
class Stand : public Host {
public:
    explicit Stand(bool with_kernel) : Host(with_kernel) {}

    // The deliverable at path, opened on first use; the program ends when it
    // does not load.
    const host::Deliverable& deliverable(const std::string& path) {
        std::unique_ptr<host::Deliverable>& d = deliverables_[path];
        if (!d) {
            std::string error;
            d = host::Deliverable::open(path, host, &error);
            if (!d) fail("cannot load " + path + ": " + error);
        }
        return *d;
    }

    // A function of the deliverable at path; the program ends when it has none.
    const host::FunctionInfo& function(const std::string& path, const char* name) {
        const host::FunctionInfo* fn = deliverable(path).find(name);
        if (fn == nullptr) fail(path + " has no " + name);
        return *fn;
    }

private:
    std::map<std::string, std::unique_ptr<host::Deliverable>> deliverables_;
};

// The one Stand of a program that reaches it from its benchmarks, made on
// first use (with the kernel when that use asks for it); never destroyed, so
// that the deliverables stay loaded to the end.
inline Stand& program_stand(bool with_kernel) {
    static auto* s = new Stand(with_kernel);
    return *s;
}

// An ArgumentBlock of up to four arguments over copies of the values it was
// built from.
class Block {
public:
    explicit Block(const std::vector<host::Value>& args) {
        if (args.size() > kMaxArgs) fail("a prepared ArgumentBlock holds at most 4 arguments");
        for (const host::Value& v : args) {
            ArgumentSlot* slot = arg_slot(get(), count_);
            if (const double* number = std::get_if<double>(&v)) {
                numbers_[count_] = *number;
                slot->type = kArgNumeric;
                slot->value = &numbers_[count_];
            } else {
                texts_[count_] = std::get<std::string>(v);
                const auto n = static_cast<int64_t>(texts_[count_].size());
                chars_[count_] = CharValue{n, n, texts_[count_].data()};
                slot->type = kArgCharacter;
                slot->value = &chars_[count_];
            }
            get()->count = ++count_;
        }
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ArgumentBlock* get() { return reinterpret_cast<ArgumentBlock*>(storage_); }

private:
    static constexpr size_t kMaxArgs = 4;
    alignas(ArgumentBlock) unsigned char storage_[40 + kMaxArgs * sizeof(ArgumentSlot)] = {};
    double numbers_[kMaxArgs] = {};
    std::string texts_[kMaxArgs];
    CharValue chars_[kMaxArgs] = {};
    uint64_t count_ = 0;
};

}  // namespace kalends::bench
