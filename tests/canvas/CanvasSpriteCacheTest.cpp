#include "canvas/CanvasSpriteCache.h"

#include <gtest/gtest.h>

#include <vector>

// Kept pictures must look like the shapes drawn straight onto the frame, and
// a full budget must never make a shape vanish.
namespace
{
const juce::Colour frameColour{ 0xff1a1a1a };

juce::Image blankFrame()
{
    juce::Image frame (juce::Image::RGB, 200, 100, false, juce::SoftwareImageType());
    juce::Graphics (frame).fillAll (frameColour);
    return frame;
}

// A glowing disc around its anchor, as the canvas draws object bodies: onto
// a graphics context, or as shapes the cache works out into a picture.
template <typename Target>
void paintDisc (Target& g, juce::Point<float> at, juce::Colour colour)
{
    g.setColour (colour.withAlpha (0.15f));
    g.fillEllipse (at.x - 16.0f, at.y - 16.0f, 32.0f, 32.0f);
    g.setColour (colour.withAlpha (0.8f));
    g.fillEllipse (at.x - 10.0f, at.y - 10.0f, 20.0f, 20.0f);
}

int largestPixelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                largest = juce::jmax (largest, std::abs (d));
        }
    return largest;
}

// Draws discs through the cache, frame after frame, into one frame image.
struct CacheFrames
{
    explicit CacheFrames (size_t budget)
        : cache (budget)
    {
    }

    juce::Image drawFrame (std::initializer_list<std::pair<juce::Colour, juce::Point<float>>> discs)
    {
        auto frame = blankFrame();
        juce::Graphics g (frame);
        cache.beginFrame (&frame);
        for (const auto& [colour, at] : discs)
            cache.draw (g, { 1, colour.getARGB() }, at, { -18, -18, 36, 36 },
                        [colour = colour] (juce::Graphics& target, juce::Point<float> p) { paintDisc (target, p, colour); });
        cache.endFrame();
        return frame;
    }

    CanvasSpriteCache cache;
};

juce::Image directFrame (std::initializer_list<std::pair<juce::Colour, juce::Point<float>>> discs)
{
    auto frame = blankFrame();
    juce::Graphics g (frame);
    for (const auto& [colour, at] : discs)
        paintDisc (g, at, colour);
    return frame;
}
} // namespace

TEST (CanvasSpriteCache, KeptPicturesLookLikeDirectDrawingAlsoCutByTheFrameEdge)
{
    const auto red = juce::Colours::red, blue = juce::Colours::blue;
    // Whole pixels, one disc overlapping another, one half off the frame.
    const auto discs = { std::pair (red, juce::Point<float> (50.0f, 40.0f)), std::pair (blue, juce::Point<float> (62.0f, 48.0f)),
                         std::pair (red, juce::Point<float> (195.0f, 5.0f)) };

    CacheFrames frames (CanvasSpriteCache::defaultBudgetBytes);
    const auto first = frames.drawFrame (discs);
    const auto second = frames.drawFrame (discs);
    const auto reference = directFrame (discs);

    EXPECT_EQ (frames.cache.getNumKept(), 2) << "one picture per colour";
    EXPECT_LE (largestPixelDifference (first, reference), 2);
    EXPECT_LE (largestPixelDifference (second, reference), 2);
    EXPECT_GT (second.getPixelAt (50, 40).getRed(), 180);
    EXPECT_GT (second.getPixelAt (199, 0).getRed(), 60) << "the part inside the frame is drawn";
}

TEST (CanvasSpriteCache, AFullBudgetDrawsStraightAndMakesRoomForTheNextFrame)
{
    const auto red = juce::Colours::red, green = juce::Colours::green;
    const auto at = juce::Point<float> (100.0f, 50.0f);
    // Room for one picture only.
    CacheFrames frames (36 * 36 * sizeof (juce::PixelARGB));

    frames.drawFrame ({ { red, at } });
    ASSERT_EQ (frames.cache.getNumKept(), 1);

    const auto refused = frames.drawFrame ({ { green, at } });
    EXPECT_EQ (frames.cache.getNumKept(), 1) << "the green disc did not fit";
    EXPECT_LE (largestPixelDifference (refused, directFrame ({ { green, at } })), 2) << "and was drawn all the same";

    // The red one went unused: the next frame lets it go and keeps the green one.
    const auto kept = frames.drawFrame ({ { green, at } });
    EXPECT_EQ (frames.cache.getNumKept(), 1);
    EXPECT_LE (frames.cache.getBytesKept(), (size_t) 36 * 36 * sizeof (juce::PixelARGB));
    EXPECT_LE (largestPixelDifference (kept, directFrame ({ { green, at } })), 2);
}

