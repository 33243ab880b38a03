/*
 * Paints a flat panel with a one-pixel line down its left edge.
 */
#include "app/InspectorPlaceholder.h"

InspectorPlaceholder::InspectorPlaceholder() { setComponentID ("inspector"); }

void InspectorPlaceholder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (edgeColour));
    g.drawVerticalLine (0, 0.0f, (float) getHeight());
}
