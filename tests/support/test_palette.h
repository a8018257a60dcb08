// Logical palettes made from a list of entries, as a program builds its LOGPALETTE block.
#pragma once

#include "platform/win32/gdi.h"

#include <vector>

// CreatePalette on a version-0x300 LOGPALETTE holding entries; NULL where CreatePalette refuses it.
HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries);
