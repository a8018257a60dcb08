#include "dib/convert_reduce.h"

#include "platform/win32/channel_tables.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// (v x 31 + 127) / 255 of g_reduce8To5, with the division as a multiply-high by 0x8081 and a shift
// of 7 more, exact for every dividend below 2^16 and so for every channel value.
constexpr bool kDivisionIsExact = [] {
    for (int v = 0; v < 256; ++v)
        if (((v * 31 + 127) * 0x8081) >> 23 != g_reduce8To5[static_cast<size_t>(v)])
            return false;
    return true;
}();
static_assert(kDivisionIsExact);

#if defined(__x86_64__)
#define PIXMORA_SSSE3 __attribute__((target("ssse3")))

// Eight channel values in 16-bit lanes to their 5-bit reductions.
PIXMORA_SSSE3 __m128i Reduce(__m128i v) {
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(31)), _mm_set1_epi16(127));
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// The byte at each offset of lo (pixels 0 to 3) and hi (pixels 4 to 7) in a 16-bit lane of its own.
PIXMORA_SSSE3 __m128i Channel(__m128i lo, __m128i hi, const char (&fromLo)[4], const char (&fromHi)[4]) {
    const __m128i pickLo = _mm_setr_epi8(fromLo[0], -1, fromLo[1], -1, fromLo[2], -1, fromLo[3], -1, -1, -1,
                                         -1, -1, -1, -1, -1, -1);
    const __m128i pickHi = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, fromHi[0], -1, fromHi[1], -1,
                                         fromHi[2], -1, fromHi[3], -1);
    return _mm_or_si128(_mm_shuffle_epi8(lo, pickLo), _mm_shuffle_epi8(hi, pickHi));
}

PIXMORA_SSSE3 int Reduce8s(const BYTE* src, BYTE* dst, int width, int sourceBytes) {
    // Eight pixels are 24 or 32 bytes: two loads of 16 that end at the eighth pixel's last byte.
    const int step = 8 * sourceBytes;
    const int second = step - 16;
    // Offsets of blue in lo (pixels 0 to 3, from the first byte) and in hi (pixels 4 to 7, from byte
    // `second`); green and red follow.
    const int hiBase = 4 * sourceBytes - second;
    int x = 0;
    for (; x + 8 <= width; x += 8, src += step, dst += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + second));
        __m128i word = _mm_setzero_si128();
        for (int c = 0; c < 3; ++c) {
            const char fromLo[4] = {static_cast<char>(c), static_cast<char>(sourceBytes + c),
                                    static_cast<char>(2 * sourceBytes + c),
                                    static_cast<char>(3 * sourceBytes + c)};
            const char fromHi[4] = {static_cast<char>(hiBase + c),
                                    static_cast<char>(hiBase + sourceBytes + c),
                                    static_cast<char>(hiBase + 2 * sourceBytes + c),
                                    static_cast<char>(hiBase + 3 * sourceBytes + c)};
            word = _mm_or_si128(word, _mm_slli_epi16(Reduce(Channel(lo, hi, fromLo, fromHi)), 5 * c));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), word);
    }
    return x;
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

int ReducePixelsTo16(const BYTE* src, BYTE* dst, int width, int sourceBytes) {
#if defined(__x86_64__)
    if (HasSsse3())
        return Reduce8s(src, dst, width, sourceBytes);
#endif
    static_cast<void>(src);
    static_cast<void>(dst);
    static_cast<void>(width);
    static_cast<void>(sourceBytes);
    return 0;
}
