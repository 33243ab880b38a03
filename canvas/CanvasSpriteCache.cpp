/*
 * Keeps pictures as rows of pixel runs and blends them onto an RGB frame image. Between beginFrame
 * and endFrame, draws are only queued: new pictures get an empty entry at once and are worked out
 * at the next flush, which then blends the queue in bands, on helper threads if there is enough to
 * do. Memory is held against a budget as `bytes` for finished pictures plus `reserved` for
 * estimates of queued ones. The queues hold pointers into `entries`, so an entry must neither move
 * nor be erased while it is queued.
 */
#include "canvas/CanvasSpriteCache.h"

#include <cstdlib>

// Multiplying before each xor makes the order of the fields count, so swapping `a` and `b`
// normally changes the hash. For example, 1 followed by 2 gives 1 * 1000003 ^ 2 = 1000001.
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

// Without a valid RGB image there is no target: drawText then paints straight into its graphics
// context and flush blends nothing.
void CanvasSpriteCache::beginFrame (juce::Image* frameImage, juce::Rectangle<int> area)
{
    ++frame;
    target.reset();
    pending.clear();
    pendingPixels = 0;

    if (frameImage != nullptr && frameImage->isValid() && frameImage->getFormat() == juce::Image::RGB)
    {
        target.emplace (*frameImage, juce::Image::BitmapData::readWrite);
        const juce::Rectangle<int> whole (0, 0, target->width, target->height);
        targetArea = area.isEmpty() ? whole : area.getIntersection (whole);
    }

    madeRoom = false;

    // The exchange stands first so that `refused` is cleared even when `bytes` alone would force
    // the clean-up.
    if (!std::exchange (refused, false) && bytes <= budget)
        return;

    // Pictures of the previous frame survive: at frame 10 those last used in frame 8 or earlier
    // go, and those of frame 9 stay.
    letGoOfPicturesUnusedSince (frame - 2);
}

void CanvasSpriteCache::flush()
{
    // Comes before the blending because queued draws may point to entries that have no runs yet,
    // and before the early return so that pictures are finished even when there is nothing to
    // blend.
    workOutPictures();

    if (!target.has_value() || pending.empty())
        return;

    // Rounded up so that the last, shorter band is included: with bands of 32 rows, a height of
    // 100 gives (100 + 31) / 32 = 4.
    const auto bands = (targetArea.getHeight() + bandRows - 1) / bandRows;

    if (pendingPixels >= sharedFlushPixels && bands > 1 && RenderWorkers::defaultCount() > 0)
    {
        startHelpers();
        helpers.run (bands, blendBandTask, this);
    }
    else
    {
        for (int band = 0; band < bands; ++band)
            blendBandTask (this, band, 0);
    }

    pending.clear();
    pendingPixels = 0;
}

void CanvasSpriteCache::startHelpers()
{
    // Threads are started at the first job that wants them, and only once.
    if (!std::exchange (helpersStarted, true))
        helpers.start (juce::jmin (largestHelperCount, RenderWorkers::defaultCount()));
}

void CanvasSpriteCache::blendBandTask (void* cache, int band, int) noexcept
{
    auto& self = *static_cast<CanvasSpriteCache*> (cache);
    // Bands share no rows, so several threads can write to the image at once without a lock.
    const auto first = self.targetArea.getY() + band * bandRows;
    self.blendBand (first, juce::jmin (first + bandRows, self.targetArea.getBottom()));
}

void CanvasSpriteCache::blendBand (int first, int end)
{
    // Each band goes through the whole queue in the order of drawing, so overlapping pictures
    // stack the same way however the bands are shared out.
    for (const auto& [sprite, at] : pending)
        blend (*sprite, at, first, end);
}

void CanvasSpriteCache::endFrame()
{
    // Must precede the reset, since blending needs the target; the reset then ends the direct
    // access to the image's pixels.
    flush();
    target.reset();
}

const CanvasSpriteCache::Sprite* CanvasSpriteCache::find (const Key& key)
{
    const auto found = entries.find (key);
    if (found == entries.end())
        return nullptr;

    // Marking the picture as used protects it from canKeep's clean-up in this frame. The picture
    // found may still be waiting to be worked out.
    found->second.lastUsed = frame;
    return &found->second;
}

