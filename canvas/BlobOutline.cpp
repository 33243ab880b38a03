/*
 * Builds a closed polygon whose distance from the centre follows a sine, rounds its corners, and
 * paints it as a faint fill under a stronger line.
 */
#include "canvas/BlobOutline.h"

#include <cmath>

juce::Path BlobOutline::createOutline() const
{
    const auto r = (level * 0.5f + 1.0f) * radius;
    // Fewer than three corners would enclose no area.
    const auto corners = juce::jmax (points, 3);
    juce::Path outline;

    for (int i = 0; i <= corners; ++i)
    {
        const auto a = (float) i * juce::MathConstants<float>::twoPi / (float) corners;
        // At level 1 a radius of 30 becomes 45, and the edge swings between 37 and 53.
        const auto distance = std::sin (3.0f * a + phase) * level * 8.0f + r;
        const juce::Point<float> point (centre.x + distance * std::cos (a), centre.y + distance * std::sin (a));

        if (i == 0)
            outline.startNewSubPath (point);
        else
            outline.lineTo (point);
    }

    outline.closeSubPath();
    return outline.createPathWithRoundedCorners (r / 2.0f);
}

void BlobOutline::draw (juce::Graphics& g) const
{
    const auto outline = createOutline();
    g.setColour (colour.withAlpha (0.15f));
    g.fillPath (outline);
    g.setColour (colour.withAlpha (0.4f));
    g.strokePath (outline, juce::PathStrokeType (1.5f));
}
