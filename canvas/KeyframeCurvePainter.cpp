/*
 * Maps each keyframe onto the area's plane, projects it to the screen and joins the projected
 * points with straight lines. Dots go over the line and the time marker over both, so drawing
 * order matters.
 */
#include "canvas/KeyframeCurvePainter.h"

namespace
{
void fillDisc (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}
} // namespace

// Uses only the area's size, not its position, and flips y: in a 200 by 100 area, (0.25, 0.75)
// gives (50, 25).
juce::Point<float> KeyframeCurvePainter::toPlane (juce::Rectangle<float> area, float x, float y)
{
    return { area.getWidth() * x, (1.0f - y) * area.getHeight() };
}

void KeyframeCurvePainter::draw (juce::Graphics& g, juce::Rectangle<float> area, const Projection& planeToScreen,
                                 const AutomationPath& path, juce::Colour colour, double time)
{
    const auto& keyframes = path.getKeyframes();

    // One keyframe makes no line, and calling an empty std::function would throw.
    if (keyframes.size() < 2 || !planeToScreen)
        return;

    juce::Path line;

    for (size_t i = 0; i < keyframes.size(); ++i)
    {
        const auto point = planeToScreen (toPlane (area, keyframes[i].x, keyframes[i].y));

        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }

    g.setColour (colour.withAlpha (0.5f));
    g.strokePath (line, juce::PathStrokeType (lineWidth));

    g.setColour (colour.withAlpha (0.8f));
    for (const auto& k : keyframes)
        fillDisc (g, planeToScreen (toPlane (area, k.x, k.y)), keyframeDotRadius);

    // Outside the path's time span the line and dots stay, without a marker.
    if (time < path.getStartTime() || time > path.getEndTime())
        return;

    const auto now = path.evaluate (time);
    const auto marker = planeToScreen (toPlane (area, now.x, now.y));
    g.setColour (colour);
    fillDisc (g, marker, markerRadius);
    // Drawn last, the smaller disc leaves a ring of `colour` 3 units wide.
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    fillDisc (g, marker, markerCentreRadius);
}
