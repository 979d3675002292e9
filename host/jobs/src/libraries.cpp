/*
 * Maps library names to existing directories after checking the name's form and that the directory
 * exists. Opening a data set always fails in this build, with a message.
 */
#include "kalends/jobs/libraries.h"

#include <filesystem>
#include <system_error>

#include "kalends/shown_word.h"

namespace kalends::jobs {

bool DirectoryLibraries::assign_library(const std::string& name, const std::string& dir, std::string* error) {
    if (!valid_name(name, kLibrefMax)) {
        *error = "library name \"" + shown_word(name) +
                 "\" is not valid (1 to 8 letters, digits or underscores, not starting with a digit)";
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        *error = "library " + name + ": the directory \"" + shown_word(dir) + "\" does not exist";
        return false;
    }
    // Assigning a name again replaces the directory it held.
    libraries_[name] = dir;
    return true;
}

bool DirectoryLibraries::open(const DataSetName&, Mode, void**, std::string* error) {
    *error = "data sets are not available in this build";
    return false;
}

}  // namespace kalends::jobs
