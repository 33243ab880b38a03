#pragma once

#include "canvas/CanvasCamera.h"

#include <juce_graphics/juce_graphics.h>

// The Space's background picture: on the cube's front face in the front view,
// on the back wall (Z = 1) in the isometric view, placed by the Space's fit
// mode (Stretch 0, Fill 1, Fit 2; any other value fits) at the given opacity.
class CanvasBackground
{
public:
    static void draw (juce::Graphics& g, const juce::Image& image, const CanvasCamera& camera, CanvasViewMode view, int fitMode,
                      float opacity);

    static void drawFront (juce::Graphics& g, const juce::Image& image, const CanvasCamera& camera, int fitMode, float opacity);
    static void drawIsometric (juce::Graphics& g, const juce::Image& image, const CanvasCamera& camera, int fitMode,
                               float opacity);

    CanvasBackground() = delete;
};
