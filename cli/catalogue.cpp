/*
 * Builds one lookup table of callable functions: the command's own are indexed first, then each
 * .so of the directory in sorted path order, so the earliest offer of a name wins and each later
 * one is only recorded in shadowed_. Lookups upper-case the query into a stack buffer, hash it
 * with FNV-1a and probe the table linearly. Deliverables stay owned here because the table points
 * into their function lists. Suggestions and listing read the same table and deliverables without
 * changing them.
 */
#include "catalogue.h"

#include <algorithm>
#include <system_error>

#include "kalends/jobs/words.h"
#include "kalends/shell.h"
#include "kalends/shown_word.h"
#include "own_functions.h"
#include "text.h"

namespace fs = std::filesystem;
using kalends::host::Deliverable;
using kalends::host::FunctionInfo;

namespace kalends::cli {

namespace {

// Bounds the stack buffer in find and the length suggestion will consider; a longer name is never
// found.
constexpr std::size_t kLongestName = 32;  // function names are at most 23 bytes

const char* type_name(unsigned type) {
    switch (type) {
        case kArgNumeric: return "numeric";
        case kArgCharacter: return "character";
        case kArgEither: return "either";
        default: return "?";
    }
}

const char* result_name(const FunctionInfo& fn) { return fn.character_result ? "character" : "numeric"; }

std::string json_line(const FunctionInfo& fn) {
    std::string line = "{\"name\":";
    append_json_string(line, fn.name);
    line += ",\"module\":";
    append_json_string(line, fn.module);
    line += ",\"min_args\":" + std::to_string(fn.min_args) + ",\"max_args\":" + std::to_string(fn.max_args);
    line += ",\"arg_types\":[";
    for (std::size_t i = 0; i < fn.arg_types.size(); ++i) {
        if (i) line += ',';
        line += '"';
        line += type_name(fn.arg_types[i]);
        line += '"';
    }
    line += "],\"result\":\"";
    line += result_name(fn);
    line += "\"}\n";
    return line;
}

std::string text_line(const FunctionInfo& fn) {
    std::string types;
    for (std::size_t i = 0; i < fn.arg_types.size(); ++i) {
        if (i) types += ",";
        types += type_name(fn.arg_types[i]);
    }
    // Fixed columns; snprintf cuts anything past 255 bytes instead of overflowing.
    char line[256];
    std::snprintf(line, sizeof line, "%-14s %-9s %d-%d  %-9s  ", fn.name.c_str(), fn.module.c_str(), fn.min_args,
                  fn.max_args, result_name(fn));
    return line + types + "\n";
}

}  // namespace

uint32_t Catalogue::hash(std::string_view upper_name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : upper_name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

const Catalogue::Slot* Catalogue::slot_of(std::string_view upper_name, uint32_t h) const {
    if (slots_.empty()) return nullptr;
    // Masking works because the slot count is 64 doubled repeatedly, a power of two. The loop
    // always ends: at most half the slots are used, so an empty one is met. On a miss the empty
    // slot is returned, which insert then fills.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.fn == nullptr || (s.hash == h && s.fn->name == upper_name)) return &s;
    }
}

void Catalogue::insert(const FunctionInfo& fn, uint32_t h) {
    // Grows before the table would pass half full: with 64 slots and used_ 32, 2*33=66 > 64, so it
    // grows to 128. The recursive inserts into the empty larger table never trigger another
    // growth.
    if (2 * (used_ + 1) > slots_.size()) {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        used_ = 0;
        for (const Slot& s : old)
            if (s.fn != nullptr) insert(*s.fn, s.hash);
    }
    *const_cast<Slot*>(slot_of(fn.name, h)) = {h, &fn};
    ++used_;
}

void Catalogue::index(const FunctionInfo& fn, const std::string& file) {
    const uint32_t h = hash(fn.name);
    const Slot* earlier = slot_of(fn.name, h);
    // nullptr only before the first insert, when slots_ is still empty.
    if (earlier == nullptr || earlier->fn == nullptr) {
        insert(fn, h);
        return;
    }
    // The first offer stays callable; the message names the file holding it, or kalends for an own
    // function.
    shadowed_.push_back(fn.name + " of " + file + " is hidden by the one of " +
                        (earlier->fn->module == kOwnModule ? std::string("kalends") : where(earlier->fn)));
}

void Catalogue::load(const fs::path& dir, kalends::host::StandIn& host) {
    // Indexed before any plug-in so that an own function's name can't be taken over.
    for (const FunctionInfo& fn : own_functions()) index(fn, "kalends");
    std::error_code ec;
    std::vector<fs::path> files;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        problems_.push_back("cannot read the plug-in directory " + shown_word(dir.string()) + ": " + ec.message());
        return;
    }
    // increment(ec) reports errors instead of throwing; a failure stops the scan, but files
    // already found are still loaded.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        if (it->path().extension() == ".so") files.push_back(it->path());
    }
    if (ec) problems_.push_back("cannot read the plug-in directory " + shown_word(dir.string()) + ": " + ec.message());
    // Sorting fixes which file's offer of a shared name wins.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string error;
        auto d = Deliverable::open(file.string(), host, &error);
        if (!d) {
            // The loader's reason starts with the file.
            problems_.push_back(error.empty() ? shown_word(file.string()) + ": cannot be loaded" : error);
            continue;
        }
        deliverables_.push_back(std::move(d));
        // Indexed only after the move, so the stored pointers refer to the kept deliverable's
        // list.
        for (const FunctionInfo& fn : deliverables_.back()->functions()) index(fn, file.string());
    }
}

std::string Catalogue::where(const FunctionInfo* fn) const {
    for (const auto& d : deliverables_)
        for (const auto& f : d->functions())
            if (&f == fn) return d->path();
    // Not found in any deliverable, as for an own function: the module name stands in for a path.
    return fn->module;
}

const FunctionInfo* Catalogue::find(std::string_view name) const {
    char upper_name[kLongestName];
    if (name.size() > sizeof upper_name) return nullptr;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // ASCII only; other bytes are compared unchanged.
        upper_name[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::string_view wanted(upper_name, name.size());
    const Slot* s = slot_of(wanted, hash(wanted));
    return s != nullptr ? s->fn : nullptr;
}

std::string Catalogue::suggestion(std::string_view name) const {
    // Longer words lie more than two edits from every name.
    if (name.size() > kLongestName + 2) return {};
    std::vector<std::string_view> names;
    for (const Slot& s : slots_)
        if (s.fn != nullptr) names.emplace_back(s.fn->name);
    // The table's order is the hashes'; equally close names are taken by name.
    std::sort(names.begin(), names.end());
    const auto closest = jobs::closest_word(name, names);
    return closest ? " (did you mean " + std::string(*closest) + "?)" : std::string();
}

void Catalogue::list(bool json, std::FILE* out) const {
    // Deliverables before own functions, the reverse of indexing order; shadowed functions are
    // listed too.
    std::vector<const FunctionInfo*> all;
    for (const auto& d : deliverables_)
        for (const auto& fn : d->functions()) all.push_back(&fn);
    for (const auto& fn : own_functions()) all.push_back(&fn);
    for (const FunctionInfo* fn : all) {
        const std::string line = json ? json_line(*fn) : text_line(*fn);
        std::fwrite(line.data(), 1, line.size(), out);
    }
}

}  // namespace kalends::cli
