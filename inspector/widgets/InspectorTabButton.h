#pragma once

#include "app/KivrenLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One of the inspector's tabs ("Properties", "Effects"): the selected tab is
// lighter with a blue bar on top; the others are darker with a line below.
class InspectorTabButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    bool selected = false;

    static constexpr juce::uint32 selectedColour = KivrenLookAndFeel::raisedBackground;
    static constexpr juce::uint32 unselectedColour = KivrenLookAndFeel::windowBackground;
    static constexpr juce::uint32 selectedBarColour = KivrenLookAndFeel::cyanAccent;
    static constexpr juce::uint32 edgeColour = KivrenLookAndFeel::recessedBackground;
    static constexpr juce::uint32 selectedTextColour = KivrenLookAndFeel::text;
    static constexpr juce::uint32 unselectedTextColour = KivrenLookAndFeel::secondaryText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorTabButton)
};
