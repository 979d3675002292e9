/*
 * Keeps one process-wide list of the command's own functions. register_own_function sets each
 * entry's module to kalends and upper-cases its name, so find_own_function can match an
 * upper-cased query by plain equality; own_functions hands out the list in registration order.
 */
#include "own_functions.h"

#include <utility>

#include "text.h"

namespace kalends::cli {

namespace {
std::vector<kalends::host::FunctionInfo>& registry() {
    static std::vector<kalends::host::FunctionInfo> functions;
    return functions;
}
}  // namespace

void register_own_function(kalends::host::FunctionInfo info) {
    info.module = kOwnModule;
    info.name = upper(info.name);
    registry().push_back(std::move(info));
}

const std::vector<kalends::host::FunctionInfo>& own_functions() { return registry(); }

const kalends::host::FunctionInfo* find_own_function(const std::string& name) {
    const std::string wanted = upper(name);
    for (const auto& fn : registry())
        if (fn.name == wanted) return &fn;
    return nullptr;
}

}  // namespace kalends::cli
