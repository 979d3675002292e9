// The functions kalends offers: its own, then those of the deliverables of
// one directory, found by name through a table built once at load.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/host.h"
#include "kalends/loader.h"

namespace kalends::cli {

class Catalogue {
public:
    // Loads every *.so of dir in file-name order; what fails to load and the
    // functions offered twice are noted (the first offer is called).
    void load(const std::filesystem::path& dir, kalends::host::StandIn& host);

    // Case-insensitive; nullptr when no function has that name. Allocates nothing.
    const kalends::host::FunctionInfo* find(std::string_view name) const;
    // " (did you mean INTNX?)" when a function's name lies close to name, else "".
    std::string suggestion(std::string_view name) const;

    const std::vector<std::string>& problems() const { return problems_; }  // one line each
    const std::vector<std::string>& shadowed() const { return shadowed_; }

    // One line per function (the deliverables', then the command's own), or
    // one JSON object per function.
    void list(bool json, std::FILE* out) const;

private:
    void index(const kalends::host::FunctionInfo& fn, const std::string& file);
    std::string where(const kalends::host::FunctionInfo* fn) const;

    // Open addressing over the upper-case names: a power-of-two number of
    // slots, at most half of them used.
    struct Slot {
        uint32_t hash = 0;
        const kalends::host::FunctionInfo* fn = nullptr;
    };
    static uint32_t hash(std::string_view upper_name);
    const Slot* slot_of(std::string_view upper_name, uint32_t h) const;
    void insert(const kalends::host::FunctionInfo& fn, uint32_t h);

    std::vector<std::unique_ptr<kalends::host::Deliverable>> deliverables_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::vector<std::string> problems_;
    std::vector<std::string> shadowed_;
};

}  // namespace kalends::cli
