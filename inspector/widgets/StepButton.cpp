/*
 * Draws an outlined cell whose fill follows the toggle state and the mouse.
 */
#include "inspector/widgets/StepButton.h"

StepButton::StepButton()
    : juce::Button ({})
{
}

void StepButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (bounds, 1.0f);

    // The fill stays one pixel inside the outline; the clamp keeps a tiny cell from giving a
    // negative size.
    const juce::Rectangle<float> inner (bounds.getX() + 1.0f, bounds.getY() + 1.0f, juce::jmax (bounds.getWidth() - 2.0f, 0.0f),
                                        juce::jmax (bounds.getHeight() - 2.0f, 0.0f));

    if (getToggleState())
        g.setColour (juce::Colour (highlighted ? onHoverColour : onColour));
    else if (highlighted)
        g.setColour (juce::Colour (offHoverColour));
    else
        return;

    g.fillRect (inner);
}
