// Dummy data sets: each event's dummy column goes to the list's column file,
// the file is transposed into rows, and the rows are written with the
// series' BY variables, time id and copied variables.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "dataset_support.h"
#include "kalends/events/writers.h"
#include "kalends/events_dummies.h"
#include "kalends/interval_arith.h"

namespace kalends::events::datasets {

namespace {

// Exit code used when ztinit cannot set up the utility column and row files.
constexpr int32_t kExitUtilityFiles = 1020;
constexpr int32_t kRowBufferDetail = 9;
// put_dates returns kStop for an index outside the series and kLeaveOut for a row dropped under
// kRowLeftOut. rows_written treats only a 0 return as a written row.
constexpr int32_t kStop = 2;
constexpr int32_t kLeaveOut = 1;

// The items whose columns a dummy output writes, in order, to f until f
// answers false.
template <class F>
void each_column_item(EventList* list, const DataSetNode* node, F f) {
    // Only items that have a column are counted, so node->dummy_columns limits items with columns,
    // not all items. Items without a column are skipped without using up a slot.
    int32_t columns = 0;
    for (EventItem* item = list->first; item != nullptr && columns < node->dummy_columns; item = item->next) {
        if (!model::has_column(item->event_class)) continue;
        ++columns;
        // A false answer ends the walk at once, as write_columns does after a failed write.
        if (!f(item)) return;
    }
}

MemoryPool* step_pool() {
    const ControlBlock* cb = v_global_gcb_anchor;
    return cb != nullptr ? cb->task_pool : nullptr;
}

// A block of the step-buffer pool kept for the life of the list; the step
// ends when there is none.
void* row_buffer(int64_t bytes) {
    // At least 8 bytes are requested, so a request of 0 bytes still gets a block.
    void* block = vmalcp_handler(step_pool(), std::max<int64_t>(bytes, 8), kPoolArrayA);
    // A null block ends the step, so callers never receive null.
    if (block == nullptr) end_step_out_of_memory(kRowBufferDetail);
    return block;
}

// Everything the row callback reads.
struct RowContext {
    TimeIdDescription* time_id;
    const double* time_ids;
    // The number of valid output rows; put_dates refuses any index outside [0, observations).
    int64_t observations;
    SeriesDescription* series;  // the copy handed to the writer
    double* copied_row;
    int32_t copied_count;
    double* time_id_field;
    EventIOBuffer* buffer;      // the character copies
    double last;                // aligned last time id of the input
    double aligned = 0;         // aligned current input time id
    // Set by recompute when a custom interval cannot place the current input time id. Such input
    // rows are skipped while merging.
    bool unusable = false;
    // Once the input has ended, next_input reads nothing more until a fresh context is built.
    bool ended = false;
};

double aligned(const TimeIdDescription& x, double value) {
    // The alignment field is fixed width with no terminator. It is copied into a buffer one byte
    // longer and NUL-terminated before zintnx3 sees it.
    char alignment[sizeof x.alignment + 1];
    std::memcpy(alignment, x.alignment, sizeof x.alignment);
    alignment[sizeof x.alignment] = '\0';
    return zintnx3(&x.interval, alignment, nullptr, value, 0);
}

void recompute(RowContext& c) {
    const double t = c.time_id->current;
    // A missing input time id stays missing instead of being aligned.
    c.aligned = is_missing(t) ? missing() : aligned(*c.time_id, t);
    // A custom interval answers .M for a time id it cannot place.
    c.unusable = c.time_id->interval.code == kIntCustom && is_special_missing(c.aligned, 'M');
}

// Reads the next input row into the series' buffers and the character copies.
bool next_input(RowContext& c) {
    // With no reader, or after the end of input, no read is attempted.
    if (c.ended || c.series->reader.handle == nullptr) return false;
    if (!read_row(c.series->reader)) {
        c.ended = true;
        return false;
    }
    // The transfer made by prepare_character_copies refreshes the character input text for the row
    // just read. Without character copies there is no transfer.
    if (c.buffer->copied_transfer != nullptr) xyvget(c.buffer->copied_transfer, 0);
    return true;
}

// The copied row from the current input row (with the fill value for missing
// values when asked), or all missing (or the fill value).
void copy_input(RowContext& c, bool from_input, bool fill) {
    // Character copies (length > 0) occupy consecutive slices of the text areas, in variable
    // order; numeric copies use copied_row[k]. The text offset advances only over character
    // copies, matching the layout prepare_character_copies built.
    const EventIOBuffer& b = *c.buffer;
    const double f = c.series->fill_value;
    int64_t text = 0;
    for (int32_t k = 0; k < c.copied_count; ++k) {
        const int32_t length = b.copied_lengths != nullptr ? b.copied_lengths[k] : 0;
        if (length > 0) {
            // With no input row the character value is written as blanks; blanks are never
            // replaced by the fill value.
            if (from_input) std::memcpy(b.copied_text + text, b.copied_input_text + text, static_cast<size_t>(length));
            else std::memset(b.copied_text + text, ' ', static_cast<size_t>(length));
            text += length;
            continue;
        }
        double v = from_input && c.series->copied_values != nullptr ? c.series->copied_values[k] : missing();
        // Only numeric missing values are filled. For example, a fill value of 0 turns a missing
        // input value into 0.
        if (fill && is_missing(v)) v = f;
        c.copied_row[k] = v;
    }
}

// Called for each output row i. It sets the row's time id and then chooses the copied values. Rows
// after the last input time id get no input. Without merging, rows pair with input rows in read
// order. With merging, the input is advanced to the first row whose aligned time id is not before
// t.
int32_t put_dates(void* context, int64_t i, int64_t, double*, int32_t) {
    RowContext& c = *static_cast<RowContext*>(context);
    if (i < 0 || i >= c.observations) return kStop;
    const double t = c.time_ids[i];
    const int32_t mode = c.series->missing_mode;
    *c.time_id_field = t;
    // Aligned and unusable are refreshed from the current input time id before any comparison.
    if (!is_missing(c.time_id->current)) recompute(c);
    // No input row can match a time id after the aligned last input time id, so nothing is read.
    // The copies are blank or missing, and they stay unfilled even in filled mode.
    if (t > c.last) {
        copy_input(c, false, false);
        return 0;
    }
    // Without merging, the i-th output row takes the next input row whatever its time id. Once the
    // input ends, the copies are missing, or filled under kRowFilled.
    if (c.time_id->merge == 0) {
        const bool read = next_input(c);
        copy_input(c, read, mode == kRowFilled);
        return 0;
    }
    // Each context starts with the current time id missing, so the first row reads the first input
    // row before the merge loop.
    if (i == 0) {
        next_input(c);
        recompute(c);
    }
    // Skips input rows that are missing, unplaceable or aligned before t, and never goes back. For
    // example, with inputs aligned at 1 and 3: t = 2 stops at 3 with no match, and t = 3 then
    // matches without reading.
    while (is_missing(c.time_id->current) || c.unusable || c.aligned < t) {
        if (!next_input(c)) break;
        recompute(c);
    }
    // Only an exact match of the aligned time id takes the input row's values.
    if (!is_missing(c.time_id->current) && !c.unusable && c.aligned == t) {
        copy_input(c, true, mode == kRowFilled);
        return 0;
    }
    // An unmatched row is dropped under kRowLeftOut. Otherwise it is written with missing or blank
    // copies, filled under kRowFilled.
    if (mode == kRowLeftOut) return kLeaveOut;
    copy_input(c, false, mode == kRowFilled);
    return 0;
}

// Character copied variables: lengths, the two text areas and the engine's
// transfer that reads them from the input series; made with the first
// dummy output and kept for the list.
void prepare_character_copies(EventList* list, const SeriesDescription* series, CopiedVariables copies) {
    EventIOBuffer& b = list->output_buffer;
    // Runs once per list: later dummy outputs reuse the lengths, text areas and transfer made
    // here.
    if (b.copied_lengths != nullptr || b.copied_count <= 0 || series == nullptr) return;
    b.copied_lengths = static_cast<int32_t*>(row_buffer(int64_t{4} * b.copied_count));
    int64_t bytes = 0;
    void* input = series->reader.handle;
    for (int32_t k = 0; k < b.copied_count; ++k) {
        b.copied_lengths[k] = 0;
        VariableAttributes a{};
        // A copy stays numeric (length 0) when k is past the given copies, there is no input,
        // xvname fails, or the variable is not character.
        if (k < copies.count && copies.variables != nullptr && input != nullptr &&
            xvname(input, copies.variables[k].number, &a) == 0 && a.type == kVariableCharacter && a.length > 0)
            b.copied_lengths[k] = a.length;
        bytes += b.copied_lengths[k];
    }
    // With no character copies there are no text areas and no transfer, so next_input never calls
    // xyvget.
    if (bytes == 0) return;
    // copied_text is what the output rows carry, and copied_input_text receives each input row;
    // copy_input moves values from the second to the first. Both start blank.
    b.copied_text = static_cast<char*>(row_buffer(bytes));
    b.copied_input_text = static_cast<char*>(row_buffer(bytes));
    std::memset(b.copied_text, ' ', static_cast<size_t>(bytes));
    std::memset(b.copied_input_text, ' ', static_cast<size_t>(bytes));
    void* transfer = nullptr;
    // If the transfer cannot be made, the text areas stay blank and copied_transfer stays null.
    if (xvgeti(input, b.copied_count, &transfer) != 0 || transfer == nullptr) return;
    int64_t offset = 0;
    for (int32_t k = 0; k < b.copied_count; ++k) {
        const int32_t length = b.copied_lengths[k];
        if (length == 0) continue;
        // Each character variable is read into its slice at the running offset, in the same order
        // copy_input walks.
        xvgetd(transfer, copies.variables[k].number, 0, b.copied_input_text + offset, length, 8, kVariableCharacter, 0);
        offset += length;
    }
    xvgete(transfer);
    b.copied_transfer = transfer;
}

// A series whose columns cannot be written stops here; the column file is
// emptied so the next series starts from nothing.
void abandon_series(EventList* list, int32_t status) {
    // The status is logged before the column file is repositioned.
    xprrlog(0, static_cast<uint32_t>(status));
    void* columns = list->utility.column_file;
    if (columns != nullptr) {
        xcpoint(columns, 0, 0);
        xcpoint(columns, -2, 0);
    }
}

// The single status logged for any failed column write, transpose or row output.
constexpr int32_t kWriteFailed = static_cast<int32_t>(0x80000801u);

// The rows of the series that are written (put_dates run over the input
// once, which is then rewound); empty when every row is.
std::vector<char> rows_written(RowContext c, const SeriesDescription& series) {
    // Rows can only be dropped under kRowLeftOut with merging and an input. Otherwise the empty
    // result means every row is written.
    if (series.missing_mode != kRowLeftOut || c.time_id->merge == 0 || series.reader.handle == nullptr) return {};
    std::vector<char> out(static_cast<std::size_t>(c.observations));
    // The context is a copy, but it shares the time id and the reader, so this pass consumes the
    // input. ZTSEVPutEVDum rewinds the reader again before each output's rows.
    xbyrwnd(series.reader.handle, 66);
    for (int64_t i = 0; i < c.observations; ++i)
        out[static_cast<std::size_t>(i)] = put_dates(&c, i, 0, nullptr, 0) == 0;
    // Resetting the current time id makes later contexts start matching from scratch.
    c.time_id->current = missing();
    return out;
}

// Whether the column is zero or constant over the rows written.
DummyInfo column_info(const double* column, int64_t n, const std::vector<char>& written) {
    if (written.empty()) {
        DummyInfo info{const_cast<double*>(column), n, 0, 0, 0, 0, nullptr};
        ZTSEVDummyInfo(&info);
        return info;
    }
    // Zero and constant are judged only over written rows. For example, column 0,5,0 with rows
    // written 1,0,1 counts as all zero.
    std::vector<double> kept;
    for (int64_t k = 0; k < n; ++k)
        if (written[static_cast<std::size_t>(k)] != 0) kept.push_back(column[k]);
    DummyInfo info{kept.data(), static_cast<int64_t>(kept.size()), 0, 0, 0, 0, nullptr};
    ZTSEVDummyInfo(&info);
    // The values and count point back at the full column because kept is destroyed on return.
    info.values = const_cast<double*>(column);
    info.count = n;
    return info;
}

// The columns of one dummy output for a series into the column file; the
// number of records written, or -1 after a failure. Zero and constant
// columns are told over the rows written.
int64_t write_columns(EventList* list, DataSetNode* node, const SeriesSpan& span, const std::vector<char>& written) {
    const int64_t n = span.observations;
    void* file = list->utility.column_file;
    double* summary = nullptr;
    if (node->summary != 0) {
        // n * 8 cannot overflow here, because ZTSEVPutEVDum rejects series longer than max/8.
        summary = static_cast<double*>(vmalcp_handler(list->current_pool, n * 8, kPoolZeroFilled));
        if (summary == nullptr) {
            xmemmsg(n * 8);
            return -1;
        }
    }
    double* column = model::allocate_array<double>(list->current_pool, n);
    int64_t records = 0;
    bool failed = false;
    each_column_item(list, node, [&](EventItem* item) {
        // The column is zeroed before each item so one item's values cannot remain in the next.
        std::fill(column, column + n, 0.0);
        const int32_t code = ZTSEVMakeDummy(list, item, &span, &column, list->current_pool);
        const DummyInfo info = column_info(column, n, written);
        const int64_t name_length = wzstrip(item->name, item->name_length);
        // Status 15 warns, while warnings stay within the list's limit, that the dummy was not
        // computed; the column is still written.
        if (code == 15 && warnings_issued(list) <= list->warning_limit)
            log_message(messages::kDummyNotComputed, name_length, item->name);
        kalends::events::tell_dummy_column(list, item->name, name_length, info);
        // all_zero is judged over written rows, so a column that is nonzero only on dropped rows
        // is left out of the summary.
        if (summary != nullptr && info.all_zero == 0)
            for (int64_t k = 0; k < n; ++k) summary[k] += column[k];
        if (xcwrite(file, column, n * 8) != 0) failed = true;
        else ++records;
        // The first failed write ends the walk, and records counts only successful writes.
        return !failed;
    });
    model::release(list->current_pool, column);
    if (summary != nullptr) {
        // The summary is written as the last record, and only when every column succeeded. It is
        // released in either case.
        if (!failed) {
            if (xcwrite(file, summary, n * 8) != 0) failed = true;
            else ++records;
        }
        model::release(list->current_pool, summary);
    }
    // Records are the columns plus one for a summary. The count is 0 when no item has a column and
    // there is no summary.
    return failed ? -1 : records;
}

}  // namespace

}  // namespace kalends::events::datasets

