#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <unordered_map>
#include <vector>

// Pictures the canvas draws many times in every frame (object bodies with
// their glow, halos, path points and lines, name labels), each drawn once
// and then blended into the canvas's frame image at a whole pixel. A kept
// picture holds only the visible runs of its rows, so blending it costs what
// it covers, far less than filling anti-aliased shapes or laying out text
// again. Where a run repeats one colour (the inside of a disc) it keeps that
// colour once and blends it over the whole span at a time, which keeps large
// bodies small in memory and quick to blend.
//
// Pictures are kept within a memory budget. A new picture that does not fit
// is drawn straight onto the frame, as it would be without the cache, and
// the next frame lets go of the pictures unused in the one before.
// Without a frame image (a scaled display) everything is drawn straight
// through the graphics context. Message thread only.
class CanvasSpriteCache
{
public:
    // What a picture shows; equal keys give the same picture.
    struct Key
    {
        int kind = 0;
        juce::uint32 colour = 0;
        int a = 0, b = 0, c = 0;
        juce::String text;
        juce::uint64 shape = 0;

        bool operator== (const Key& other) const noexcept
        {
            return kind == other.kind && colour == other.colour && a == other.a && b == other.b && c == other.c
                   && shape == other.shape && text == other.text;
        }
    };

    static constexpr size_t defaultBudgetBytes = 32 * 1024 * 1024;
    // Pictures wider or taller than this are always drawn straight onto the frame.
    static constexpr int largestSide = 2048;

    explicit CanvasSpriteCache (size_t budgetBytes = defaultBudgetBytes);

    // Starts a frame drawn into `frame` (an RGB software image that the
    // graphics context given to draw() also draws into), or straight through
    // the context when it is null. Kept pictures change only the pixels inside
    // `area` (the whole frame when empty): the context's clip when only part
    // of the frame is drawn again. When the last frame found the budget full,
    // lets go of the pictures it did not use.
    void beginFrame (juce::Image* frame, juce::Rectangle<int> area = {});
    void endFrame();

    // Draws the key's picture with its anchor at the whole pixel nearest to
    // `anchor`. `extent` is the picture's area around its anchor, in whole
    // pixels; `paint (graphics, anchorPoint)` draws the picture around
    // anchorPoint. On a miss the picture is drawn once and kept.
    template <typename Painter>
    void draw (juce::Graphics& g, const Key& key, juce::Point<float> anchor, juce::Rectangle<int> extent, Painter&& paint)
    {
        if (!target.has_value())
        {
            paint (g, anchor);
            return;
        }

        const juce::Point<int> at (juce::roundToInt (anchor.x), juce::roundToInt (anchor.y));

        if (const auto* sprite = find (key))
            return blend (*sprite, at);

        if (!canKeep (extent))
        {
            refused = true;
            paint (g, anchor);
            return;
        }

        juce::Image image (juce::Image::ARGB, extent.getWidth(), extent.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics picture (image);
            paint (picture, juce::Point<float> ((float) -extent.getX(), (float) -extent.getY()));
        }
        blend (keep (key, image, extent.getPosition()), at);
    }

    size_t getBytesKept() const noexcept { return bytes; }
    int getNumKept() const noexcept { return (int) entries.size(); }

private:
    struct KeyHash
    {
        size_t operator() (const Key& key) const noexcept;
    };

    // One visible run of a row: `count` pixels from (x, y), relative to the
    // anchor, either each its own (from pixels[first]) or all pixels[first].
    struct Run
    {
        int x = 0, y = 0, count = 0;
        juce::uint32 first = 0;
        bool repeated = false;
    };

    struct Sprite
    {
        std::vector<Run> runs;
        std::vector<juce::PixelARGB> pixels;
        size_t bytes = 0;
        juce::uint32 lastUsed = 0;
    };

    const Sprite* find (const Key& key);
    bool canKeep (juce::Rectangle<int> extent) const noexcept;
    const Sprite& keep (const Key& key, const juce::Image& image, juce::Point<int> origin);
    void blend (const Sprite& sprite, juce::Point<int> anchor);
    // Keeps the pixels from `start` to `end` of one row of a picture.
    static void addRuns (Sprite& sprite, const juce::PixelARGB* line, int start, int end, juce::Point<int> origin);

    std::unordered_map<Key, Sprite, KeyHash> entries;
    size_t budget = 0, bytes = 0;
    juce::uint32 frame = 1;
    // A picture was drawn without being kept because the budget was full.
    bool refused = false;
    std::optional<juce::Image::BitmapData> target;
    juce::Rectangle<int> targetArea;

    JUCE_DECLARE_NON_COPYABLE (CanvasSpriteCache)
};
