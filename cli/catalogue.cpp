#include "catalogue.h"

#include <algorithm>
#include <system_error>

#include "kalends/shell.h"
#include "own_functions.h"
#include "text.h"

namespace fs = std::filesystem;
using kalends::host::Deliverable;
using kalends::host::FunctionInfo;

namespace kalends::cli {

namespace {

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
    char line[256];
    std::snprintf(line, sizeof line, "%-14s %-9s %d-%d  %-9s  ", fn.name.c_str(), fn.module.c_str(), fn.min_args,
                  fn.max_args, result_name(fn));
    return line + types + "\n";
}

}  // namespace

void Catalogue::index(const FunctionInfo& fn, const std::string& file) {
    const auto [it, added] = by_name_.emplace(fn.name, &fn);
    if (!added)
        shadowed_.push_back(fn.name + " of " + file + " is hidden by the one of " +
                            (it->second->module == kOwnModule ? std::string("kalends") : where(it->second)));
}

void Catalogue::load(const fs::path& dir, kalends::host::StandIn& host) {
    for (const FunctionInfo& fn : own_functions()) index(fn, "kalends");
    std::error_code ec;
    std::vector<fs::path> files;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        problems_.push_back("cannot read the plug-in directory " + dir.string() + ": " + ec.message());
        return;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        if (it->path().extension() == ".so") files.push_back(it->path());
    }
    if (ec) problems_.push_back("cannot read the plug-in directory " + dir.string() + ": " + ec.message());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string error;
        auto d = Deliverable::open(file.string(), host, &error);
        if (!d) {
            // The loader's reason starts with the file.
            problems_.push_back(error.empty() ? file.string() + ": cannot be loaded" : error);
            continue;
        }
        deliverables_.push_back(std::move(d));
        for (const FunctionInfo& fn : deliverables_.back()->functions()) index(fn, file.string());
    }
}

std::string Catalogue::where(const FunctionInfo* fn) const {
    for (const auto& d : deliverables_)
        for (const auto& f : d->functions())
            if (&f == fn) return d->path();
    return fn->module;
}

const FunctionInfo* Catalogue::find(std::string_view name) const {
    char upper_name[kLongestName];
    if (name.size() > sizeof upper_name) return nullptr;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        upper_name[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const auto it = by_name_.find(std::string_view(upper_name, name.size()));
    return it == by_name_.end() ? nullptr : it->second;
}

void Catalogue::list(bool json, std::FILE* out) const {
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