bool CanvasSpriteCache::canKeep (juce::Rectangle<int> extent, size_t bytesNeeded) noexcept
{
    // Sizes and offsets are both bounded because runs store their coordinates and lengths in 16
    // bits.
    if (extent.getWidth() <= 0 || extent.getHeight() <= 0 || extent.getWidth() > largestSide || extent.getHeight() > largestSide
        || std::abs (extent.getX()) > largestSide || std::abs (extent.getY()) > largestSide)
        return false;

    // After a zoom the last frame's pictures are all of other sizes: they
    // make room for this frame's rather than have these drawn straight.
    if (bytes + reserved + bytesNeeded > budget && !std::exchange (madeRoom, true))
        letGoOfPicturesUnusedSince (frame - 1);

    // Reaching the budget exactly still fits: with a budget of 100, 60 in use and 30 reserved, a
    // need of 10 is kept and 11 is refused.
    return bytes + reserved + bytesNeeded <= budget;
}

void CanvasSpriteCache::letGoOfPicturesUnusedSince (juce::uint32 lastFrame)
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->second.lastUsed <= lastFrame)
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

const CanvasSpriteCache::Sprite& CanvasSpriteCache::keep (const Key& key, const juce::Image& image, juce::Point<int> origin)
{
    Sprite sprite;
    fill (sprite, image, origin);
    sprite.lastUsed = frame;
    bytes += sprite.bytes;
    return entries[key] = std::move (sprite);
}

// The image must be ARGB, since its rows are read directly as premultiplied PixelARGB.
void CanvasSpriteCache::fill (Sprite& sprite, const juce::Image& image, juce::Point<int> origin)
{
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
            // `end` stays one past the last visible pixel while `x` runs on through the gap, so a
            // trailing gap is never part of the run.
            for (int gap = 0; x < width && gap < smallestGap; ++x)
            {
                if (line[x].getAlpha() == 0)
                    ++gap;
                else
                    gap = 0, end = x + 1;
            }

            addRuns (sprite, line, start, end, origin.translated (0, y));
            // Steps back to the end of the visible part; the outer loop then skips the gap.
            x = end;
        }
    }

    // Room to read a few pixels past the last run, left transparent.
    sprite.pixels.resize (sprite.pixels.size() + 3);
    sprite.pixels.shrink_to_fit();
    sprite.runs.shrink_to_fit();
    index (sprite, image.getHeight(), origin);
}

const CanvasSpriteCache::Sprite& CanvasSpriteCache::toWorkOut (const Key& key, CanvasShapes shapes, juce::Rectangle<int> extent)
{
    // The empty entry goes in now, so a second draw of the same key in this frame finds it rather
    // than queueing the picture twice.
    auto& sprite = entries[key];
    sprite.lastUsed = frame;
    // Has to be read before the shapes are moved into the queue.
    const auto estimate = shapes.estimateBytes();
    reserved += estimate;
    toBuild.push_back ({ &sprite, std::move (shapes), extent, estimate });
    return sprite;
}

void CanvasSpriteCache::drawText (juce::Graphics& g, const Key& key, juce::Point<float> anchor, juce::Rectangle<int> extent,
                                  TextPainter paint)
{
    if (!target.has_value())
        return paint (g, anchor);

    // Text is placed on whole pixels, so one picture serves for any anchor.
    const juce::Point<int> at (juce::roundToInt (anchor.x), juce::roundToInt (anchor.y));

    if (const auto* sprite = find (key))
    {
        // Adds nothing for a picture still waiting; workOutPictures counts it again afterwards.
        pendingPixels += sprite->covered;
        return pending.push_back ({ sprite, at });
    }

    // Reckoned as a full image, four bytes a pixel: an extent of 40 by 12 reserves 1920 bytes.
    const auto estimate = (size_t) extent.getWidth() * (size_t) extent.getHeight() * sizeof (juce::PixelARGB);

    if (!canKeep (extent, estimate))
    {
        // Has the next beginFrame make room. The flush must come before the direct painting, so
        // that pictures queued earlier end up beneath this text.
        refused = true;
        flush();
        return paint (g, anchor);
    }

    auto& sprite = entries[key];
    sprite.lastUsed = frame;
    reserved += estimate;
    toPaint.push_back ({ &sprite, std::move (paint), extent, estimate });
    pending.push_back ({ &sprite, at });
    // Guesses that half the extent is covered, 240 pixels for 40 by 12, until the real count is
    // known.
    pendingPixels += (size_t) extent.getWidth() * (size_t) extent.getHeight() / 2;
}

