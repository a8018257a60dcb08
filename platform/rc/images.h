// Readers of the picture files a resource script names: .BMP bitmaps and .ICO icon groups. Each
// checks every size against the file before reading.
#pragma once

#include "platform/rc/script.h"

#include <filesystem>
#include <string>

namespace rc {

// Throw CompileError at `where`, naming the file and the fault.
Dib ReadBitmapFile(const std::filesystem::path& path, const SourceLocation& where);
std::vector<Icon> ReadIconFile(const std::filesystem::path& path, const SourceLocation& where);

} // namespace rc
