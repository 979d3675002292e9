// A stand-in host with a stand-in kernel, in one of three set-ups.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/host.h"
#include "kalends/kernel.h"
#include "kalends/shell.h"
#include "kalends/standin_kernel.h"

namespace kalends::test {

// Selects the set-up: a kernel with a language service, a kernel without one, or no kernel handle
// published at all.
enum class Mode { WithNls, WithoutNls, NoKernel };

// Turns the parameter into the suffix gtest appends to each parameterised test name.
inline std::string setup_name(const testing::TestParamInfo<Mode>& info) {
    switch (info.param) {
        case Mode::WithNls: return "WithNls";
        case Mode::WithoutNls: return "WithoutNls";
        case Mode::NoKernel: return "NoKernel";
    }
    return "Unknown";
}

// 4-byte-character text.
using Wide = std::vector<uint32_t>;
// Copies UTF-32 text into 4-byte units. len returns the size as the signed 64-bit length that the
// kernel calls take.
inline Wide W(std::u32string_view s) { return Wide(s.begin(), s.end()); }
inline int64_t len(const Wide& w) { return static_cast<int64_t>(w.size()); }

class KernelFixture {
public:
    explicit KernelFixture(Mode mode, host::StandInKernel::Options options = {}) {
        // The mode overrides any nls value the caller set in options.
        options.nls = mode == Mode::WithNls;
        // A kernel object exists even in NoKernel mode, so tests can still read its counters; only
        // its handle is withheld from the host and from Exported_QVHandle.
        kernel_ = std::make_unique<host::StandInKernel>(host_, options);
        if (mode != Mode::NoKernel) host_.set_kernel_handle(kernel_->handle());
        v_global_gcb_anchor = host_.control_block();
        v_global_pidb_anchor = host_.pidb_anchor();
        Exported_QVHandle = mode == Mode::NoKernel ? nullptr : kernel_->handle();
    }
    // Clears the exported handle and the control-block anchor so that nothing after this fixture
    // reaches its destroyed objects through them.
    ~KernelFixture() {
        Exported_QVHandle = nullptr;
        v_global_gcb_anchor = nullptr;
    }
    host::StandIn& host() { return host_; }
    host::StandInKernel& kernel() { return *kernel_; }

private:
    // Declared before kernel_, so the host is built first and outlives the kernel that is
    // constructed from it.
    host::StandIn host_;
    std::unique_ptr<host::StandInKernel> kernel_;
};

// Parameterised over the three set-ups.
class EachSetup : public testing::TestWithParam<Mode> {
protected:
    KernelFixture fixture{GetParam()};
    bool has_nls() const { return GetParam() == Mode::WithNls; }
};

}  // namespace kalends::test
