// Chains of member names (combinations, groups, selections) and the names of
// outlier events.
#include <cmath>
#include <cstdio>

#include "kalends/interval_arith.h"
#include "model_support.h"

namespace kalends::events::model {

namespace {

// Kind argument that date2str passes to xfrname when it looks up a format by name.
constexpr int32_t kFormatKind = 70;

// Per-use values of ZTSEVAddEventNameR and ZTSEVAddEventNameQ.
struct Uses {
    bool all;  // Q: option 2 and the three values too
    int32_t option1;
    int32_t option2;
    double value1;
    double value2;
    int32_t value3;
};

// Copies per-use values into a node. option1 is always written, and the rest only for Q uses.
// value3 is written only on a node just made (fresh). So re-adding a name that is already listed
// through ZTSEVAddEventNameQ overwrites option1, option2, value1 and value2 but keeps the node's
// first value3.
void store(EventNameNode* node, const Uses& uses, bool fresh) {
    node->option1 = uses.option1;
    if (!uses.all) return;
    node->option2 = uses.option2;
    node->value1 = uses.value1;
    node->value2 = uses.value2;
    if (fresh) node->value3 = uses.value3;
}

// A chain of at least kIndexedFrom names keeps an index in its first node:
// its names' first nodes by key and its last node, so that adding a name
// looks at one slot instead of the whole chain.
constexpr int64_t kIndexedFrom = 16;
// XORed into every check value that chain_check makes.
constexpr uint64_t kChainMark = 0x6b616c656e6473ull;

}  // namespace

}  // namespace kalends::events::model

// Index that a chain's first node points to. names maps each name to the first node that carries
// it. last is the node filed most recently, and find_node catches up from it on any nodes appended
// since.
struct EventNameChain {
    EventNameIndex names;
    EventNameNode* last;
};

