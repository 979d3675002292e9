// Functions of the kalends command's own, offered beside the plug-in functions.
//
// An own function is described by a FunctionInfo with module "kalends" and an
// implementation that follows the host calling convention (ArgumentBlock in,
// result location, 32-bit status out); it is called through kalends::host::call
// exactly like a function of a deliverable.
#pragma once

#include <string>
#include <vector>

#include "kalends/loader.h"

namespace kalends::cli {

// The module name own functions carry.
inline constexpr const char* kOwnModule = "kalends";

// Adds a function to the registry (its module is set to "kalends").
void register_own_function(kalends::host::FunctionInfo info);

// Every registered own function, in registration order.
const std::vector<kalends::host::FunctionInfo>& own_functions();

// Case-insensitive lookup; nullptr when no own function has that name.
const kalends::host::FunctionInfo* find_own_function(const std::string& name);

// Registers INTNX and INTCK (cli/interval_functions.cpp); called once by main.
void register_interval_functions();

}  // namespace kalends::cli
