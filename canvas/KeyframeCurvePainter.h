#pragma once

#include "model/AutomationPath.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Draws a keyframe automation path over an area: a line through the
// keyframes with a dot on each, and a marker at the path's value at a time.
// A keyframe's x runs to the right across the area and its y upwards; the
// projection takes the resulting point on the canvas plane to the screen.
class KeyframeCurvePainter
{
public:
    using Projection = std::function<juce::Point<float> (juce::Point<float> planePoint)>;

    static void draw (juce::Graphics& g, juce::Rectangle<float> area, const Projection& planeToScreen, const AutomationPath& path,
                      juce::Colour colour, double timeSeconds);

    // Where a position of the path lands on the plane of an area of that size.
    static juce::Point<float> toPlane (juce::Rectangle<float> area, float x, float y);

    static constexpr float lineWidth = 2.0f;
    static constexpr float keyframeDotRadius = 3.0f;
    static constexpr float markerRadius = 6.0f;
    static constexpr float markerCentreRadius = 3.0f;

private:
    KeyframeCurvePainter() = delete;
};
