// The command's own interval functions INTNX and INTCK, answered by the
// interval engine the command links.
//
//   INTNX(interval, start, n [, alignment])  alignment by its first letter, any case:
//                                            E end, M middle, S same, else beginning
//   INTCK(interval, from, to [, method])     method by its first letter, any case:
//                                            C continuous, else discrete
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kalends/interval.h"
#include "kalends/plugin_args.h"
#include "kalends/shell.h"
#include "kalends/shown_word.h"
#include "own_functions.h"

namespace kalends::cli {

namespace {

namespace pa = kalends::plugin_args;

// First byte of an optional text argument, upper-cased; 0 when absent, empty
// or starting with a blank.
char option_letter(ArgumentBlock* args, uint64_t i) {
    const ArgumentSlot* slot = pa::optional_slot(args, i);
    const pa::Token token = slot != nullptr ? pa::name_token(slot) : pa::Token{};
    if (token.length == 0) return 0;
    const char c = token.text[0];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Descriptors of the names read lately: a batch names few intervals. A name
// the parser reads as a standard interval always gives the same descriptor;
// a custom interval's depends on the custom-interval registry and is read
// anew every time.
class NameCache {
public:
    bool find(const pa::Token& name, IntervalDescriptor* d) const {
        const Entry& e = entries_[slot(name)];
        if (e.length != name.length || std::memcmp(e.name, name.text, static_cast<std::size_t>(name.length)) != 0)
            return false;
        *d = e.descriptor;
        return true;
    }
    void keep(const pa::Token& name, const IntervalDescriptor& d) {
        if (d.code == kIntCustom) return;
        Entry& e = entries_[slot(name)];
        e.length = name.length;
        std::memcpy(e.name, name.text, static_cast<std::size_t>(name.length));
        e.descriptor = d;
    }

private:
    struct Entry {
        int32_t length = -1;
        char name[pa::kNameLimit];
        IntervalDescriptor descriptor;
    };
    static std::size_t slot(const pa::Token& name) {
        uint32_t h = static_cast<uint32_t>(name.length);
        for (int32_t i = 0; i < name.length; ++i) h = h * 31 + static_cast<uint8_t>(name.text[i]);
        return h % kEntries;
    }
    static constexpr std::size_t kEntries = 32;
    Entry entries_[kEntries];
};

NameCache name_cache;

// Parses argument 1 (blanks around the name are passed over). On failure the
// argument is flagged and the stand-in's log names the interval, unless it is
// a custom interval whose table cannot be used: the log has said why.
bool interval_argument(ArgumentBlock* args, IntervalDescriptor* d) {
    ArgumentSlot* slot = arg_slot(args, 0);
    const pa::Text name = pa::trimmed(slot);
    // Longer names are refused by the parser; pass a length it refuses too.
    const pa::Token token{name.data, static_cast<int32_t>(std::min(name.length, pa::kNameLimit)), false};
    if (!name.empty() && name_cache.find(token, d)) return true;
    int32_t parsed = kNameNull;
    if (!name.empty()) {
        std::memset(d, 0, sizeof *d);
        parsed = zintstr(token.text, token.length, d);
    }
    if (parsed == kNameOk) {
        name_cache.keep(token, *d);
        return true;
    }
    pa::flag(slot);
    if (parsed == kNameCustomUnusable) return false;
    const std::string shown = shown_word(std::string_view(name.data, static_cast<std::size_t>(std::max<int64_t>(name.length, 0))));
    xpsprn("ERROR: Invalid interval name \"%s\".", shown.c_str());
    return false;
}

int32_t intnx_impl(ArgumentBlock* args, double* result) noexcept {
    *result = missing();
    IntervalDescriptor d{};
    if (!interval_argument(args, &d)) return static_cast<int32_t>(kStatusInvalidArg);
    const char alignment[2] = {option_letter(args, 3), 0};
    const double start = pa::number(arg_slot(args, 1));
    const double steps = pa::number(arg_slot(args, 2));
    // Any other alignment is the beginning, which is what zintnx2 answers.
    const bool aligned = alignment[0] == 'E' || alignment[0] == 'M' || alignment[0] == 'S';
    *result = aligned ? zintnx3(&d, alignment, nullptr, start, steps) : zintnx2(&d, start, steps);
    return 0;
}

int32_t intck_impl(ArgumentBlock* args, double* result) noexcept {
    *result = missing();
    IntervalDescriptor d{};
    if (!interval_argument(args, &d)) return static_cast<int32_t>(kStatusInvalidArg);
    const double from = pa::number(arg_slot(args, 1));
    const double to = pa::number(arg_slot(args, 2));
    *result = option_letter(args, 3) == 'C' ? zintck3(&d, from, to) : zintck2(&d, from, to);
    return 0;
}

kalends::host::FunctionInfo numeric_function(const char* name, NumericImpl impl) {
    kalends::host::FunctionInfo info;
    info.name = name;
    info.min_args = 3;
    info.max_args = 4;
    info.character_result = false;
    info.arg_types = {kArgCharacter, kArgNumeric, kArgNumeric, kArgCharacter};
    info.impl = reinterpret_cast<void*>(impl);
    return info;
}

}  // namespace

void register_interval_functions() {
    if (find_own_function("INTNX") != nullptr) return;
    register_own_function(numeric_function("INTNX", &intnx_impl));
    register_own_function(numeric_function("INTCK", &intck_impl));
}

}  // namespace kalends::cli
