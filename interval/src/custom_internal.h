// Inside the custom-interval layer: the registry record, the reader of a
// custom-interval data set and the helpers its sources share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kalends/datasets_abi.h"
#include "kalends/interval/custom_layer.h"

extern "C" struct CustomIntervalRegistry {
    StatusCarrier* carrier;
    void* extension;
    CustomIntervalManager* manager;
};

namespace kalends::interval::custom {

using Registry = CustomIntervalRegistry;

constexpr int32_t kStatusNoMemory = static_cast<int32_t>(0x80000803u);
constexpr int32_t kStatusBadCarrier = static_cast<int32_t>(0x80000805u);
constexpr int32_t kStatusManagerFailed = static_cast<int32_t>(0x8001C80Bu);
constexpr int32_t kStatusNoObservations = static_cast<int32_t>(0x8000080Bu);
constexpr int32_t kStatusNoManager = static_cast<int32_t>(0x803FC009u);
// Characters of the INTERVALDS option read.
constexpr int64_t kOptionCapacity = 32767;

// The task's registry, created on first use: 0 or a status with bit 31 set.
int32_t init(Registry** out);

std::u32string widen(const char* text, int64_t length);
std::string upper_copy(const char* text, int64_t length);
// The INTERVALDS option, upper-cased, in a copy.
std::string option_text();
// The next entry: 0 (oversize set for a name or libref that does not fit), 1 at the end.
int32_t parse_entry(const char* text, IntervalDsEntry* entry, const char** cursor, bool* oversize);
// Whether rest (after an entry's name) writes multiplier m and shift s.
bool rest_matches(std::string_view rest, int32_t m, int32_t s);

// A custom-interval data set opened for reading with BEGIN, END and SEASON bound.
struct DataSet {
    ReaderBlock reader{};
    double slots[3] = {};
    bool has_end = false, has_season = false;
    VariableAttributes begin_attributes{};

    DataSet() = default;
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;
    ~DataSet();
    int32_t open(std::string_view libref, std::string_view member);
    int32_t bind();
    // The data set of d's INTERVALDS entry, open and bound: 0 or -1.
    int32_t open_entry(const IntervalDescriptor& d);
    // 0 with the next row in slots, > 0 at the end, < 0 on a failure.
    int32_t next();
};

}  // namespace kalends::interval::custom
