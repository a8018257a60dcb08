/*
 * Converts between packed DIB blocks in memory and the bytes of a .BMP file. Going out, the
 * block's own header is measured first, and the file header computed from it then bounds the copy.
 * Coming in, the decoder writes straight into a global block, which is handed over only after a
 * complete decode.
 */
#include "platform/win32/clipboard_bmp.h"

#include "decoder/bmp_decoder.h"
#include "platform/win32/dib_layout.h"

#include <cstring>

namespace pixmora {

namespace {

constexpr size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);

} // namespace

BOOL BmpFileHeaderOf(const BYTE* block, size_t size, BITMAPFILEHEADER& file) {
    BITMAPINFOHEADER header;
    if (block == nullptr || size < kInfoHeaderSize)
        return FALSE;
    // Copied out because a byte pointer promises no alignment for the struct.
    std::memcpy(&header, block, sizeof header);
    DibLayout layout;
    // The order matters: biSize is checked before the layout is computed from it, and blockSize is
    // read only once CalcDibLayout has succeeded.
    if (header.biSize < kInfoHeaderSize ||
        !CalcDibLayout(header.biWidth, header.biHeight, header.biBitCount, DibTableEntries(header),
                       header.biSize, layout) ||
        static_cast<size_t>(layout.blockSize) > size ||
        static_cast<LONGLONG>(layout.blockSize) + static_cast<LONGLONG>(kFileHeaderSize) > 0xFFFFFFFFLL)
        return FALSE;
    file = {};
    file.bfType = kDibFileType;
    file.bfSize = static_cast<DWORD>(kFileHeaderSize + layout.blockSize);
    // With a 40-byte header and no colour table this is 14 + 40 + 0 = 54.
    file.bfOffBits = static_cast<DWORD>(kFileHeaderSize + header.biSize + layout.colorTableSize);
    return TRUE;
}

std::vector<BYTE> PackedDibToBmpFile(const BYTE* block, size_t size) {
    BITMAPFILEHEADER file;
    if (!BmpFileHeaderOf(block, size, file))
        return {};
    std::vector<BYTE> bytes(file.bfSize);
    std::memcpy(bytes.data(), &file, kFileHeaderSize);
    // Copies exactly layout.blockSize bytes, already checked against size; bytes after the rows
    // are left out.
    std::memcpy(bytes.data() + kFileHeaderSize, block, file.bfSize - kFileHeaderSize);
    return bytes;
}

HGLOBAL PackedDibFromBmpFile(const BYTE* data, size_t size, std::string& reason) {
    HGLOBAL hDib = NULL;
    // The handle is captured by reference so that it outlives the decode, to be unlocked and then
    // returned or freed below.
    const bmpdecode::Result result = bmpdecode::Decode(data, size, [&hDib](size_t blockSize) -> uint8_t* {
        hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(blockSize));
        return hDib == NULL ? nullptr : static_cast<uint8_t*>(GlobalLock(hDib));
    });
    if (hDib != NULL)
        GlobalUnlock(hDib);
    // A decoded result that still carries a message counts as incomplete, so its block is freed.
    if (result.status == bmpdecode::Status::kDecoded && result.message.empty())
        return hDib;
    if (hDib != NULL)
        GlobalFree(hDib);
    reason = result.status == bmpdecode::Status::kDecoded ? "The bitmap's pixel data is incomplete"
                                                          : result.message;
    return NULL;
}

// The 64-bit sizes let a caller pass unchecked dimensions; they are narrowed to LONG only after
// CalcDibLayout accepts them.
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

} // namespace pixmora
