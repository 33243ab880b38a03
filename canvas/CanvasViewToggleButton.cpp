/*
 * Holds the view mode it is given and paints that mode's icon over the overlay's button
 * background; a click changes no mode here, only setViewMode() does.
 */
#include "canvas/CanvasViewToggleButton.h"

#include "canvas/CanvasOverlay.h"

CanvasViewToggleButton::CanvasViewToggleButton()
    : juce::Button ("viewToggle")
{
}

void CanvasViewToggleButton::setViewMode (CanvasViewMode newMode)
{
    mode = newMode;
    repaint();
}

void CanvasViewToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    CanvasOverlay::drawButtonBackground (g, bounds, highlighted, down);
    g.setColour (CanvasOverlay::iconColour (highlighted));
    CanvasOverlay::drawViewToggleIcon (g, bounds, mode);
}
