// Decodes a .BMP file of any variant that other programs write (OS/2 and Windows headers, 1 to 64
// bits per pixel, run-length encoding, colour masks, top-down rows) into a plain packed DIB: a
// 40-byte BITMAPINFOHEADER, BI_RGB, bottom-up, the colour table, then the rows padded to 32 bits.
// The file's bytes are untrusted: every size is checked in 64-bit arithmetic before anything is
// allocated, and nothing is read outside them.
#pragma once

#include "decoder/bmp_sizes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace bmpdecode {

inline constexpr size_t kFileHeaderSize = 14;
inline constexpr size_t kInfoHeaderSize = 40;

enum class Status {
    kDecoded,     // the block holds the picture; message may hold a warning
    kRefused,     // message says what the file holds that cannot be decoded
    kOutOfMemory, // the allocator gave no block
};

struct Result {
    Status status = Status::kRefused;
    std::string message;
    uint8_t* block = nullptr; // from the allocator, owned by the caller
    size_t blockSize = 0;     // header, colour table and rows
    uint64_t imageSize = 0;   // of the rows
    uint64_t pixelOffset = 0; // where the file's pixels start
    // The info header that starts the block, for kDecoded (of Inspect too).
    uint8_t infoHeader[kInfoHeaderSize] = {};
};

// Gives size bytes of zeros, or nullptr. Only called once every check has passed.
using BlockAllocator = std::function<uint8_t*(size_t size)>;

// Checks everything the headers state, allocating nothing: kDecoded with the block's size when
// Decode would take the file.
Result Inspect(const uint8_t* data, size_t size);

Result Decode(const uint8_t* data, size_t size, const BlockAllocator& allocate);

// The same picture handed on in bands of rows, bottom-up, for a caller that writes it out as it goes
// and never holds it whole: first the block's header and colour table, then its rows, every one
// exactly once, in bands of about bandBytes (one row at least). With each band the decoder tells
// which of the input's bytes it will not read again, so that a mapped input's pages can be given back:
// those below `below` and those from `from` on.
struct BandSink {
    std::function<void(const uint8_t* head, size_t headSize)> head;
    std::function<void(const uint8_t* rows, size_t size, uint64_t below, uint64_t from)> rows;
    // Where each band is to be made, at least size bytes, of any content, until rows hands it on;
    // empty: a buffer of the decoder's own.
    std::function<uint8_t*(size_t size)> room;
};
// The result has no block.
Result DecodeInBands(const uint8_t* data, size_t size, size_t bandBytes, const BandSink& sink);

// How far into a stream the bitmap starting at data reaches, as far as the size bytes read so far
// tell, so that a pipe is read only as far as its headers promise: more than size while they
// promise more, else size (nothing more is wanted: Inspect can tell what the bytes are).
// UINT64_MAX for compressed pixels whose length no header states.
uint64_t Extent(const uint8_t* data, size_t size);

// The 14-byte file header of the plain .BMP file that holds a decoded block: the pixels right after
// the colour table.
void WriteFileHeader(const uint8_t* block, size_t blockSize, uint8_t (&fileHeader)[kFileHeaderSize]);

} // namespace bmpdecode
