// A stand-in host with a stand-in kernel behind the anchors, as a deliverable
// sees them after mcn_main.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kalends/host.h"
#include "kalends/kernel_interval.h"
#include "kalends/shell.h"
#include "kalends/standin_kernel.h"
#include "kalends_test/dates.h"
#include "kalends_test/engine_fixture.h"

namespace kalends::test {

class KernelHost {
public:
    explicit KernelHost(bool with_kernel = true, host::StandInKernel::Options options = {}) {
        kernel_ = std::make_unique<host::StandInKernel>(host_, options);
        if (with_kernel) host_.set_kernel_handle(kernel_->handle());
        anchor(&host_);
        Exported_QVHandle = with_kernel ? kernel_->handle() : nullptr;
    }
    ~KernelHost() {
        Exported_QVHandle = nullptr;
        anchor(nullptr);
    }
    KernelHost(const KernelHost&) = delete;
    KernelHost& operator=(const KernelHost&) = delete;

    host::StandIn& host() { return host_; }
    host::StandInKernel& kernel() { return *kernel_; }

private:
    host::StandIn host_;
    std::unique_ptr<host::StandInKernel> kernel_;
};

// Wide text of an ASCII or UTF-32 literal.
inline std::u32string wide(std::string_view s) { return std::u32string(s.begin(), s.end()); }

// Bit-exact equality, so that missing values compare equal to themselves.
inline bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace kalends::test
