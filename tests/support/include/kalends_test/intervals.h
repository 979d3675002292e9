// Interval descriptors parsed from names, and their names read back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "kalends/interval_names.h"
#include "kalends/interval_types.h"

namespace kalends::test {

// Parses a name the test knows to be valid; a test failure when it is not.
inline IntervalDescriptor parse(std::string_view name) {
    IntervalDescriptor d;
    std::memset(&d, 0, sizeof d);
    EXPECT_EQ(zintstr(name.data(), static_cast<int32_t>(name.size()), &d), 0) << name;
    return d;
}

// The name as written, at most the 21 characters a name may have.
inline std::string name_of(const IntervalDescriptor& d) {
    const int n = d.name_length < 0 ? 0 : d.name_length > 21 ? 21 : d.name_length;
    return std::string(d.name, static_cast<size_t>(n));
}

}  // namespace kalends::test
