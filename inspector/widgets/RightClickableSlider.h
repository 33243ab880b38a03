#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider that leaves right clicks to its mouse listeners (which open the
// parameter menus) without moving, and lets wheel turns scroll whatever holds it.
class RightClickableSlider : public juce::Slider
{
public:
    RightClickableSlider();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickableSlider)
};
