#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One step of the sequencer: on shows filled. Stands in for the shared step
// button widget until that one is in.
class StepButtonStandIn : public juce::Button
{
public:
    StepButtonStandIn()
        : juce::Button ({})
    {
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool) override
    {
        auto bounds = getLocalBounds().toFloat();
        g.setColour (juce::Colour (0xff555555));
        g.drawRect (bounds, 1.0f);
        auto inner = bounds.reduced (1.0f);
        if (getToggleState())
            g.setColour (juce::Colour (highlighted ? 0xff55ccff : 0xff00aaee)), g.fillRect (inner);
        else if (highlighted)
            g.setColour (juce::Colour (0xff3a3a3a)), g.fillRect (inner);
    }
};
