// Event lists and items: creation, pools, linking, sorting, look-up by name,
// and the dates, datekeys and given qualifiers added to an item by name.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "kalends/event_datasets.h"
#include "kalends/interval_names.h"
#include "model_support.h"

namespace kalends::events::model {

namespace {

constexpr int32_t kDateKeyMode = 2;  // the date and datekey adders: 2 selects the last item

// A failure is reported through out_of_memory, and null is still returned to the caller.
MemoryPool* new_pool() {
    MemoryPool* pool = xmpoolc(0, 1024, 6);
    if (pool == nullptr) out_of_memory(1024, 0);
    return pool;
}

// A pool made for a record that is not made yet: deleted again unless kept.
class FreshPool {
public:
    // Owns the pool only when it made one itself. A pool passed in is never deleted here.
    explicit FreshPool(MemoryPool* given) : pool_(given != nullptr ? given : new_pool()), own_(given == nullptr) {}
    ~FreshPool() {
        if (own_ && pool_ != nullptr) xmpoold(pool_);
    }
    FreshPool(const FreshPool&) = delete;
    FreshPool& operator=(const FreshPool&) = delete;
    MemoryPool* get() const { return pool_; }
    // After keep, the destructor leaves the pool alone, so the record made in it survives.
    MemoryPool* keep() {
        own_ = false;
        return pool_;
    }

private:
    MemoryPool* pool_;
    bool own_;
};

// A list record in pool (a new pool when null); message `message` when it
// cannot be allocated.
EventList* new_list(MemoryPool* given, int32_t message) {
    // If the record cannot be allocated, fresh deletes a pool it made on leaving. A caller's pool
    // stays.
    FreshPool fresh(given);
    auto* list = static_cast<EventList*>(vmalcp_handler(fresh.get(), sizeof(EventList), kPoolZeroFilled));
    if (list == nullptr) {
        xpmrlog(task_handle(), kCatalogue, message);
        out_of_memory(sizeof(EventList), 0);
        return nullptr;
    }
    MemoryPool* pool = fresh.keep();
    list->creation_pool = pool;
    list->current_pool = pool;
    // The creation pool fills slot 0, so add_recorded_pools and delete_list_pools find it with the
    // pools taken later.
    list->pools[0] = pool;
    list->pools_in_use = 1;
    list->warning_limit = kEvDefaultWarningLimit;
    list->kind = kEvListEvents;
    return list;
}

// The pool of an item's dates or datekeys: the list's current pool, taken
// on first use; null and the status when the list has none.
MemoryPool* item_pool(EventList* list, MemoryPool** slot, int32_t* status) {
    // The item's pool is taken lazily, through findpool, from the list's current pool the first
    // time dates or datekeys are added.
    if (*slot == nullptr) {
        *status = findpool(slot, list);
        if (*status != kEvOk) return nullptr;
    }
    return *slot;
}

// The item an adder acts on: mode 2 the last of the name, else the first.
EventItem* find_for(EventList* list, const char* name, int32_t mode, int32_t* status) {
    if (mode == kDateKeyMode) {
        int32_t occurrence = 0;
        return ZTSEVFindEventDup(list, name, &occurrence, status);
    }
    return ZTSEVFindEvent(list, name, status);
}

EventItem* last_of(EventList* list, const char* name, int32_t* status) {
    // Occurrence 0 asks ZTSEVFindEventDup for the last item of the name.
    int32_t occurrence = 0;
    return ZTSEVFindEventDup(list, name, &occurrence, status);
}

// Copies a member chain node by node (no keyword look-up: the names are the
// source item's own).
void copy_members(MemoryPool* pool, const EventNameNode* from, EventNameNode** head) {
    // The target's old members are destroyed first, so the copy replaces them rather than adding
    // to them.
    ZTSEVDestroyEventNamelist(head);
    EventNameNode** tail = head;
    for (; from != nullptr; from = from->next) {
        auto* node = static_cast<EventNameNode*>(allocate(pool, kEvNameNodeBytes));
        *node = *from;
        node->next = nullptr;
        node->pool = pool;
        node->chain_index = nullptr;  // the copy makes an index of its own when it needs one
        node->chain_check = 0;
        *tail = node;
        // Appending through tail keeps the members in source order.
        tail = &node->next;
    }
}

uint64_t hash_key(const char* key) {
    // FNV-1a over all kEvNameRoom bytes of the key, padding included.
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < kEvNameRoom; ++i) h = (h ^ static_cast<unsigned char>(key[i])) * 1099511628211ull;
    // Hash 0 marks an empty slot in the index, so a real hash of 0 is stored as 1.
    return h != 0 ? h : 1;
}

// Twice the room when the table is half full (the slots stay where the
// pool put them until the new ones are filled).
void make_room(EventNameIndex& index) {
    // Grows once used + 1 would pass half the capacity. For example, with capacity 64, used 31
    // passes (2 × 32 = 64), but used 32 doubles it to 128. Starting at 64 and doubling keeps the
    // capacity a power of two, which the masks rely on.
    if (index.capacity != 0 && 2 * (index.used + 1) <= index.capacity) return;
    const int64_t capacity = index.capacity == 0 ? 64 : 2 * index.capacity;
    NameSlot* old = index.slots;
    const int64_t old_capacity = index.capacity;
    index.slots = allocate_array<NameSlot>(index.pool, capacity);
    index.capacity = capacity;
    for (int64_t i = 0; i < old_capacity; ++i) {
        if (old[i].hash == 0) continue;
        int64_t k = static_cast<int64_t>(old[i].hash & static_cast<uint64_t>(capacity - 1));
        while (index.slots[k].hash != 0) k = (k + 1) & (capacity - 1);
        index.slots[k] = old[i];
    }
    release(index.pool, old);
}

// The key a list's index files an item or a looked-up name under.
void list_key(const Name& name, char* key) { std::memcpy(key, name.text, kEvNameRoom); }

// Files an item appended at the end of the list.
void index_append(EventNameIndex& index, EventItem* item) {
    char key[kEvNameRoom];
    // The key is the item's own name text, so every item of a name shares one slot.
    list_key(name_of(item), key);
    NameSlot* slot = name_slot(index, key, true);
    item->next_same = nullptr;
    // Items of one name are chained in list order through next_same and previous_same. The slot
    // holds the first and last of the chain and the count.
    item->previous_same = slot->last;
    if (slot->last != nullptr) slot->last->next_same = item;
    else slot->first = item;
    slot->last = item;
    slot->count += 1;
}

// Takes an unlinked item out of the index; one the index does not hold
// makes it invalid.
void index_remove(EventNameIndex& index, EventItem* item) {
    char key[kEvNameRoom];
    list_key(name_of(item), key);
    NameSlot* slot = name_slot(index, key, false);
    // The item must sit at the chain's ends exactly when its links say so. A mismatch marks the
    // index invalid, and names_of builds it again on the next look-up.
    if (slot == nullptr || slot->count <= 0 || (item->previous_same == nullptr) != (slot->first == item) ||
        (item->next_same == nullptr) != (slot->last == item)) {
        index.valid = 0;
        return;
    }
    if (item->previous_same != nullptr) item->previous_same->next_same = item->next_same;
    else slot->first = item->next_same;
    if (item->next_same != nullptr) item->next_same->previous_same = item->previous_same;
    else slot->last = item->previous_same;
    slot->count -= 1;
    item->previous_same = item->next_same = nullptr;
}

// The list's name index, made or built again when it does not follow the
// list.
EventNameIndex& names_of(EventList* list) {
    // The index is made lazily in the creation pool, or in the list's current pool when there is
    // none.
    if (list->names == nullptr) {
        MemoryPool* pool = list->creation_pool;
        if (pool == nullptr) findpool(&pool, list);
        list->names = static_cast<EventNameIndex*>(allocate(pool, sizeof(EventNameIndex)));
        list->names->pool = pool;
        make_room(*list->names);
    }
    EventNameIndex& index = *list->names;
    if (index.valid == 0) {
        // A rebuild clears every slot and files every item again in list order. Each name's chain
        // then follows the list once more.
        for (int64_t i = 0; i < index.capacity; ++i) index.slots[i] = NameSlot{};
        index.used = 0;
        for (EventItem* item = list->first; item != nullptr; item = item->next) index_append(index, item);
        index.valid = 1;
    }
    return index;
}

// The slot of a looked-up name in the list's index; null when no item has
// that name.
NameSlot* slot_of(EventList* list, const char* name) {
    char key[kEvNameRoom];
    list_key(Name::of(name), key);
    NameSlot* slot = name_slot(names_of(list), key, false);
    // Slots keep their hash after removals so that probe chains stay intact. A count of 0
    // therefore means no item has the name.
    return slot != nullptr && slot->count > 0 ? slot : nullptr;
}

void append_item(EventList* list, EventItem* item) {
    item->next = nullptr;
    item->previous = list->last;
    if (list->last != nullptr) list->last->next = item;
    else list->first = item;
    list->last = item;
    // A missing or invalid index is left alone here; the next names_of rebuilds it.
    if (list->names != nullptr && list->names->valid != 0) index_append(*list->names, item);
}

EventItem* make_item(MemoryPool* pool, const char* name, int32_t event_class) {
    auto* item = static_cast<EventItem*>(allocate(pool, sizeof(EventItem)));
    item->item_pool = pool;
    // The stored name ends at the first blank or NUL, at most kEvNameRoom characters.
    item->name_length = static_cast<int16_t>(ZTSEVlenQORname(name));
    vzmp(name, item->name_length, item->name, kEvNameRoom);
    item->name_value = CharValue{kEvNameRoom, item->name_length, item->name};
    item->event_class = event_class;
    return item;
}

// A given qualifier: its flag set and its value stored.
template <class T>
void give(int32_t& flag, T& field, T value) {
    flag = 1;
    field = value;
}
// One of a pair of qualifiers that also sets the pair's flag.
void give_one_of(int32_t& pair_flag, int32_t& flag, int64_t& field, double value) {
    // Before and after also set the duration flag; slope before and slope after set the slope
    // flag.
    pair_flag = 1;
    give(flag, field, far_bounded(value));
}
void give_interval(int32_t& flag, IntervalDescriptor& field, double code) {
    give(flag, field, IntervalDescriptor{});
    // The pulse or period is reset, then set from the interval code, truncated to an integer.
    zintic(trunc32(code), &field);
}

}  // namespace

