#include "inspector/widgets/RightClickableSlider.h"

RightClickableSlider::RightClickableSlider() { setScrollWheelEnabled (false); }

void RightClickableSlider::mouseDown (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        juce::Slider::mouseDown (event);
}

void RightClickableSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        juce::Slider::mouseDrag (event);
}

void RightClickableSlider::mouseUp (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        juce::Slider::mouseUp (event);
}
