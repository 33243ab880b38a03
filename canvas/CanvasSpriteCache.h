#pragma once

#include "audio/engine/RenderWorkers.h"
#include "canvas/CanvasShapes.h"
#include "canvas/SpriteRunBlender.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Pictures the canvas draws many times in every frame (object bodies with
// their glow, halos, path points and lines, name labels), each drawn once
// and then blended into the canvas's frame image at a whole pixel.
// Blending waits until flush() (or endFrame()), then goes through the frame
// in bands of rows that stay in the processor's cache, every picture in the
// order drawn, so the result is the same as blending them one by one; any
// drawing through the graphics context in between must come after a flush().
// A large flush (a whole repaint of many objects) shares its bands with a few
// helper threads; each band is blended by one thread, in the same order, so
// the pixels are the same however the bands are shared, and the message
// thread takes every band no helper has begun. A kept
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

    // The kinds of picture the canvas keeps; each kind has its own number so
    // that pictures of different kinds never share a key.
    enum Kind
    {
        bodySprite = 1,
        nameSprite,
        haloSprite,
        pointSprite,
        pathNameSprite,
        pathLineSprite,
        gridSprite
    };

    // Sizes in kept pictures are rounded to a quarter pixel, so that objects of
    // nearly the same size share one picture.
    static int quarterPixels (float length) { return juce::roundToInt (length * 4.0f); }
    static float fromQuarterPixels (int quarters) { return (float) quarters * 0.25f; }

    // A square area around an anchor, wide enough for a circle of this radius
    // with its anti-aliased edge.
    static juce::Rectangle<int> squareAround (float radius)
    {
        const auto half = (int) std::ceil (radius) + 2;
        return { -half, -half, 2 * half, 2 * half };
    }

    static constexpr size_t defaultBudgetBytes = 32 * 1024 * 1024;
    // Pictures wider or taller than this, or reaching further than this from their
    // anchor, are always drawn straight onto the frame.
    static constexpr int largestSide = 2048;

    explicit CanvasSpriteCache (size_t budgetBytes = defaultBudgetBytes);

    // Starts a frame drawn into `frame` (an RGB software image that the
    // graphics context given to draw() also draws into), or straight through
    // the context when it is null. Kept pictures change only the pixels inside
    // `area` (the whole frame when empty): the context's clip when only part
    // of the frame is drawn again. When the last frame found the budget full,
    // lets go of the pictures it did not use.
    void beginFrame (juce::Image* frame, juce::Rectangle<int> area = {});
    // Blends the pictures drawn since the last flush.
    void flush();
    // Flushes and lets go of the frame.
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
        {
            pendingPixels += sprite->covered;
            return pending.push_back ({ sprite, at });
        }

        if (!canKeep (extent, (size_t) extent.getWidth() * (size_t) extent.getHeight() * sizeof (juce::PixelARGB)))
        {
            refused = true;
            flush();
            paint (g, anchor);
            return;
        }

        const juce::Point<float> anchorInPicture ((float) -extent.getX(), (float) -extent.getY());

        // A painter of plain shapes gives their outlines, which the next flush
        // works out into a picture, beside the others of the frame; one that
        // draws text draws into a picture at once, whose pixels are then read.
        if constexpr (std::is_invocable_v<Painter&, CanvasShapes&, juce::Point<float>>)
        {
            CanvasShapes shapes;
            paint (shapes, anchorInPicture);

            if (!canKeep (extent, shapes.estimateBytes()))
            {
                refused = true;
                flush();
                paint (g, anchor);
                return;
            }

            pending.push_back ({ &toWorkOut (key, std::move (shapes), extent), at });
            pendingPixels += (size_t) extent.getWidth() * (size_t) extent.getHeight() / 2;
        }
        else
        {
            juce::Image image (juce::Image::ARGB, extent.getWidth(), extent.getHeight(), true, juce::SoftwareImageType());
            {
                juce::Graphics picture (image);
                paint (picture, anchorInPicture);
            }
            const auto& kept = keep (key, image, extent.getPosition());
            pendingPixels += kept.covered;
            pending.push_back ({ &kept, at });
        }
    }

    // Draws text through a graphics context around anchorPoint.
    using TextPainter = std::function<void (juce::Graphics&, juce::Point<float>)>;

    // Like draw(), for a picture of text: on a miss the painter is kept and
    // called at the next flush, by the message thread while the pictures of
    // shapes are worked out beside it on the other threads, so a first frame
    // full of names waits for the names or the shapes, not for both one after
    // the other. The picture is the same as draw() would keep.
    void drawText (juce::Graphics& g, const Key& key, juce::Point<float> anchor, juce::Rectangle<int> extent, TextPainter paint);

    size_t getBytesKept() const noexcept { return bytes; }
    int getNumKept() const noexcept { return (int) entries.size(); }