// Probes linearly from hash & mask until the key is found or an empty slot is reached. An empty
// slot is claimed when add is true, else null is returned. make_room keeps the table at most half
// full, so an empty slot always ends the walk.
NameSlot* name_slot(EventNameIndex& index, const char* key, bool add) {
    const uint64_t hash = hash_key(key);
    if (add) make_room(index);
    if (index.capacity == 0) return nullptr;
    const int64_t mask = index.capacity - 1;
    for (int64_t k = static_cast<int64_t>(hash & static_cast<uint64_t>(mask));; k = (k + 1) & mask) {
        NameSlot& slot = index.slots[k];
        if (slot.hash == hash && std::memcmp(slot.key, key, kEvNameRoom) == 0) return &slot;
        if (slot.hash != 0) continue;
        if (!add) return nullptr;
        slot.hash = hash;
        std::memcpy(slot.key, key, kEvNameRoom);
        index.used += 1;
        return &slot;
    }
}

void release_names(EventNameIndex& index) {
    release(index.pool, index.slots);
    index.slots = nullptr;
    index.capacity = index.used = 0;
}

namespace {

// The bound on the values of a list whose index this is.
int64_t most_values(const EventNameIndex& index) {
    // Rows are capped so that kMostEventValues + kValuesPerRow × (rows + 1) cannot pass the int64
    // maximum.
    constexpr int64_t kMostRows = (std::numeric_limits<int64_t>::max() - kMostEventValues) / kValuesPerRow - 1;
    // The bound rises by kValuesPerRow for every row taken.
    return kMostEventValues + kValuesPerRow * (std::min(index.rows, kMostRows) + 1);
}

}  // namespace

