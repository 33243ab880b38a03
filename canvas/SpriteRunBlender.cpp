#include "canvas/SpriteRunBlender.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{

// Blends one premultiplied colour over `count` pixels of an RGB line whose
// pixels lie three bytes apart, exactly as PixelRGB::blend does pixel by
// pixel: each component becomes min (255, colour + component * (256 - alpha) / 256).
void blendRepeatedOverPackedRGB (juce::uint8* line, int count, juce::PixelARGB colour)
{
    const auto keep = (juce::uint32) (0x100 - colour.getAlpha());
    juce::PixelRGB pixel;
    pixel.set (colour);
    juce::uint8 c[3];
    std::memcpy (c, &pixel, 3);

    int i = 0;

#if defined(__SSE2__)
    const auto bytes = 3 * count;

    if (bytes >= 16)
    {
        // Sixteen bytes at a time; the colour's components take three phases
        // across three registers, one after the other.
        const __m128i colours[3] = { _mm_setr_epi8 ((char) c[0], (char) c[1], (char) c[2], (char) c[0], (char) c[1], (char) c[2],
                                                    (char) c[0], (char) c[1], (char) c[2], (char) c[0], (char) c[1], (char) c[2],
                                                    (char) c[0], (char) c[1], (char) c[2], (char) c[0]),
                                     _mm_setr_epi8 ((char) c[1], (char) c[2], (char) c[0], (char) c[1], (char) c[2], (char) c[0],
                                                    (char) c[1], (char) c[2], (char) c[0], (char) c[1], (char) c[2], (char) c[0],
                                                    (char) c[1], (char) c[2], (char) c[0], (char) c[1]),
                                     _mm_setr_epi8 ((char) c[2], (char) c[0], (char) c[1], (char) c[2], (char) c[0], (char) c[1],
                                                    (char) c[2], (char) c[0], (char) c[1], (char) c[2], (char) c[0], (char) c[1],
                                                    (char) c[2], (char) c[0], (char) c[1], (char) c[2]) };
        const auto factor = _mm_set1_epi16 ((short) keep);
        const auto zero = _mm_setzero_si128();

        for (int phase = 0; i + 16 <= bytes; i += 16, phase = phase == 2 ? 0 : phase + 1)
        {
            auto* at = (__m128i*) (line + i);
            const auto dest = _mm_loadu_si128 (at);
            const auto low = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (dest, zero), factor), 8);
            const auto high = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (dest, zero), factor), 8);
            _mm_storeu_si128 (at, _mm_adds_epu8 (_mm_packus_epi16 (low, high), colours[phase]));
        }

        for (; i < bytes; ++i)
            line[i] = (juce::uint8) juce::jmin (255u, (juce::uint32) c[i % 3] + ((line[i] * keep) >> 8));
        return;
    }
#endif

    for (auto* p = line; i < count; ++i, p += 3)
        for (int k = 0; k < 3; ++k)
            p[k] = (juce::uint8) juce::jmin (255u, (juce::uint32) c[k] + ((p[k] * keep) >> 8));
}

