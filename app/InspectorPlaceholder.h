#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stands where the object inspector goes until it is built: the column on the
// right, with the calls the main component makes on the real inspector.
class InspectorPlaceholder final : public juce::Component
{
public:
    InspectorPlaceholder();

    void paint (juce::Graphics& g) override;

    // The selection changed or was cleared: the inspector shows its new form.
    void selectionChanged() { repaint(); }

    static constexpr juce::uint32 backgroundColour = 0xff2d2d2d;
    static constexpr juce::uint32 edgeColour = 0xff4a4a4a;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorPlaceholder)
};
