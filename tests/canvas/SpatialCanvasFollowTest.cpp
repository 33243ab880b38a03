#include "canvas/CanvasRenderer.h"
#include "canvas/SpatialCanvas.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"
#include "support/EngineHarness.h"
#include "support/ObjectUuid.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// The middle of the pure green pixels of the canvas as it paints now: where
// the green looper's body is seen. Empty when no green is shown.
std::optional<juce::Point<float>> greenCentre (SpatialCanvas& canvas)
{
    const auto image = canvas.createComponentSnapshot (canvas.getLocalBounds());
    double sumX = 0.0, sumY = 0.0;
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getGreen() > 170 && pixel.getRed() < 70 && pixel.getBlue() < 70)
            {
                sumX += x;
                sumY += y;
                ++count;
            }
        }

    if (count < 20)
        return std::nullopt;

    return juce::Point<float> ((float) (sumX / count), (float) (sumY / count));
}
} // namespace

// A looper linked to a Path is drawn where the engine moves it, frame after
// frame while the engine runs: along the Path's first leg, round its corner
// and down the second, never at the looper's own stored place.
TEST (SpatialCanvasFollowing, AFollowingLooperIsDrawnWhereTheEngineMovesIt)
{
    EngineHarness h (48000.0, 480);

    // A Path as the program makes it, first point first, with more points added.
    auto path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.2f, 0.2f, 0.5f));
    path.setProperty (TreeKeys::colour, "ff0000ff", nullptr);
    PathPoints::append (path, 0.2f, 0.2f, 0.5f, nullptr);
    PathPoints::append (path, 0.8f, 0.2f, 0.5f, nullptr);
    PathPoints::append (path, 0.8f, 0.8f, 0.5f, nullptr);

    auto looper = h.makeDcLooper (0.05f, 0.3f, 0.7f, 0.5f);
    looper.setProperty (TreeKeys::colour, "ff00ff00", nullptr);
    looper.setProperty (TreeKeys::name, juce::String(), nullptr);
    looper.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    looper.setProperty (TreeKeys::pathSpeed, 2.0, nullptr);
    h.add (looper);

    SpatialCanvas canvas (h.composition, h.engine.get(), nullptr);
    canvas.setSize (1280, 720);
    ASSERT_EQ (canvas.getViewMode(), CanvasViewMode::Front);
    const auto screenOf = [&canvas] (float x, float y) {
        return canvas.getCamera().planeToScreen (CanvasRenderer::project ({ x, y, 0.5f }, CanvasViewMode::Front));
    };

    h.start();
    h.play();
    h.render (10);

    // The transport alone does not set a linked looper going: it stays at its place.
    auto seen = greenCentre (canvas);
    ASSERT_TRUE (seen.has_value());
    EXPECT_LT (seen->getDistanceFrom (screenOf (0.3f, 0.7f)), 4.0f);

    // The PATH section's start button does.
    h.engine->startPathFollowing (uuidOf (looper));

    std::vector<juce::Point<float>> drawn;
    for (int frame = 0; frame < 12; ++frame)
    {
        h.renderSamples (12000);
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE (h.engine->getModulatedPosition (uuidOf (looper), x, y, z));

        seen = greenCentre (canvas);
        ASSERT_TRUE (seen.has_value()) << "frame " << frame;
        EXPECT_LT (seen->getDistanceFrom (screenOf (x, y)), 4.0f) << "frame " << frame << " engine at " << x << ", " << y;
        EXPECT_GT (seen->getDistanceFrom (screenOf (0.3f, 0.7f)), 30.0f) << "frame " << frame;
        drawn.push_back (*seen);
    }

    // It moved right along the first leg, then down the second.
    const auto first = drawn.front();
    const auto corner = screenOf (0.8f, 0.2f);
    EXPECT_LT (first.x, corner.x - 100.0f);
    EXPECT_NEAR (first.y, corner.y, 4.0f);
    EXPECT_NEAR (drawn.back().x, corner.x, 4.0f);
    EXPECT_GT (std::abs (drawn.back().y - corner.y), 50.0f);

    for (size_t i = 1; i < drawn.size(); ++i)
        EXPECT_GT (drawn[i].getDistanceFrom (drawn[i - 1]), 5.0f) << "frame " << i;
}
