// The EVENTDS option, the data-set nodes of a list, the event data-set row
// buffer and the binding of input data sets to it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dataset_support.h"

namespace kalends::events::datasets {

namespace {

// This is the option read by OptionText, and the 7 passed to xyrcgef is its length.
constexpr char kOption[] = "EVENTDS";
constexpr int32_t kOptionRoom = 256;
constexpr uint32_t kOpenMode = 0x4000001u;
// Set on the block when a data set's own read entry does the read.
constexpr int32_t kCountingFlag = 0x40;
constexpr int32_t kReadMode = 11;
// Passed to xbyrwnd by rewind.
constexpr int32_t kRewindMode = 66;
// Number of entries in kBindings; ZTSEVinevds also asks xvgeti for a transfer of this many.
constexpr int32_t kBindCount = 25;

// The option text, read with xyrcgef and freed when it goes.
class OptionText {
public:
    OptionText() { status_ = xyrcgef(kOption, 7, 0, 0, kOptionRoom, &text_, &length_, 0, task_handle()); }
    ~OptionText() {
        // Only a buffer that xyrcgef actually gave is freed.
        if (text_ != nullptr) xyrfree(task_handle(), text_);
    }
    // Copying is deleted so the buffer is freed exactly once.
    OptionText(const OptionText&) = delete;
    OptionText& operator=(const OptionText&) = delete;
    int32_t status() const { return status_; }
    // A negative status makes text() null and length() 0, whatever xyrcgef left behind.
    const char* text() const { return status_ < 0 ? nullptr : text_; }
    int64_t length() const { return status_ < 0 || text_ == nullptr ? 0 : length_; }

private:
    char* text_ = nullptr;
    int64_t length_ = 0;
    int32_t status_ = -1;
};

void report_item(EventList* list, const char* text, int64_t start, int64_t end,
                 const messages::Message<int64_t, const char*>& message) {
    // The item's length is inclusive. For example, start 4 and end 9 report 6 characters from text
    // plus 4.
    report(list, message, end - start + 1, text + start);
}

// Reads the option into list (nodes from pool).
int32_t attach_eventds(EventList* list, MemoryPool* pool) {
    // Every data-set item of the option is parsed, checked and opened, and each opened one is
    // appended to the list's input chain. Items that fail are reported or skipped. The option's
    // status is returned.
    const OptionText option;
    if (option.status() < 0) return option.status();
    const char* text = option.text();
    const int64_t length = option.length();
    if (text == nullptr || length <= 0) return option.status();
    int64_t start = 0, end = -1;
    // Each search resumes just past the previous item's end, and a negative code ends the loop.
    for (int32_t code = ZTSDKEventdsOptParsNextItem(text, length, 0, &start, &end); code >= 0;
         code = ZTSDKEventdsOptParsNextItem(text, length, end + 1, &start, &end)) {
        // DEFAULTS and NODEFAULTS items are not data sets.
        if (code != kEvdsDataSet) continue;
        // The delimiting blank is not part of the name.
        const int64_t last = start + wzstrip(text + start, end - start + 1) - 1;
        HostName libref{}, member{};
        // Items that do not parse as a file reference are skipped without a message.
        if (ZTSDKEventdsOptParsFileref(text, start, last, &libref, &member) != 0) continue;
        const int64_t dot = wzstpos(text + start, last - start + 1, '.');
        // Without a dot, the whole item is the member. With one, for example WORK.HOLS at start 0,
        // last 8 and dot 4, the libref and the member are 4 characters each.
        const int64_t libref_chars = dot < 0 ? 0 : dot;
        const int64_t member_chars = dot < 0 ? last - start + 1 : last - start - dot;
        // A libref over 8 characters or a member over kEvNameRoom is reported and skipped.
        if (libref_chars > 8 || member_chars > kEvNameRoom) {
            report_item(list, text, start, last, messages::kEventdsNameTooLong);
            continue;
        }
        void* handle = nullptr;
        if (ZTSDKEventdsOptGetFileID(text, start, last, &handle) != 0) {
            report_item(list, text, start, last, messages::kEventdsNotOpened);
            continue;
        }
        // The node is made from pool and records the open handle (see new_node).
        append(&list->input_chain, new_node(pool, handle));
    }
    return option.status();
}

template <size_t N>
void justify(int16_t& length, char (&text)[N], bool upper) {
    // Left-justifies across the whole array and stores the returned length. When asked, only those
    // n characters are upper-cased.
    const int64_t n = wzstjus(text, static_cast<int64_t>(N), 'L');
    // The length is narrowed to the int16_t field.
    length = static_cast<int16_t>(n);
    if (upper && n > 0) wzstrup(text, n);
}

struct Word {
    const char* text;
    int32_t code;
};
// TEMPRAMP maps to the same code as TR.
constexpr Word kTypes[] = {{"POINT", kEvTypePoint},   {"LS", kEvTypeLs},         {"RAMP", kEvTypeRamp},
                           {"TR", kEvTypeTr},         {"TEMPRAMP", kEvTypeTr},   {"TC", kEvTypeTc},
                           {"LINEAR", kEvTypeLinear}, {"QUAD", kEvTypeQuad},     {"CUBIC", kEvTypeCubic},
                           {"INVERSE", kEvTypeInverse}, {"LOG", kEvTypeLog}};
constexpr Word kClasses[] = {{"SIMPLE", kEvClassSimple},   {"COMB", kEvClassComb},
                             {"PREDEF", kEvClassPredef},   {"COMPLEX", kEvClassComplex},
                             {"PREDEFCOMP", kEvClassPredefComp}, {"DATEKEY", kEvClassDatekey}};
constexpr Word kRules[] = {{"ADD", kEvRuleAdd},       {"MAX", kEvRuleMax},   {"MIN", kEvRuleMin},
                           {"MINNZ", kEvRuleMinNz},   {"MINMAG", kEvRuleMinMag}, {"MULT", kEvRuleMult},
                           {"AND", kEvRuleAnd},       {"OR", kEvRuleOr}};

template <size_t N>
int32_t code_of(const Word (&words)[N], const char* text, int64_t length, int32_t none) {
    // The first word that wzstcom finds equal to text wins. none is returned when no word matches.
    for (const Word& w : words)
        if (wzstcom(text, length, w.text, static_cast<int64_t>(std::strlen(w.text))) == 0) return w.code;
    return none;
}

// Only ASCII letters are upper-cased; every other byte passes through unchanged.
char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Edits (insertions, deletions, changes) from one text to another, letters
// compared upper-cased; texts past 32 characters count as far apart.
int64_t edit_distance(const char* a, int64_t na, const char* b, int64_t nb) {
    // Lengths outside 0..kEvNameRoom give INT64_MAX, which keeps row in bounds.
    if (na < 0 || nb < 0 || na > kEvNameRoom || nb > kEvNameRoom) return INT64_MAX;
    // One row of the edit table: after step i, row[j] holds the distance from a's first i
    // characters to b's first j.
    int64_t row[kEvNameRoom + 1];
    for (int64_t j = 0; j <= nb; ++j) row[j] = j;
    for (int64_t i = 1; i <= na; ++i) {
        // diagonal carries the previous row's value at j-1 before it is overwritten.
        int64_t diagonal = row[0];
        row[0] = i;
        for (int64_t j = 1; j <= nb; ++j) {
            const int64_t above = row[j];
            const int64_t change = diagonal + (upper_char(a[i - 1]) == upper_char(b[j - 1]) ? 0 : 1);
            // For example, label against _LABEL_ costs two insertions and gives 2.
            row[j] = std::min({above + 1, row[j - 1] + 1, change});
            diagonal = above;
        }
    }
    return row[nb];
}

// The word closest to text when it is close: at most two edits, and at most
// a third of the word's length (one for short words).
template <class W, size_t N>
const char* closest_of(const char* text, int64_t length, const W (&words)[N], const char* W::*word) {
    // Exact matches (distance 0) are not suggested. On a tie, the earlier word is kept.
    const char* best = nullptr;
    int64_t best_distance = INT64_MAX;
    for (const W& w : words) {
        const auto n = static_cast<int64_t>(std::strlen(w.*word));
        const int64_t d = edit_distance(text, length, w.*word, n);
        // For example, words of 2 to 5 letters allow 1 edit, and words of 6 or more allow 2.
        const int64_t most = std::max<int64_t>(1, std::min<int64_t>(2, n / 3));
        if (d > 0 && d <= most && d < best_distance) {
            best = w.*word;
            best_distance = d;
        }
    }
    return best;
}

// The 25 variables in binding order: name, field, width.
struct Binding {
    const char* name;
    // Byte offset of the value inside EventIOBuffer.
    size_t offset;
    // Bytes read by xvgetd: 32 or 256 for text, 8 for numbers.
    int32_t width;
};
// Text variables bind to the text array inside their EventText32, not to the start of the struct.
#define KALENDS_TEXT(var, field, width) {var, offsetof(EventIOBuffer, field) + offsetof(EventText32, text), width}
#define KALENDS_NUMBER(var, field) {var, offsetof(EventIOBuffer, field), 8}
// Entry 0, _NAME_, must be present: ZTSEVinevds gives up on a data set without it.
const Binding kBindings[kBindCount] = {
    KALENDS_TEXT("_NAME_", name, 32),
    KALENDS_TEXT("_LOCALE_", locale, 32),
    {"_LABEL_", offsetof(EventIOBuffer, label) + offsetof(EventText256, text), 256},
    KALENDS_TEXT("_CLASS_", event_class, 32),
    KALENDS_TEXT("_KEYNAME_", keyname, 32),
    KALENDS_NUMBER("_STARTDATE_", start_date),
    KALENDS_NUMBER("_ENDDATE_", end_date),
    KALENDS_TEXT("_DATEINTRVL_", date_interval, 32),
    KALENDS_NUMBER("_STARTDT_", start_dt),
    KALENDS_NUMBER("_ENDDT_", end_dt),
    KALENDS_TEXT("_DTINTRVL_", dt_interval, 32),
    KALENDS_NUMBER("_STARTOBS_", start_obs),
    KALENDS_NUMBER("_ENDOBS_", end_obs),
    KALENDS_NUMBER("_OBSINTRVL_", obs_interval),
    KALENDS_TEXT("_TYPE_", type, 32),
    KALENDS_NUMBER("_VALUE_", value),
    KALENDS_TEXT("_PULSE_", pulse, 32),
    KALENDS_NUMBER("_DUR_BEFORE_", dur_before),
    KALENDS_NUMBER("_DUR_AFTER_", dur_after),
    KALENDS_TEXT("_SLOPE_BEF_", slope_before, 32),
    KALENDS_TEXT("_SLOPE_AFT_", slope_after, 32),
    KALENDS_NUMBER("_SHIFT_", shift),
    KALENDS_NUMBER("_TCPARM_", tc_parm),
    KALENDS_TEXT("_RULE_", rule, 32),
    KALENDS_TEXT("_PERIOD_", period, 32),
};
#undef KALENDS_TEXT
#undef KALENDS_NUMBER

// Columns whose names are close to an event variable's but none: said,
// with the closest name, as they are not read.
void report_near_variables(EventList* list, void* handle) {
    constexpr int32_t kMostVariables = 32767;
    // Variables are visited by number, starting at 1, until xvname fails.
    for (int32_t number = 1; number <= kMostVariables; ++number) {
        VariableAttributes a{};
        if (xvname(handle, number, &a) != 0) break;
        // The length is clamped to the name buffer.
        const int64_t n = std::clamp<int64_t>(a.name_length, 0, sizeof a.name);
        bool bound = false;
        for (const Binding& b : kBindings)
            bound |= edit_distance(a.name, n, b.name, static_cast<int64_t>(std::strlen(b.name))) == 0;
        if (bound) continue;
        // Only a column with a binding name close by is reported. For example, _LABL_ is one edit
        // from _LABEL_ and is reported with that name.
        if (const char* near = closest_of(a.name, n, kBindings, &Binding::name))
            report(list, messages::kEventVariableUnknown, n, a.name, near);
    }
}

}  // namespace

const char* closest_class(const char* text, int64_t length) {
    // Returns the class word within closest_of's limits, or null.
    return closest_of(text, length, kClasses, &Word::text);
}

DataSetNode* new_node(MemoryPool* pool, void* handle) {
    // The node's memory comes from pool. ZTSSetDataSetInfo then records the handle and reads its
    // attributes.
    auto* node = static_cast<DataSetNode*>(model::allocate(pool, sizeof(DataSetNode)));
    ZTSSetDataSetInfo(node, handle);
    return node;
}

// An empty chain gets node as its head. Otherwise the walk reaches the last node's null next.
void append(DataSetNode** chain, DataSetNode* node) {
    while (*chain != nullptr) chain = &(*chain)->next;
    *chain = node;
}

// Reads one observation, either through the host service or through the data set's own read entry,
// and then moves it with the transfer. Returns false on a missing handle or transfer, a negative
// status, a null observation or a failed move.
bool read_row(ReaderBlock& block) {
    auto* data_set = static_cast<HostDataSet*>(block.handle);
    if (data_set == nullptr) return false;
    int32_t status = 0;
    // The service does the read when the data set asks for it or has no read entry.
    if ((data_set->flags & kDataSetServiceReads) != 0 || data_set->read_entry == nullptr) {
        status = xybyget(&block);
    } else {
        block.read_mode = kReadMode;
        block.flags |= kCountingFlag;
        status = data_set->read_entry(&block);
        block.status = status;
        // xofprc sees every nonzero status, and also every status when the data set asks for
        // status handling.
        if (status != 0 || (data_set->flags & kDataSetStatusHandling) != 0) xofprc(&block, status, 1);
        // Only a successful read is counted and records its current record.
        if (status == 0) {
            ++data_set->observations_read;
            data_set->current_record = block.observation;
        }
    }
    if (block.observation == nullptr || status < 0) return false;
    auto* transfer = static_cast<HostTransfer*>(block.transfer);
    if (transfer == nullptr) return false;
    const int32_t moved = transfer->move_entry != nullptr ? transfer->move_entry(transfer, 0) : xyvget(transfer, 0);
    return moved >= 0;
}

void rewind(DataSetNode* node) {
    // Closed nodes are left alone.
    if (node->reader.handle != nullptr) xbyrwnd(node->reader.handle, kRewindMode);
}

bool first_read(DataSetNode* node, EventList* list, int32_t* slot) {
    *slot = -1;
    // Returns false as soon as list is found, even if a free slot was noted earlier. When list is
    // absent, slot holds the first free entry, or -1 when every entry is taken.
    for (int32_t i = 0; i < kEvLoadedListSlots; ++i) {
        if (node->loaded_lists[i] == list) return false;
        if (node->loaded_lists[i] == nullptr && *slot < 0) *slot = i;
    }
    return true;
}

void record_read(DataSetNode* node, EventList* list, int32_t slot) {
    // A slot of -1 records nothing, so that list would count as a first read again.
    if (slot >= 0 && slot < kEvLoadedListSlots) node->loaded_lists[slot] = list;
}

}  // namespace kalends::events::datasets

