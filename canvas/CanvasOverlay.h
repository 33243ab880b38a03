#pragma once

#include "canvas/CanvasCamera.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

class SelectionManager;

// What the canvas draws over its objects and on its corner buttons: the
// height plane of the isometric view, the rubber band, and the button icons.
class CanvasOverlay
{
public:
    // Isometric view: a translucent level at the height of the primary
    // object, or of its selected path point.
    static void drawHeightPlane (juce::Graphics& g, const CanvasCamera& camera, const juce::ValueTree& objects,
                                 const SelectionManager& selection);
    // The height the plane shows; false when there is nothing to show.
    static bool heightPlaneLevel (const juce::ValueTree& objects, const SelectionManager& selection, float& height);

    static void drawRubberBand (juce::Graphics& g, juce::Rectangle<float> band);

    static void drawButtonBackground (juce::Graphics& g, juce::Rectangle<float> bounds, bool highlighted, bool down);
    static juce::Colour iconColour (bool highlighted);
    // The icon shows the view a click switches to: a face while the canvas
    // shows the isometric view, a wire cube while it shows the front.
    static void drawViewToggleIcon (juce::Graphics& g, juce::Rectangle<float> bounds, CanvasViewMode current);
    // kind 0 zoom in (plus), 1 zoom out (minus), 2 fit (four corner brackets).
    static void drawIconButtonIcon (juce::Graphics& g, juce::Rectangle<float> bounds, int kind);

    CanvasOverlay() = delete;
};
