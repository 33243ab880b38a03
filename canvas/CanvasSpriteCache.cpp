#include "canvas/CanvasSpriteCache.h"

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

void CanvasSpriteCache::beginFrame (juce::Image* frameImage)
{
    ++frame;
    target.reset();

    if (frameImage != nullptr && frameImage->isValid() && frameImage->getFormat() == juce::Image::RGB)
        target.emplace (*frameImage, juce::Image::BitmapData::readWrite);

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

            sprite.runs.push_back ({ origin.x + start, origin.y + y, end - start, sprite.pixels.size() });
            sprite.pixels.insert (sprite.pixels.end(), line + start, line + end);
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

void CanvasSpriteCache::blend (const Sprite& sprite, juce::Point<int> anchor)
{
    auto& data = *target;

    for (const auto& run : sprite.runs)
    {
        const auto y = anchor.y + run.y;
        if (y < 0 || y >= data.height)
            continue;

        // The part of the run inside the frame.
        const auto x0 = anchor.x + run.x;
        const auto from = juce::jmax (0, -x0);
        const auto to = juce::jmin (run.count, data.width - x0);
        if (from >= to)
            continue;

        const auto* source = sprite.pixels.data() + run.first;
        auto* line = data.getLinePointer (y);
        for (int i = from; i < to; ++i)
            reinterpret_cast<juce::PixelRGB*> (line + (x0 + i) * data.pixelStride)->blend (source[i]);
    }
}
