#include "platform/win32/clipboard_bmp.h"

#include "platform/win32/dib_layout.h"

#include <cstring>

namespace {

constexpr size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kV4HeaderSize = 108;
constexpr DWORD kV5HeaderSize = 124;

LONGLONG NumColors(const BITMAPINFOHEADER& header) {
    if (header.biBitCount <= 8 && header.biClrUsed == 0)
        return 1LL << header.biBitCount;
    return header.biClrUsed;
}

bool IsModelDepth(WORD bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// The info headers whose first 40 bytes mean what BITMAPINFOHEADER says: V3 and the masks of
// its V2 and V3 extensions, V4 and V5.
bool IsInfoHeaderSize(DWORD size) {
    return size == kInfoHeaderSize || size == 52 || size == 56 || size == kV4HeaderSize ||
           size == kV5HeaderSize;
}

} // namespace

std::vector<BYTE> PackedDibToBmpFile(const BYTE* block, size_t size) {
    BITMAPINFOHEADER header;
    if (block == nullptr || size < kInfoHeaderSize)
        return {};
    std::memcpy(&header, block, sizeof header);
    DibLayout layout;
    if (header.biSize < kInfoHeaderSize ||
        !CalcDibLayout(header.biWidth, header.biHeight, header.biBitCount, NumColors(header), header.biSize,
                       layout) ||
        static_cast<size_t>(layout.blockSize) > size ||
        static_cast<LONGLONG>(layout.blockSize) + static_cast<LONGLONG>(kFileHeaderSize) > 0xFFFFFFFFLL)
        return {};

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(kFileHeaderSize + layout.blockSize);
    file.bfOffBits = static_cast<DWORD>(kFileHeaderSize + header.biSize + layout.colorTableSize);
    std::vector<BYTE> bytes(kFileHeaderSize + static_cast<size_t>(layout.blockSize));
    std::memcpy(bytes.data(), &file, kFileHeaderSize);
    std::memcpy(bytes.data() + kFileHeaderSize, block, static_cast<size_t>(layout.blockSize));
    return bytes;
}

ForeignBmpResult PackedDibFromBmpFile(const BYTE* data, size_t size) {
    const ForeignBmpResult refused;
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER header;
    if (data == nullptr || size < kFileHeaderSize + kInfoHeaderSize)
        return refused;
    std::memcpy(&file, data, sizeof file);
    std::memcpy(&header, data + kFileHeaderSize, sizeof header);
    if (file.bfType != 0x4D42 || !IsInfoHeaderSize(header.biSize) || header.biPlanes != 1 ||
        header.biWidth <= 0 || header.biHeight == 0 || kFileHeaderSize + header.biSize > size)
        return refused;

    const LONGLONG height = header.biHeight < 0 ? -static_cast<LONGLONG>(header.biHeight) : header.biHeight;
    const bool masks =
        header.biCompression == BI_BITFIELDS && (header.biBitCount == 16 || header.biBitCount == 32);
    if (!(header.biCompression == BI_RGB && IsModelDepth(header.biBitCount)) && !masks)
        return refused;

    // The pixels as stored, and, for masks, the 32-bpp picture they are decoded into.
    const LONGLONG colors = masks ? 0 : NumColors(header);
    DibLayout stored;
    DibLayout decoded;
    if (!CalcDibLayout(header.biWidth, height, header.biBitCount, colors, kInfoHeaderSize, stored) ||
        (masks && !CalcDibLayout(header.biWidth, height, 32, 0, kInfoHeaderSize, decoded)))
        return refused;
    const LONGLONG tableOffset = static_cast<LONGLONG>(kFileHeaderSize) + header.biSize;
    const LONGLONG tableEnd = tableOffset + stored.colorTableSize;
    if (tableEnd > static_cast<LONGLONG>(size) || file.bfOffBits < tableEnd ||
        static_cast<LONGLONG>(file.bfOffBits) + stored.imageSize > static_cast<LONGLONG>(size))
        return refused;
    if (masks)
        return {ForeignBmp::kConvert, NULL};

    HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(stored.blockSize));
    if (hDib == NULL)
        return refused;
    auto* block = static_cast<BYTE*>(GlobalLock(hDib));
    const bool topDown = header.biHeight < 0;
    header.biSize = kInfoHeaderSize;
    header.biHeight = static_cast<LONG>(height);
    std::memcpy(block, &header, sizeof header);
    std::memcpy(block + kInfoHeaderSize, data + tableOffset, static_cast<size_t>(stored.colorTableSize));
    BYTE* rows = block + kInfoHeaderSize + stored.colorTableSize;
    const BYTE* pixels = data + file.bfOffBits;
    if (!topDown) {
        std::memcpy(rows, pixels, static_cast<size_t>(stored.imageSize));
    } else {
        const size_t line = static_cast<size_t>(stored.bytesPerLine);
        for (LONGLONG y = 0; y < height; ++y)
            std::memcpy(rows + static_cast<size_t>(y) * line,
                        pixels + static_cast<size_t>(height - 1 - y) * line, line);
    }
    GlobalUnlock(hDib);
    return {ForeignBmp::kTaken, hDib};
}

HGLOBAL AllocPackedDib(LONGLONG width, LONGLONG height, WORD bitCount) {
    DibLayout layout;
    if ((bitCount != 24 && bitCount != 32) ||
        !CalcDibLayout(width, height, bitCount, 0, kInfoHeaderSize, layout))
        return NULL;
    HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(layout.blockSize));
    if (hDib == NULL)
        return NULL;
    BITMAPINFOHEADER header = {};
    header.biSize = kInfoHeaderSize;
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = static_cast<LONG>(height);
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(layout.imageSize);
    std::memcpy(GlobalLock(hDib), &header, sizeof header);
    GlobalUnlock(hDib);
    return hDib;
}
