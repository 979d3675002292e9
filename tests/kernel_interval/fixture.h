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

namespace kalends::test {

class KernelHost {
public:
    explicit KernelHost(bool with_kernel = true, host::StandInKernel::Options options = {}) {
        kernel_ = std::make_unique<host::StandInKernel>(host_, options);
        if (with_kernel) host_.set_kernel_handle(kernel_->handle());
        v_global_gcb_anchor = host_.control_block();
        v_global_pidb_anchor = host_.pidb_anchor();
        Exported_QVHandle = with_kernel ? kernel_->handle() : nullptr;
    }
    ~KernelHost() {
        Exported_QVHandle = nullptr;
        v_global_gcb_anchor = nullptr;
        v_global_pidb_anchor = nullptr;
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

// Days from 1 January 1960 of a civil date (proleptic Gregorian, valid for 1582..3999).
constexpr double day(int y, int m, int d) {
    const int a = m <= 2 ? 1 : 0;
    const long yy = y - a;
    const long era = (yy >= 0 ? yy : yy - 399) / 400;
    const long yoe = yy - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<double>(era * 146097 + doe - 719468 - (-3653));
}
static_assert(day(1960, 1, 1) == 0);
static_assert(day(1582, 1, 1) == -138061);

// Bit-exact equality, so that missing values compare equal to themselves.
inline bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace kalends::test