namespace kalends::events {

void close_data_sets(EventList* list) {
    if (list == nullptr) return;
    // The nodes of all five chains are closed. Each handle is nulled so a second call closes
    // nothing twice.
    for (DataSetNode* chain : {list->input_chain, list->data_output_chain, list->second_input_chain,
                               list->dummy_output_chain, list->periods_chain}) {
        for (DataSetNode* node = chain; node != nullptr; node = node->next) {
            if (node->reader.handle != nullptr) xoclose(node->reader.handle, 0);
            node->reader.handle = nullptr;
        }
    }
}

}  // namespace kalends::events

using namespace kalends;
using namespace kalends::events::datasets;

extern "C" {

void ZTSSetDataSetInfo(DataSetNode* node, void* handle) {
    if (node == nullptr) return;
    node->reader.handle = handle;
    // A null handle leaves the recorded attributes as they were.
    if (handle == nullptr) return;
    xoinfo(handle, kInfoCreated, &node->attribute11);
    xoinfo(handle, kInfoModified, &node->attribute12);
    xoinfo(handle, kInfoLabel, &node->label);
    xoinfo(handle, kInfoArea81, node->attribute81);
}

EventList* ZTSDKEventdsOpt(EventList* list, MemoryPool* pool, int32_t* status) {
    int32_t ignored = 0;
    if (status == nullptr) status = &ignored;
    // Without a list, a new one is made and its current pool is used.
    if (list == nullptr) {
        list = ZTSEVNewEventList(pool);
        if (list == nullptr) return nullptr;
        pool = list->current_pool;
    }
    // When findpool fails, the list is returned and status is left untouched.
    if (findpool(&pool, list) != kEvOk) return list;
    *status = attach_eventds(list, pool);
    return list;
}

int32_t ZTSDKEventdsOptParsNextItem(const char* text, int64_t length, int64_t from, int64_t* start,
                                    int64_t* end) {
    int64_t s = from <= 0 ? 1 : from;
    // start and end are set before any return, so the caller sees a position even when the end is
    // reached.
    if (start != nullptr) *start = s;
    if (end != nullptr) *end = s;
    // A null text reads the option afresh on each call.
    if (text == nullptr) {
        const OptionText option;
        if (option.status() < 0) return kEvdsUnset;
        // Parsed from the option itself: the positions refer to its text.
        return option.text() == nullptr ? kEvdsEnd
                                        : ZTSDKEventdsOptParsNextItem(option.text(), option.length(), from, start, end);
    }
    while (s < length && text[s] == ' ') ++s;
    if (s >= length - 1) return kEvdsEnd;
    const int64_t blank = wzstndx(text + s, length - s, " ", 1);
    // end is the blank's own position, so the item includes its delimiting blank, which
    // attach_eventds strips off.
    int64_t e = blank < 0 ? length - 1 : s + blank;
    if (e == length - 1) e = length - 2;
    if (start != nullptr) *start = s;
    if (end != nullptr) *end = e;
    const int64_t n = e - s + 1;
    // The keywords are tested before anything else; any other item counts as a data set.
    if (wzstcom(text + s, n, "NODEFAULTS", 10) == 0) return kEvdsNoDefaults;
    if (wzstcom(text + s, n, "DEFAULTS", 8) == 0) return kEvdsDefaults;
    return kEvdsDataSet;
}

int32_t ZTSDKEventdsOptParsFileref(const char* text, int64_t start, int64_t end, HostName* libref,
                                   HostName* member) {
    // Returns -1 for null arguments or an empty range.
    if (text == nullptr || libref == nullptr || member == nullptr) return -1;
    const int64_t n = end - start + 1;
    if (n <= 0) return -1;
    const char* item = text + start;
    const int64_t dot = wzstpos(item, n, '.');
    if (dot < 0) {
        // Without a dot, the libref is blanked and the whole item becomes the member.
        std::memset(libref->text, ' ', sizeof libref->text);
        libref->length = 0;
        vzmp(item, n, member->text, kEvNameRoom);
    } else {
        vzmp(item, dot, libref->text, kEvNameRoom);
        vzmp(item + dot + 1, n - dot - 1, member->text, kEvNameRoom);
    }
    // Lengths exclude the trailing blanks of the padded kEvNameRoom-wide fields.
    libref->length = static_cast<int16_t>(wzstrip(libref->text, kEvNameRoom));
    member->length = static_cast<int16_t>(wzstrip(member->text, kEvNameRoom));
    return 0;
}

int32_t ZTSDKEventdsOptGetFileID(const char* text, int64_t start, int64_t end, void** handle) {
    if (handle == nullptr) return -1;
    *handle = nullptr;
    HostName libref{}, member{};
    if (ZTSDKEventdsOptParsFileref(text, start, end, &libref, &member) != 0) return -1;
    HostOpenBlock block{};
    // The padded libref and member are copied into the open block, which asks for input access.
    std::memcpy(block.libref, libref.text, sizeof block.libref);
    block.member_length = member.length;
    std::memcpy(block.member, member.text, sizeof block.member);
    block.mode = kOpenMode;
    block.minus_one = -1;
    block.access = kOpenInput;
    void* opened = nullptr;
    if (xoopen(&opened, &block) != 0 || opened == nullptr) return -1;
    *handle = opened;
    return 0;
}

int32_t ZTSDKEventdsNoDefaultOpt(const char* text, int64_t length) {
    // A null text checks the option itself. The result is -1 when the option cannot be read and 0
    // when it has no text.
    if (text == nullptr) {
        const OptionText option;
        if (option.status() < 0) return -1;
        return option.text() == nullptr ? 0 : ZTSDKEventdsNoDefaultOpt(option.text(), option.length());
    }
    if (length <= 0) return 0;
    // NODEFAULTS counts as a whole item only, never inside a member name.
    int64_t start = 0, end = -1;
    for (int32_t code = ZTSDKEventdsOptParsNextItem(text, length, 0, &start, &end); code >= 0;
         code = ZTSDKEventdsOptParsNextItem(text, length, end + 1, &start, &end))
        if (code == kEvdsNoDefaults) return 1;
    return 0;
}

// ---- The row buffer ----

void ZTSEVInitBuf(EventIOBuffer* b) {
    if (b == nullptr) return;
    // Text fields become a single dot and numbers become missing. _NAME_ is left as it was, and
    // the durations are set to 0 rather than missing.
    for (EventText32* t : {&b->locale, &b->event_class, &b->keyname, &b->date_interval, &b->dt_interval, &b->type,
                           &b->pulse, &b->slope_before, &b->slope_after, &b->rule, &b->period})
        set_text(t->length, t->text, ".", 1);
    set_text(b->label.length, b->label.text, ".", 1);
    const double m = missing();
    for (double* x : {&b->start_date, &b->end_date, &b->start_dt, &b->end_dt, &b->start_obs, &b->end_obs,
                      &b->obs_interval, &b->value, &b->shift, &b->tc_parm})
        *x = m;
    b->dur_before = 0;
    b->dur_after = 0;
}

double ZTSEVInitQualList(QualifierList* q) {
    const double m = missing();
    // All eleven fields are set to missing. The missing value is returned even for a null q.
    if (q != nullptr) *q = QualifierList{m, m, m, m, m, m, m, m, m, m, m};
    return m;
}

void ZTSEVLeftJustBuf(EventIOBuffer* b) {
    if (b == nullptr) return;
    // Locale and name keep their case. The other words are upper-cased, and the label is only
    // re-measured, not moved.
    justify(b->locale.length, b->locale.text, false);
    justify(b->name.length, b->name.text, false);
    for (EventText32* t : {&b->event_class, &b->keyname, &b->type, &b->slope_before, &b->slope_after, &b->rule,
                           &b->date_interval, &b->dt_interval, &b->pulse, &b->period})
        justify(t->length, t->text, true);
    b->label.length = static_cast<int16_t>(trimmed_length(b->label.text));
}

double ZTSEVTypeStr2Flag(const char* text, int64_t length) {
    if (text == nullptr || length <= 0) return missing();
    const int32_t code = code_of(kTypes, text, length, 0);
    // code_of reports no match as 0 here, and that case gives missing.
    return code == 0 ? missing() : code;
}

int32_t ZTSEVId_CLASS_(const EventIOBuffer* b) {
    // An empty or dot class gives kEvClassNone, and an unknown word gives -1.
    if (b == nullptr || b->event_class.length == 0 || is_dot_or_empty(b->event_class.text)) return kEvClassNone;
    return code_of(kClasses, b->event_class.text, trimmed_length(b->event_class.text), -1);
}

double ZTSEVId_RULE_(const EventIOBuffer* b) {
    if (b == nullptr) return missing();
    const int64_t n = trimmed_length(b->rule.text);
    // An empty or unknown rule gives missing.
    const int32_t code = n == 0 ? 0 : code_of(kRules, b->rule.text, n, 0);
    return code == 0 ? missing() : code;
}

void ZTSEVClearIOBUFDates(EventIOBuffer* b) {
    if (b == nullptr) return;
    // Only the date, datetime and observation fields are reset, to the same values ZTSEVInitBuf
    // gives them.
    const double m = missing();
    for (double* x : {&b->start_date, &b->end_date, &b->start_dt, &b->end_dt, &b->start_obs, &b->end_obs,
                      &b->obs_interval})
        *x = m;
    set_text(b->date_interval.length, b->date_interval.text, ".", 1);
    set_text(b->dt_interval.length, b->dt_interval.text, ".", 1);
}

void ZTSEVdsin(EventList* list) { ZTSEVdsindata(list); }

void ZTSEVdsindata(EventList* list) {
    if (list == nullptr) return;
    // Binds each open input node; a node that is already bound gets 0 from ZTSEVinevds.
    for (DataSetNode* node = list->input_chain; node != nullptr; node = node->next) {
        if (node->reader.handle == nullptr) continue;
        // A node that cannot be bound is closed and never read.
        if (ZTSEVinevds(list, node) != 0 && node->reader.handle != nullptr) {
            xoclose(node->reader.handle, 0);
            node->reader.handle = nullptr;
        }
    }
}

int32_t ZTSEVinevds(EventList* list, DataSetNode* node) {
    if (list == nullptr || node == nullptr || node->reader.handle == nullptr) return kEvBindNoDataSet;
    // A node is bound only once.
    if (node->bound != 0) return 0;
    void* handle = node->reader.handle;
    void* transfer = nullptr;
    // An allocation failure is reported apart from the other failures.
    if (xvgeti(handle, kBindCount, &transfer) != 0 || transfer == nullptr) {
        if (allocation_failed()) return kEvBindNoMemory;
        return kEvBindNoDataSet;
    }
    node->reader.transfer = transfer;
    // Values are read straight into the list's input buffer at each binding's offset, so every
    // bound node shares that one buffer.
    auto* buffer = reinterpret_cast<char*>(&list->input_buffer);
    for (int32_t i = 0; i < kBindCount; ++i) {
        const Binding& b = kBindings[i];
        int32_t number = 0;
        const auto length = static_cast<int64_t>(std::strlen(b.name));
        if (xvfind(handle, b.name, length, &number, 0) != 0 || number <= 0) {
            // A missing variable other than _NAME_ is skipped, and its buffer field keeps its
            // value. A missing _NAME_ closes the data set.
            if (i > 0) continue;
            xoclose(handle, 0);
            node->reader.handle = nullptr;
            return kEvBindNoName;
        }
        // 8-byte fields bind as numeric, except entry 0.
        const int32_t type = b.width == 8 && i != 0 ? kVariableNumeric : kVariableCharacter;
        // A wrong type is reported. For _NAME_ it also closes the data set.
        if (xvgetd(transfer, number, 0, buffer + b.offset, b.width, 8, type, 0) != 0) {
            report(list, messages::kEventVariableWrongType, b.name);
            if (i == 0) {
                xoclose(handle, 0);
                node->reader.handle = nullptr;
                return kEvBindNoName;
            }
        }
    }
    // Columns whose names come close to a binding's are reported once binding is done.
    report_near_variables(list, handle);
    xvsele(handle);
    // If xvgete fails and no allocation has failed, the node is still marked bound.
    if (xvgete(transfer) != 0 && allocation_failed()) return kEvBindNoMemory;
    node->bound = 1;
    return 0;
}

}  // extern "C"
