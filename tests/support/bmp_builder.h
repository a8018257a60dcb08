// Makes the bytes of a .BMP file (file header, info header, colour table, gap, pixel data) with every
// field open to change, so that a test can say in one line which file it needs.
#pragma once

#include "platform/win32/types.h"

#include <optional>
#include <string>
#include <vector>

struct BmpBuilder {
    // File header.
    WORD type = 0x4D42;
    std::optional<DWORD> fileSize = std::nullopt; // default: the length of the bytes made
    std::optional<DWORD> offBits = std::nullopt;  // default: just past the colour table and the gap
    // Info header.
    DWORD headerSize = 40;
    LONG width = 3;
    LONG height = 2;
    WORD planes = 1;
    WORD bitCount = 8;
    DWORD compression = 0;
    DWORD sizeImage = 0;
    LONG xPelsPerMeter = 0;
    LONG yPelsPerMeter = 0;
    DWORD clrUsed = 0;
    DWORD clrImportant = 0;
    // Body.
    std::optional<LONGLONG> colorEntries = std::nullopt; // default: the count that the header states
    DWORD gap = 2;                                       // zero bytes between the colour table and the pixels
    std::optional<LONGLONG> pixelBytes = std::nullopt;   // default: the whole image
    std::optional<size_t> cutTo = std::nullopt;          // the file ends after this many bytes
    std::string afterHeader = {};                        // the rest of a larger header, or colour masks
    std::optional<std::string> pixelData = std::nullopt; // default: Pixels() (say, a compressed stream)

    // The colour-count rule and the scan-line rule on the header's fields, in 64 bits.
    LONGLONG NumColors() const;
    LONGLONG BytesPerLine() const;
    LONGLONG ImageSize() const;

    // What Bytes writes: distinct colours, and pixel bytes that differ from their neighbours.
    std::vector<RGBQUAD> Colors() const;
    std::string Pixels() const;
    std::string Bytes() const;
};
