#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The parameter slider of an effect slot: a horizontal slider that leaves
// right-button events to its listeners (they open the parameter menu) instead
// of jumping to the clicked value, and ignores the scroll wheel so that the
// tab scrolls.
class EffectParameterSlider final : public juce::Slider
{
public:
    EffectParameterSlider();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
};
