// Library assignments without data sets: the job services a build without
// the data-set layer runs with, and the base of test doubles.
#pragma once

#include <map>
#include <string>

#include "kalends/jobs/parse_tree.h"

namespace kalends::jobs {

class DirectoryLibraries : public JobServices {
public:
    // Refuses a name that is not a libref and a directory that does not exist.
    bool assign_library(const std::string& name, const std::string& dir, std::string* error) override;
    // Refuses every data set: there is no data-set layer.
    bool open(const DataSetName& name, Mode mode, void** handle, std::string* error) override;
    bool end_step(bool) override { return true; }
    void set_locale(const std::string& locale) override { locale_ = locale; }

    const std::map<std::string, std::string>& libraries() const { return libraries_; }
    const std::string& locale() const { return locale_; }

private:
    std::map<std::string, std::string> libraries_;
    std::string locale_ = "en_US";
};

}  // namespace kalends::jobs