int64_t most_list_values(EventList* list) { return most_values(names_of(list)); }

bool take_values(EventList* list, int64_t n) {
    EventNameIndex& index = names_of(list);
    // A negative n, or one beyond the room left under the bound, is refused and nothing is
    // recorded.
    if (n < 0 || n > most_values(index) - index.values) return false;
    index.values += n;
    // Each nonzero take counts as a row, which raises the bound for later takes.
    if (n > 0) index.rows += 1;
    return true;
}

void set_class(EventList* list, EventItem* item, int32_t event_class) {
    // dummy_count counts the items whose class has a column. It changes only when the new class
    // differs from the old in that respect.
    if (has_column(item->event_class) != has_column(event_class))
        list->dummy_count += has_column(event_class) ? 1 : -1;
    item->event_class = event_class;
}

// Sets one given qualifier by its code.
void set_given(EventItem* item, int32_t code, double value) {
    GivenQualifiers& g = item->given;
    // Codes not listed are ignored. A label sets only its flag; the label text itself is not set
    // here.
    switch (code) {
        case kEvQualValue: give(g.value_flag, g.value, value); break;
        case kEvQualTcParm: give(g.tc_flag, g.tc, value); break;
        case kEvQualType: give(g.type_flag, g.type, trunc32(value)); break;
        case kEvQualRule: give(g.rule_flag, g.rule, trunc32(value)); break;
        case kEvQualBefore: give_one_of(g.duration_flag, g.before_flag, g.before, value); break;
        case kEvQualAfter: give_one_of(g.duration_flag, g.after_flag, g.after, value); break;
        case kEvQualSlopeBefore: give_one_of(g.slope_flag, g.slope_before_flag, g.slope_before, value); break;
        case kEvQualSlopeAfter: give_one_of(g.slope_flag, g.slope_after_flag, g.slope_after, value); break;
        case kEvQualShift: give(g.shift_flag, g.shift, far_bounded(value)); break;
        case kEvQualPulse: give_interval(g.pulse_flag, g.pulse, value); break;
        case kEvQualPeriod: give_interval(g.period_flag, g.period, value); break;
        case kEvQualLabel: g.label_flag = 1; break;
        default: break;
    }
}

