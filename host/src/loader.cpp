// Opens deliverables privately and calls their functions as the host does.
#include "kalends/loader.h"

#include <dlfcn.h>

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>

#include "kalends/shell.h"

namespace kalends::host {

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

constexpr std::string_view kImageTag = "QOR_Image_Information=";
constexpr unsigned kMaxArguments = 21;  // 3 bits each in a 64-bit type word

using LoadEntry = const ModuleImageInfo* (*)(ControlBlock*, void*);
using ModuleEntry = void* (*)(int32_t);

std::string fixed_text(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Reads the rows and implementations into FunctionInfo records; "" when they answer properly.
std::string read_functions(const FunctionTable& table, void* const* impls, const std::string& module,
                           std::vector<FunctionInfo>* out) {
    if (table.count == 0) return "its function table is empty";
    if (table.items == nullptr) return "its function table has no rows";
    for (uint32_t i = 0; i < table.count; ++i) {
        const FunctionItem& row = table.items[i];
        FunctionInfo fn;
        fn.name = fixed_text(row.name, sizeof row.name);
        fn.module = module;
        const std::string where = "row " + std::to_string(i + 1) + " (" + fn.name + ")";
        if (fn.name.empty()) return "row " + std::to_string(i + 1) + " has no name";
        if (row.min_args > row.max_args || row.max_args > kMaxArguments)
            return where + " has argument counts " + std::to_string(row.min_args) + "-" +
                   std::to_string(row.max_args);
        fn.min_args = row.min_args;
        fn.max_args = row.max_args;
        if (row.result != kResultNumeric && row.result != kResultCharacter)
            return where + " has an unknown result descriptor";
        fn.character_result = row.result == kResultCharacter;
        for (unsigned a = 0; a < row.max_args; ++a) {
            const unsigned type = static_cast<unsigned>(row.arg_types >> (3 * a)) & 7u;
            if (type != kArgNumeric && type != kArgCharacter && type != kArgEither)
                return where + " has an unknown type for argument " + std::to_string(a + 1);
            fn.arg_types.push_back(type);
        }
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
    MemoryPool* pool = host.module_table_pool();
    auto release = [pool](void* block) {
        if (block != nullptr) pool->release(pool, block, -1, 4);
    };
    std::unique_ptr<void, decltype(release)> table(entry(1), release);
    if (table == nullptr) return "its module entry gives no function table (type 1)";
    std::unique_ptr<void, decltype(release)> impls(entry(2), release);
    if (impls == nullptr) return "its module entry gives no implementation table (type 2)";
    return read_functions(*static_cast<const FunctionTable*>(table.get()),
                          static_cast<void* const*>(impls.get()), module, out);
}

std::string describe_count(const FunctionInfo& fn) {
    std::string text = fn.name + " takes " + std::to_string(fn.min_args);
    if (fn.max_args != fn.min_args) text += " to " + std::to_string(fn.max_args);
    text += fn.max_args == 1 ? " argument" : " arguments";
    return text;
}

}  // namespace

Deliverable::Deliverable(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Deliverable::~Deliverable() = default;

std::unique_ptr<Deliverable> Deliverable::open(const std::string& path, StandIn& host, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<Deliverable> {
        if (error != nullptr) *error = path + ": " + reason;
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->handle = dlopen(path.c_str(), RTLD_LOCAL | RTLD_NOW);
    if (impl->handle == nullptr) {
        const char* reason = dlerror();
        return fail(std::string("cannot be loaded: ") + (reason != nullptr ? reason : "unknown reason"));
    }
    auto load = reinterpret_cast<LoadEntry>(dlsym(impl->handle, "mcn_main"));
    if (load == nullptr) return fail("is not a deliverable (no mcn_main)");

    const ModuleImageInfo* image = load(host.control_block(), host.pidb_anchor());
    if (image == nullptr) return fail("mcn_main gives no image record");
    if (std::string_view(image->tag, strnlen(image->tag, sizeof image->tag)) != kImageTag ||
        image->magic != kImageMagic)
        return fail("mcn_main gives an image record without the tag and magic word");
    if (image->descriptors == nullptr || image->descriptors[0] == nullptr)
        return fail("its image record lists no module descriptor");
    if (image->descriptors[1] != nullptr) return fail("its image record lists more than one module descriptor");
    const ModuleDescriptor& descriptor = *image->descriptors[0];
    impl->module = fixed_text(descriptor.module_name, sizeof descriptor.module_name);
    if (impl->module.empty()) return fail("its module descriptor has no module name");
    if (descriptor.entry == nullptr) return fail("module " + impl->module + " has no module entry");

    const std::string reason = read_tables(descriptor.entry, host, impl->module, &impl->functions);
    if (!reason.empty()) return fail("module " + impl->module + ": " + reason);
    return std::unique_ptr<Deliverable>(new Deliverable(std::move(impl)));
}

const std::string& Deliverable::module() const { return impl_->module; }
const std::string& Deliverable::path() const { return impl_->path; }
const std::vector<FunctionInfo>& Deliverable::functions() const { return impl_->functions; }

const FunctionInfo* Deliverable::find(const std::string& name) const {
    const std::string wanted = upper(name);
    for (const FunctionInfo& fn : impl_->functions)
        if (fn.name == wanted) return &fn;
    return nullptr;
}

void* Deliverable::symbol(const char* name) const { return dlsym(impl_->handle, name); }

std::optional<CallResult> call(StandIn& host, const FunctionInfo& fn, const std::vector<Value>& args,
                               int64_t capacity, std::string* error) {
    auto refuse = [&](const std::string& reason) -> std::optional<CallResult> {
        if (error != nullptr) *error = reason;
        return std::nullopt;
    };
    const std::size_t count = args.size();
    if (count < std::size_t(fn.min_args) || count > std::size_t(fn.max_args))
        return refuse(describe_count(fn) + ", " + std::to_string(count) + " given");
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned type = i < fn.arg_types.size() ? fn.arg_types[i] : 0u;
        const bool is_number = std::holds_alternative<double>(args[i]);
        if (type == kArgNumeric && !is_number)
            return refuse("argument " + std::to_string(i + 1) + " of " + fn.name + " must be numeric");
        if (type == kArgCharacter && is_number)
            return refuse("argument " + std::to_string(i + 1) + " of " + fn.name + " must be character");
        if (type != kArgNumeric && type != kArgCharacter && type != kArgEither)
            return refuse("argument " + std::to_string(i + 1) + " of " + fn.name + " has no known type");
    }
    if (fn.impl == nullptr) return refuse(fn.name + " has no implementation");
    if (fn.character_result && capacity < 0) return refuse("the result capacity must not be negative");

    // The block holds exactly the passed arguments, every number and text
    // record sits in an array of exactly their count, and every text has
    // exactly its bytes, so a plug-in that reads past them is caught.
    std::size_t text_count = 0;
    for (const Value& arg : args) text_count += std::holds_alternative<std::string>(arg) ? 1 : 0;
    auto block_bytes = std::make_unique<std::byte[]>(40 + 16 * count);
    auto* block = reinterpret_cast<ArgumentBlock*>(block_bytes.get());
    block->count = count;
    std::unique_ptr<double[]> numbers;
    std::unique_ptr<CharValue[]> texts;
    // Owners of the text copies (the plug-in never sees them): on the stack
    // for the usual few texts.
    std::array<std::unique_ptr<char[]>, 4> local_buffers;
    std::unique_ptr<std::unique_ptr<char[]>[]> more_buffers;
    std::unique_ptr<char[]>* buffers = local_buffers.data();
    if (count > text_count) numbers = std::make_unique<double[]>(count - text_count);
    if (text_count > 0) texts = std::make_unique<CharValue[]>(text_count);
    if (text_count > local_buffers.size()) {
        more_buffers = std::make_unique<std::unique_ptr<char[]>[]>(text_count);
        buffers = more_buffers.get();
    }
    for (std::size_t i = 0, n = 0, t = 0; i < count; ++i) {
        ArgumentSlot* slot = kalends::arg_slot(block, i);
        if (const double* number = std::get_if<double>(&args[i])) {
            numbers[n] = *number;
            slot->type = kArgNumeric;
            slot->value = &numbers[n++];
        } else {
            const std::string& text = std::get<std::string>(args[i]);
            buffers[t] = std::make_unique<char[]>(text.size());
            std::memcpy(buffers[t].get(), text.data(), text.size());
            texts[t] = CharValue{int64_t(text.size()), int64_t(text.size()), buffers[t].get()};
            slot->type = kArgCharacter;
            slot->value = &texts[t++];
        }
    }

    const std::size_t log_before = host.log().size();
    CallResult out;
    if (fn.character_result) {
        auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
        std::memset(buffer.get(), ' ', static_cast<std::size_t>(capacity));
        CharValue result{capacity, 0, buffer.get()};
        out.status = static_cast<uint32_t>(reinterpret_cast<CharacterImpl>(fn.impl)(block, &result));
        if (result.text != buffer.get() || result.capacity != capacity)
            return refuse(fn.name + " replaced its result record");
        if (result.length < 0 || result.length > capacity)
            return refuse(fn.name + " returned a text length of " + std::to_string(result.length) +
                          ", outside 0 to " + std::to_string(capacity));
        out.result = std::string(buffer.get(), static_cast<std::size_t>(result.length));
    } else {
        double result = std::bit_cast<double>(kalends::kMissingBits);
        out.status = static_cast<uint32_t>(reinterpret_cast<NumericImpl>(fn.impl)(block, &result));
        out.result = result;
    }
    out.flags.resize(count);
    for (std::size_t i = 0; i < count; ++i) out.flags[i] = kalends::arg_slot(block, i)->flags & 1;
    const std::vector<LogRecord>& log = host.log();
    out.log.assign(log.begin() + std::ptrdiff_t(log_before <= log.size() ? log_before : 0), log.end());
    return out;
}

}  // namespace kalends::host