void blendPixelsOverPackedRGB (juce::uint8* line, const juce::PixelARGB* source, int count)
{
    for (int i = 0; i < count; ++i)
        reinterpret_cast<juce::PixelRGB*> (line + 3 * i)->blend (source[i]);
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// With SSSE3 and SSE4.1, which nearly every x86 processor in use has, four
// pixels are blended at a time, with the same arithmetic as PixelRGB::blend;
// older processors take the plain loops above. This needs a kept pixel's
// colour bytes in the same order as a frame pixel's, alpha last.
#define OSKRA_SPRITE_BLEND_SSE41 1
constexpr bool componentsAlign = juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1 && juce::PixelARGB::indexR == 2
                                 && juce::PixelARGB::indexA == 3 && juce::PixelRGB::indexB == 0 && juce::PixelRGB::indexG == 1
                                 && juce::PixelRGB::indexR == 2;

bool canBlendFourAtATime()
{
    static const bool can = componentsAlign && __builtin_cpu_supports ("ssse3") && __builtin_cpu_supports ("sse4.1");
    return can;
}

// The first n of four pixels; the rest made fully transparent, which blends to no change.
__attribute__ ((target ("ssse3,sse4.1"))) inline __m128i firstPixels (__m128i pixels, int n)
{
    return _mm_and_si128 (pixels, _mm_cmpgt_epi32 (_mm_set1_epi32 (n), _mm_setr_epi32 (0, 1, 2, 3)));
}

// Blends four premultiplied ARGB pixels over the four packed RGB pixels (twelve bytes) at `line`.
__attribute__ ((target ("ssse3,sse4.1"))) inline void blendFour (juce::uint8* line, __m128i source)
{
    const auto zero = _mm_setzero_si128();
    int last;
    std::memcpy (&last, line + 8, 4);
    const auto dest = _mm_insert_epi32 (_mm_loadl_epi64 ((const __m128i*) line), last, 2);
    const auto spread = _mm_shuffle_epi8 (dest, _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    const auto full = _mm_set1_epi16 (0x100);
    const auto keepLow =
        _mm_sub_epi16 (full, _mm_shuffle_epi8 (source, _mm_setr_epi8 (3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1)));
    const auto keepHigh = _mm_sub_epi16 (
        full, _mm_shuffle_epi8 (source, _mm_setr_epi8 (11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1)));
    const auto low = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (spread, zero), keepLow), 8);
    const auto high = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (spread, zero), keepHigh), 8);
    const auto sum = _mm_adds_epu8 (_mm_packus_epi16 (low, high), source);
    const auto packed = _mm_shuffle_epi8 (sum, _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    _mm_storel_epi64 ((__m128i*) line, packed);
    last = _mm_extract_epi32 (packed, 2);
    std::memcpy (line + 8, &last, 4);
}

// `room` is the number of pixels from `line` to the row's end, and the
// source may be read up to three pixels past `count`.
__attribute__ ((target ("ssse3,sse4.1"))) void blendPixelsFourAtATime (juce::uint8* line, const juce::PixelARGB* source,
                                                                       int count, int room)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        blendFour (line + 3 * i, _mm_loadu_si128 ((const __m128i*) (source + i)));

    if (i == count)
        return;

    // The last few, as four with the ones past the run left unchanged, where the row has room.
    if (i + 4 <= room)
        return blendFour (line + 3 * i, firstPixels (_mm_loadu_si128 ((const __m128i*) (source + i)), count - i));

    blendPixelsOverPackedRGB (line + 3 * i, source + i, count - i);
}

__attribute__ ((target ("ssse3,sse4.1"))) void blendRepeatedFourAtATime (juce::uint8* line, int count, int room,
                                                                         juce::PixelARGB colour)
{
    const auto source = _mm_set1_epi32 ((int) colour.getNativeARGB());
    int i = 0;

    if (count >= 16)
    {
        // Sixteen pixels (48 bytes, three registers) at a time, so that each
        // register meets the colour's components in the same order every time.
        const __m128i colours[3] = { _mm_shuffle_epi8 (source, _mm_setr_epi8 (0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0)),
                                     _mm_shuffle_epi8 (source, _mm_setr_epi8 (1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1)),
                                     _mm_shuffle_epi8 (source, _mm_setr_epi8 (2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2)) };
        const auto factor = _mm_set1_epi16 ((short) (0x100 - colour.getAlpha()));
        const auto zero = _mm_setzero_si128();

        for (; i + 16 <= count; i += 16)
            for (int k = 0; k < 3; ++k)
            {
                auto* at = (__m128i*) (line + 3 * i + 16 * k);
                const auto dest = _mm_loadu_si128 (at);
                const auto low = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (dest, zero), factor), 8);
                const auto high = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (dest, zero), factor), 8);
                _mm_storeu_si128 (at, _mm_adds_epu8 (_mm_packus_epi16 (low, high), colours[k]));
            }
    }

    for (; i + 4 <= count; i += 4)
        blendFour (line + 3 * i, source);

    if (i == count)
        return;

    if (i + 4 <= room)
        return blendFour (line + 3 * i, firstPixels (source, count - i));

    for (; i < count; ++i)
        reinterpret_cast<juce::PixelRGB*> (line + 3 * i)->blend (colour);
}
#endif