private:
    struct KeyHash
    {
        size_t operator() (const Key& key) const noexcept;
    };

    using Run = SpriteRunBlender::Run;

    struct Sprite
    {
        std::vector<Run> runs;
        // The runs of row `top + k` are runs[rows[k]] up to runs[rows[k + 1]].
        std::vector<juce::uint32> rows;
        int top = 0;
        // The pixels its runs cover, in all.
        size_t covered = 0;
        std::vector<juce::PixelARGB> pixels;
        size_t bytes = 0;
        juce::uint32 lastUsed = 0;
    };

    const Sprite* find (const Key& key);
    // Whether a picture of that extent, taking about that many bytes, fits.
    // When the budget is short, first lets go of the pictures not drawn so far in this frame.
    bool canKeep (juce::Rectangle<int> extent, size_t bytesNeeded) noexcept;
    void letGoOfPicturesUnusedSince (juce::uint32 lastFrame);
    const Sprite& keep (const Key& key, const juce::Image& image, juce::Point<int> origin);
    // Makes the runs of a drawn picture whose area starts at `origin`.
    void fill (Sprite& sprite, const juce::Image& image, juce::Point<int> origin);
    // Draws the pictures of text kept since the last flush and counts their
    // bytes (message thread).
    void paintTexts();
    // Keeps a picture of shapes, empty until the next flush works it out.
    const Sprite& toWorkOut (const Key& key, CanvasShapes shapes, juce::Rectangle<int> extent);
    // Works out the pictures of shapes kept since the last flush, on helper threads when there are several.
    void workOutPictures();
    static void workOutTask (void* cache, int item, int lane) noexcept;
    // Makes the runs of a picture of shapes; touches nothing but the sprite.
    static void build (Sprite& sprite, const CanvasShapes& shapes, juce::Rectangle<int> extent);
    // Indexes the runs of a sprite of `height` rows from `origin`, and counts its bytes.
    static void index (Sprite& sprite, int height, juce::Point<int> origin);
    // Blends the sprite's rows from `firstRow` up to `endRow` (frame rows).
    void blend (const Sprite& sprite, juce::Point<int> anchor, int firstRow, int endRow);
    // Keeps the pixels from `start` to `end` of one row of a picture.
    static void addRuns (Sprite& sprite, const juce::PixelARGB* line, int start, int end, juce::Point<int> origin);

    std::unordered_map<Key, Sprite, KeyHash> entries;
    size_t budget = 0, bytes = 0;
    juce::uint32 frame = 1;
    // A picture was drawn without being kept because the budget was full.
    bool refused = false;
    // This frame has let go of the pictures it had not drawn, to make room.
    bool madeRoom = false;
    // Blends every pending picture into frame rows [first, end).
    void blendBand (int first, int end);
    static void blendBandTask (void* cache, int band, int lane) noexcept;
    void startHelpers();

    std::optional<juce::Image::BitmapData> target;
    // Pictures of shapes kept but not yet worked out, and the bytes they are
    // thought to take until they are.
    struct WorkOut
    {
        Sprite* sprite = nullptr;
        CanvasShapes shapes;
        juce::Rectangle<int> extent;
        size_t estimate = 0;
    };
    std::vector<WorkOut> toBuild;
    size_t reserved = 0;

    // Pictures of text kept but not yet drawn.
    struct TextToPaint
    {
        Sprite* sprite = nullptr;
        TextPainter paint;
        juce::Rectangle<int> extent;
        size_t estimate = 0;
    };
    // Emptied as they are drawn, by the message thread only.
    std::vector<TextToPaint> toPaint;

    // Pictures drawn but not yet blended (a kept sprite stays put until
    // beginFrame lets go of it), with their anchors.
    std::vector<std::pair<const Sprite*, juce::Point<int>>> pending;
    size_t pendingPixels = 0;
    RenderWorkers helpers;
    bool helpersStarted = false;
    juce::Rectangle<int> targetArea;

    // A repeated colour is kept as one pixel when it covers at least this many.
    static constexpr int shortestRepeat = 16;
    // Transparent gaps at least this wide split a row into two runs.
    static constexpr int smallestGap = 8;
    // Rows blended at a time: their pixels (at 1280 RGB pixels a row) stay in
    // the processor's nearest caches while every picture is blended into them.
    static constexpr int bandRows = 16;
    // A flush of at least this many pixels is shared with helper threads (a whole
    // repaint of a few hundred objects); smaller ones, such as the area an object
    // drag repaints, are not worth waking them for.
    static constexpr size_t sharedFlushPixels = 200000;
    // Helpers beside the message thread: the blending is bound by memory more
    // than by the processor, and the audio engine has threads of its own.
    static constexpr int largestHelperCount = 3;

    JUCE_DECLARE_NON_COPYABLE (CanvasSpriteCache)
};
