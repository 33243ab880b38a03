/*
 * Fills a plain strip with a line along its top edge and remembers the right reserve it is given,
 * repainting only when that value changes.
 */
#include "app/SpaceSwitcherPlaceholder.h"

SpaceSwitcherPlaceholder::SpaceSwitcherPlaceholder() { setComponentID ("switcher"); }

void SpaceSwitcherPlaceholder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (edgeColour));
    g.drawHorizontalLine (0, 0.0f, (float) getWidth());
}

void SpaceSwitcherPlaceholder::setRightReserve (int pixels)
{
    if (rightReserve != pixels)
    {
        rightReserve = pixels;
        repaint();
    }
}