void CanvasSpriteCache::paintTexts()
{
    for (auto& text : toPaint)
    {
        juce::Image image (juce::Image::ARGB, text.extent.getWidth(), text.extent.getHeight(), true, juce::SoftwareImageType());
        {
            // The inner block ends the Graphics before the pixels are read.
            juce::Graphics picture (image);
            // Shifts the anchor so that the extent's corner falls on the image's: an extent
            // starting at (-20, -6) puts the anchor at (20, 6).
            text.paint (picture, { (float) -text.extent.getX(), (float) -text.extent.getY() });
        }
        fill (*text.sprite, image, text.extent.getPosition());
        reserved -= text.estimate;
        bytes += text.sprite->bytes;
    }

    // Emptying the queue makes further calls harmless, which matters because lane 0 calls this
    // before each of its pictures and workOutPictures once more.
    toPaint.clear();
}

void CanvasSpriteCache::workOutPictures()
{
    if (toBuild.empty() && toPaint.empty())
        return;

    const auto count = (int) toBuild.size();
    // The message thread draws the text when it takes its first picture of
    // shapes, or after them all if it took none.

    if (count > 1 && RenderWorkers::defaultCount() > 0)
    {
        startHelpers();
        helpers.run (count, workOutTask, this);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            workOutTask (this, i, 0);
    }

    paintTexts();

    // Builders write only to their own sprite; the shared totals are settled here, once they have
    // all finished, with estimates exchanged for real sizes.
    for (auto& picture : toBuild)
    {
        reserved -= picture.estimate;
        bytes += picture.sprite->bytes;
    }

    // The estimates fell short: the next frame makes room.
    if (bytes > budget)
        refused = true;

    toBuild.clear();

    // Counted afresh because draws queued before their picture existed added nothing or a guess,
    // and flush chooses between one thread and several by this number.
    pendingPixels = 0;
    for (const auto& drawn : pending)
        pendingPixels += drawn.first->covered;
}

void CanvasSpriteCache::workOutTask (void* cache, int item, int lane) noexcept
{
    auto& self = *static_cast<CanvasSpriteCache*> (cache);

    if (lane == 0)
        self.paintTexts();

    auto& picture = self.toBuild[(size_t) item];
    build (*picture.sprite, picture.shapes, picture.extent);
}

void CanvasSpriteCache::build (Sprite& sprite, const CanvasShapes& shapes, juce::Rectangle<int> extent)
{
    const auto origin = extent.getPosition();
    const auto width = (size_t) extent.getWidth();

    // The runs and pixels are gathered in this thread's working space and
    // then copied once into the picture, at their final size. A row adds at
    // most one pixel and one run for each of its pixels, so there is room for
    // a row before it is worked out and each addition is a plain store.
    thread_local std::vector<Run> runs;
    // These buffers keep their size from one picture to the next, so only the first `numRuns` and
    // `numPixels` elements belong to this one.
    thread_local std::vector<juce::PixelARGB> pixels;
    size_t numRuns = 0, numPixels = 0;

    shapes.compose (extent.getWidth(), extent.getHeight(),
                    [&] (int y, const std::vector<CanvasShapes::Stretch>& stretches)
                    {
                        if (runs.size() < numRuns + width)
                            runs.resize (juce::jmax (2 * runs.size(), numRuns + width));
                        if (pixels.size() < numPixels + width + 3)
                            pixels.resize (juce::jmax (2 * pixels.size(), numPixels + width + 3));

                        // Taken after the resizing, which may move the buffers.
                        auto* const runAt = runs.data();
                        auto* const pixelAt = pixels.data();

                        // Runs as a drawn picture's rows give them (see addRuns): a long
                        // stretch of one colour is kept once; shorter ones, with the
                        // narrow gaps between them, pixel by pixel in one run.
                        const auto row = (juce::int16) (origin.y + y);
                        bool literalOpen = false;
                        int literalEnd = 0;

                        for (const auto& stretch : stretches)
                        {
                            const auto length = stretch.end - stretch.x;

                            if (length >= shortestRepeat)
                            {
                                // Closes the open run, so a later short stretch starts a new one
                                // and `numRuns - 1` below is sure to be the pixel-by-pixel run.
                                literalOpen = false;
                                runAt[numRuns++] = { (juce::int16) (origin.x + stretch.x), row, (juce::uint16) length, true,
                                                     (juce::uint32) numPixels };
                                pixelAt[numPixels++] = stretch.colour;
                                continue;
                            }

                            if (literalOpen && stretch.x - literalEnd < smallestGap)
                            {
                                for (auto x = literalEnd; x < stretch.x; ++x)
                                    pixelAt[numPixels++] = juce::PixelARGB (0, 0, 0, 0);
                                // Grows by gap and stretch together: a run ending at 10 joined by
                                // a stretch from 12 to 15 stores two transparent pixels and gains
                                // 15 - 10 = 5.
                                runAt[numRuns - 1].count = (juce::uint16) (runAt[numRuns - 1].count + stretch.end - literalEnd);
                            }
                            else
                            {
                                runAt[numRuns++] = { (juce::int16) (origin.x + stretch.x), row, (juce::uint16) length, false,
                                                     (juce::uint32) numPixels };
                                literalOpen = true;
                            }

                            for (int i = 0; i < length; ++i)
                                pixelAt[numPixels++] = stretch.colour;
                            literalEnd = stretch.end;
                        }
                    });

    // Room to read a few pixels past the last run, left transparent.
    if (pixels.size() < numPixels + 3)
        pixels.resize (numPixels + 3);
    for (int i = 0; i < 3; ++i)
        pixels[numPixels++] = juce::PixelARGB (0, 0, 0, 0);

    sprite.runs.assign (runs.begin(), runs.begin() + (std::ptrdiff_t) numRuns);
    sprite.pixels.assign (pixels.begin(), pixels.begin() + (std::ptrdiff_t) numPixels);
    index (sprite, extent.getHeight(), origin);
}

