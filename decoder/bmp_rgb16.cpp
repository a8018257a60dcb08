// 16-bit pixels whose channels have at most 8 bits each (5-6-5, 5-5-5 with alpha, 4-4-4-4 and
// their kin) to 24 or 32 bpp, sixteen at a time on processors with AVX2 (found at run time). Each
// channel's round(v x 255 / (2^n - 1)) is an exact multiply, add and shift in 16 bits; the last
// pixels of a row take the same arithmetic one at a time. Other processors, and wider channels, go
// through the table of every 16-bit value in bmp_pixels.cpp.
#include "decoder/bmp_plan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace bmpdecode {
namespace {

// For n bits (index n - 1): round(v x 255 / (2^n - 1)) == (v x kMul + kAdd) >> kShift for every v,
// and v x kMul + kAdd stays below 2^16.
constexpr int kShift = 6;
constexpr uint16_t kMul[8] = {16257, 5419, 2330, 1084, 527, 259, 129, 64};
constexpr uint16_t kAdd[8] = {63, 63, 36, 60, 23, 33, 0, 0};

constexpr bool ExactForEveryValue() {
    for (int bits = 1; bits <= 8; ++bits) {
        const uint32_t max = (uint32_t{1} << bits) - 1;
        for (uint32_t v = 0; v <= max; ++v) {
            const uint32_t sum = v * kMul[bits - 1] + kAdd[bits - 1];
            if (sum > 0xFFFF || sum >> kShift != ScaleTo8(v, max))
                return false;
        }
    }
    return true;
}
static_assert(ExactForEveryValue());

inline uint32_t Scaled(uint32_t pixel, const Rgb16Channel& c) {
    return (((pixel >> c.shift) & c.max) * c.mul + c.add) >> kShift;
}

// Blue, green, red and alpha in the order of the output's bytes.
inline uint32_t Pixel(const uint8_t* in, const Rgb16& k) {
    const uint32_t pixel = uint32_t{in[0]} | uint32_t{in[1]} << 8;
    return Scaled(pixel, k.channel[0]) | Scaled(pixel, k.channel[1]) << 8 |
           Scaled(pixel, k.channel[2]) << 16 | Scaled(pixel, k.channel[3]) << 24;
}

template <int kOutBytes>
void PixelsOneByOne(const uint8_t* in, uint8_t* out, int64_t from, int64_t width, const Rgb16& k) {
    for (int64_t x = from; x < width; ++x) {
        const uint32_t v = Pixel(in + 2 * x, k);
        for (int c = 0; c < kOutBytes; ++c)
            out[kOutBytes * x + c] = static_cast<uint8_t>(v >> (8 * c));
    }
}

#if defined(__x86_64__)
// Sixteen pixels at a time in AVX2's 256-bit registers, on the processors that have it.
#define PIXMORA_AVX2 __attribute__((target("avx2")))

PIXMORA_AVX2 __m256i Scaled(__m256i pixels, const Rgb16Channel& c) {
    const __m256i v = _mm256_and_si256(_mm256_srl_epi16(pixels, _mm_cvtsi32_si128(c.shift)),
                                       _mm256_set1_epi16(static_cast<short>(c.max)));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(static_cast<short>(c.mul))),
                         _mm256_set1_epi16(static_cast<short>(c.add))),
        kShift);
}

template <int kOutBytes>
PIXMORA_AVX2 void Row(const uint8_t* in, uint8_t* out, int64_t width, const Rgb16& k) {
    // Each 16-byte store of three-byte pixels ends in four bytes of the next two pixels, which are
    // written after it: two pixels must follow the sixteen.
    constexpr int64_t kFollowing = kOutBytes == 3 ? 2 : 0;
    const __m128i to24 = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i to24Both = _mm256_broadcastsi128_si256(to24);
    int64_t x = 0;
    for (; x + 16 + kFollowing <= width; x += 16) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * x));
        const __m256i blueGreen =
            _mm256_or_si256(Scaled(pixels, k.channel[0]), _mm256_slli_epi16(Scaled(pixels, k.channel[1]), 8));
        __m256i redAlpha = Scaled(pixels, k.channel[2]);
        if constexpr (kOutBytes == 4)
            redAlpha = _mm256_or_si256(redAlpha, _mm256_slli_epi16(Scaled(pixels, k.channel[3]), 8));
        // Within each 128-bit half: pixels 0-3 and 8-11 in low, 4-7 and 12-15 in high.
        const __m256i low = _mm256_unpacklo_epi16(blueGreen, redAlpha);
        const __m256i high = _mm256_unpackhi_epi16(blueGreen, redAlpha);
        uint8_t* o = out + kOutBytes * x;
        if constexpr (kOutBytes == 4) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32),
                                _mm256_permute2x128_si256(low, high, 0x31));
        } else {
            const __m256i low24 = _mm256_shuffle_epi8(low, to24Both);
            const __m256i high24 = _mm256_shuffle_epi8(high, to24Both);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(low24));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm256_castsi256_si128(high24));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24), _mm256_extracti128_si256(low24, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 36), _mm256_extracti128_si256(high24, 1));
        }
    }
    PixelsOneByOne<kOutBytes>(in, out, x, width, k);
}

// One pixel at a time, the table of every value is faster than this arithmetic: only processors
// that do sixteen at once take this way.
bool HasVectors() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
constexpr bool HasVectors() {
    return false;
}

template <int kOutBytes>
void Row(const uint8_t* in, uint8_t* out, int64_t width, const Rgb16& k) {
    PixelsOneByOne<kOutBytes>(in, out, 0, width, k);
}
#endif

} // namespace

bool MakeRgb16(const Plan& plan, Rgb16& rgb16) {
    if (!HasVectors())
        return false;
    const Channel* order[4] = {&plan.blue, &plan.green, &plan.red, &plan.alpha};
    for (int c = 0; c < 4; ++c) {
        const Channel& channel = *order[c];
        if (channel.bits > 8)
            return false;
        // An absent channel reads as 0: nothing of the pixel, times nothing.
        rgb16.channel[c] = {};
        if (channel.bits != 0)
            rgb16.channel[c] = {static_cast<uint16_t>(channel.shift),
                                static_cast<uint16_t>((1u << channel.bits) - 1), kMul[channel.bits - 1],
                                kAdd[channel.bits - 1]};
    }
    return true;
}

void DecodeRgb16Row(const uint8_t* in, uint8_t* out, int64_t width, int outBytes, const Rgb16& rgb16) {
    if (outBytes == 4)
        Row<4>(in, out, width, rgb16);
    else
        Row<3>(in, out, width, rgb16);
}

} // namespace bmpdecode
