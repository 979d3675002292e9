/*
 * Passes data set requests to host functions, turning each result into a success flag and writing
 * the host's message through the error pointer when a call fails.
 */
#include "kalends/jobs/host_datasets.h"

#include "kalends/datasets.h"
#include "kalends/host.h"

namespace kalends::jobs {

bool HostDataSets::assign_library(const std::string& name, const std::string& dir, std::string* error) {
    *error = host::assign_library(name, dir);
    return error->empty();
}

bool HostDataSets::open(const DataSetName& name, Mode mode, void** handle, std::string* error) {
    // With no libref the member stands alone; otherwise the two are joined by a dot, so libref
    // "work" and member "a" give "work.a".
    const std::string full = name.libref.empty() ? name.member : name.libref + "." + name.member;
    host::OpenedDataSet opened = host::open_dataset(
        full, mode == Mode::Input ? host::DataSetAccess::read : host::DataSetAccess::write);
    if (!opened) {
        *error = opened.error;
        return false;
    }
    *handle = opened.handle;
    return true;
}

bool HostDataSets::end_step(bool completed) {
    // A completed step succeeds only if closing every data set returns 0; otherwise all are
    // abandoned and true is returned.
    if (completed) return host::close_all_datasets() == 0;
    host::abandon_all_datasets();
    return true;
}

void HostDataSets::close(void* handle) { host::close_dataset(handle); }

std::optional<bool> HostDataSets::same_library(const std::string& a, const std::string& b, std::string* why) {
    return host::same_library(a, b, *why);
}

void HostDataSets::set_locale(const std::string& locale) { host::StandIn::current().set_locale(locale); }

}  // namespace kalends::jobs