// Meant to be called once for a sprite, after its runs are complete, because `covered` is added to
// rather than set.
void CanvasSpriteCache::index (Sprite& sprite, int height, juce::Point<int> origin)
{
    // Where each row's runs start; runs were added row by row.
    sprite.top = origin.y;
    for (const auto& run : sprite.runs)
        sprite.covered += run.count;
    // The extra entry closes the last row, so row k's runs lie from rows[k] up to rows[k + 1].
    // With three rows and runs on rows 0, 0 and 2 the table is 0, 2, 2, 3; an empty row has equal
    // ends.
    sprite.rows.assign ((size_t) height + 1, 0);
    for (size_t k = 0, r = 0; k < sprite.rows.size(); ++k)
    {
        while (r < sprite.runs.size() && sprite.runs[r].y < origin.y + (int) k)
            ++r;
        sprite.rows[k] = (juce::uint32) r;
    }

    sprite.bytes = sprite.pixels.size() * sizeof (juce::PixelARGB) + sprite.runs.size() * sizeof (Run)
                   + sprite.rows.size() * sizeof (juce::uint32);
}

void CanvasSpriteCache::addRuns (Sprite& sprite, const juce::PixelARGB* line, int start, int end, juce::Point<int> origin)
{
    // Splits the visible run into stretches of one repeated colour and
    // stretches of pixels kept one by one.
    auto literalStart = start;

    const auto addLiteral = [&] (int from, int to)
    {
        // Nothing is pending when a repeat opens the run or directly follows another.
        if (from < to)
        {
            sprite.runs.push_back ({ (juce::int16) (origin.x + from), (juce::int16) origin.y, (juce::uint16) (to - from), false,
                                     (juce::uint32) sprite.pixels.size() });
            sprite.pixels.insert (sprite.pixels.end(), line + from, line + to);
        }
    };

    for (int x = start; x < end;)
    {
        auto repeatEnd = x + 1;
        while (repeatEnd < end && line[repeatEnd].getNativeARGB() == line[x].getNativeARGB())
            ++repeatEnd;

        // If six equal pixels were the shortest repeat, A B C C C C C C would become a run of A
        // and B kept singly, then a repeat of length 6 storing C once.
        if (repeatEnd - x >= shortestRepeat)
        {
            addLiteral (literalStart, x);
            sprite.runs.push_back ({ (juce::int16) (origin.x + x), (juce::int16) origin.y, (juce::uint16) (repeatEnd - x), true,
                                     (juce::uint32) sprite.pixels.size() });
            sprite.pixels.push_back (line[x]);
            literalStart = repeatEnd;
        }

        x = repeatEnd;
    }

    addLiteral (literalStart, end);
}

void CanvasSpriteCache::blend (const Sprite& sprite, juce::Point<int> anchor, int firstRow, int endRow)
{
    const auto height = (int) sprite.rows.size() - 1;
    // Turns rows of the target into rows of the sprite. With the anchor at 100, top -10 and height
    // 20, the band 96 to 112 gives first = 6 and end = min (20, 22) = 20.
    const auto first = juce::jmax (0, firstRow - anchor.y - sprite.top);
    const auto end = juce::jmin (height, endRow - anchor.y - sprite.top);
    if (first >= end)
        return;

    const auto* runs = sprite.runs.data();
    const auto* begin = runs + sprite.rows[(size_t) first];
    // `end` may equal the height, which the table's extra entry allows for.
    const auto* finish = runs + sprite.rows[(size_t) end];

    // The row table has already limited the rows; the target area goes along for clipping within
    // them.
    SpriteRunBlender::blend (begin, finish, sprite.pixels.data(), *target, anchor, targetArea);
}
