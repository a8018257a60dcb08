#include "platform/win32/clipboard_png.h"

#include "platform/win32/clipboard_bmp.h"
#include "platform/win32/dib_layout.h"
#include "platform/win32/dib_pixels.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace pixmora {

// libpng reports errors by longjmp. Each function below that calls setjmp holds no object with a
// destructor, and the callbacks that libpng calls finish whatever they hold before they call
// png_error, so a jump never skips a destructor; what outlives a jump is kept in the callers.

namespace {

using Pixel = DibPixels::Pixel;

// Where libpng's last error message is kept for the reason of a refusal.
struct ErrorText {
    char text[128] = "";
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    if (auto* error = static_cast<ErrorText*>(png_get_error_ptr(png)))
        std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (an unknown profile, a misplaced chunk) do not change the pixels.
void OnWarning(png_structp, png_const_charp) {
}

// libpng's read or write struct with its info struct, destroyed together; Info() is null when
// either could not be made.
template <bool kWrite>
class PngStructs {
public:
    explicit PngStructs(ErrorText& error) {
        if constexpr (kWrite)
            m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
        else
            m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
        if (m_png != nullptr)
            m_info = png_create_info_struct(m_png);
    }
    ~PngStructs() {
        if constexpr (kWrite)
            png_destroy_write_struct(&m_png, &m_info);
        else
            png_destroy_read_struct(&m_png, &m_info, nullptr);
    }
    PngStructs(const PngStructs&) = delete;
    PngStructs& operator=(const PngStructs&) = delete;

    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// ---- writing

// A fast setting: on a photograph of 12 million pixels it writes three and a half times as fast as
// zlib's default level (1 s against 3.5 s) for a file 2 per cent larger (bench/clipboard_png_bench).
constexpr int kCompressionLevel = 3;

struct WriteState {
    ErrorText error;
    const PngOutput* output = nullptr;
};

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
    const auto* state = static_cast<const WriteState*>(png_get_io_ptr(png));
    if (!(*state->output)(data, length))
        png_error(png, "the output was refused");
}

void OnFlush(png_structp) {
}

// The rows, each read into `row` as the screen shows it. Surface pixels lie in memory as blue,
// green, red and a filler byte, which libpng turns round and drops.
bool WriteRows(png_structp png, png_infop info, const DibPixels& pixels, Pixel* row) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kCompressionLevel);
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (LONGLONG y = 0; y < pixels.height; ++y) {
        pixels.ReadRun(y, 0, pixels.width, row);
        png_write_row(png, reinterpret_cast<png_bytep>(row));
    }
    png_write_end(png, nullptr);
    return true;
}

// ---- reading

enum class Refusal { kNone, kNotPng, kTooLarge, kTooShort, kEnded, kDamaged, kMemory };

struct ReadState {
    ErrorText error;
    const BYTE* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    Refusal refusal = Refusal::kNone;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    HGLOBAL hDib = NULL; // made once the size is known, locked while rows are decoded into it
    BYTE* block = nullptr;
};

void OnRead(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (length > state->size - state->offset) {
        state->refusal = Refusal::kEnded;
        png_error(png, "the data ends early");
    }
    std::memcpy(out, state->data + state->offset, length);
    state->offset += length;
}

// Deflate codes at most 258 bytes in 2 bits: no file holds more than 1032 times its own size of
// compressed data.
constexpr LONGLONG kMaxInflation = 1032;

// The channels of each colour type; 0 for a type that PNG does not know.
int Channels(BYTE colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 0;
    }
}

// The size that the header chunk, which comes first, states: refused before any other chunk is
// read, as is a picture whose rows, filter bytes included, the rest of the file could not hold even
// at deflate's densest, so that a small file never costs a large block.
bool StatedSizeFits(ReadState& state) {
    constexpr std::size_t kEnd = 8 + 8 + 13;
    const BYTE* ihdr = state.data + 16;
    if (state.size < kEnd || std::memcmp(state.data + 12, "IHDR", 4) != 0)
        return true; // libpng names the fault
    auto number = [](const BYTE* p) {
        return static_cast<png_uint_32>(p[0]) << 24 | static_cast<png_uint_32>(p[1]) << 16 |
               static_cast<png_uint_32>(p[2]) << 8 | p[3];
    };
    state.width = number(ihdr);
    state.height = number(ihdr + 4);
    DibLayout layout;
    if (!CalcDibLayout(state.width, state.height, 24, 0, sizeof(BITMAPINFOHEADER), layout)) {
        state.refusal = Refusal::kTooLarge;
        return false;
    }
    // The picture fits a DIB here and a pixel states at most 4 x 255 bits: nothing overflows.
    const LONGLONG bitsPerPixel = static_cast<LONGLONG>(ihdr[8]) * Channels(ihdr[9]);
    const LONGLONG rows = static_cast<LONGLONG>(state.height) * (1 + (state.width * bitsPerPixel + 7) / 8);
    if (bitsPerPixel > 0 && rows > kMaxInflation * static_cast<LONGLONG>(state.size - kEnd)) {
        state.refusal = Refusal::kTooShort;
        return false;
    }
    return true;
}

