// Depth conversion. Each offered pair of depths has its own loop over whole rows, reached through
// the row table; a pair that is not offered (reachable only by calling a routine directly) is
// converted pixel by pixel through GetPixelIndex and GetPixelColor, which gives the same bytes.
// No loop reads or writes beyond the pixel bytes of a row, so the alignment bytes at the ends of
// target rows keep what the target's Create put there, and a picture's last row never reaches
// past its storage.
#include "dib/convert.h"

#include "dib/convert_reduce.h"
#include "platform/afx/wait_cursor.h"
#include "platform/win32/channel_tables.h"

#include <array>
#include <cstring>

namespace {

// The four target bytes of the eight 1-bpp pixels of one source byte, two pixels to a byte.
constexpr auto kBitsToNibbles = [] {
    std::array<std::array<BYTE, 4>, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 4; ++i)
            table[b][i] = static_cast<BYTE>(((b >> (7 - 2 * i)) & 1) << 4 | ((b >> (6 - 2 * i)) & 1));
    return table;
}();

// The eight target bytes of the eight 1-bpp pixels of one source byte.
constexpr auto kBitsToBytes = [] {
    std::array<std::array<BYTE, 8>, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            table[b][i] = static_cast<BYTE>((b >> (7 - i)) & 1);
    return table;
}();

// The two target bytes of the two 4-bpp pixels of one source byte.
constexpr auto kNibblesToBytes = [] {
    std::array<std::array<BYTE, 2>, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = {static_cast<BYTE>(b >> 4), static_cast<BYTE>(b & 0x0F)};
    return table;
}();

