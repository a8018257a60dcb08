// What an info header promises, read from raw bytes. The fuzzers pass over inputs that promise
// more than a few megabytes: reading them only spends each run on mapping and clearing memory (the
// unit tests cover those refusals and their memory use), and fuzzing is about the bytes that follow.
#pragma once

#include "decoder/bmp_decoder.h"
#include "platform/win32/types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The most pixel bytes, or the largest decoded block, that a fuzzed input may promise.
inline constexpr size_t kMaxFuzzedBlock = 16 << 20;

inline bool PromisesHugePicture(const uint8_t* header, size_t size) {
    constexpr long long kMaxRows = 1 << 16;
    if (size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER info;
    std::memcpy(&info, header, sizeof info);
    const long long width = info.biWidth < 0 ? 0 : info.biWidth;
    const long long height = info.biHeight < 0 ? 0 : info.biHeight;
    const long long bytesPerLine = bmpdecode::RowStride(width, info.biBitCount);
    return height > kMaxRows || bytesPerLine * height > static_cast<long long>(kMaxFuzzedBlock);
}

// The same for a PNG file, from the size that its header chunk states.
inline bool PromisesHugePng(const uint8_t* data, size_t size) {
    constexpr unsigned long long kMaxPixels = 4ULL * 1024 * 1024;
    if (size < 24)
        return false;
    auto number = [](const uint8_t* p) {
        return static_cast<unsigned long long>(p[0]) << 24 | static_cast<unsigned long long>(p[1]) << 16 |
               static_cast<unsigned long long>(p[2]) << 8 | p[3];
    };
    return number(data + 16) * number(data + 20) > kMaxPixels;
}

// Whether the picture that an info header promises is wider or taller than `side` pixels, either
// way up.
inline bool PromisesLargerThan(const uint8_t* header, size_t size, long long side) {
    if (size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER info;
    std::memcpy(&info, header, sizeof info);
    const long long width = info.biWidth;
    const long long height = info.biHeight;
    return width > side || width < -side || height > side || height < -side;
}
