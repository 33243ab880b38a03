/*
 * Sets up a vertically dragged rotary slider whose double click writes the stored default and
 * notifies listeners synchronously.
 */
#include "inspector/widgets/DraggableKnob.h"

DraggableKnob::DraggableKnob (const juce::String& name)
    : juce::Slider (name)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
}

void DraggableKnob::mouseDoubleClick (const juce::MouseEvent&) { setValue (defaultValue, juce::sendNotificationSync); }
