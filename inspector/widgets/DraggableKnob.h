#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary knob, dragged up and down, with an editable value box below it; a
// double click returns it to its default value.
// Kept for panels that want a knob; the running program does not create one.
class DraggableKnob : public juce::Slider
{
public:
    explicit DraggableKnob (const juce::String& name = {});

    void setDefaultValue (double value) noexcept { defaultValue = value; }
    double getDefaultValue() const noexcept { return defaultValue; }

    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    double defaultValue = 0.5;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableKnob)
};
