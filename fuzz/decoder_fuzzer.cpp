// Any bytes through the foreign-bitmap decoder: what it decodes must be the plain form it promises,
// with every pixel row inside the block it was given, and the same bytes when handed on in bands of
// rows, whose input bytes given up are not read again.
#include "decoder/bmp_decoder.h"
#include "fuzz/promised_size.h"
#include "platform/win32/dib_layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t Field(const std::vector<uint8_t>& block, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Pictures that would need a larger block only spend the run on clearing memory; the unit tests
    // cover those promises and their limits.
    const bmpdecode::Result inspected = bmpdecode::Inspect(data, size);
    // A stream is read only as far as Extent asks: what the decoder says of the bytes read by then
    // must be what it says of the whole input.
    size_t read = 0;
    for (uint64_t wanted = bmpdecode::Extent(data, 0); wanted > read && read < size;) {
        read = static_cast<size_t>(std::min<uint64_t>(wanted, size));
        wanted = bmpdecode::Extent(data, read);
        if (wanted < read)
            std::abort();
    }
    const bmpdecode::Result early = bmpdecode::Inspect(data, read);
    if (early.status != inspected.status || early.message != inspected.message ||
        early.blockSize != inspected.blockSize)
        std::abort();
    if (inspected.blockSize > kMaxFuzzedBlock)
        return 0;
    std::vector<uint8_t> block;
    const bmpdecode::Result result = bmpdecode::Decode(data, size, [&block](size_t blockSize) {
        block.assign(blockSize, 0);
        return block.data();
    });
    if (result.status != inspected.status || result.blockSize != inspected.blockSize)
        std::abort();
    if (result.status != bmpdecode::Status::kDecoded) {
        if (result.message.empty() || result.block != nullptr)
            std::abort();
        return 0;
    }
    // 40-byte header, BI_RGB, a depth of the model, and table and rows that fill the block exactly.
    const uint32_t width = Field(block, 4);
    const uint32_t height = Field(block, 8);
    const uint32_t bitCount = Field(block, 12) >> 16;
    const auto stride = static_cast<uint64_t>(bmpdecode::RowStride(width, static_cast<int>(bitCount)));
    if (Field(block, 0) != 40 || Field(block, 16) != 0 || width == 0 || height == 0 || height > 0x7FFFFFFF ||
        !pixmora::IsDibDepth(static_cast<int>(bitCount)) || Field(block, 20) != stride * height ||
        40 + 4 * uint64_t{Field(block, 32)} + stride * height != block.size())
        std::abort();

    // Bands of a few rows; the bytes given up are spoilt as each band arrives.
    std::vector<uint8_t> input(data, data + size);
    std::vector<uint8_t> banded;
    const bmpdecode::BandSink sink = {
        .head = [&](const uint8_t* head, size_t headSize) { banded.assign(head, head + headSize); },
        .rows =
            [&](const uint8_t* rows, size_t rowsSize, uint64_t below, uint64_t from) {
                banded.insert(banded.end(), rows, rows + rowsSize);
                std::fill(input.begin(),
                          input.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(below, size)), 0xA5);
                std::fill(input.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(from, size)), input.end(),
                          0x5A);
            },
        .room = {},
    };
    const bmpdecode::Result bands = bmpdecode::DecodeInBands(input.data(), size, 3 * stride, sink);
    if (bands.status != result.status || bands.message != result.message || banded != block)
        std::abort();
    return 0;
}
