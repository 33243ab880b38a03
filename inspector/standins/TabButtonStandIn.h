#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// "Properties" or "Effects" at the top of the inspector. Stands in for the
// shared tab button widget until that one is in.
class TabButtonStandIn : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        auto base = juce::Colour (selected ? 0xff3a3a3a : 0xff2a2a2a);
        if (down)
            base = base.brighter (0.1f);
        else if (highlighted && !selected)
            base = base.brighter (0.05f);
        g.fillAll (base);
        auto bounds = getLocalBounds();
        if (selected)
            g.setColour (juce::Colour (0xff00aaee)), g.fillRect (bounds.withHeight (2));
        g.setColour (juce::Colour (0xff222222));
        g.fillRect (bounds.withLeft (bounds.getRight() - 1));
        if (!selected)
            g.fillRect (bounds.withTop (bounds.getBottom() - 1));
        g.setColour (juce::Colour (selected ? 0xffeeeeee : 0xff888888));
        g.setFont (13.0f);
        g.drawText (getButtonText(), bounds, juce::Justification::centred, true);
    }

    bool selected = false;
};
