#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider that leaves right clicks to its mouse listeners (the parameter
// menu) and passes wheel turns on to the scrolling panel. Stands in for the
// shared right-clickable slider widget until that one is in.
class ParameterSliderStandIn : public juce::Slider
{
public:
    ParameterSliderStandIn() { setScrollWheelEnabled (false); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (!e.mods.isRightButtonDown())
            juce::Slider::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (!e.mods.isRightButtonDown())
            juce::Slider::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (!e.mods.isRightButtonDown())
            juce::Slider::mouseUp (e);
    }
};
