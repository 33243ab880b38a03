#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider that leaves right clicks to its mouse listeners (which open the
// parameter menus) without moving, and lets wheel turns scroll whatever holds it.
// It can also show no value at all (an empty groove and text box), for a
// control that stands for several objects it cannot edit together.
class RightClickableSlider : public juce::Slider
{
public:
    RightClickableSlider();

    void setShowsValue (bool shouldShowValue);
    bool showsValue() const noexcept { return valueShown; }

    void paint (juce::Graphics& g) override;
    juce::String getTextFromValue (double value) override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    bool valueShown = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickableSlider)
};