EventItem* add_item(EventList* list, MemoryPool* pool, const char* name, int32_t event_class,
                    EventList** owner) {
    // With a list, the pool given is kept and the list's is used only when it is null. Without a
    // list, a new event list is made and its current pool takes the item.
    if (list != nullptr) {
        findpool(&pool, list);
    } else {
        list = ZTSEVNewEventList(pool);
        pool = list->current_pool;
    }
    list->item_count += 1;
    if (has_column(event_class)) list->dummy_count += 1;
    EventItem* item = make_item(pool, name, event_class);
    append_item(list, item);
    *owner = list;
    return item;
}

}  // namespace kalends::events::model

namespace kalends::events {

EventList* new_datekey_list(MemoryPool* pool, int64_t warning_limit) {
    // 601 is the catalogue message logged when the record cannot be allocated.
    EventList* list = model::new_list(pool, 601);
    if (list == nullptr) return nullptr;
    list->warning_limit = warning_limit;
    int32_t status = 0;
    // The status of ZTSDKEventdsOpt is not checked; the list is returned either way.
    ZTSDKEventdsOpt(list, nullptr, &status);
    return list;
}

std::size_t add_recorded_pools(const EventList* list, MemoryPool** pools, std::size_t count, std::size_t capacity) {
    if (list == nullptr) return count;
    // Only the recorded slots are read, at most kEvPoolSlots of them.
    const uint64_t n = std::min<uint64_t>(list->pools_in_use, kEvPoolSlots);
    for (uint64_t i = 0; i < n && count < capacity; ++i) {
        MemoryPool* pool = list->pools[i];
        // Distinct, non-null pools are added until capacity is reached. The new count is returned,
        // and a null list leaves it unchanged.
        if (pool != nullptr && std::find(pools, pools + count, pool) == pools + count) pools[count++] = pool;
    }
    return count;
}

void delete_list_pools(EventList* list) {
    MemoryPool* pools[kEvPoolSlots] = {};
    // Every recorded pool is deleted once, including the pool holding the list record. A pool
    // given at creation sits in slot 0 too and is deleted as well. The list must not be used
    // afterwards.
    const std::size_t n = add_recorded_pools(list, pools, 0, kEvPoolSlots);
    for (std::size_t i = 0; i < n; ++i) xmpoold(pools[i]);
}

}  // namespace kalends::events


using namespace kalends;
using namespace kalends::events::model;

