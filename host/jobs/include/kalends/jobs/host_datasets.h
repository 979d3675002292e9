// The job services over the stand-in's libraries and data sets
// (kalends/datasets.h). Built when the data-set layer is present.
#pragma once

#include "kalends/jobs/parse_tree.h"

namespace kalends::jobs {

class HostDataSets : public JobServices {
public:
    bool assign_library(const std::string& name, const std::string& dir, std::string* error) override;
    bool open(const DataSetName& name, Mode mode, void** handle, std::string* error) override;
    // A completed step closes its data sets (outputs renamed into place);
    // otherwise they are dropped and every output member stays as it was.
    // false when an output cannot be put in place.
    bool end_step(bool completed) override;
    void close(void* handle) override;
    void set_locale(const std::string& locale) override;
    std::optional<bool> same_library(const std::string& a, const std::string& b, std::string* why) override;
};

}  // namespace kalends::jobs
