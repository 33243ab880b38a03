#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One of the inspector's tabs ("Properties", "Effects"): the selected tab is
// lighter with a blue bar on top; the others are darker with a line below.
class InspectorTabButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    bool selected = false;

    static constexpr juce::uint32 selectedColour = 0xff3a3a3a;
    static constexpr juce::uint32 unselectedColour = 0xff2a2a2a;
    static constexpr juce::uint32 selectedBarColour = 0xff00aaee;
    static constexpr juce::uint32 edgeColour = 0xff222222;
    static constexpr juce::uint32 selectedTextColour = 0xffeeeeee;
    static constexpr juce::uint32 unselectedTextColour = 0xff888888;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorTabButton)
};