extern "C" {

// Counts up to the first NUL or blank, at most kEvNameRoom. For example, "AB CD" gives 2, and null
// gives 0.
int64_t ZTSEVlenQORname(const char* name) {
    if (name == nullptr) return 0;
    int64_t n = 0;
    while (n < kEvNameRoom && name[n] != '\0' && name[n] != ' ') ++n;
    return n;
}

int32_t findpool(MemoryPool** pool, EventList* list) {
    // A pool already given is kept, and the list is not consulted.
    if (pool != nullptr && *pool != nullptr) return kEvOk;
    if (list == nullptr) return kEvNoList;
    MemoryPool* found = list->current_pool;
    // A list without a current pool gets a new pool recorded in the next free slot, and that pool
    // becomes current.
    if (found == nullptr) {
        if (list->pools_in_use < kEvPoolSlots) {
            found = new_pool();
            list->pools[list->pools_in_use++] = found;
        } else {
            // Every slot is taken: the pool recorded last serves again, so no
            // pool is made that the list could not give back.
            found = list->pools[kEvPoolSlots - 1];
        }
        list->current_pool = found;
    }
    // A null pool argument only makes sure the list has a current pool.
    if (pool != nullptr) *pool = found;
    return kEvOk;
}

EventList* ZTSDKNewDatekeyList(MemoryPool* pool) {
    return kalends::events::new_datekey_list(pool, kEvDefaultWarningLimit);
}

EventList* ZTSEVNewEventList(MemoryPool* pool) {
    EventList* list = new_list(pool, 301);
    if (list == nullptr) return nullptr;
    // The companion datekey list shares the creation pool. It is filled from every dataset of its
    // input chain, then has its events created. If it cannot be made, the list is returned without
    // one.
    EventList* companion = ZTSDKNewDatekeyList(list->creation_pool);
    if (companion != nullptr) {
        companion->kind = kEvListDatekeys;
        list->companion = companion;
        ZTSEVdsindata(companion);
        for (DataSetNode* node = companion->input_chain; node != nullptr; node = node->next)
            ZTSDKGetDKData(companion, node);
        ZTSEVCreateEvents(companion, nullptr);
    }
    return list;
}

EventItem* ZTSEVNewItem(EventList* list, MemoryPool* pool, const char* name, int32_t event_class,
                        int32_t* status) {
    int32_t ignored = 0;
    if (status == nullptr) status = &ignored;
    *status = kEvOk;
    if (list != nullptr) {
        // A pool given by the caller is kept; only a null one is filled from the list.
        const int32_t found = findpool(&pool, list);
        if (found != kEvOk) {
            *status = found;
            return nullptr;
        }
    }
    EventList* owner = nullptr;
    return add_item(list, pool, name, event_class, &owner);
}

int32_t ZTSEVCopyItem(EventList* list, const EventItem* source, EventItem* target) {
    MemoryPool* pool = nullptr;
    const int32_t found = findpool(&pool, list);
    if (found != kEvOk) return found;
    if (source == nullptr || target == nullptr) return kEvNoItem;
    // The target stays on the list: its column counts as its new class says.
    set_class(list, target, source->event_class);
    if (source->date_count > 0) {
        const int64_t n = source->date_count;
        // Dates, kinds, group sizes and datekeys are copied into the list's pool. When the source
        // has none, the target keeps its own.
        target->dates = copy_array(pool, source->dates, n);
        target->date_kinds = copy_array(pool, source->date_kinds, n);
        target->date_count = n;
        target->date_pool = pool;
        target->group_count = source->group_count;
        target->group_sizes = nullptr;
        if (source->group_count > 0) target->group_sizes = copy_array(pool, source->group_sizes, source->group_count);
    }
    if (source->datekey_count > 0) {
        const int64_t n = source->datekey_count;
        target->datekey_names = copy_array(pool, source->datekey_names, n);
        target->datekey_codes = copy_array(pool, source->datekey_codes, n);
        target->datekey_count = n;
        target->datekey_pool = pool;
    }
    target->given = source->given;
    if (source->given.label_flag != 0) {
        target->label_present = source->label_present;
        target->label_length = source->label_length;
        // The label text pointer is shared with the source, not copied.
        target->label_text = source->label_text;
    }
    if (source->given.locale_flag != 0) {
        target->locale_length = source->locale_length;
        std::memcpy(target->locale, source->locale, sizeof target->locale);
    }
    // A predefined event or group is its members: the copy takes them along.
    if (source->event_class == kEvClassPredef || source->event_class == kEvClassPredefComp)
        copy_members(pool, source->members, &target->members);
    return kEvOk;
}

int32_t ZTSEVInsItem(EventList* list, EventItem* item, EventItem* before) {
    if (list == nullptr) return kEvNoList;
    if (item == nullptr) return kEvNoItem;
    if (before != nullptr) {
        item->next = before;
        item->previous = before->previous;
        if (before->previous != nullptr) before->previous->next = item;
        else list->first = item;
        before->previous = item;
        // An insert before another item breaks the per-name order the index holds, so the index is
        // marked for rebuilding. An append updates it directly.
        if (list->names != nullptr) list->names->valid = 0;
    } else {
        append_item(list, item);
    }
    // The counts grow on every insert, so an item moved by unlinking and inserting again must
    // first be unlinked with ZTSEVDelItem.
    list->item_count += 1;
    if (has_column(item->event_class)) list->dummy_count += 1;
    return kEvOk;
}

int32_t ZTSEVDelItem(EventList* list, EventItem* item, int32_t mode) {
    if (list == nullptr) return kEvNoList;
    if (item == nullptr) return kEvNoItem;
    // The item keeps its own links, so a walk may still step from it.
    if (item->previous != nullptr) item->previous->next = item->next;
    else if (list->first == item) list->first = item->next;
    if (item->next != nullptr) item->next->previous = item->previous;
    else if (list->last == item) list->last = item->previous;
    // The index is updated while the item's same-name links are still in place.
    if (list->names != nullptr && list->names->valid != 0) index_remove(*list->names, item);
    list->item_count -= 1;
    if (has_column(item->event_class)) list->dummy_count -= 1;
    // Any mode other than kEvDelFree only unlinks the item, which ZTSEVSortEvents relies on.
    if (mode != kEvDelFree) return kEvOk;
    if (item->item_pool == nullptr) return kEvNoItemPool;
    return ZTSEVDeleteEventP(item);
}

int32_t ZTSEVDeleteEventP(EventItem* item) {
    if (item == nullptr) return kEvOk;
    release(item->date_pool, item->dates);
    release(item->date_pool, item->date_kinds);
    release(item->date_pool, item->group_sizes);
    release(item->datekey_pool, item->datekey_codes);
    release(item->datekey_pool, item->datekey_names);
    item->dates = item->date_kinds = nullptr;
    item->group_sizes = nullptr;
    item->datekey_codes = nullptr;
    item->datekey_names = nullptr;
    const int32_t status = ZTSEVDestroyEventNamelist(&item->members);
    // When the members cannot be destroyed, the item itself is not released.
    if (status != kEvOk) return status;
    release(item->item_pool, item);
    return kEvOk;
}

int64_t ZTSEVSortEvents(EventList* list) {
    if (list == nullptr) return kEvNoList;
    // Returns one more than the number of comparisons made, or kEvNoList for a null list.
    int64_t counter = 1;
    for (EventItem* p = list->first; p != nullptr; p = p->next) {
        EventItem* q = p->next;
        while (q != nullptr) {
            counter += 1;
            EventItem* following = q->next;
            // A later item with a smaller name is moved in front of p and becomes p, so p ends as
            // the smallest of the rest. For example, with B then A, A is moved before B, p becomes
            // A, and the next pass starts at B. The result is A, B and the counter is 2.
            if (wzstcmn(p->name, p->name_length, q->name, q->name_length, 0) > 0) {
                ZTSEVDelItem(list, q, kEvDelUnlink);
                ZTSEVInsItem(list, q, p);
                p = q;
            }
            q = following;
        }
    }
    return counter;
}

EventItem* ZTSEVFindEvent(EventList* list, const char* name, int32_t* status) {
    int32_t ignored = 0;
    if (status == nullptr) status = &ignored;
    if (list == nullptr) {
        *status = kEvNoList;
        return nullptr;
    }
    const NameSlot* slot = slot_of(list, name);
    *status = slot != nullptr ? kEvOk : kEvNotFound;
    // The first item of the name in list order, found through the name index.
    return slot != nullptr ? slot->first : nullptr;
}

EventItem* ZTSEVFindEventDup(EventList* list, const char* name, int32_t* occurrence, int32_t* status) {
    int32_t ignored = 0;
    if (status == nullptr) status = &ignored;
    int32_t wanted = occurrence != nullptr ? *occurrence : 0;
    if (list == nullptr) {
        *status = kEvNoList;
        return nullptr;
    }
    const NameSlot* slot = slot_of(list, name);
    const int64_t matches = slot != nullptr ? slot->count : 0;
    EventItem* chosen = nullptr;
    // Occurrence 0 or less picks the last item; 1 to count picks that one in list order. Above the
    // count, the result is null, yet the status is kEvOk when the name exists. With three items
    // named X, occurrence 2 gives the second and writes back 3; occurrence 5 gives null and writes
    // back 3.
    if (wanted <= 0) {
        chosen = slot != nullptr ? slot->last : nullptr;
    } else if (wanted <= matches) {
        chosen = slot->first;
        for (int32_t k = 1; k < wanted; ++k) chosen = chosen->next_same;
    }
    if (occurrence != nullptr) *occurrence = static_cast<int32_t>(std::min<int64_t>(matches, INT32_MAX));
    *status = matches > 0 ? kEvOk : kEvNotFound;
    return chosen;
}

int32_t ZTSEVAddDatesToEvent(EventList* list, MemoryPool*, const char* name, const double* dates,
                             int64_t count, int32_t date_kind, int32_t mode) {
    // An empty or null batch is accepted and changes nothing.
    if (count <= 0 || dates == nullptr) return kEvOk;
    int32_t status = kEvOk;
    EventItem* item = find_for(list, name, mode, &status);
    if (item == nullptr) return status;
    MemoryPool* pool = item_pool(list, &item->date_pool, &status);
    if (pool == nullptr) return status;
    const int64_t old = item->date_count;
    // Keeps 8 × (old + count) within int64 for the grown double arrays.
    if (count > std::numeric_limits<int64_t>::max() / 8 - old) {
        out_of_memory(count, 0);
        return kEvNotFound;
    }
    item->dates = grow(pool, item->dates, old, old + count);
    item->date_kinds = grow(pool, item->date_kinds, old, old + count);
    // Each call forms one group, whose size is recorded in group_sizes.
    item->group_sizes = grow(pool, item->group_sizes, item->group_count, item->group_count + 1);
    // Every date of the batch gets the same kind, scaled by kEvKindScale.
    const double kind = static_cast<double>(date_kind) * kEvKindScale;
    for (int64_t i = 0; i < count; ++i) {
        item->dates[old + i] = dates[i];
        item->date_kinds[old + i] = kind;
    }
    item->group_sizes[item->group_count] = count;
    item->group_count += 1;
    item->date_count = old + count;
    return kEvOk;
}

int32_t ZTSEVAddDatekeyToEvent(EventList* list, const char* name, const DatekeyName* datekey, int32_t mode) {
    if (datekey == nullptr || no_datekey(*datekey)) return kEvUnknownDatekey;
    // A name not known yet is kept with code 0: finishing the list resolves
    // it like the datekey of a first definition (or drops it with 883/602).
    const int64_t code = ZTSEVDatekey2Flag(resolution_list(list), *datekey);
    int32_t status = kEvOk;
    EventItem* item = find_for(list, name, mode, &status);
    // The name is resolved after the datekey code, so an unknown event still leaves the code
    // lookup done.
    if (item == nullptr) return status;
    MemoryPool* pool = item_pool(list, &item->datekey_pool, &status);
    if (pool == nullptr) return status;
    const int64_t n = item->datekey_count;
    item->datekey_names = grow(pool, item->datekey_names, n, n + 1);
    item->datekey_codes = grow(pool, item->datekey_codes, n, n + 1);
    item->datekey_names[n] = datekey_copy(*datekey);
    item->datekey_codes[n] = code;
    item->datekey_count = n + 1;
    return kEvOk;
}

int32_t ZTSEVSetQualifier(EventList* list, const char* name, int32_t code, double value) {
    int32_t status = kEvOk;
    // Qualifiers are set on the last item of the name. If no item has it, the lookup status is
    // returned.
    EventItem* item = last_of(list, name, &status);
    if (item == nullptr) return status;
    set_given(item, code, value);
    return kEvOk;
}

int32_t ZTSEVSetQualifierList(EventList* list, const char* name, QualifierList q) {
    int32_t status = kEvOk;
    EventItem* item = last_of(list, name, &status);
    if (item == nullptr) return status;
    const struct {
        double value;
        int32_t code;
    } fields[] = {
        {q.type, kEvQualType},           {q.value, kEvQualValue},   {q.pulse, kEvQualPulse},
        {q.before, kEvQualBefore},       {q.after, kEvQualAfter},   {q.tc, kEvQualTcParm},
        {q.rule, kEvQualRule},           {q.slope_before, kEvQualSlopeBefore},
        {q.slope_after, kEvQualSlopeAfter}, {q.shift, kEvQualShift}, {q.period, kEvQualPeriod},
    };
    for (const auto& f : fields)
        if (!is_missing(f.value)) set_given(item, f.code, f.value);
    return kEvOk;
}

}  // extern "C"
