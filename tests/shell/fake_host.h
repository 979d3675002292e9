// A control block of the tests' own: service vectors whose slots the tests
// fill, the per-vector byte array, ASCII case-fold and translate tables and a
// session-encoding record that can be switched to multi-byte.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "kalends/shell.h"

namespace kalends::test {

// Construction makes this object's control block the global anchor, and destruction restores the
// previous anchor, so hosts nest in LIFO order. Copying is deleted so that two objects never
// restore the same anchor.
class FakeHost {
public:
    static constexpr int kVectors = 256;
    static constexpr int kSlots = 512;

    FakeHost() {
        // Each vector points at its own row of 512 slots. A slot stays null until install fills
        // it.
        for (int v = 0; v < kVectors; ++v) table_[v] = slots_[v].data();
        for (int c = 0; c < 256; ++c) {
            // Only ASCII letters fold; every other byte maps to itself.
            upper_[c] = c >= 'a' && c <= 'z' ? uint8_t(c - 32) : uint8_t(c);
            lower_[c] = c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : uint8_t(c);
            identity_[c] = uint8_t(c);
            reverse_[c] = uint8_t(255 - c);
        }
        translate_ = {nullptr, nullptr, identity_.data(), reverse_.data(), upper_.data(), lower_.data(),
                      identity_.data()};
        const uint8_t* detail = detail_.data();
        // The address of detail_ is stored into the encoding record at kEncodingDetail. memcpy is
        // used because the record is a byte array and the offset may be unaligned. set_multibyte
        // changes the byte that this pointer leads to.
        std::memcpy(encoding_.data() + kEncodingDetail, &detail, sizeof detail);
        cb_.vectors = table_.data();
        cb_.vector_bytes = bytes_.data();
        cb_.case_fold = upper_.data();
        cb_.translate = translate_.data();
        cb_.session_encoding = encoding_.data();
        // The previous anchor is saved so the destructor can put it back.
        previous_ = v_global_gcb_anchor;
        v_global_gcb_anchor = &cb_;
    }
    ~FakeHost() { v_global_gcb_anchor = previous_; }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    template <typename Fn>
    void install(int vector, int slot, Fn fn) {
        // Any callable pointer is cast to ServiceFn, so its real signature must match the one the
        // plug-in calls through.
        slots_[vector][slot] = reinterpret_cast<ServiceFn>(fn);
    }
    void set_multibyte(bool on) { detail_[kEncodingMultiByteFlag] = on ? 1 : 0; }
    void fill_bytes(uint8_t value) { bytes_.fill(value); }
    const std::array<uint8_t, kVectors>& bytes() const { return bytes_; }
    ControlBlock* control_block() { return &cb_; }

private:
    ControlBlock cb_{};
    std::array<std::array<ServiceFn, kSlots>, kVectors> slots_{};
    std::array<ServiceFn*, kVectors> table_{};
    std::array<uint8_t, kVectors> bytes_{};
    // Translate tables 0..4 are entries 2..6: 0 identity, 1 reversed, 2 upper, 3 lower, 4 identity.
    std::array<uint8_t, 256> upper_{}, lower_{}, identity_{}, reverse_{};
    std::array<const uint8_t*, 7> translate_{};
    std::array<uint8_t, 0x20> encoding_{};
    std::array<uint8_t, 0x50> detail_{};
    ControlBlock* previous_ = nullptr;
};

}  // namespace kalends::test
