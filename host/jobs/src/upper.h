// ASCII upper case of job words.
#pragma once

#include <string>
#include <string_view>

namespace kalends::jobs {

inline std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace kalends::jobs
