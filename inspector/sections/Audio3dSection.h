#pragma once

#include "inspector/sections/SectionComponent.h"

// 3D AUDIO: where binaural output places the object around the listener.
// It edits one object only.
class Audio3dSection : public SectionComponent
{
public:
    Audio3dSection();

    // It belongs to binaural output and to what sounds: one sound object, or
    // several objects together.
    bool appliesTo (const InspectorSelection& shown) const override
    {
        return shown.binaural && (shown.isOneSoundObject() || shown.isGroup());
    }
    void load (const juce::ValueTree& object) override;
    void setEditsOneObject (bool oneObject) override;

    RightClickableSlider azimuthSlider, elevationSlider, distanceSlider;

private:
    void placeControls (int& y, int width) override;
};
