// Writes a parsed script as C++ tables of a resource module.
#pragma once

#include "platform/rc/script.h"

#include <string>

namespace rc {

// The source of one translation unit defining `HINSTANCE <entryName>()`, which returns the module.
std::string EmitModule(const Script& script, const std::string& entryName);

} // namespace rc
