#include "canvas/CanvasSpriteCache.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// A repeated colour is kept as one pixel when it covers at least this many.
constexpr int shortestRepeat = 16;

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
        const __m128i colours[3] = {
            _mm_setr_epi8 ((char) c[0], (char) c[1], (char) c[2], (char) c[0], (char) c[1], (char) c[2], (char) c[0],
                           (char) c[1], (char) c[2], (char) c[0], (char) c[1], (char) c[2], (char) c[0], (char) c[1],
                           (char) c[2], (char) c[0]),
            _mm_setr_epi8 ((char) c[1], (char) c[2], (char) c[0], (char) c[1], (char) c[2], (char) c[0], (char) c[1],
                           (char) c[2], (char) c[0], (char) c[1], (char) c[2], (char) c[0], (char) c[1], (char) c[2],
                           (char) c[0], (char) c[1]),
            _mm_setr_epi8 ((char) c[2], (char) c[0], (char) c[1], (char) c[2], (char) c[0], (char) c[1], (char) c[2],
                           (char) c[0], (char) c[1], (char) c[2], (char) c[0], (char) c[1], (char) c[2], (char) c[0],
                           (char) c[1], (char) c[2])
        };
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
} // namespace

size_t CanvasSpriteCache::KeyHash::operator() (const Key& key) const noexcept
{
    auto hash = (size_t) key.kind;
    for (const auto value : { (size_t) key.colour, (size_t) key.a, (size_t) key.b, (size_t) key.c, (size_t) key.shape,
                              (size_t) key.text.hashCode64() })
        hash = hash * 1000003u ^ value;
    return hash;
}

CanvasSpriteCache::CanvasSpriteCache (size_t budgetBytes)
    : budget (budgetBytes)
{
}

void CanvasSpriteCache::beginFrame (juce::Image* frameImage, juce::Rectangle<int> area)
{
    ++frame;
    target.reset();

    if (frameImage != nullptr && frameImage->isValid() && frameImage->getFormat() == juce::Image::RGB)
    {
        target.emplace (*frameImage, juce::Image::BitmapData::readWrite);
        const juce::Rectangle<int> whole (0, 0, target->width, target->height);
        targetArea = area.isEmpty() ? whole : area.getIntersection (whole);
    }

    if (!std::exchange (refused, false) && bytes <= budget)
        return;

    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->second.lastUsed + 1 < frame)
        {
            bytes -= it->second.bytes;
            it = entries.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void CanvasSpriteCache::endFrame() { target.reset(); }

const CanvasSpriteCache::Sprite* CanvasSpriteCache::find (const Key& key)
{
    const auto found = entries.find (key);
    if (found == entries.end())
        return nullptr;

    found->second.lastUsed = frame;
    return &found->second;
}

bool CanvasSpriteCache::canKeep (juce::Rectangle<int> extent) const noexcept
{
    // A picture is counted at its whole area until its visible runs are known.
    return extent.getWidth() > 0 && extent.getHeight() > 0 && extent.getWidth() <= largestSide
           && extent.getHeight() <= largestSide
           && bytes + (size_t) extent.getWidth() * (size_t) extent.getHeight() * sizeof (juce::PixelARGB) <= budget;
}

const CanvasSpriteCache::Sprite& CanvasSpriteCache::keep (const Key& key, const juce::Image& image, juce::Point<int> origin)
{
    // Transparent gaps at least this wide split a row into two runs.
    constexpr int smallestGap = 8;

    Sprite sprite;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto width = image.getWidth();

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
        int x = 0;

        while (x < width)
        {
            while (x < width && line[x].getAlpha() == 0)
                ++x;
            if (x == width)
                break;

            // The run goes on until a wide enough gap or the row's end.
            const auto start = x;
            auto end = x;
            for (int gap = 0; x < width && gap < smallestGap; ++x)
            {
                if (line[x].getAlpha() == 0)
                    ++gap;
                else
                    gap = 0, end = x + 1;
            }

            addRuns (sprite, line, start, end, origin.translated (0, y));
            x = end;
        }
    }

    sprite.pixels.shrink_to_fit();
    sprite.runs.shrink_to_fit();
    sprite.bytes = sprite.pixels.size() * sizeof (juce::PixelARGB) + sprite.runs.size() * sizeof (Run);
    sprite.lastUsed = frame;
    bytes += sprite.bytes;
    return entries[key] = std::move (sprite);
}

void CanvasSpriteCache::addRuns (Sprite& sprite, const juce::PixelARGB* line, int start, int end, juce::Point<int> origin)
{
    // Splits the visible run into stretches of one repeated colour and
    // stretches of pixels kept one by one.
    auto literalStart = start;

    const auto addLiteral = [&] (int from, int to)
    {
        if (from < to)
        {
            sprite.runs.push_back ({ origin.x + from, origin.y, to - from, (juce::uint32) sprite.pixels.size(), false });
            sprite.pixels.insert (sprite.pixels.end(), line + from, line + to);
        }
    };

    for (int x = start; x < end;)
    {
        auto repeatEnd = x + 1;
        while (repeatEnd < end && line[repeatEnd].getNativeARGB() == line[x].getNativeARGB())
            ++repeatEnd;

        if (repeatEnd - x >= shortestRepeat)
        {
            addLiteral (literalStart, x);
            sprite.runs.push_back ({ origin.x + x, origin.y, repeatEnd - x, (juce::uint32) sprite.pixels.size(), true });
            sprite.pixels.push_back (line[x]);
            literalStart = repeatEnd;
        }

        x = repeatEnd;
    }

    addLiteral (literalStart, end);
}

void CanvasSpriteCache::blend (const Sprite& sprite, juce::Point<int> anchor)
{
    auto& data = *target;
    const auto packed = data.pixelStride == 3;

    for (const auto& run : sprite.runs)
    {
        const auto y = anchor.y + run.y;
        if (y < targetArea.getY() || y >= targetArea.getBottom())
            continue;

        // The part of the run inside the area drawn.
        const auto x0 = anchor.x + run.x;
        const auto from = juce::jmax (0, targetArea.getX() - x0);
        const auto to = juce::jmin (run.count, targetArea.getRight() - x0);
        if (from >= to)
            continue;

        const auto* source = sprite.pixels.data() + run.first;
        auto* line = data.getLinePointer (y);

        if (run.repeated)
        {
            // A fully transparent colour changes nothing.
            if (source->getAlpha() == 0)
                continue;

            if (packed)
            {
                blendRepeatedOverPackedRGB (line + (x0 + from) * 3, to - from, *source);
                continue;
            }

            for (int i = from; i < to; ++i)
                reinterpret_cast<juce::PixelRGB*> (line + (x0 + i) * data.pixelStride)->blend (*source);
            continue;
        }

        for (int i = from; i < to; ++i)
            reinterpret_cast<juce::PixelRGB*> (line + (x0 + i) * data.pixelStride)->blend (source[i]);
    }
}