namespace kalends::events::model {

namespace {

// The check depends on both the first node's address and the index's address. A node at another
// address, or an index pointer that was changed, no longer matches, so index_of ignores the stale
// pointer.
uint64_t chain_check(const EventNameNode* first, const EventNameChain* index) {
    return (reinterpret_cast<uintptr_t>(first) ^ reinterpret_cast<uintptr_t>(index)) * 0x9e3779b97f4a7c15ull ^
           kChainMark;
}

// The chain's index, or null when its first node keeps none (a node copied
// from another chain keeps a check that does not fit it).
EventNameChain* index_of(EventNameNode* first) {
    if (first == nullptr || first->chain_index == nullptr) return nullptr;
    // A pointer whose check does not match counts as no index. The node's fields are left as they
    // are; only drop_index clears them.
    return first->chain_check == chain_check(first, first->chain_index) ? first->chain_index : nullptr;
}

// Files a node under its name unless an earlier node has that name.
void file(EventNameChain& index, EventNameNode* node) {
    // name_slot is asked to make a slot here, and its result is used without a null check. Keeping
    // the earliest node for a name matches the linear search in find_node, which stops at the
    // first match.
    NameSlot* slot = name_slot(index.names, Name::of(node->name, node->name_length).text, true);
    if (slot->node == nullptr) slot->node = node;
    // last advances even when the name was already filed, so the catch-up loop in find_node
    // resumes after this node and never files it twice.
    index.last = node;
}

// Gives the chain's index back to its pool (before its first node goes or
// the chain changes otherwise than at its end).
void drop_index(EventNameNode* first) {
    EventNameChain* index = index_of(first);
    if (index == nullptr) return;
    // The name storage is released first, then the index block itself, both to the pool recorded
    // in names.
    release_names(index->names);
    release(index->names.pool, index);
    // Both fields are cleared, so index_of sees no index afterwards and find_node builds a new one
    // when the chain is long enough.
    first->chain_index = nullptr;
    first->chain_check = 0;
}

// Makes the index of a chain in its first node's pool.
EventNameChain* build_index(EventNameNode* first) {
    MemoryPool* pool = first->pool;
    auto* index = static_cast<EventNameChain*>(allocate(pool, sizeof(EventNameChain)));
    index->names.pool = pool;
    // Every node is filed in chain order, so the first node of each name wins and last ends on the
    // chain's tail.
    for (EventNameNode* node = first; node != nullptr; node = node->next) file(*index, node);
    first->chain_index = index;
    first->chain_check = chain_check(first, index);
    return index;
}

// The first node of the chain with the name of key, null when none; *tail
// receives the link after the last node.
EventNameNode* find_node(EventNameNode** head, const Name& key, EventNameNode*** tail) {
    EventNameChain* index = index_of(*head);
    if (index == nullptr) {
        // Without an index the chain is searched link by link. length counts the nodes passed, and
        // link ends on the null link after the last node, which becomes the append point.
        int64_t length = 0;
        EventNameNode** link = head;
        for (EventNameNode* node = *head; node != nullptr; node = node->next, ++length) {
            if (key.same(name_of(node))) return node;
            link = &node->next;
        }
        *tail = link;
        // An index is only built after a search that misses, on a chain that reaches kIndexedFrom
        // names with the one about to be added. For example, with 15 nodes, 15 + 1 < 16 fails, so
        // the index is built; with 14 nodes none is built.
        if (length + 1 < kIndexedFrom) return nullptr;
        index = build_index(*head);
    }
    // Nodes linked after the last one filed are filed first.
    while (index->last->next != nullptr) file(*index, index->last->next);
    *tail = &index->last->next;
    // This lookup does not make a slot. A name that is absent gives null, and tail already points
    // where add_name links the new node.
    const NameSlot* slot = name_slot(index->names, key.text, false);
    return slot != nullptr ? slot->node : nullptr;
}

// The three adders: uses null for ZTSEVAddEventName.
int32_t add_name(EventList* list, EventNameNode** head, const char* name, int32_t mode, const Uses* uses) {
    if (list == nullptr || head == nullptr) return kEvNoList;
    MemoryPool* pool = nullptr;
    const int32_t found = findpool(&pool, list);
    if (found != kEvOk) return found;
    // keyword_named decides whether name is also passed as the third argument of ZTSEVFindKeyword.
    // The keyword modes pass null there, and for the plain adder both keyword modes do.
    const bool keyword_named = uses != nullptr ? mode != kEvAddKeyword
                                               : mode != kEvAddKeyword && mode != kEvAddKeywordTolerant;
    // Tolerant modes exist only for the plain adder. With them, a name that neither lookup finds
    // is still added.
    const bool tolerant = uses == nullptr && (mode == kEvAddNamedTolerant || mode == kEvAddNamedTolerant2 ||
                                              mode == kEvAddKeywordTolerant);
    int32_t status = kEvOk;
    // The keyword lookup runs only when the name is not an event of the list. The status left by
    // whichever lookup ran last decides whether the add goes on.
    if (ZTSEVFindEvent(list, name, &status) == nullptr)
        ZTSEVFindKeyword(list, list->companion, keyword_named ? name : nullptr, name, &status);
    if (status != kEvOk && !tolerant) return status;
    const Name key = Name::of(name);
    EventNameNode** tail = head;
    if (EventNameNode* listed = find_node(head, key, &tail)) {
        if (uses != nullptr) store(listed, *uses, false);
        return kEvAlreadyListed;
    }
    // The node comes from the list's pool and records that pool, which free_node and build_index
    // use later.
    auto* node = static_cast<EventNameNode*>(allocate(pool, kEvNameNodeBytes));
    node->name_length = static_cast<int16_t>(ZTSEVlenQORname(name));
    vzmp(name, node->name_length, node->name, kEvNameRoom);
    node->pool = pool;
    if (uses != nullptr) store(node, *uses, true);
    *tail = node;
    // When the chain is indexed, the new node is filed at once so index->last stays on the tail. A
    // chain with no valid index gets none built here.
    if (EventNameChain* index = index_of(*head)) file(*index, node);
    return kEvOk;
}

// Gives the node back to the pool it came from, with the same byte count add_name allocated.
void free_node(EventNameNode* node) { vmfree_handler(node->pool, node, kEvNameNodeBytes, 0); }

// Appends text to an outlier name of at most 32 bytes; false when it does not fit.
bool append(char* name, int32_t* length, const char* text, int32_t n) {
    // A negative count, or text that would take the name past kEvNameRoom bytes, is refused before
    // any byte is copied, so name and length stay as they were.
    if (n < 0 || *length + n > kEvNameRoom) return false;
    std::memcpy(name + *length, text, static_cast<size_t>(n));
    *length += n;
    return true;
}

// Writes prefix, date text and suffix of an outlier name; the length, or -1
// when the kind has no text and -2 when the name would pass 32 bytes.
int32_t write_outlier_name(const char* prefix, int32_t kind, double value, char* name) {
    // The name room is blank-filled first, so bytes past the written length are spaces. No
    // terminator is written here.
    std::memset(name, ' ', kEvNameRoom);
    int32_t length = 0;
    char text[40];
    // date2str gives -1 for a kind it has no format for, or for text that needs 40 bytes or more
    // with its terminator. Either case comes out of here as -1.
    const int32_t n = date2str(kind, text, value, sizeof text);
    if (n < 0) return -1;
    // For datetimes the first three colons become h, m and s, so a text holding 12:30:05 would
    // read 12h30m05.
    if (kind == kEvKindDatetime) {
        static constexpr char kMarks[] = {'h', 'm', 's'};
        int32_t mark = 0;
        for (int32_t i = 0; i < n && mark < 3; ++i)
            if (text[i] == ':') text[i] = kMarks[mark++];
    }
    const char* suffix = kind == kEvKindDate ? "D" : kind == kEvKindDatetime ? "DT" : "OBS";
    // Any of the three pieces can overflow the room. For example, prefix TLS and suffix DT
    // together leave kEvNameRoom minus 5 bytes for the date text.
    if (!append(name, &length, prefix, static_cast<int32_t>(std::strlen(prefix))) ||
        !append(name, &length, text, n) ||
        !append(name, &length, suffix, static_cast<int32_t>(std::strlen(suffix))))
        return -2;
    return length;
}

// Maps outlier type codes to name prefixes. Any other code gives null, which both callers report
// as kEvOutlierType.
const char* outlier_prefix(int32_t type) {
    switch (type) {
        case 1: return "AO";
        case 2: return "LS";
        case 11: return "TLS";
        default: return nullptr;
    }
}

}  // namespace

// Writes a terminated name into the caller's buffer. -1 from write_outlier_name maps to
// kEvOutlierType and -2 to kEvOutlierTooLong. The terminator goes at name[length], so the buffer
// needs one byte past the longest name.
int32_t outlier_name(int32_t type, int32_t kind, double date, char* name) {
    const char* prefix = outlier_prefix(type);
    if (name == nullptr || prefix == nullptr) return kEvOutlierType;
    const int32_t length = write_outlier_name(prefix, kind, date, name);
    if (length == -1) return kEvOutlierType;
    if (length < 0) return kEvOutlierTooLong;
    name[length] = '\0';
    return kEvOk;
}

// Formats value with the host format for its kind and trims blanks on both sides. Returns the
// trimmed length, or -1 for an unknown kind, a format that cannot be found, empty text, or text
// that would not fit in room bytes with its terminator.
int32_t date2str(int32_t kind, char* buffer, double value, int32_t room) {
    const char* format = nullptr;
    int32_t width = 0;
    switch (kind) {
        case kEvKindDate: format = "DATE", width = 10; break;
        case kEvKindDatetime: format = "DATETIME", width = 19; break;
        case kEvKindObs: format = "INT", width = 21; break;
        default: return -1;
    }
    void* handle = nullptr;
    // The format is looked up by name on every call. A failed lookup or a null handle gives -1.
    if (xfrname(task_handle(), format, static_cast<int64_t>(std::strlen(format)), kFormatKind, nullptr, &handle) != 0 ||
        handle == nullptr)
        return -1;
    char field[32];
    std::memset(field, ' ', sizeof field);
    const int64_t written = xpfs(-width, handle, field, value);
    // The count from xpfs is clamped to 0..width before trimming. For example, 25 written with
    // width 21 is cut to 21, and a negative count becomes 0, which ends as -1.
    int64_t end = written < width ? (written > 0 ? written : 0) : width;
    int64_t begin = 0;
    while (begin < end && field[begin] == ' ') ++begin;
    while (end > begin && field[end - 1] == ' ') --end;
    const int64_t n = end - begin;
    if (n <= 0 || n >= room) return -1;
    std::memcpy(buffer, field + begin, static_cast<size_t>(n));
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

}  // namespace kalends::events::model

using namespace kalends;
using namespace kalends::events::model;

extern "C" {

// There are no per-use values, so a name that is already listed is left untouched and
// kEvAlreadyListed is returned.
int32_t ZTSEVAddEventName(EventList* list, EventNameNode** head, const char* name, int32_t mode) {
    return add_name(list, head, name, mode, nullptr);
}

// Only option1 is carried. On a name that is already listed it overwrites option1 and nothing
// else.
int32_t ZTSEVAddEventNameR(EventList* list, EventNameNode** head, const char* name, int32_t option1, int32_t mode) {
    const Uses uses{false, option1, 0, 0, 0, 0};
    return add_name(list, head, name, mode, &uses);
}

int32_t ZTSEVAddEventNameQ(EventList* list, EventNameNode** head, const char* name, int32_t option1,
                           int32_t option2, void*, double value1, double value2, int32_t value3, int32_t mode) {
    // all is true, so option2 and the three values are stored too. value3 is stored only when the
    // node is new.
    const Uses uses{true, option1, option2, value1, value2, value3};
    return add_name(list, head, name, mode, &uses);
}

int32_t ZTSEVDelEventName(EventNameNode** head, const char* name) {
    // An empty chain gives kEvEmptyChain and a name not in it gives kEvNotFound. Only the first
    // node with the name is removed.
    if (head == nullptr || *head == nullptr) return kEvEmptyChain;
    const Name key = Name::of(name);
    for (EventNameNode** link = head; *link != nullptr; link = &(*link)->next) {
        EventNameNode* node = *link;
        if (!key.same(name_of(node))) continue;
        // The index is dropped before unlinking, because a removed node can be a filed slot or
        // index->last, and when the first node goes it takes the index's owner with it. The next
        // find_node on a long chain builds a new index.
        drop_index(*head);
        *link = node->next;
        free_node(node);
        return kEvOk;
    }
    return kEvNotFound;
}

// Rebuilds target as a copy of source by destroying target and re-adding each name through
// ZTSEVAddEventNameQ in kEvAddNamed mode, so every name must still pass the list lookups. The
// first failure stops the copy and leaves target holding the names copied so far. A name held
// twice in source stops the copy with kEvAlreadyListed.
int32_t ZTSEVCopyEventNames(EventList* list, EventNameNode** source, EventNameNode** target) {
    if (list == nullptr || target == nullptr) return kEvNoList;
    MemoryPool* pool = nullptr;
    const int32_t found = findpool(&pool, list);
    if (found != kEvOk) return found;
    if (source == target) return kEvOk;  // a chain copied onto itself stays as it is
    ZTSEVDestroyEventNamelist(target);
    for (const EventNameNode* node = source != nullptr ? *source : nullptr; node != nullptr; node = node->next) {
        char name[kEvNameBuffer];
        vzmp(node->name, node->name_length, name, kEvNameRoom);
        // The local copy is terminated at the node's stored length. A negative length gives an
        // empty name.
        name[node->name_length > 0 ? node->name_length : 0] = '\0';
        const int32_t added = ZTSEVAddEventNameQ(list, target, name, node->option1, node->option2, nullptr,
                                                 node->value1, node->value2, node->value3, kEvAddNamed);
        if (added != kEvOk) return added;
    }
    return kEvOk;
}

int32_t ZTSEVDestroyEventNamelist(EventNameNode** head) {
    if (head == nullptr) return kEvOk;
    // The index goes first, while the first node still exists. Then every node is freed and head
    // ends null. A null head pointer is accepted as a no-op.
    drop_index(*head);
    EventNameNode* node = *head;
    while (node != nullptr) {
        EventNameNode* next = node->next;
        free_node(node);
        node = next;
    }
    *head = nullptr;
    return kEvOk;
}

int32_t ZTSEVAddOutlier(int32_t type, int32_t date_kind, char* name, EventList* list, EventNameNode** head,
                        double date) {
    // Only types 1 and 2 are accepted here. Type 11 is accepted only by ZTSEVCreateOutlierName.
    if (type != 1 && type != 2) return kEvOutlierType;
    const int32_t written = outlier_name(type, date_kind, date, name);
    if (written != kEvOk) return written;
    // The written name is then added as a named event in a mode that is not tolerant, so the list
    // must know the name for the add to succeed.
    return ZTSEVAddEventName(list, head, name, kEvAddNamed);
}

// Builds an outlier name for an observation of a series without adding it to a chain. The
// observation number becomes a date or datetime from the span's interval unless the kind is
// observation. A TLS name gets its duration appended as digits.
int32_t ZTSEVCreateOutlierName(int32_t type, int64_t observation, int32_t date_kind, const SeriesSpan* span,
                               const int64_t* duration, int64_t second, DatekeyName* out) {
    if (out == nullptr) return kEvOutlierType;
    // out is blanked and its length zeroed before any check, so every error leaves an empty name.
    std::memset(out->text, ' ', sizeof out->text);
    out->length = 0;
    const char* prefix = outlier_prefix(type);
    if (prefix == nullptr || span == nullptr) return kEvOutlierType;
    if (date_kind != 0 && date_kind != kEvKindObs && date_kind != kEvKindDate && date_kind != kEvKindDatetime)
        return kEvOutlierType;
    // A duration must go with type 11, and without a duration second must be 0.
    if (duration != nullptr ? type != 11 : second != 0) return kEvOutlierType;
    const IntervalDescriptor& series = span->interval.interval;
    const bool numbered = series.code == kIntNone || series.code == kIntObs;
    int32_t kind = date_kind;
    // Kind 0 chooses by the series: observation names for a numbered series, dates for day units,
    // datetimes for second units, and observation names otherwise.
    if (kind == 0) kind = numbered ? kEvKindObs : series.units == 'd' ? kEvKindDate : series.units == 's' ? kEvKindDatetime : kEvKindObs;
    // A numbered series always gives observation names, whatever date_kind asked for.
    if (numbered) kind = kEvKindObs;
    double value = static_cast<double>(observation);
    if (kind != kEvKindObs) {
        double first = span->first_time_id;
        // A missing first time id falls back to the first of the span's own time ids, when the
        // span has any.
        if (is_missing(first) && span->time_ids != nullptr && span->observations > 0) first = span->time_ids[0];
        // Observations count from 1, so observation 1 is passed as 0 steps from the first time id
        // and observation 3 as 2 steps.
        value = zintnx3(&series, "Begin", nullptr, first, static_cast<double>(observation) - 1);
        // When the requested kind differs from the interval's units, the value is converted
        // between date and datetime before formatting.
        if ((kind == kEvKindDate && series.units == 's') || (kind == kEvKindDatetime && series.units == 'd'))
            value = as_kind(value, kind);
    }
    char name[kEvNameRoom];
    int32_t length = write_outlier_name(prefix, kind, value, name);
    if (length == -1) return kEvOutlierType;
    if (length < 0) return kEvOutlierTooLong;
    if (duration != nullptr) {
        char digits[24];
        // For example, TLS with duration 4 has 4 appended after the suffix, provided it still fits
        // the room.
        const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(*duration));
        if (!append(name, &length, digits, n)) return kEvOutlierTooLong;
    }
    std::memcpy(out->text, name, sizeof out->text);
    // The name is terminated only when it is shorter than the room. A full-length name relies on
    // length alone.
    if (length < kEvNameRoom) out->text[length] = '\0';
    out->length = static_cast<int16_t>(length);
    return kEvOk;
}

}  // extern "C"