// Decodes the header, then, if the picture fits a DIB, every row straight into its place in a new
// block (the bottom line first), pass after pass for interlaced files.
bool ReadRows(png_structp png, png_infop info, ReadState& state) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The size the file states is judged by the model's limits below, not by libpng's defaults.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    state.width = png_get_image_width(png, info);
    state.height = png_get_image_height(png, info);
    const png_byte colorType = png_get_color_type(png, info);
    const bool alpha =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const WORD bitCount = alpha ? 32 : 24;
    DibLayout layout;
    if (!CalcDibLayout(state.width, state.height, bitCount, 0, sizeof(BITMAPINFOHEADER), layout)) {
        state.refusal = Refusal::kTooLarge;
        return false;
    }

    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(state.width) * (bitCount / 8)) {
        state.refusal = Refusal::kDamaged;
        return false;
    }

    state.hDib = AllocPackedDib(state.width, state.height, bitCount);
    if (state.hDib == NULL) {
        state.refusal = Refusal::kMemory;
        return false;
    }
    state.block = static_cast<BYTE*>(GlobalLock(state.hDib));
    if (state.block == nullptr) {
        state.refusal = Refusal::kMemory;
        return false;
    }
    BYTE* rows = state.block + sizeof(BITMAPINFOHEADER);
    const std::size_t line = static_cast<std::size_t>(layout.bytesPerLine);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < state.height; ++y)
            png_read_row(png, rows + (state.height - 1 - y) * line, nullptr);
    }
    return true;
}

std::string Reason(const ReadState& state) {
    char text[256];
    switch (state.refusal) {
    case Refusal::kNotPng:
        return "Can not read the PNG image: it is not a PNG file";
    case Refusal::kTooLarge:
        if (state.height > static_cast<png_uint_32>(kMaxDibHeight))
            std::snprintf(text, sizeof text,
                          "Can not read a PNG image of %u rows: at most %lld rows are supported",
                          state.height, static_cast<long long>(kMaxDibHeight));
        else
            std::snprintf(text, sizeof text,
                          "Can not read a PNG image of %u x %u pixels: its pixel data would exceed %s",
                          state.width, state.height, bmpdecode::MaxBytesText().c_str());
        return text;
    case Refusal::kTooShort:
        std::snprintf(
            text, sizeof text,
            "Can not read a PNG image of %u x %u pixels from %zu bytes: they are too few to hold it",
            state.width, state.height, state.size);
        return text;
    case Refusal::kEnded:
        return "Can not read the PNG image: its data ends early";
    case Refusal::kMemory:
        std::snprintf(text, sizeof text, "Out of memory for a PNG image of %u x %u pixels", state.width,
                      state.height);
        return text;
    case Refusal::kDamaged:
    case Refusal::kNone:
        break;
    }
    if (state.error.text[0] == '\0')
        return "Can not read the PNG image: it is damaged";
    std::snprintf(text, sizeof text, "Can not read the PNG image: it is damaged (%s)", state.error.text);
    return text;
}

} // namespace

BOOL PackedDibToPng(const BYTE* block, std::size_t size, const PngOutput& output) {
    DibPixels pixels;
    if (!PackedDibPixels(block, size, pixels))
        return FALSE;
    try {
        std::vector<Pixel> row(static_cast<std::size_t>(pixels.width));
        WriteState state;
        state.output = &output;
        const PngStructs<true> writer(state.error);
        if (writer.Info() == nullptr)
            return FALSE;
        png_set_write_fn(writer.Png(), &state, OnWrite, OnFlush);
        return WriteRows(writer.Png(), writer.Info(), pixels, row.data());
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

ForeignPngResult PackedDibFromPng(const BYTE* data, std::size_t size) {
    ForeignPngResult result;
    ReadState state;
    state.data = data;
    state.size = size;
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        state.refusal = Refusal::kNotPng;
    } else {
        const PngStructs<false> reader(state.error);
        if (reader.Info() == nullptr) {
            state.refusal = Refusal::kMemory;
        } else {
            png_set_read_fn(reader.Png(), &state, OnRead);
            if (StatedSizeFits(state) && !ReadRows(reader.Png(), reader.Info(), state) &&
                state.refusal == Refusal::kNone)
                state.refusal = Refusal::kDamaged;
        }
    }
    if (state.block != nullptr)
        GlobalUnlock(state.hDib);
    if (state.refusal == Refusal::kNone) {
        result.hDib = state.hDib;
        return result;
    }
    if (state.hDib != NULL)
        GlobalFree(state.hDib);
    result.reason = Reason(state);
    return result;
}

} // namespace pixmora