// Pixels are moved as 16-, 32- and 64-bit words of the bytes they occupy (little-endian, as the
// formats are), up to four pixels at a time; the tail of a row goes one pixel at a time.
template <typename T>
T Load(const BYTE* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
void Store(BYTE* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

// The channel tables applied to whole pixels, so that a pixel takes one or two lookups. Random
// pictures make them miss the first-level cache, but they still beat three lookups a pixel.

// The blue, green and red bytes (the low three bytes of the value) of each 15-bit colour.
constexpr auto kExpand15 = [] {
    std::array<DWORD, 32768> table{};
    DWORD* entry = table.data(); // a plain pointer keeps the build within clang's constexpr step limit
    for (int i = 0; i < 32768; ++i)
        entry[i] = g_expand5To8[i & 0x1F] | static_cast<DWORD>(g_expand5To8[(i >> 5) & 0x1F]) << 8 |
                   static_cast<DWORD>(g_expand5To8[i >> 10]) << 16;
    return table;
}();

// The blue and green fields of a 16-bpp word from a blue byte and a green byte taken as one
// little-endian 16-bit value, and the red field from the red byte.
constexpr auto kReduceBlueGreen = [] {
    std::array<WORD, 65536> table{};
    WORD* entry = table.data(); // as above
    for (int v = 0; v < 65536; ++v)
        entry[v] = static_cast<WORD>(g_reduce8To5[v & 0xFF] | g_reduce8To5[v >> 8] << 5);
    return table;
}();
constexpr auto kReduceRed = [] {
    std::array<WORD, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<WORD>(g_reduce8To5[v] << 10);
    return table;
}();

// Blue, green and red bytes of a 16-bpp word, in the low three bytes; bit 15 is ignored.
DWORD Expanded(unsigned word) {
    return kExpand15[word & 0x7FFF];
}

// The 16-bpp word of the blue, green and red bytes at bgr; bit 15 is 0.
WORD Reduced(const BYTE* bgr) {
    return static_cast<WORD>(kReduceBlueGreen[Load<WORD>(bgr)] | kReduceRed[bgr[2]]);
}

WORD LoadWord(const BYTE* p) {
    return static_cast<WORD>(p[0] | p[1] << 8);
}

void StoreWord(BYTE* p, WORD word) {
    p[0] = static_cast<BYTE>(word);
    p[1] = static_cast<BYTE>(word >> 8);
}

DWORD Load3(const BYTE* p) {
    return p[0] | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16;
}

void Store3(BYTE* p, DWORD bgr) {
    p[0] = static_cast<BYTE>(bgr);
    p[1] = static_cast<BYTE>(bgr >> 8);
    p[2] = static_cast<BYTE>(bgr >> 16);
}

// Four 3-byte pixels (bytes 0-2 of each value) packed into twelve bytes.
void Store3x4(BYTE* p, DWORD a, DWORD b, DWORD c, DWORD d) {
    Store<DWORD>(p, (a & 0xFFFFFF) | b << 24);
    Store<DWORD>(p + 4, ((b >> 8) & 0xFFFF) | c << 16);
    Store<DWORD>(p + 8, ((c >> 16) & 0xFF) | d << 8);
}

void Row1To4(const BYTE* src, BYTE* dst, int width) {
    const int wholeBytes = width / 8;
    for (int i = 0; i < wholeBytes; ++i)
        std::memcpy(dst + 4 * i, kBitsToNibbles[src[i]].data(), 4);
    const int rest = width % 8;
    if (rest == 0)
        return;
    const std::array<BYTE, 4>& last = kBitsToNibbles[src[wholeBytes]];
    BYTE* out = dst + 4 * wholeBytes;
    std::memcpy(out, last.data(), static_cast<size_t>(rest / 2));
    // The last pixel of an odd row fills only the high nibble of its byte.
    if (rest % 2 != 0)
        out[rest / 2] = static_cast<BYTE>((last[rest / 2] & 0xF0) | (out[rest / 2] & 0x0F));
}

void Row1To8(const BYTE* src, BYTE* dst, int width) {
    const int wholeBytes = width / 8;
    for (int i = 0; i < wholeBytes; ++i)
        std::memcpy(dst + 8 * i, kBitsToBytes[src[i]].data(), 8);
    const int rest = width % 8;
    if (rest != 0)
        std::memcpy(dst + 8 * wholeBytes, kBitsToBytes[src[wholeBytes]].data(), static_cast<size_t>(rest));
}

void Row4To8(const BYTE* src, BYTE* dst, int width) {
    const int wholeBytes = width / 2;
    for (int i = 0; i < wholeBytes; ++i)
        std::memcpy(dst + 2 * i, kNibblesToBytes[src[i]].data(), 2);
    if (width % 2 != 0)
        dst[width - 1] = static_cast<BYTE>(src[wholeBytes] >> 4);
}

void Row16To24(const BYTE* src, BYTE* dst, int width) {
    int x = 0;
    // Each 4-byte store also writes the first byte of the next pixel, which that pixel's own store
    // then overwrites; so this loop stops while a pixel is still to come after its four.
    for (; x + 4 < width; x += 4, src += 8, dst += 12) {
        const ULONGLONG words = Load<ULONGLONG>(src);
        Store<DWORD>(dst, Expanded(static_cast<unsigned>(words)));
        Store<DWORD>(dst + 3, Expanded(static_cast<unsigned>(words >> 16)));
        Store<DWORD>(dst + 6, Expanded(static_cast<unsigned>(words >> 32)));
        Store<DWORD>(dst + 9, Expanded(static_cast<unsigned>(words >> 48)));
    }
    for (; x < width; ++x, src += 2, dst += 3)
        Store3(dst, Expanded(LoadWord(src)));
}

void Row16To32(const BYTE* src, BYTE* dst, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, src += 8, dst += 16) {
        const ULONGLONG words = Load<ULONGLONG>(src);
        Store<ULONGLONG>(dst, Expanded(static_cast<unsigned>(words)) |
                                  static_cast<ULONGLONG>(Expanded(static_cast<unsigned>(words >> 16))) << 32);
        Store<ULONGLONG>(dst + 8, Expanded(static_cast<unsigned>(words >> 32)) |
                                      static_cast<ULONGLONG>(Expanded(static_cast<unsigned>(words >> 48)))
                                          << 32);
    }
    for (; x < width; ++x, src += 2, dst += 4)
        Store<DWORD>(dst, Expanded(LoadWord(src)));
}

void Row24To16(const BYTE* src, BYTE* dst, int width) {
    int x = ReducePixelsTo16(src, dst, width, 3);
    src += 3 * x;
    dst += 2 * x;
    for (; x + 4 <= width; x += 4, src += 12, dst += 8)
        Store<ULONGLONG>(dst, Reduced(src) | static_cast<ULONGLONG>(Reduced(src + 3)) << 16 |
                                  static_cast<ULONGLONG>(Reduced(src + 6)) << 32 |
                                  static_cast<ULONGLONG>(Reduced(src + 9)) << 48);
    for (; x < width; ++x, src += 3, dst += 2)
        StoreWord(dst, Reduced(src));
}

void Row32To16(const BYTE* src, BYTE* dst, int width) {
    int x = ReducePixelsTo16(src, dst, width, 4);
    src += 4 * x;
    dst += 2 * x;
    for (; x + 4 <= width; x += 4, src += 16, dst += 8)
        Store<ULONGLONG>(dst, Reduced(src) | static_cast<ULONGLONG>(Reduced(src + 4)) << 16 |
                                  static_cast<ULONGLONG>(Reduced(src + 8)) << 32 |
                                  static_cast<ULONGLONG>(Reduced(src + 12)) << 48);
    for (; x < width; ++x, src += 4, dst += 2)
        StoreWord(dst, Reduced(src));
}

void Row24To32(const BYTE* src, BYTE* dst, int width) {
    int x = 0;
    // A 4-byte load takes the next pixel's first byte too: not for the last pixel of the row.
    for (; x + 1 < width; ++x, src += 3, dst += 4)
        Store<DWORD>(dst, Load<DWORD>(src) & 0xFFFFFF);
    for (; x < width; ++x, src += 3, dst += 4)
        Store<DWORD>(dst, Load3(src));
}

void Row32To24(const BYTE* src, BYTE* dst, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, src += 16, dst += 12)
        Store3x4(dst, Load<DWORD>(src), Load<DWORD>(src + 4), Load<DWORD>(src + 8), Load<DWORD>(src + 12));
    for (; x < width; ++x, src += 4, dst += 3)
        Store3(dst, Load<DWORD>(src));
}

