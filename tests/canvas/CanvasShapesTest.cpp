/*
 * Paints each case twice, once through juce::Graphics and once into CanvasShapes, and counts the
 * pixels that differ. onBoth() turns one generic lambda into a Painter, and drawn() and composed()
 * pick the target by passing null for the other one. composed() copies the stretches that
 * compose() reports into an image and checks their order on the way. The test runs a table of such
 * painters on a 100 by 100 picture and accepts no difference at all.
 */
#include "canvas/CanvasShapes.h"

#include <gtest/gtest.h>

#include <functional>

// A kept picture worked out from the shapes' outlines must have exactly the
// pixels the software renderer gives when it fills the same shapes into a
// picture: the canvas shows kept pictures and shapes drawn straight side by
// side, and a region repaint must match a whole one.
namespace
{
using Painter = std::function<void (juce::Graphics*, CanvasShapes*)>;

// Calls the same painter on a graphics context or on the shapes.
template <typename Paint>
Painter onBoth (Paint paint)
{
    // The lambda is compiled for both targets, so a case can call only what juce::Graphics and
    // CanvasShapes both offer. When g is null, shapes must not be.
    return [paint] (juce::Graphics* g, CanvasShapes* shapes)
    {
        if (g != nullptr)
            paint (*g);
        else
            paint (*shapes);
    };
}

juce::Image drawn (const Painter& paint, int width, int height)
{
    // Naming the software type keeps JUCE's software renderer in charge on each platform; a native
    // image type could round the edges differently and break the exact comparison.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    paint (&g, nullptr);
    return image;
}

juce::Image composed (const Painter& paint, int width, int height)
{
    CanvasShapes shapes;
    paint (nullptr, &shapes);

    // Cleared first, because compose() reports only visible stretches: pixels it skips must read
    // as zero, like the untouched ones in drawn().
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // -1 lets row 0 pass the strict check below. That check also refuses a repeated row, so all
    // stretches of a row have to arrive in one call.
    int previousRow = -1;

    shapes.compose (width, height,
                    [&] (int y, const std::vector<CanvasShapes::Stretch>& stretches)
                    {
                        EXPECT_GT (y, previousRow) << "rows come top to bottom";
                        previousRow = y;
                        auto* line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
                        int previousEnd = -1;

                        for (const auto& s : stretches)
                        {
                            // Equal is allowed since end is one past the last pixel: stretches 3
                            // to 7 and 7 to 9 touch without overlapping.
                            EXPECT_GE (s.x, previousEnd) << "stretches come left to right, row " << y;
                            EXPECT_LT (s.x, s.end);
                            EXPECT_NE (s.colour.getNativeARGB(), 0u) << "transparent stretches are left out";
                            previousEnd = s.end;
                            // The colour is stored, not blended, so a stretch has to carry the
                            // final premultiplied colour of all its layers.
                            for (int x = s.x; x < s.end; ++x)
                                line[x] = s.colour;
                        }
                    });
    return image;
}

// Compares the stored premultiplied values, because getPixelAt() would undo the premultiplication
// and bring in rounding of its own. The size comes from a, so b must be at least as large, and
// both must be ARGB.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly), second (b, juce::Image::BitmapData::readOnly);
    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (first.getPixelPointer (x, y))->getNativeARGB()
                != reinterpret_cast<const juce::PixelARGB*> (second.getPixelPointer (x, y))->getNativeARGB())
                ++differing;

    return differing;
}
} // namespace

