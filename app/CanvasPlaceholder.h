#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stands where the 3D canvas goes until it is built: an empty dark area.
class CanvasPlaceholder final : public juce::Component
{
public:
    CanvasPlaceholder();

    void paint (juce::Graphics& g) override;

    static constexpr juce::uint32 backgroundColour = 0xff1a1a1a;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CanvasPlaceholder)
};
