/*
 * Withholds popup-menu clicks from the base slider at press, drag and release alike, so a
 * right-click neither starts nor ends a value drag.
 */
#include "inspector/effects/EffectParameterSlider.h"

EffectParameterSlider::EffectParameterSlider() { setScrollWheelEnabled (false); }

void EffectParameterSlider::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        juce::Slider::mouseDown (e);
}

void EffectParameterSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        juce::Slider::mouseDrag (e);
}

void EffectParameterSlider::mouseUp (const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        juce::Slider::mouseUp (e);
}
