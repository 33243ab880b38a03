#pragma once

#include "audio/engine/EngineReadouts.h"
#include "canvas/CanvasCamera.h"

#include <juce_graphics/juce_graphics.h>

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

    static void drawPath (juce::Graphics& g, const CanvasCamera& camera, const juce::ValueTree& path, juce::Colour colour,
                          bool selected, CanvasViewMode view, const EngineReadouts* engine, int selectedPoint,
                          CanvasSpriteCache* sprites = nullptr);

    // A point of a selected Path first, then any Path's point or line.
    static PathHit hitTestPaths (juce::Point<float> plane, const CanvasCamera& camera, const juce::ValueTree& objects,
                                 CanvasViewMode view, const SelectionManager& selection);

    CanvasPathRenderer() = delete;

private:
    static juce::Point<float> pointPosition (const juce::ValueTree& point, CanvasViewMode view, const CanvasCamera& camera);

    static inline const juce::Colour pointRingColour{ 0xff00aaee };
};
