// Scratch pools and custom-row look-ups of the dummy routines.
#include "dummy_support.h"

#include "kalends/interval.h"
#include "kalends/interval/custom_layer.h"

namespace kalends::events::dummy {

// The descriptor is wrapped in a zero-initialised extended descriptor for the lookup. Begin and
// end start missing, so they come back missing if the lookup leaves them unset.
double custom_row_of(const IntervalDescriptor& d, double value, double* begin, double* end) {
    ExtendedIntervalDescriptor copy{};
    copy.interval = d;
    int64_t row = 0;
    double b = missing(), e = missing();
    const double found = customFindRawIndexC(&copy, &row, &b, &e, nullptr, value);
    // The table reference the lookup took is given back before any output is written, whether or
    // not a row was found.
    zcintcReleaseRef(copy.custom_table);
    if (begin != nullptr) *begin = b;
    if (end != nullptr) *end = e;
    return found;
}

// The last edge starts from special missing 'I' with a step of -1. The first edge starts from
// special missing 'M' with a step of 1.
double custom_edge(const IntervalDescriptor& d, const char* alignment, bool last) {
    return last ? zintnx3(&d, alignment, nullptr, special_missing('I'), -1)
                : zintnx3(&d, alignment, nullptr, special_missing('M'), 1);
}

ScratchPool::ScratchPool() {
    const int32_t status = wmrpc(&pool_, 0, 1024, 2, task_handle());
    // A nonzero status or a null pool both count as failure. Either one ends the step, so a
    // constructed guard always holds a pool.
    if (status != 0 || pool_ == nullptr) {
        xprrlog(0, static_cast<uint32_t>(status));
        xexit(9999, 9);
    }
}

ScratchPool::~ScratchPool() {
    // The pool is deleted only when one was created.
    if (pool_ != nullptr) xmpoold(pool_);
}

}  // namespace kalends::events::dummy