namespace kalends::events {

void tell_dummy_column(EventList* list, const char* name, int64_t name_length, const DummyInfo& info) {
    if (list == nullptr) return;
    // An all-zero column warns only as zero, never also as constant.
    if (info.all_zero != 0) model::warn(list, messages::kDummyZero, name_length, name);
    else if (info.constant != 0) model::warn(list, messages::kDummyConstant, name_length, name);
}

void expect_dummy_columns(ColumnReuse& reuse, EventList* list) {
    if (list == nullptr) return;
    // Walks the same outputs and items as ZTSEVPutEVDum and write_columns, skipping outputs
    // without a reader or transfer, so reuse expects exactly the columns that will be asked for.
    for (const DataSetNode* node = list->dummy_output_chain; node != nullptr; node = node->next) {
        if (node->reader.handle == nullptr || node->reader.transfer == nullptr) continue;
        datasets::each_column_item(list, node, [&reuse](const EventItem* item) {
            reuse.expect(item);
            return true;
        });
    }
}

}  // namespace kalends::events

using namespace kalends;
using namespace kalends::events::datasets;

extern "C" {

void ZTSEVdsoutdummy(EventList* list, TimeIdDescription* time_id, SeriesDescription* series, CopiedVariables copies) {
    if (list == nullptr || list->dummy_output_wanted == 0) return;
    // The utility files are made once per list; failing to make them exits with kExitUtilityFiles.
    if (list->utility.column_file == nullptr &&
        ztinit(&list->utility.column_file, &list->utility.row_file) != 0)
        xexit(kExitUtilityFiles, 0);
    for (DataSetNode* node = list->dummy_output_chain; node != nullptr; node = node->next)
        if (node->reader.handle != nullptr) ZTSEVoutdumds(list, node, time_id, series, copies);
}

void ZTSEVPutEVDum_init(EventList* list, DataSetNode* node, int32_t by_count, int32_t copied_count) {
    if (list == nullptr || node == nullptr || node->reader.handle == nullptr) return;
    EventIOBuffer& b = list->output_buffer;
    // dummy_row is sized on the first call, with one slot more than dummy_count for the summary.
    // For example, dummy_count 3 gives capacity 4 (32 bytes).
    if (b.dummy_row == nullptr) {
        b.dummy_capacity = std::max(list->dummy_count, 0) + 1;
        b.dummy_row = static_cast<double*>(row_buffer(int64_t{8} * b.dummy_capacity));
    }
    // copied_row and copied_count are also fixed by the first call that has copies.
    if (b.copied_row == nullptr && copied_count > 0) {
        b.copied_count = copied_count;
        b.copied_row = static_cast<double*>(row_buffer(int64_t{8} * copied_count));
    }
    // Columns beyond the row made for the first output are not defined.
    node->dummy_columns = std::min(std::max(list->dummy_count, 0), b.dummy_capacity - 1);
    // Later outputs bind at most the copies defined the first time.
    const int32_t copied = std::min(std::max(copied_count, 0), b.copied_count);
    // The count is BY variables, copies, columns, one for the time id, and one for a summary. For
    // example, 2 BY, 1 copy, 3 columns and a summary give 8.
    begin_output(node, std::max(by_count, 0) + copied + node->dummy_columns + 1 + (node->summary != 0 ? 1 : 0));
}

void ZTSEVoutdumds(EventList* list, DataSetNode* node, TimeIdDescription* time_id, SeriesDescription* series,
                   CopiedVariables copies) {
    if (list == nullptr || node == nullptr || node->reader.handle == nullptr) return;
    // A BY count beyond int32 is treated as 0.
    const int32_t by_count = series != nullptr && series->by_count <= INT32_MAX ? static_cast<int32_t>(series->by_count) : 0;
    const int32_t copy_count = copies.variables != nullptr ? std::max(copies.count, 0) : 0;
    ZTSEVPutEVDum_init(list, node, by_count, copy_count);
    void* transfer = node->reader.transfer;
    if (transfer == nullptr) return;
    EventIOBuffer& b = list->output_buffer;
    // A failed BY copy is logged, and the definition goes on.
    if (!copy_by_variables(transfer, series)) xprrlog(0, static_cast<uint32_t>(kStatusNoSuchVariable));
    define_time_id(transfer, time_id, &b.time_id);
    prepare_character_copies(list, series, copies);
    int64_t text = 0;
    for (int32_t k = 0; k < std::min(copy_count, b.copied_count); ++k) {
        VariableAttributes a{};
        if (series == nullptr || xvname(series->reader.handle, copies.variables[k].number, &a) != 0) continue;
        const int32_t length = b.copied_lengths != nullptr ? b.copied_lengths[k] : 0;
        // A copy whose type differs from the lengths fixed at the first definition is not bound.
        if ((a.type == kVariableCharacter) != (length > 0)) continue;  // not as at the first definition
        VariableAttributes* out = xvnamei(transfer);
        // With no attribute slot left, no further copies are defined.
        if (out == nullptr) break;
        *out = a;
        char name[kEvNameRoom];
        std::memcpy(name, a.name, sizeof name);
        if (length > 0) {
            xvputd(transfer, name, 0, b.copied_text + text, length, 0, 0);
            text += length;
        } else {
            xvputd(transfer, name, 0, b.copied_row + k, 8, 0, 0);
        }
    }
    int32_t column = 0;
    // Column k binds dummy_row[k] in the same item order write_columns writes records, so each
    // transposed row field lands in its variable.
    for (const EventItem* item = list->first; item != nullptr && column < node->dummy_columns; item = item->next) {
        if (!model::has_column(item->event_class)) continue;
        char name[kEvNameBuffer];
        const int64_t n = wzstrip(item->name, item->name_length);
        std::memcpy(name, item->name, static_cast<size_t>(n));
        name[n] = '\0';
        // The item's own label (a negative length reaches its NUL), else 883/441.
        const bool own = item->label_present != 0 && item->label_text != nullptr;
        std::optional<CatalogueText> fallback;
        if (!own) fallback.emplace(441, n, item->name);
        const char* label = own ? item->label_text : fallback->text;
        const int64_t length = own ? item->label_length : fallback->length;
        define_output(transfer, OutputVariable{name, kVariableNumeric, 8, label, length, nullptr, 0},
                      b.dummy_row + column, 8);
        ++column;
    }
    // The summary binds the slot after the last column, which the extra slot in dummy_capacity
    // guarantees. A given name is cut at kEvNameRoom.
    if (node->summary != 0) {
        char name[kEvNameBuffer] = "_SUMMARY_";
        if (node->summary_name_length > 0) {
            const int64_t n = std::min<int64_t>(node->summary_name_length, kEvNameRoom);
            std::memcpy(name, node->summary_name, static_cast<size_t>(n));
            name[n] = '\0';
        }
        const CatalogueText label = plain_catalogue_text(443);
        define_output(transfer, OutputVariable{name, kVariableNumeric, 8, label.text, label.length, nullptr, 0},
                      b.dummy_row + column, 8);
    }
    end_output(node);
}

void ZTSEVPutEVDum(EventList* list, TimeIdDescription* time_id, void*, void*, void*, void*, DummySeriesRecord record) {
    if (list == nullptr || time_id == nullptr) return;
    const SeriesSpan& span = record.span;
    // A series without time ids or observations writes nothing.
    if (span.time_ids == nullptr || span.observations < 1) return;
    // Guards every n * 8 byte count used below.
    if (span.observations > std::numeric_limits<int64_t>::max() / 8) return;
    EventIOBuffer& b = list->output_buffer;
    if (list->utility.column_file == nullptr || list->utility.row_file == nullptr || b.dummy_row == nullptr) return;
    // Each call builds a fresh context: last is the aligned last input time id, and the current
    // time id is reset so put_dates starts from the first input row.
    const auto context = [&] {
        RowContext c{time_id, span.time_ids, span.observations, &record.series, b.copied_row,
                     std::max(b.copied_count, 0), &b.time_id, &b, missing()};
        c.last = aligned(*time_id, record.series.last_time_id);
        time_id->current = missing();
        return c;
    };
    // The written rows are found once per series, before any column, because zero and constant
    // columns are judged over them.
    const std::vector<char> written = rows_written(context(), record.series);
    // Each item's column is made once for the series, whatever shares it.
    events::ColumnReuse reuse(list, span);
    events::expect_dummy_columns(reuse, list);
    for (DataSetNode* node = list->dummy_output_chain; node != nullptr; node = node->next) {
        if (node->reader.handle == nullptr || node->reader.transfer == nullptr) continue;
        const int64_t records = write_columns(list, node, span, written);
        // A failure ends only this output for the series; the next output still runs.
        if (records < 0) {
            abandon_series(list, kWriteFailed);
            continue;
        }
        if (records == 0) continue;
        // Turns records column records of span.observations values each into one row per
        // observation.
        const int32_t transposed = zttrans(list->utility.column_file, list->utility.row_file, records, span.observations);
        if (transposed != 0) {
            abandon_series(list, kWriteFailed);
            continue;
        }
        RowContext c = context();
        // Every output re-reads the input from its start with a fresh context, because put_dates
        // consumes it while matching.
        if (record.series.reader.handle != nullptr) xbyrwnd(record.series.reader.handle, 66);
        if (ztoutp(&node->reader, node->reader.transfer, list->utility.row_file, &c, records, b.dummy_row,
                   &put_dates) != 0)
            abandon_series(list, kWriteFailed);
    }
}

}  // extern "C"
