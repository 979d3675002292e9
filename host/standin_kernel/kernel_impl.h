// Inside the stand-in kernel: object records and the pieces the sources share.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/host.h"
#include "kalends/kernel_abi.h"
#include "kalends/standin_kernel.h"

namespace kalends::host::kernel_impl {

using Impl = StandInKernel::Impl;

// Every object begins with its words, followed by the kernel that made it.
template <std::size_t Words>
struct Object {
    void* words[Words] = {};
    Impl* impl = nullptr;
};

struct Journal : Object<kalends::kernel::kJournalWords> {
    std::string name;
};

enum class ExtensionKind { Format, Unicode, Custom };
struct Extension : Object<kalends::kernel::kExtensionWords> {
    ExtensionKind kind = ExtensionKind::Format;
};

struct Locale : Object<3> {};

struct Informat {
    KernelInformat record{};
    Impl* impl = nullptr;
    bool datetime = false;
};

// ---- Unicode data (generated) ----

// General category of a code point, as its class-mask bit index (16 = Cn).
int category(uint32_t code);
uint32_t simple_upper(uint32_t code);
uint32_t simple_lower(uint32_t code);
// Nonzero when the code point belongs to a class of the mask.
int32_t classify(uint32_t code, uint32_t mask);

// ---- Texts ----

// A 4-byte-character text as bytes; nullopt when a character is not ASCII.
std::optional<std::string> narrow(const uint32_t* text, int64_t length);
std::optional<std::string> narrow(const char32_t* text, int64_t length);
// Writes text into a 4-byte-character buffer, at most capacity characters;
// answers the number written.
int64_t widen(std::string_view text, uint32_t* buffer, int64_t capacity);

// ---- Informats ----

// Reads a date ("01JAN2020") or datetime ("01JAN2020:10:30:00"); nullopt
// when the text does not read. Two-digit years use the cutoff.
std::optional<double> read_date(std::string_view text, int32_t cutoff);
std::optional<double> read_datetime(std::string_view text, int32_t cutoff);

// ---- The number converter's operations ----

void fill_converter(void** words);

// ---- Custom intervals (custom_manager.cpp) ----

struct CustomState;
std::shared_ptr<CustomState> make_custom_state(Impl* impl);
// Puts the interface table of "qvecintc" into an extension's words.
void fill_custom_extension(void** words);
// The `_QVECINTC_` object.
void* custom_value_object(Impl* impl);
int64_t custom_tables(const Impl& impl);
int64_t custom_references(const Impl& impl);
int64_t custom_bad_releases(const Impl& impl);

}  // namespace kalends::host::kernel_impl

namespace kalends::host {

struct StandInKernel::Impl {
    StandIn& host;
    Options options;
    kernel_impl::Object<kalends::kernel::kHandleWords> handle;
    kernel_impl::Object<kalends::kernel::kNlsWords> nls;
    kernel_impl::Object<kalends::kernel::kConvWords> converter;
    std::map<const void*, std::shared_ptr<void>> live;
    std::vector<std::string> log;
    int64_t bad_releases = 0;
    int64_t attachments = 0;
    std::shared_ptr<kernel_impl::CustomState> custom;

    Impl(StandIn& h, Options o);
    ~Impl();

    template <class T>
    T* make() {
        auto object = std::make_shared<T>();
        object->impl = this;
        T* raw = object.get();
        live.emplace(raw, std::move(object));
        return raw;
    }
    int32_t cutoff() const;
};

}  // namespace kalends::host
