// What the EVENT and DATEKEY grammar computes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kalends/jobs/procedure.h"

namespace kalends::jobs {

// The longest event, datekey and member name.
constexpr std::size_t kEventNameMax = 32;
// The datekey code of a name that another event of the list carries.
constexpr int32_t kUserDatekey = 19;

// The datekey code of a DATEKEYS name: a season whose catalogue text names
// it (base + n), a predefined holiday (20..44), else kUserDatekey.
int32_t datekey_code(std::string_view name);

// The words of TYPE=, which an event data set's _TYPE_ takes too.
std::span<const WordCode> type_words();

}  // namespace kalends::jobs
