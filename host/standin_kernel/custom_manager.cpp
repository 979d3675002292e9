// The stand-in kernel's custom-interval manager: the extension "qvecintc",
// one manager and one cache of tables per kernel (one task), reference-counted
// tables, and the named value `_QVECINTC_` that hands the same manager out.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "kalends/custom_abi.h"
#include "kernel_impl.h"

namespace kalends::host::kernel_impl {

namespace {

using namespace kalends::custom;

// A loaded table. head is the first member, so table_release turns the head pointer back into its
// Table; the vectors and format own the storage head points into, and references counts
// find_by_key hand-outs not yet released.
struct Table {
    CustomIntervalTable head{};
    std::vector<double> begin, end, season;
    std::u32string format;
    int64_t references = 0;
    CustomState* state = nullptr;
};

// A registered name with its libref and member, all held upper-cased.
struct Entry {
    std::string name, libref, member;
};

}  // namespace

// One per kernel. manager and value are the objects handed out, and both carry impl so state_of
// finds this state; tables are cached under the key the last make_key built, and bad_releases
// counts releases made at a count of zero.
struct CustomState {
    Impl* impl = nullptr;
    Object<4> manager;
    Object<4> extension_ops;  // shared interface table holder (unused words)
    Object<4> value;          // the `_QVECINTC_` object
    int64_t manager_references = 0;
    std::vector<Entry> entries;
    std::string last_key;
    std::map<std::string, std::unique_ptr<Table>> tables;
    int64_t bad_releases = 0;
};

namespace {

// The text upper-cased (ASCII letters; names are ASCII), or none when it is
// not ASCII.
std::optional<std::string> text_of(const char32_t* text, int64_t length) {
    // A negative length, or a null text with characters, is no text; narrow also refuses any
    // character above 127.
    if (length < 0 || (text == nullptr && length > 0)) return std::nullopt;
    std::optional<std::string> s = narrow(text, length);
    if (s)
        for (char& c : *s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Works for the manager and the value alike, because both are Object<4> and impl follows the four
// words.
CustomState* state_of(const void* manager) {
    return static_cast<const Object<4>*>(manager)->impl->custom.get();
}

// The entry of a name: exact, or the longest entry's name followed by a
// multiplier and an optional ".shift" (digits only).
const Entry* resolve(const CustomState& s, std::string_view name) {
    // An exact match wins first. Otherwise, with entries "RET" and "RET4", the name "RET45"
    // resolves to "RET4" with rest "5"; "RET2.3" and "RET.3" resolve to "RET", while "RET2." and
    // "RET2.3.4" do not resolve.
    for (const Entry& e : s.entries)
        if (e.name == name) return &e;
    const Entry* found = nullptr;
    for (const Entry& e : s.entries) {
        if (name.size() <= e.name.size() || name.substr(0, e.name.size()) != e.name) continue;
        if (found != nullptr && found->name.size() >= e.name.size()) continue;
        std::string_view rest = name.substr(e.name.size());
        std::size_t dots = 0;
        bool ok = rest.front() != '.' || rest.size() > 1;
        for (char c : rest) {
            if (c == '.') ++dots;
            else if (!std::isdigit(static_cast<unsigned char>(c))) ok = false;
        }
        if (ok && dots <= 1 && rest.back() != '.') found = &e;
    }
    return found;
}

// Only drops a reference; the table stays cached until the manager's last release clears the
// cache. A release at zero is counted, not applied.
void table_release(CustomIntervalTable* head) {
    auto* t = reinterpret_cast<Table*>(head);
    if (t->references <= 0) {
        ++t->state->bad_releases;
        return;
    }
    --t->references;
}

// make_key must run first, because its key names the cache slot; without one the call is
// kBadArgument. End and season arrays exist only when their flags are set, and the format keeps at
// most 32 characters. A failing reader's status is returned and the table dropped; success
// replaces any table under that key.
int32_t load_table(CustomIntervalManager* m, const CustomTableLoadRequest* request,
                   CustomRowReaderFn reader_fn, void* reader, StatusCarrier*) {
    CustomState* s = state_of(m);
    if (request == nullptr || reader_fn == nullptr || request->rows < 0 || s->last_key.empty())
        return StandInKernel::kBadArgument;
    auto t = std::make_unique<Table>();
    t->state = s;
    const auto n = static_cast<std::size_t>(request->rows);
    t->begin.assign(n, 0.0);
    if (request->flags & kCustomHasEnd) t->end.assign(n, 0.0);
    if (request->flags & kCustomHasSeason) t->season.assign(n, 0.0);
    t->head.release = &table_release;
    t->head.manager = m;
    t->head.rows = request->rows;
    t->head.begin = t->begin.data();
    t->head.end = (request->flags & kCustomHasEnd) ? t->end.data() : nullptr;
    t->head.season = (request->flags & kCustomHasSeason) ? t->season.data() : nullptr;
    if (request->format != nullptr && request->format_length > 0)
        t->format.assign(request->format, std::min<uint32_t>(request->format_length, 32));
    t->head.format = t->format.c_str();
    t->head.format_length = static_cast<int32_t>(t->format.size());
    t->head.format_width = request->format_width;
    const int32_t status = reader_fn(reader, request, &t->head);
    if (status != 0) return status;
    s->tables[s->last_key] = std::move(t);
    return 0;
}

// The key is upper-cased, as make_key's keys are. A miss still answers 0 with a null table; a hit
// adds one reference, which table_release takes back.
int32_t find_by_key(CustomIntervalManager* m, const char32_t* key, int32_t length,
                    CustomIntervalTable** table) {
    if (table == nullptr) return StandInKernel::kBadArgument;
    *table = nullptr;
    auto k = text_of(key, length);
    if (!k) return StandInKernel::kBadArgument;
    CustomState* s = state_of(m);
    auto it = s->tables.find(*k);
    if (it == s->tables.end()) return 0;
    ++it->second->references;
    *table = &it->second->head;
    return 0;
}

// Names and members must be 1 to 32 characters and librefs at most 8, empty allowed. Registering a
// name again answers 0 and keeps the first libref and member.
int32_t register_entry(CustomIntervalManager* m, const WideIntervalDsEntry* entry) {
    if (entry == nullptr) return StandInKernel::kBadArgument;
    auto name = text_of(entry->name, entry->name_length);
    auto libref = text_of(entry->libref, entry->libref_length);
    auto member = text_of(entry->member, entry->member_length);
    if (!name || !libref || !member || name->empty() || member->empty() || name->size() > 32 ||
        libref->size() > 8 || member->size() > 32)
        return StandInKernel::kBadArgument;
    CustomState* s = state_of(m);
    for (Entry& e : s->entries)
        if (e.name == *name) return 0;  // the first registration of a name holds
    s->entries.push_back({*name, *libref, *member});
    return 0;
}

// Copies at most capacity characters, each byte as its code, with no terminator; a null buffer or
// length writes nothing yet still answers 0.
int32_t put(std::string_view text, char32_t* buffer, int32_t capacity, int32_t* length) {
    if (buffer == nullptr || length == nullptr) return 0;
    const auto n = static_cast<int32_t>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity)));
    for (int32_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    *length = n;
    return 0;
}

// An unknown name answers 0 with key_length 0. Otherwise the key joins the entry's name, the
// multiplier raised to at least 1 and the shift: entry "RET", multiplier 0 and shift 2 give
// "RET:1.2". A key too long, or no key buffer, gives kNoRoom with key_length -1 and leaves
// last_key unchanged.
int32_t make_key(CustomIntervalManager* m, const char32_t* name, int32_t length, int32_t multiplier,
                 int32_t shift, CustomIntervalKey* key, int32_t*, int32_t*) {
    if (key == nullptr) return StandInKernel::kBadArgument;
    auto n = text_of(name, length);
    if (!n) return StandInKernel::kBadArgument;
    CustomState* s = state_of(m);
    const Entry* e = resolve(*s, *n);
    if (e == nullptr) {
        key->key_length = 0;
        return 0;
    }
    const std::string k = e->name + ":" + std::to_string(multiplier < 1 ? 1 : multiplier) + "." +
                          std::to_string(shift);
    if (k.size() > static_cast<std::size_t>(kCustomKeyCapacity) || key->key == nullptr) {
        key->key_length = -1;
        return StandInKernel::kNoRoom;
    }
    put(k, key->key, kCustomKeyCapacity, &key->key_length);
    put(e->libref, key->libref, kCustomLibrefCapacity, &key->libref_length);
    put(e->member, key->member, kCustomMemberCapacity, &key->member_length);
    s->last_key = k;
    return 0;
}

// Only exact names count here; the suffix forms that make_key resolves answer kNotFound.
int32_t is_registered(CustomIntervalManager* m, const char32_t* name, int32_t length, void*) {
    auto n = text_of(name, length);
    if (!n) return StandInKernel::kBadArgument;
    const CustomState* s = state_of(m);
    for (const Entry& e : s->entries)
        if (e.name == *n) return 0;
    return StandInKernel::kNotFound;
}

void* const kManagerInterface[8] = {
    nullptr, nullptr, reinterpret_cast<void*>(&load_table), nullptr,
    reinterpret_cast<void*>(&find_by_key), reinterpret_cast<void*>(&register_entry),
    reinterpret_cast<void*>(&make_key), reinterpret_cast<void*>(&is_registered)};

// Each create_manager is matched by one release; the last release clears entries, tables and
// last_key, so a later manager starts empty. Extra releases are counted.
void manager_release(void* object) {
    CustomState* s = state_of(object);
    if (s->manager_references <= 0) {
        ++s->bad_releases;
        return;
    }
    if (--s->manager_references == 0) {
        s->entries.clear();
        s->tables.clear();
        s->last_key.clear();
    }
}

// Every call hands out the kernel's single manager and adds a reference.
CustomIntervalManager* create_manager(void* extension, StatusCarrier*) {
    Impl* impl = static_cast<Object<kalends::kernel::kExtensionWords>*>(extension)->impl;
    CustomState* s = impl->custom.get();
    ++s->manager_references;
    return reinterpret_cast<CustomIntervalManager*>(&s->manager);
}

void* const kExtensionInterface[2] = {nullptr, reinterpret_cast<void*>(&create_manager)};

// Answers the manager only while a reference from create_manager is outstanding, and adds none
// itself.
CustomIntervalManager* get_manager(void* value, int32_t) {
    CustomState* s = state_of(value);
    if (s->manager_references <= 0) return nullptr;
    return reinterpret_cast<CustomIntervalManager*>(&s->manager);
}

void* const kValueInterface[3] = {nullptr, nullptr, reinterpret_cast<void*>(&get_manager)};

}  // namespace

// Wires the manager's release and interface and the value's interface; extension_ops keeps its
// zeroed words.
std::shared_ptr<CustomState> make_custom_state(Impl* impl) {
    auto s = std::make_shared<CustomState>();
    s->impl = impl;
    s->manager.impl = impl;
    s->manager.words[kRelease] = reinterpret_cast<void*>(&manager_release);
    s->manager.words[kInterface] = const_cast<void**>(kManagerInterface);
    s->value.impl = impl;
    s->value.words[kInterface] = const_cast<void**>(kValueInterface);
    return s;
}

void fill_custom_extension(void** words) { words[kInterface] = const_cast<void**>(kExtensionInterface); }

void* custom_value_object(Impl* impl) { return &impl->custom->value; }

int64_t custom_tables(const Impl& impl) { return static_cast<int64_t>(impl.custom->tables.size()); }

int64_t custom_references(const Impl& impl) {
    int64_t n = 0;
    for (const auto& [key, t] : impl.custom->tables) n += t->references;
    return n;
}

int64_t custom_bad_releases(const Impl& impl) { return impl.custom->bad_releases; }

}  // namespace kalends::host::kernel_impl
