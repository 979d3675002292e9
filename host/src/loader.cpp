// Opens deliverables privately and calls their functions as the host does.
#include "kalends/loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
// Without AddressSanitizer's interface the poisoning calls only evaluate their arguments, so
// Region behaves the same in other builds.
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "kalends/shell.h"
#include "kalends/shown_word.h"

namespace kalends::host {

// Holds the dlopen handle and what was read from the library. The handle is closed when this is
// destroyed, after which nothing found through symbol() may be used.
struct Deliverable::Impl {
    void* handle = nullptr;
    std::string path;
    std::string module;
    std::vector<FunctionInfo> functions;

    ~Impl() {
        if (handle != nullptr) dlclose(handle);
    }
};

namespace {

// Compared with the image record's fixed-width tag field, which is read only up to its first NUL.
constexpr std::string_view kImageTag = "QOR_Image_Information=";
constexpr unsigned kMaxArguments = 21;  // 3 bits each in a 64-bit type word

using LoadEntry = const ModuleImageInfo* (*)(ControlBlock*, void*);
using ModuleEntry = void* (*)(int32_t);

// The field may fill its whole width with no terminating NUL; strnlen stops at the width either
// way.
std::string fixed_text(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

// Changes ASCII letters only; find compares the result with the names exactly as they were read
// from the table.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Reads the rows and implementations into FunctionInfo records; "" when they answer properly.
std::string read_functions(const FunctionTable& table, void* const* impls, const std::string& module,
                           std::vector<FunctionInfo>* out) {
    // Checks row by row and returns the first problem found, by which time the earlier rows are
    // already in *out.
    if (table.count == 0) return "its function table is empty";
    if (table.items == nullptr) return "its function table has no rows";
    for (uint32_t i = 0; i < table.count; ++i) {
        const FunctionItem& row = table.items[i];
        FunctionInfo fn;
        fn.name = fixed_text(row.name, sizeof row.name);
        fn.module = module;
        const std::string where = "row " + std::to_string(i + 1) + " (" + fn.name + ")";
        if (fn.name.empty()) return "row " + std::to_string(i + 1) + " has no name";
        // A row whose counts are reversed or exceed kMaxArguments is refused before any of its
        // type bits are read.
        if (row.min_args > row.max_args || row.max_args > kMaxArguments)
            return where + " has argument counts " + std::to_string(row.min_args) + "-" +
                   std::to_string(row.max_args);
        fn.min_args = row.min_args;
        fn.max_args = row.max_args;
        if (row.result != kResultNumeric && row.result != kResultCharacter)
            return where + " has an unknown result descriptor";
        fn.character_result = row.result == kResultCharacter;
        for (unsigned a = 0; a < row.max_args; ++a) {
            // Argument a's type sits in bits 3a to 3a+2, so the second argument (a = 1) is bits 3
            // to 5. Only max_args types are read, and higher bits are ignored.
            const unsigned type = static_cast<unsigned>(row.arg_types >> (3 * a)) & 7u;
            if (type != kArgNumeric && type != kArgCharacter && type != kArgEither)
                return where + " has an unknown type for argument " + std::to_string(a + 1);
            fn.arg_types.push_back(type);
        }
        // The implementation table is offset by one: row i pairs with entry i + 1, and entry 0 is
        // not read.
        fn.impl = impls[i + 1];
        if (fn.impl == nullptr) return where + " has no implementation";
        out->push_back(std::move(fn));
    }
    return {};
}

// Asks the module entry for types 1 and 2; the host owns the blocks and
// gives them back to the module-table pool once they are read.
std::string read_tables(ModuleEntry entry, StandIn& host, const std::string& module,
                        std::vector<FunctionInfo>* out) {
    // Both blocks go back to the pool through the unique_ptr deleters on every return, including
    // after read_functions, which copies what it keeps.
    MemoryPool* pool = host.module_table_pool();
    auto release = [pool](void* block) {
        if (block != nullptr) pool->release(pool, block, -1, 4);
    };
    // Type 1 is asked for first, and type 2 only once type 1 was given.
    std::unique_ptr<void, decltype(release)> table(entry(1), release);
    if (table == nullptr) return "its module entry gives no function table (type 1)";
    std::unique_ptr<void, decltype(release)> impls(entry(2), release);
    if (impls == nullptr) return "its module entry gives no implementation table (type 2)";
    return read_functions(*static_cast<const FunctionTable*>(table.get()),
                          static_cast<void* const*>(impls.get()), module, out);
}

// With min 1 and max 3 this gives "<name> takes 1 to 3 arguments"; when the counts agree, the
// range is left out.
std::string describe_count(const FunctionInfo& fn) {
    std::string text = fn.name + " takes " + std::to_string(fn.min_args);
    if (fn.max_args != fn.min_args) text += " to " + std::to_string(fn.max_args);
    text += fn.max_args == 1 ? " argument" : " arguments";
    return text;
}

}  // namespace

Deliverable::Deliverable(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Deliverable::~Deliverable() = default;

// Each step must pass before the next one runs. On any failure the partly built Impl is destroyed,
// which closes the library, and the reason, prefixed by the shown path, is written to error when
// one is given.
std::unique_ptr<Deliverable> Deliverable::open(const std::string& path, StandIn& host, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<Deliverable> {
        if (error != nullptr) *error = shown_word(path) + ": " + reason;
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // RTLD_NOW resolves every symbol at once, so a missing one fails here rather than during a
    // call; RTLD_LOCAL keeps the library's symbols out of the global namespace.
    impl->handle = dlopen(path.c_str(), RTLD_LOCAL | RTLD_NOW);
    if (impl->handle == nullptr) {
        const char* text = dlerror();
        std::string_view reason = text != nullptr ? text : "unknown reason";
        // The dynamic loader names the file too.
        if (reason.starts_with(path) && reason.substr(path.size()).starts_with(": "))
            reason.remove_prefix(path.size() + 2);
        return fail("cannot be loaded: " + std::string(reason));
    }
    auto load = reinterpret_cast<LoadEntry>(dlsym(impl->handle, "mcn_main"));
    if (load == nullptr) return fail("is not a deliverable (no mcn_main)");

    // mcn_main gets the host's control block and anchor; the record it returns is read but not
    // owned.
    const ModuleImageInfo* image = load(host.control_block(), host.pidb_anchor());
    if (image == nullptr) return fail("mcn_main gives no image record");
    if (std::string_view(image->tag, strnlen(image->tag, sizeof image->tag)) != kImageTag ||
        image->magic != kImageMagic)
        return fail("mcn_main gives an image record without the tag and magic word");
    // The descriptor list ends at a null entry and must hold exactly one descriptor;
    // descriptors[1] is read only after descriptors[0] was found non-null.
    if (image->descriptors == nullptr || image->descriptors[0] == nullptr)
        return fail("its image record lists no module descriptor");
    if (image->descriptors[1] != nullptr) return fail("its image record lists more than one module descriptor");
    const ModuleDescriptor& descriptor = *image->descriptors[0];
    impl->module = fixed_text(descriptor.module_name, sizeof descriptor.module_name);
    if (impl->module.empty()) return fail("its module descriptor has no module name");
    if (descriptor.entry == nullptr) return fail("module " + impl->module + " has no module entry");

    const std::string reason = read_tables(descriptor.entry, host, impl->module, &impl->functions);
    if (!reason.empty()) return fail("module " + impl->module + ": " + reason);
    // Uses new rather than make_unique, which cannot reach the private constructor.
    return std::unique_ptr<Deliverable>(new Deliverable(std::move(impl)));
}

const std::string& Deliverable::module() const { return impl_->module; }
const std::string& Deliverable::path() const { return impl_->path; }
const std::vector<FunctionInfo>& Deliverable::functions() const { return impl_->functions; }

// A linear search with the wanted name upper-cased, so lookups ignore case only when the table's
// names are upper-case.
const FunctionInfo* Deliverable::find(const std::string& name) const {
    const std::string wanted = upper(name);
    for (const FunctionInfo& fn : impl_->functions)
        if (fn.name == wanted) return &fn;
    return nullptr;
}

// Looks up any exported symbol of this library, giving null when there is none.
void* Deliverable::symbol(const char* name) const { return dlsym(impl_->handle, name); }

namespace {

// Each call's block is 40 bytes plus 16 per argument, so three arguments take 88 bytes.
constexpr std::size_t kBlockHeader = 40;  // ArgumentBlock before its slots
constexpr std::size_t kSlotBytes = 16;

// Bytes kept from call to call. Under AddressSanitizer only what the current
// call uses is addressable.
class Region {
public:
    Region() = default;
    // Unpoisons before freeing, so the allocator gets its bytes back addressable.
    ~Region() { ASAN_UNPOISON_MEMORY_REGION(data_.get(), size_); }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    // Room for at least `bytes`, all of it poisoned; its start.
    std::byte* reserve(std::size_t bytes) {
        // Grows to the largest of the request, twice the old size and 64 bytes, so 64 bytes asked
        // for 100 become 128. The old contents are dropped, not copied.
        if (bytes > size_ || data_ == nullptr) {
            ASAN_UNPOISON_MEMORY_REGION(data_.get(), size_);
            const std::size_t size = std::max({bytes, 2 * size_, std::size_t{64}});
            data_ = std::make_unique<std::byte[]>(size);
            size_ = size;
        }
        // The whole room is poisoned on every reserve, so an earlier call's bytes are not readable
        // in this one.
        ASAN_POISON_MEMORY_REGION(data_.get(), size_);
        return data_.get();
    }
    // Makes [at, at + bytes) of the reserved room addressable.
    static void open(const void* at, std::size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(at, bytes); }
    // Room for exactly `bytes` addressable, the rest poisoned; its start.
    std::byte* expose(std::size_t bytes) {
        std::byte* at = reserve(bytes);
        open(at, bytes);
        return at;
    }

private:
    std::unique_ptr<std::byte[]> data_;
    std::size_t size_ = 0;
};

// Each text starts on an 8-byte boundary with at least one poisoned byte
// after it, so reading past its end is caught even when it is empty.
constexpr std::size_t text_room(std::size_t length) { return (length + 8) & ~std::size_t{7}; }

}  // namespace

// One Region per array keeps each array at exactly its count, so running past one hits poisoned
// bytes; the frame reuses them call after call.
struct CallFrame::Blocks {
    Region block;
    Region numbers;
    Region records;  // CharValue of each text argument
    Region bytes;    // the texts
    Region result;   // a character result
};

CallFrame::CallFrame() : blocks_(std::make_unique<Blocks>()) {}
CallFrame::~CallFrame() = default;

// Bit 0 of the flags the implementation left in slot i of the last block. It is 0 past the
// arguments, or when no call reached the implementation, since count_ is reset at the start of
// each call.
int CallFrame::flag(std::size_t i) const {
    return i < count_ ? kalends::arg_slot(block_, i)->flags & 1 : 0;
}

// Only the records added since the last call began; min guards against a log that is now shorter
// than when the call started.
std::span<const LogRecord> CallFrame::log(const StandIn& host) const {
    const std::vector<LogRecord>& log = host.log();
    const std::size_t from = std::min(log_before_, log.size());
    return {log.data() + from, log.size() - from};
}

bool CallFrame::call(StandIn& host, const FunctionInfo& fn, std::span<const ArgumentView> args, int64_t capacity,
                     std::string* error) {
    auto refuse = [&](const std::string& reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    // Reset first, so a refused call leaves no result, status or flags from the call before, and
    // the number starts as the missing value.
    count_ = 0;
    character_ = fn.character_result;
    number_ = std::bit_cast<double>(kalends::kMissingBits);
    text_ = {};
    status_ = 0;
    log_before_ = host.log().size();
    const std::size_t count = args.size();
    // Count and type checks all come before any memory is touched.
    if (count < std::size_t(fn.min_args) || count > std::size_t(fn.max_args))
        return refuse(describe_count(fn) + ", " + std::to_string(count) + " given");
    std::size_t text_count = 0;
    std::size_t text_bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned type = i < fn.arg_types.size() ? fn.arg_types[i] : 0u;
        if (type == kArgNumeric && args[i].is_text)
            return refuse("argument " + std::to_string(i + 1) + " of " + fn.name + " must be numeric");
        if (type == kArgCharacter && !args[i].is_text)
            return refuse("argument " + std::to_string(i + 1) + " of " + fn.name + " must be character");
        if (type != kArgNumeric && type != kArgCharacter && type != kArgEither)
            return refuse("argument " + std::to_string(i + 1) + " of " + fn.name + " has no known type");
        if (args[i].is_text) {
            ++text_count;
            // Text bytes are counted with their padding, so one reservation holds all the texts.
            text_bytes += text_room(args[i].text.size());
        }
    }
    if (fn.impl == nullptr) return refuse(fn.name + " has no implementation");
    if (fn.character_result && capacity < 0) return refuse("the result capacity must not be negative");

    // The block holds exactly the passed arguments, the number and text
    // records sit in arrays of exactly their count, and every text has
    // exactly its bytes.
    Blocks& b = *blocks_;
    const std::size_t block_bytes = kBlockHeader + kSlotBytes * count;
    // Zeroed so that every slot's flags and unused fields start at 0.
    auto* block = reinterpret_cast<ArgumentBlock*>(b.block.expose(block_bytes));
    std::memset(static_cast<void*>(block), 0, block_bytes);
    block->count = count;
    // Exactly one double per numeric argument and one CharValue per text argument; with none of a
    // kind, zero bytes are exposed.
    auto* numbers = reinterpret_cast<double*>(b.numbers.expose(sizeof(double) * (count - text_count)));
    auto* texts = reinterpret_cast<CharValue*>(b.records.expose(sizeof(CharValue) * text_count));
    // Reserved but left poisoned; each text is opened separately below, so the padding after it
    // stays poisoned.
    auto* bytes = reinterpret_cast<char*>(b.bytes.reserve(text_bytes));
    for (std::size_t i = 0, n = 0, t = 0; i < count; ++i) {
        ArgumentSlot* slot = kalends::arg_slot(block, i);
        if (!args[i].is_text) {
            numbers[n] = args[i].number;
            slot->type = kArgNumeric;
            slot->value = &numbers[n++];
            continue;
        }
        const std::string_view text = args[i].text;
        Region::open(bytes, text.size());
        // memcpy is skipped for an empty text, whose data() may be null.
        if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
        // Capacity and length are both the text's size, and the pointer goes to this argument's
        // own room.
        texts[t] = CharValue{int64_t(text.size()), int64_t(text.size()), bytes};
        bytes += text_room(text.size());
        slot->type = kArgCharacter;
        slot->value = &texts[t++];
    }

    if (fn.character_result) {
        // Exactly capacity bytes are exposed and filled with blanks, with the length starting at
        // 0; a capacity of 0 exposes nothing.
        auto* buffer = reinterpret_cast<char*>(b.result.expose(static_cast<std::size_t>(capacity)));
        std::memset(buffer, ' ', static_cast<std::size_t>(capacity));
        CharValue result{capacity, 0, buffer};
        // block_ and count_ are set as soon as the implementation returns, so flags can be read
        // even when its result is refused below.
        status_ = static_cast<uint32_t>(reinterpret_cast<CharacterImpl>(fn.impl)(block, &result));
        block_ = block;
        count_ = count;
        // The implementation must write into the given buffer and keep its capacity; only the
        // length is its to set.
        if (result.text != buffer || result.capacity != capacity)
            return refuse(fn.name + " replaced its result record");
        if (result.length < 0 || result.length > capacity)
            return refuse(fn.name + " returned a text length of " + std::to_string(result.length) +
                          ", outside 0 to " + std::to_string(capacity));
        // A view of the result region, valid only until this frame's next call.
        text_ = {buffer, static_cast<std::size_t>(result.length)};
    } else {
        // The implementation writes its number straight into number_.
        status_ = static_cast<uint32_t>(reinterpret_cast<NumericImpl>(fn.impl)(block, &number_));
        block_ = block;
        count_ = count;
    }
    return true;
}

std::optional<CallResult> call(StandIn& host, const FunctionInfo& fn, const std::vector<Value>& args,
                               int64_t capacity, std::string* error) {
    std::vector<ArgumentView> views(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Text views point into args, which outlives the call.
        if (const double* number = std::get_if<double>(&args[i]))
            views[i].number = *number;
        else
            views[i] = {true, 0, std::get<std::string>(args[i])};
    }
    // One frame per thread serves these calls; a call made from inside one
    // gets a frame of its own.
    thread_local CallFrame shared;
    // Set while a call on this thread is running, so a call made back from an implementation
    // leaves the busy shared frame alone and uses a fresh one.
    thread_local bool in_use = false;
    std::optional<CallFrame> own;
    CallFrame& frame = in_use ? own.emplace() : shared;
    // The previous state is restored afterwards, so a nested call leaves the outer call still
    // marked as running.
    const bool was_in_use = std::exchange(in_use, true);
    const bool made = frame.call(host, fn, views, capacity, error);
    in_use = was_in_use;
    // The frame has already written the reason to error.
    if (!made) return std::nullopt;
    CallResult out;
    // The text is copied out because the frame's buffer is reused by its next call.
    if (frame.character_result())
        out.result = std::string(frame.text());
    else
        out.result = frame.number();
    out.status = frame.status();
    out.flags.resize(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) out.flags[i] = frame.flag(i);
    const std::span<const LogRecord> log = frame.log(host);
    out.log.assign(log.begin(), log.end());
    return out;
}

}  // namespace kalends::host