// Blends runs [begin, end) of a picture anchored at `anchor` into the rows
// of a frame, within `area`, with the kernels of `Blend` for packed RGB pixels.
template <typename Blend>
[[gnu::always_inline]] inline void blendRuns (const SpriteRunBlender::Run* begin, const SpriteRunBlender::Run* end, const juce::PixelARGB* pixels,
                                              const juce::Image::BitmapData& data, juce::Point<int> anchor,
                                              juce::Rectangle<int> area)
{
    const auto packed = data.pixelStride == 3;

    for (const auto* run = begin; run != end; ++run)
    {
        // The part of the run inside the area drawn.
        const auto x0 = anchor.x + run->x;
        const auto from = juce::jmax (0, area.getX() - x0);
        const auto to = juce::jmin ((int) run->count, area.getRight() - x0);
        if (from >= to)
            continue;

        const auto* source = pixels + run->first;
        auto* line = data.getLinePointer (anchor.y + run->y);

        if (run->repeated)
        {
            // A fully transparent colour changes nothing.
            if (source->getAlpha() == 0)
                continue;

            if (packed)
            {
                Blend::repeated (line + (x0 + from) * 3, to - from, data.width - (x0 + from), *source);
                continue;
            }

            for (int i = from; i < to; ++i)
                reinterpret_cast<juce::PixelRGB*> (line + (x0 + i) * data.pixelStride)->blend (*source);
            continue;
        }

        if (packed)
        {
            Blend::pixels (line + (x0 + from) * 3, source + from, to - from, data.width - (x0 + from));
            continue;
        }

        for (int i = from; i < to; ++i)
            reinterpret_cast<juce::PixelRGB*> (line + (x0 + i) * data.pixelStride)->blend (source[i]);
    }
}

struct PlainBlend
{
    static void repeated (juce::uint8* line, int count, int, juce::PixelARGB colour)
    {
        blendRepeatedOverPackedRGB (line, count, colour);
    }
    static void pixels (juce::uint8* line, const juce::PixelARGB* source, int count, int)
    {
        blendPixelsOverPackedRGB (line, source, count);
    }
};

void blendRunsPlain (const SpriteRunBlender::Run* begin, const SpriteRunBlender::Run* end, const juce::PixelARGB* pixels, const juce::Image::BitmapData& data,
                     juce::Point<int> anchor, juce::Rectangle<int> area)
{
    blendRuns<PlainBlend> (begin, end, pixels, data, anchor, area);
}

#if OSKRA_SPRITE_BLEND_SSE41
struct FourAtATimeBlend
{
    __attribute__ ((target ("ssse3,sse4.1"))) static void repeated (juce::uint8* line, int count, int room,
                                                                    juce::PixelARGB colour)
    {
        blendRepeatedFourAtATime (line, count, room, colour);
    }
    __attribute__ ((target ("ssse3,sse4.1"))) static void pixels (juce::uint8* line, const juce::PixelARGB* source, int count,
                                                                  int room)
    {
        blendPixelsFourAtATime (line, source, count, room);
    }
};

__attribute__ ((target ("ssse3,sse4.1"))) void
    blendRunsFourAtATime (const SpriteRunBlender::Run* begin, const SpriteRunBlender::Run* end, const juce::PixelARGB* pixels,
                          const juce::Image::BitmapData& data, juce::Point<int> anchor, juce::Rectangle<int> area)
{
    blendRuns<FourAtATimeBlend> (begin, end, pixels, data, anchor, area);
}
#endif
} // namespace

void SpriteRunBlender::blend (const Run* begin, const Run* end, const juce::PixelARGB* pixels,
                              const juce::Image::BitmapData& data, juce::Point<int> anchor, juce::Rectangle<int> area)
{
#if OSKRA_SPRITE_BLEND_SSE41
    if (canBlendFourAtATime())
        return blendRunsFourAtATime (begin, end, pixels, data, anchor, area);
#endif
    blendRunsPlain (begin, end, pixels, data, anchor, area);
}
