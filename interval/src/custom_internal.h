// Inside the custom-interval layer: the registry record, the reader of a
// custom-interval data set and the helpers its sources share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/datasets_abi.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/interval/custom_model.h"

// Whether a cached table's rows are in order, remembered per table.
struct CustomTableOrder {
    const CustomIntervalTable* table;
    int32_t sorted;
};

// A descriptor's table as a lookup found it: the name as written with the
// multiplier and shift, the table and whether its rows are in order.
struct CustomLookup {
    const CustomIntervalTable* table;
    int32_t multiplier, shift;
    int16_t name_length;
    char name[22];
    bool sorted;
};

// A data set read for a table: LIB.MEMBER (upper case), and the key of the
// table read from it, or that it was refused.
struct CustomDataSetRead {
    char data_set[kCustomLibrefCapacity + 1 + kCustomMemberCapacity];
    int32_t data_set_length;
    char32_t key[kCustomKeyCapacity];
    int32_t key_length;
    int32_t refused;
};

extern "C" struct CustomIntervalRegistry {
    StatusCarrier* carrier;
    void* extension;
    CustomIntervalManager* manager;
    // Tables stay in the manager's cache until the task ends, so a table
    // seen here is the same table for the registry's whole life.
    CustomTableOrder orders[16];
    uint32_t next_order;
    // The last tables found for descriptors: later calls borrow them without
    // asking the manager (and without a reference of their own).
    CustomLookup lookups[8];
    uint32_t next_lookup;
    // Keys whose tables were refused (their reason logged once): they are
    // not read again in the task, as a loaded table is not.
    char32_t refused[4][kCustomKeyCapacity];
    int32_t refused_length[4];
    uint32_t next_refused;
    // The data sets read last: another key of the same data set (another
    // entry naming it, another multiplier or shift) copies the rows of its
    // table instead of reading the data set again.
    CustomDataSetRead reads[16];
    uint32_t next_read;
    // Unique in the process: tells this registry from any later object at its address.
    uint64_t stamp;
};

namespace kalends::interval::custom {

using Registry = CustomIntervalRegistry;

constexpr int32_t kStatusNoMemory = static_cast<int32_t>(0x80000803u);
constexpr int32_t kStatusBadCarrier = static_cast<int32_t>(0x80000805u);
constexpr int32_t kStatusManagerFailed = static_cast<int32_t>(0x8001C80Bu);
constexpr int32_t kStatusNoManager = static_cast<int32_t>(0x803FC009u);
constexpr int32_t kStatusTableRefused = kCustomTableRefused;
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

// The rows of a custom-interval data set, checked as they are read. A row is
// usable when its BEGIN lies after every BEGIN before it (missing values
// aside), its BEGIN and END lie in the calendar, and its SEASON is missing or
// a whole number from 1 that fits 32 bits. The first row that is not is
// reported (data set and row) and refuses the table. END values may overlap
// the next row: lookups then scan the rows.
class RowCheck {
public:
    // begin: BEGIN's attributes. Under a date format the values are bounded
    // by the calendar's days, under any other (or none) by its seconds.
    RowCheck(std::string_view libref, std::string_view member, const VariableAttributes& begin);
    // Whether the row being read is usable; end and season are null when the
    // data set has no such variable. False after the row is reported; a row
    // without BEGIN is reported and true: the table leaves it out.
    bool usable(double begin, const double* end, const double* season);

private:
    bool in_calendar(const char* variable, double value) const;
    std::string libref_, member_;
    bool days_;
    int32_t kind_;  // zfmttype of BEGIN's format
    double last_begin_;
};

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

// Characters of a descriptor's name.
constexpr int32_t kNameRoom = 21;

// zcustLoad, also giving the registry it used (null when none was had).
int32_t load(const IntervalDescriptor* d, CustomIntervalTable** table, Registry** registry);
// Whether the rows of a table from the registry's manager are in order
// (asked of each table once per task).
bool known_sorted(Registry* registry, const CustomIntervalTable* table);
// The lookup kept for d's name, multiplier and shift, or null.
const CustomLookup* kept_lookup(const Registry* registry, const IntervalDescriptor& d);
// The view of d's table when its task found that table before (borrowed,
// no reference taken): true.
bool kept_view(const IntervalDescriptor& d, View* view);
// Keeps the table found for d (a table of the registry's manager).
void keep_lookup(Registry* registry, const IntervalDescriptor& d, const CustomIntervalTable* table, bool sorted);

// The table of a host descriptor: the one the task found before for the
// same name, multiplier and shift (borrowed, no reference), else loaded into
// the descriptor (its holder releases the reference). When none can be had
// and fallback is set, the rows are read from the data set for this object's
// life and answer by the same rules, grouped as the INTERVALDS entry matched
// the name.
class HostTable {
public:
    explicit HostTable(ExtendedIntervalDescriptor* d, bool fallback = true);
    HostTable(const HostTable&) = delete;
    HostTable& operator=(const HostTable&) = delete;
    const View& view() const { return view_; }

private:
    bool read_data_set(const IntervalDescriptor& d);

    // Rows read from the data set, only when no table could be had.
    struct OwnRows {
        CustomIntervalTable table{};
        std::vector<double> begin, end, season;
    };

    View view_;
    std::unique_ptr<OwnRows> own_;
};

}  // namespace kalends::interval::custom
