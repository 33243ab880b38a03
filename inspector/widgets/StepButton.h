#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One step of the step sequencer: an outlined cell, filled blue when the step
// is on. Its owner makes clicks toggle it.
class StepButton : public juce::Button
{
public:
    StepButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    static constexpr juce::uint32 outlineColour = 0xff555555;
    static constexpr juce::uint32 onColour = 0xff00aaee;
    static constexpr juce::uint32 onHoverColour = 0xff55ccff;
    static constexpr juce::uint32 offHoverColour = 0xff3a3a3a;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepButton)
};
