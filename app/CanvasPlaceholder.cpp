/*
 * Fills its whole area with one opaque colour on each paint.
 */
#include "app/CanvasPlaceholder.h"

CanvasPlaceholder::CanvasPlaceholder() { setComponentID ("canvas"); }

void CanvasPlaceholder::paint (juce::Graphics& g) { g.fillAll (juce::Colour (backgroundColour)); }
