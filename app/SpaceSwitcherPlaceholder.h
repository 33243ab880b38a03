#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stands where the Space switcher goes until it is built: the strip at the
// bottom, with the calls the main component makes on the real switcher.
class SpaceSwitcherPlaceholder final : public juce::Component
{
public:
    SpaceSwitcherPlaceholder();

    void paint (juce::Graphics& g) override;

    // How much of the strip's right side lies under the inspector's column.
    void setRightReserve (int pixels);
    int getRightReserve() const noexcept { return rightReserve; }
    // The Spaces were replaced (a session was loaded): rebuild the tabs.
    void refreshTabs() { repaint(); }

    static constexpr juce::uint32 backgroundColour = 0xff2a2a2a;
    static constexpr juce::uint32 edgeColour = 0xff4a4a4a;

private:
    int rightReserve = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceSwitcherPlaceholder)
};