struct OfferedPair {
    int sourceBits;
    int targetBits;
    RowConverter convertRow;
};

// The conversions that CanConvert offers, each with its row loop.
constexpr OfferedPair kOfferedPairs[] = {
    {1, 4, Row1To4},     {1, 8, Row1To8},     {4, 8, Row4To8},     {16, 24, Row16To24}, {16, 32, Row16To32},
    {24, 16, Row24To16}, {24, 32, Row24To32}, {32, 16, Row32To16}, {32, 24, Row32To24},
};

// Pixel by pixel through the reading operations, for the pairs that are not offered.
void ConvertPixels(const CDib* pSrc, CDib* pDst, int targetBits, int width, int height) {
    for (int y = height - 1; y >= 0; --y) {
        BYTE* row = pDst->m_rows[y];
        for (int x = width - 1; x >= 0; --x) {
            switch (targetBits) {
            case 4: {
                const BYTE i = pSrc->GetPixelIndex(x, y);
                BYTE& b = row[x / 2];
                b = static_cast<BYTE>(x % 2 == 0 ? (i << 4) | (b & 0x0F) : (b & 0xF0) | (i & 0x0F));
                break;
            }
            case 8:
                row[x] = pSrc->GetPixelIndex(x, y);
                break;
            case 16: {
                const RGBQUAD c = pSrc->GetPixelColor(x, y);
                const BYTE bgr[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
                StoreWord(row + 2 * x, Reduced(bgr));
                break;
            }
            case 24: {
                const RGBQUAD c = pSrc->GetPixelColor(x, y);
                row[3 * x] = c.rgbBlue;
                row[3 * x + 1] = c.rgbGreen;
                row[3 * x + 2] = c.rgbRed;
                break;
            }
            case 32: {
                const RGBQUAD c = pSrc->GetPixelColor(x, y);
                std::memcpy(row + 4 * x, &c, 4);
                break;
            }
            }
        }
    }
}

// The frame that every routine but ConvertTo1Bpp shares.
void Convert(CDib* pSrc, CDib* pDst, int targetBits) {
    // Create would release the source's storage before a pixel was read.
    if (pSrc == pDst)
        return;
    CWaitCursor wait;
    const int width = pSrc->GetWidth();
    const int height = pSrc->GetHeight();
    pDst->Create(width, height, targetBits, pSrc->GetNumColors());
    CopyColorTable(pSrc, pDst);

    const RowConverter convertRow = FindRowConverter(pSrc->GetBitCount(), targetBits);
    if (convertRow == nullptr) {
        ConvertPixels(pSrc, pDst, targetBits, width, height);
        return;
    }
    for (int y = height - 1; y >= 0; --y)
        convertRow(pSrc->m_rows[y], pDst->m_rows[y], width);
}

} // namespace

RowConverter FindRowConverter(int sourceBits, int targetBits) {
    for (const OfferedPair& pair : kOfferedPairs)
        if (pair.sourceBits == sourceBits && pair.targetBits == targetBits)
            return pair.convertRow;
    return nullptr;
}

BOOL CanConvert(CDib* pDib, int nBitCount) {
    return FindRowConverter(pDib->GetBitCount(), nBitCount) != nullptr ? TRUE : FALSE;
}

void CopyColorTable(CDib* pSrc, CDib* pDst) {
    CRgbQuadArray colors;
    pSrc->GetColorTable(0, pSrc->GetNumColors(), colors);
    pDst->SetColorTable(0, pDst->GetNumColors(), colors);
}

void ConvertTo1Bpp(CDib* /*pSrc*/, CDib* /*pDst*/) {
    // No depth converts to 1 bpp: the target stays as it was passed in.
}

void ConvertTo4Bpp(CDib* pSrc, CDib* pDst) {
    Convert(pSrc, pDst, 4);
}

void ConvertTo8Bpp(CDib* pSrc, CDib* pDst) {
    Convert(pSrc, pDst, 8);
}

void ConvertTo16Bpp(CDib* pSrc, CDib* pDst) {
    Convert(pSrc, pDst, 16);
}

void ConvertTo24Bpp(CDib* pSrc, CDib* pDst) {
    Convert(pSrc, pDst, 24);
}

void ConvertTo32Bpp(CDib* pSrc, CDib* pDst) {
    Convert(pSrc, pDst, 32);
}
