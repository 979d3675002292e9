// The command's own interval functions INTNX and INTCK, answered by the
// interval engine the command links.
//
//   INTNX(interval, start, n [, alignment])  alignment by its first letter, any case:
//                                            E end, M middle, S same, else beginning
//   INTCK(interval, from, to [, method])     method by its first letter, any case:
//                                            C continuous, else discrete
#include <cstdint>
#include <string_view>

#include "kalends/interval.h"
#include "kalends/shell.h"
#include "own_functions.h"

namespace kalends::cli {

namespace {

constexpr int32_t kMaxNameLength = 21;

std::string_view text_argument(ArgumentBlock* args, uint64_t i) {
    if (i >= args->count) return {};
    const auto* value = static_cast<const CharValue*>(arg_slot(args, i)->value);
    if (value == nullptr || value->text == nullptr || value->length <= 0) return {};
    return {value->text, static_cast<std::size_t>(value->length)};
}

double number_argument(ArgumentBlock* args, uint64_t i) {
    const auto* value = static_cast<const double*>(arg_slot(args, i)->value);
    return value != nullptr ? *value : missing();
}

// First character of an optional text argument, upper-cased; 0 when absent or empty.
char option_letter(ArgumentBlock* args, uint64_t i) {
    const std::string_view text = text_argument(args, i);
    if (text.empty()) return 0;
    const char c = text.front();
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Parses argument 1 (blanks around the name are passed over). On failure the
// argument is flagged and the stand-in's log names the interval.
bool interval_argument(ArgumentBlock* args, IntervalDescriptor* d) {
    std::string_view name = text_argument(args, 0);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Longer names are refused by the parser; pass a length it refuses too.
    const auto length = static_cast<int32_t>(name.size() > kMaxNameLength ? kMaxNameLength + 1 : name.size());
    if (!name.empty() && zintstr(name.data(), length, d) == kNameOk) return true;
    arg_slot(args, 0)->flags |= 1;
    const int shown = static_cast<int>(name.size() > 64 ? 64 : name.size());
    xpsprn("ERROR: Invalid interval name \"%.*s%s\".", shown, name.data() ? name.data() : "",
           name.size() > 64 ? "..." : "");
    return false;
}

int32_t intnx_impl(ArgumentBlock* args, double* result) noexcept {
    *result = missing();
    IntervalDescriptor d{};
    if (!interval_argument(args, &d)) return static_cast<int32_t>(kStatusInvalidArg);
    const char alignment[2] = {option_letter(args, 3), 0};
    *result = zintnx3(&d, alignment, nullptr, number_argument(args, 1), number_argument(args, 2));
    return 0;
}

int32_t intck_impl(ArgumentBlock* args, double* result) noexcept {
    *result = missing();
    IntervalDescriptor d{};
    if (!interval_argument(args, &d)) return static_cast<int32_t>(kStatusInvalidArg);
    const double from = number_argument(args, 1);
    const double to = number_argument(args, 2);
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
    register_own_function(numeric_function("INTNX", &intnx_impl));
    register_own_function(numeric_function("INTCK", &intck_impl));
}

}  // namespace kalends::cli
