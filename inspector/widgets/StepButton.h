#pragma once

#include "app/KivrenLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One step of the step sequencer: an outlined cell, filled blue when the step
// is on. Its owner makes clicks toggle it.
class StepButton : public juce::Button
{
public:
    StepButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    static constexpr juce::uint32 outlineColour = KivrenLookAndFeel::mutedGrey;
    static constexpr juce::uint32 onColour = KivrenLookAndFeel::cyanAccent;
    static constexpr juce::uint32 onHoverColour = 0xff55ccff;
    static constexpr juce::uint32 offHoverColour = KivrenLookAndFeel::raisedBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepButton)
};
