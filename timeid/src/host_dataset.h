// The host's data-set records as the time-ID routines fill and read them,
// and the observation reader over them. Only the fields named here are
// used; the rest of each record is the host's and stays zero.
#pragma once

#include <cstdint>

#include "kalends/shell.h"

namespace kalends::timeid {

// The records are the host's (kalends/datasets_abi.h); these are the values
// the time-ID readers put in them.
constexpr uint32_t kTimeIdOpenMode = 0x1000001;
constexpr int32_t kRewindMode = 66;
constexpr int32_t kReadStatusMode = 1;

// Reads one numeric variable of an open data set observation by observation.
class DataSetValues {
public:
    DataSetValues(void* data_set, int32_t variable) : variable_(variable) { reader_.handle = data_set; }

    void rewind() { xbyrwnd(reader_.handle, kRewindMode); }

    // 1 with the value in x, 0 at the end of the data, -1 when a read failed.
    int next(double& x) {
        int32_t status = xybyget(&reader_);
        if (status != 0) status = xofprc(&reader_, status, kReadStatusMode);
        if (status > 0) return 0;
        if (status < 0) return -1;
        return xvget1f(reader_.handle, variable_, &x) == 0 ? 1 : -1;
    }

private:
    ReaderBlock reader_{};
    int32_t variable_;
};

}  // namespace kalends::timeid