TEST (CanvasShapes, AComposedPictureHasTheRenderersPixelsExactly)
{
    const juce::Colour blue (0xff2080ff), gold (0xffffd700);

    struct Case
    {
        const char* name;
        Painter paint;
    };

    const std::vector<Case> cases{
        { "a body: glow, disc, selection ring and highlight, at a quarter pixel",
          onBoth (
              [=] (auto& g)
              {
                  // All four shapes are centred on (45.85, 45.85), for example 4.25 + 83.2 / 2, so
                  // glow, disc and highlight blend as three layers in the middle.
                  g.setColour (blue.withAlpha (0.15f));
                  g.fillEllipse (4.25f, 4.25f, 83.2f, 83.2f);
                  g.setColour (blue.withAlpha (0.8f));
                  g.fillEllipse (19.85f, 19.85f, 52.0f, 52.0f);
                  g.setColour (juce::Colour (0x4433aaff).withAlpha (0.8f));
                  g.drawEllipse (16.85f, 16.85f, 58.0f, 58.0f, 2.0f);
                  g.setColour (juce::Colours::white.withAlpha (0.3f));
                  g.fillEllipse (35.45f, 35.45f, 20.8f, 20.8f);
              }) },
        { "halo rings of falling strength",
          onBoth (
              [=] (auto& g)
              {
                  for (int i = 1; i <= 3; ++i)
                  {
                      g.setColour (gold.withAlpha (0.3f / (float) i));
                      // Expanding an empty rectangle gives a circle around (50, 50): radius 18 at
                      // alpha 0.3, then 26 at 0.15 and 34 at 0.1.
                      g.drawEllipse (juce::Rectangle<float> (50.0f, 50.0f, 0.0f, 0.0f).expanded (10.0f + 8.0f * (float) i), 1.7f);
                  }
              }) },
        { "an opaque disc over a translucent one", onBoth (
                                                       [=] (auto& g)
                                                       {
                                                           g.setColour (gold.withAlpha (0.4f));
                                                           g.fillEllipse (10.0f, 10.0f, 60.0f, 60.0f);
                                                           g.setColour (blue);
                                                           g.fillEllipse (30.5f, 30.5f, 40.0f, 40.0f);
                                                       }) },
        { "an ellipse's outline, stroked", onBoth (
                                               [=] (auto& g)
                                               {
                                                   g.setColour (blue.withAlpha (0.7f));
                                                   g.drawEllipse (8.3f, 20.1f, 80.0f, 30.0f, 2.5f);
                                               }) },
        { "a path's line with sharp mitred corners, thin and long", onBoth (
                                                                        [=] (auto& g)
                                                                        {
                                                                            juce::Path line;
                                                                            // The last segment crosses the first one. At alpha
                                                                            // 0.4 the crossing would come out stronger if it
                                                                            // were painted twice instead of once as part of a
                                                                            // single outline.
                                                                            line.startNewSubPath (3.0f, 90.0f);
                                                                            line.lineTo (95.3f, 4.7f);
                                                                            line.lineTo (10.2f, 40.9f);
                                                                            line.lineTo (90.0f, 95.0f);
                                                                            g.setColour (gold.withAlpha (0.4f));
                                                                            g.strokePath (line, juce::PathStrokeType (2.0f));
                                                                        }) },
        { "shapes cut by the picture's edges, and one wholly outside it", onBoth (
                                                                              [=] (auto& g)
                                                                              {
                                                                                  g.setColour (blue.withAlpha (0.9f));
                                                                                  g.fillEllipse (-30.0f, -20.0f, 70.0f, 70.0f);
                                                                                  g.fillEllipse (70.0f, 60.0f, 80.0f, 80.0f);
                                                                                  g.fillEllipse (200.0f, 200.0f, 10.0f, 10.0f);
                                                                              }) },
        { "a disc narrower than a pixel",
          onBoth ([=] (auto& g) { g.setColour (gold), g.fillEllipse (40.3f, 40.6f, 0.6f, 0.5f); }) },
        { "nothing", onBoth ([] (auto&) {}) },
    };

    // The tiny disc spans x 40.3 to 40.9 and y 40.6 to 41.1, so it touches one column and two rows
    // and fills no pixel. The empty painter expects a blank picture from both sides.
    for (const auto& c : cases)
        EXPECT_EQ (differingPixels (composed (c.paint, 100, 100), drawn (c.paint, 100, 100)), 0) << c.name;
}
