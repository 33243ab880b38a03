/*
 * Keeps right-button events from the slider's own mouse handling and can blank its display. While
 * valueShown is false, paint draws a bare groove and getTextFromValue gives an empty string; the
 * slider's value itself stays as it is.
 */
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

void RightClickableSlider::setShowsValue (bool shouldShowValue)
{
    if (valueShown == shouldShowValue)
        return;
    valueShown = shouldShowValue;
    // This asks getTextFromValue for the text again, so the flag must already be set.
    updateText();
    repaint();
}

void RightClickableSlider::paint (juce::Graphics& g)
{
    if (valueShown)
        return juce::Slider::paint (g);

    // The groove alone: no thumb and no filled part that would claim a value.
    const auto area = getLookAndFeel().getSliderLayout (*this).sliderBounds.toFloat();
    // A quarter of the shorter side, up to 4: an area 12 high gives a groove of 3.
    const auto thickness = juce::jmin (4.0f, 0.25f * juce::jmin (area.getWidth(), area.getHeight()));
    const auto groove = isHorizontal() ? area.withSizeKeepingCentre (area.getWidth(), thickness)
                                       : area.withSizeKeepingCentre (thickness, area.getHeight());
    g.setColour (findColour (backgroundColourId));
    g.fillRoundedRectangle (groove, thickness * 0.5f);
}

juce::String RightClickableSlider::getTextFromValue (double value)
{
    return valueShown ? juce::Slider::getTextFromValue (value) : juce::String();
}