TEST (CanvasSpriteCache, AWholeFrameOfManyPicturesSharedWithHelpersIsTheSameAsOneByOne)
{
    // Enough overlapping discs, in many colours, for the blending to be shared
    // out in bands; each band must blend them in the order drawn.
    juce::Random random (3);
    std::vector<std::pair<juce::Colour, juce::Point<float>>> discs;
    for (int i = 0; i < 400; ++i)
        discs.emplace_back (juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u),
                            juce::Point<float> ((float) random.nextInt (200), (float) random.nextInt (100)));

    CanvasSpriteCache cache;
    const auto drawFrame = [&] (bool oneByOne)
    {
        auto frame = blankFrame();
        juce::Graphics g (frame);
        cache.beginFrame (&frame);
        for (const auto& [colour, at] : discs)
        {
            cache.draw (g, { 1, colour.getARGB() }, at, { -18, -18, 36, 36 },
                        [colour = colour] (juce::Graphics& target, juce::Point<float> p) { paintDisc (target, p, colour); });
            if (oneByOne)
                cache.flush();
        }
        cache.endFrame();
        return frame;
    };

    auto direct = blankFrame();
    {
        juce::Graphics g (direct);
        for (const auto& [colour, at] : discs)
            paintDisc (g, at, colour);
    }

    const auto oneByOne = drawFrame (true);
    for (int i = 0; i < 3; ++i)
    {
        const auto shared = drawFrame (false);
        EXPECT_EQ (largestPixelDifference (shared, oneByOne), 0) << "frame " << i;
    }
    EXPECT_LE (largestPixelDifference (oneByOne, direct), 6) << "rounding adds up a little under many layers";
}

TEST (CanvasSpriteCache, PicturesOfShapesWorkedOutTogetherOnHelpersAreTheSameAsOneByOne)
{
    // Many new pictures of shapes in one frame are worked out side by side at
    // the flush; drawn one by one, each is worked out alone. The frames must
    // not differ, and must look like the discs drawn straight.
    juce::Random random (5);
    std::vector<std::pair<juce::Colour, juce::Point<float>>> discs;
    for (int i = 0; i < 300; ++i)
        discs.emplace_back (juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u),
                            juce::Point<float> ((float) random.nextInt (200), (float) random.nextInt (100)));

    const auto drawFrame = [&] (CanvasSpriteCache& cache, bool oneByOne)
    {
        auto frame = blankFrame();
        juce::Graphics g (frame);
        cache.beginFrame (&frame);
        for (const auto& [colour, at] : discs)
        {
            cache.draw (g, { 1, colour.getARGB() }, at, { -18, -18, 36, 36 },
                        [colour = colour] (auto& target, juce::Point<float> p) { paintDisc (target, p, colour); });
            if (oneByOne)
                cache.flush();
        }
        cache.endFrame();
        return frame;
    };

    auto direct = blankFrame();
    {
        juce::Graphics g (direct);
        for (const auto& [colour, at] : discs)
            paintDisc (g, at, colour);
    }

    CanvasSpriteCache alone, together;
    const auto oneByOne = drawFrame (alone, true);
    EXPECT_LE (largestPixelDifference (oneByOne, direct), 6);

    for (int i = 0; i < 3; ++i)
    {
        // The first frame works the pictures out, the next ones copy them.
        EXPECT_EQ (largestPixelDifference (drawFrame (together, false), oneByOne), 0) << "frame " << i;
        EXPECT_EQ (together.getNumKept(), (int) discs.size());
    }
}

