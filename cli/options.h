// The command line of kalends: its options, the settings they give and the
// usage text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalends::cli {

// How a numeric result is written.
enum class As { Number, Date, Datetime };

// An --as value (date, datetime or number); nullopt for anything else.
std::optional<As> read_as(std::string_view value);

// "--as date" for the word "--as-date" and the option --as: an option whose
// value is joined to it by a dash; "" for any other word.
std::string glued_option(std::string_view word, std::string_view option);

inline constexpr int64_t kDefaultCapacity = 200;
inline constexpr int64_t kMaxCapacity = 1 << 20;
inline constexpr int64_t kDefaultMaxLine = 1 << 20;
inline constexpr int64_t kLargestMaxLine = int64_t{1} << 30;

// The command line as given: flags, option values, then the words that are
// not options (the command, then NAME and ARGs).
struct Options {
    bool help = false;
    bool json = false;
    bool echo = false;
    std::optional<std::string> batch;
    std::optional<std::string> as;
    std::optional<std::string> capacity;
    std::optional<std::string> max_line;
    std::optional<std::string> plugins;
    std::optional<std::string> eventds;
    std::optional<std::string> intervalds;
    std::optional<std::string> yearcutoff;
    std::optional<std::string> locale;
    std::vector<std::string> libraries;  // NAME=DIR, in the order given
    std::vector<std::string> positional;
};

// How calls are made and shown.
struct CallSettings {
    bool json = false;
    bool echo = false;
    As as = As::Number;  // every numeric result of the run, unless a batch line says otherwise
    int64_t capacity = kDefaultCapacity;
    std::size_t max_line = kDefaultMaxLine;
    std::string locale_option;  // as --locale or KALENDS_LOCALE gave it, "" when neither did
};

// What the options give once checked, the environment filled in.
struct Settings {
    CallSettings call;
    std::optional<std::string> plugins;
    std::optional<std::string> eventds;
    std::optional<std::string> intervalds;
    bool yearcutoff_set = false;      // the option is set (maybe without a value)
    std::optional<int32_t> yearcutoff;
    std::string locale = "en_US";
    std::vector<std::pair<std::string, std::string>> libraries;  // name (upper case), directory
};

// The usage text of kalends --help.
extern const char* const kUsage;

// Parses the command line; false and a message in *error on a usage error.
bool parse_options(int argc, char** argv, Options* options, std::string* error);

// Checks the option values and fills in the environment; false and a
// message in *error on a usage error.
bool read_settings(const Options& options, Settings* settings, std::string* error);

}  // namespace kalends::cli
