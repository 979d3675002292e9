// The host's data-set records as the time-ID routines fill and read them,
// and the observation reader over them. Only the fields named here are
// used; the rest of each record is the host's and stays zero.
#pragma once

#include <cstdint>

#include "kalends/shell.h"

namespace kalends::timeid {

// One level of a two-level name as znamdiv writes it.
struct NamePart {
    int16_t length;
    char text[32];
};

// Open-parameter block of xoopen.
struct OpenParameters {
    char libref[8];  // blank padded
    NamePart member;
    uint8_t reserved42[2];
    int32_t mode;       // 0x1000001: input
    int32_t minus_one;  // -1
    int32_t open_mode;  // 1
    uint8_t reserved[72];
};

// Reader block: the data-set handle first, then the host's reader fields.
struct ReaderBlock {
    void* data_set;
    uint8_t reserved[120];
};

// Attribute record of xvname: the variable's type first (1 numeric).
struct VariableAttributes {
    int32_t type;
    uint8_t reserved[508];
};

constexpr int32_t kOpenInput = 0x1000001;
constexpr int32_t kRewindMode = 66;
constexpr int32_t kReadStatusMode = 1;
constexpr int32_t kNumericVariable = 1;

// Reads one numeric variable of an open data set observation by observation.
class DataSetValues {
public:
    DataSetValues(void* data_set, int32_t variable) : variable_(variable) { reader_.data_set = data_set; }

    void rewind() { xbyrwnd(reader_.data_set, kRewindMode); }

    // 1 with the value in x, 0 at the end of the data, -1 when a read failed.
    int next(double& x) {
        int32_t status = xybyget(&reader_);
        if (status != 0) status = xofprc(&reader_, status, kReadStatusMode);
        if (status > 0) return 0;
        if (status < 0) return -1;
        return xvget1f(reader_.data_set, variable_, &x) == 0 ? 1 : -1;
    }

private:
    ReaderBlock reader_{};
    int32_t variable_;
};

}  // namespace kalends::timeid