TEST (CanvasSpriteCache, DrawingStraightAfterAFlushGoesOverThePicturesBeforeIt)
{
    const auto red = juce::Colours::red;
    const juce::Point<float> at (100.0f, 50.0f);
    CanvasSpriteCache cache;

    for (int frameNumber = 0; frameNumber < 2; ++frameNumber)
    {
        auto frame = blankFrame();
        {
            juce::Graphics g (frame);
            cache.beginFrame (&frame);
            cache.draw (g, { 1, red.getARGB() }, at, { -18, -18, 36, 36 },
                        [red] (juce::Graphics& target, juce::Point<float> p) { paintDisc (target, p, red); });
            cache.flush();
            g.setColour (juce::Colours::lime);
            g.fillRect (95, 45, 10, 10);
            cache.endFrame();
        }

        EXPECT_EQ (frame.getPixelAt (100, 50), juce::Colours::lime) << "frame " << frameNumber;
        EXPECT_GT (frame.getPixelAt (100, 40).getRed(), 180) << "frame " << frameNumber;
    }

    // A picture that does not fit the budget is drawn straight, after the ones before it.
    CanvasSpriteCache tiny (36 * 36 * sizeof (juce::PixelARGB));
    auto frame = blankFrame();
    {
        juce::Graphics g (frame);
        tiny.beginFrame (&frame);
        for (const auto colour : { juce::Colours::red, juce::Colours::blue })
            tiny.draw (g, { 1, colour.getARGB() }, at, { -18, -18, 36, 36 },
                       [colour] (juce::Graphics& target, juce::Point<float> p) { paintDisc (target, p, colour); });
        tiny.endFrame();
    }
    EXPECT_LE (largestPixelDifference (frame, directFrame ({ { juce::Colours::red, at }, { juce::Colours::blue, at } })), 2);
}

TEST (CanvasSpriteCache, TextDrawnAtTheFlushBesideShapesLandsInTheOrderDrawn)
{
    // Labels over discs over labels: pictures of text are drawn at the flush,
    // while the discs are worked out beside them, yet each lands over what was
    // drawn before it, as when every picture is drawn and blended at once. A
    // label seen again later in the frame (the same key) is drawn once.
    juce::Random random (11);
    struct Item
    {
        bool text = false;
        juce::Colour colour;
        juce::Point<float> at;
        juce::String label;
    };
    std::vector<Item> items;
    for (int i = 0; i < 120; ++i)
        items.push_back ({ i % 3 == 0,
                           juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u),
                           { (float) random.nextInt (200), (float) random.nextInt (100) },
                           "N" + juce::String (i % 7) });

    const auto paintLabel = [] (juce::Graphics& g, juce::Point<float> p, const juce::String& label)
    {
        g.setColour (juce::Colours::white);
        g.setFont (11.0f);
        g.drawText (label, juce::Rectangle<float> (p.x - 15.0f, p.y - 6.0f, 30.0f, 16.0f), juce::Justification::centredTop, true);
    };

    // A kept label is drawn at a whole pixel, as the cache places it.
    const auto whole = [] (juce::Point<float> p) { return p.roundToInt().toFloat(); };

    auto expected = blankFrame();
    {
        juce::Graphics g (expected);
        for (const auto& item : items)
            if (item.text)
                paintLabel (g, whole (item.at), item.label);
            else
                paintDisc (g, whole (item.at), item.colour);
    }

    CanvasSpriteCache cache;
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber)
    {
        auto frame = blankFrame();
        {
            juce::Graphics g (frame);
            cache.beginFrame (&frame);
            for (const auto& item : items)
            {
                if (item.text)
                    cache.drawText (g, { 2, 0, 0, 0, 0, item.label }, item.at, { -18, -8, 36, 20 },
                                    [paintLabel, label = item.label] (juce::Graphics& target, juce::Point<float> p)
                                    { paintLabel (target, p, label); });
                else
                    cache.draw (g, { 1, item.colour.getARGB() }, item.at, { -18, -18, 36, 36 },
                                [colour = item.colour] (auto& target, juce::Point<float> p) { paintDisc (target, p, colour); });
            }
            cache.endFrame();
        }

        EXPECT_LE (largestPixelDifference (frame, expected), 6) << "frame " << frameNumber;
        EXPECT_EQ (cache.getNumKept(), 80 + 7) << "frame " << frameNumber;
    }
}
