#pragma once

#include "app/KivrenLookAndFeel.h"
#include "audio/engine/EngineReadouts.h"
#include "canvas/CanvasCamera.h"
#include "canvas/CanvasRenderer.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

class CanvasSpriteCache;
class SelectionManager;

// Drawing and hit-testing of the Paths of a Space: the line through the
// points in drawing order, the points (the selected Path's larger, its
// selected point ringed), the name above the first point and, while the
// engine plays, a marker where each follower is along the line. Given a
// sprite cache, lines, points and names are drawn once and copied from it.
class CanvasPathRenderer
{
public:
    // What a press on a path found: the Path's uuid (empty for nothing) and
    // the point's place in drawing order, -1 for a line or an unselected
    // Path's point.
    struct PathHit
    {
        juce::String uuid;
        int point = -1;
    };

    // Draws a Path through its points (in canvas pixels, in drawing order),
    // with a marker at each follower's phase (0..1 along the line).
    static void drawPath (juce::Graphics& g, const juce::ValueTree& path, juce::Colour colour, bool selected, int selectedPoint,
                          const juce::Array<juce::Point<float>>& points, const std::vector<float>& followerPhases,
                          CanvasSpriteCache* sprites = nullptr);

    // The Path's points as the document holds them, in drawing order.
    static std::vector<CanvasRenderer::Position> pointsOf (const juce::ValueTree& path);
    // The area that a Path through these points (in canvas pixels) draws in:
    // its line, its points and their rings, its name and its followers' markers.
    static juce::Rectangle<int> areaOf (const juce::Array<juce::Point<float>>& points);

    // A point of a selected Path first, then any Path's point or line.
    static PathHit hitTestPaths (juce::Point<float> plane, const CanvasCamera& camera, const juce::ValueTree& objects,
                                 CanvasViewMode view, const SelectionManager& selection);

    CanvasPathRenderer() = delete;

private:
    // The name's box: 60 x 16 pixels above the first point, placed at whole pixels.
    static juce::Point<float> nameTopLeft (juce::Point<float> firstPoint);

    // The widest ring drawn around a point (a selected point's, with its stroke) and the anti-aliased edge.
    static constexpr int pointReach = 13;

    static inline const juce::Colour pointRingColour{ KivrenLookAndFeel::cyanAccent };
};
