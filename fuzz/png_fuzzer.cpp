// Another program's image/png bytes, taken as a CF_DIB block: what is taken must attach as the
// model's packed DIB, and a 24-bpp picture must come back unchanged through the PNG of a copy.
// Chunk checksums are put right first, so that mutations reach the chunks' contents.
#include "dib/packed_dib.h"
#include "fuzz/promised_size.h"
#include "platform/win32/clipboard_png.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void MendChecksums(std::vector<BYTE>& png) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const size_t length = static_cast<size_t>(png[at]) << 24 | static_cast<size_t>(png[at + 1]) << 16 |
                              static_cast<size_t>(png[at + 2]) << 8 | png[at + 3];
        if (length > png.size() - at - 12)
            return;
        const uLong crc = crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + static_cast<size_t>(i)] = static_cast<BYTE>(crc >> (24 - 8 * i));
        at += length + 12;
    }
}

std::vector<BYTE> BlockBytes(HGLOBAL hDib) {
    const auto* block = static_cast<const BYTE*>(GlobalLock(hDib));
    std::vector<BYTE> bytes(block, block + GlobalSize(hDib));
    GlobalUnlock(hDib);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (PromisesHugePng(data, size))
        return 0;
    std::vector<BYTE> png(data, data + size);
    MendChecksums(png);
    const pixmora::ForeignPngResult result = pixmora::PackedDibFromPng(png.data(), png.size());
    if (result.hDib == NULL) {
        if (result.reason.empty())
            std::abort();
        return 0;
    }
    CPackedDib dib;
    dib.Attach(result.hDib);
    if (!dib.IsValid())
        std::abort();
    const int bitCount = dib.GetBitCount();
    dib.Detach();

    const std::vector<BYTE> block = BlockBytes(result.hDib);
    GlobalFree(result.hDib);
    std::string copy;
    if (!pixmora::PackedDibToPng(block.data(), block.size(), [&copy](const BYTE* bytes, size_t n) {
            copy.append(reinterpret_cast<const char*>(bytes), n);
            return true;
        }))
        std::abort();
    const pixmora::ForeignPngResult back =
        pixmora::PackedDibFromPng(reinterpret_cast<const BYTE*>(copy.data()), copy.size());
    if (back.hDib == NULL)
        std::abort();
    if (bitCount == 24 && BlockBytes(back.hDib) != block)
        std::abort();
    GlobalFree(back.hDib);
    return 0;
}
