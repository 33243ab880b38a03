/*
 * Paints the background and then the icon, leaving shapes and colours to CanvasOverlay.
 */
#include "canvas/CanvasIconButton.h"

#include "canvas/CanvasOverlay.h"

CanvasIconButton::CanvasIconButton (int iconKind, const juce::String& name)
    : juce::Button (name)
    , kind (iconKind)
{
}

void CanvasIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    CanvasOverlay::drawButtonBackground (g, bounds, highlighted, down);
    // Must come before the icon, which is drawn in the context's current colour.
    g.setColour (CanvasOverlay::iconColour (highlighted));
    CanvasOverlay::drawIconButtonIcon (g, bounds, kind);
}
