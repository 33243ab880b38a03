/*
 * Paints a tab from its public selected flag. Setting that flag does not redraw anything by
 * itself, so a repaint must follow.
 */
#include "inspector/widgets/InspectorTabButton.h"

void InspectorTabButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    auto base = juce::Colour (selected ? selectedColour : unselectedColour);

    // Pressing brightens either kind of tab, while hovering brightens only an unselected one.
    if (down)
        base = base.brighter (0.1f);
    else if (highlighted && !selected)
        base = base.brighter (0.05f);

    g.setColour (base);
    g.fillRect (bounds);

    g.setColour (juce::Colour (selectedBarColour));
    if (selected)
        g.fillRect (bounds.withHeight (2.0f));

    g.setColour (juce::Colour (edgeColour));
    g.fillRect (bounds.getRight() - 1.0f, bounds.getY(), 1.0f, bounds.getHeight());
    // Without this line the selected tab runs straight into what lies below it.
    if (!selected)
        g.fillRect (bounds.getX(), bounds.getBottom() - 1.0f, bounds.getWidth(), 1.0f);

    g.setColour (juce::Colour (selected ? selectedTextColour : unselectedTextColour));
    g.setFont (13.0f);
    g.drawText (getButtonText(), bounds, juce::Justification::centred, true);
}
