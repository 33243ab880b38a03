#pragma once

#include "inspector/sections/SectionComponent.h"

// SPATIAL: the object's pan, filter and volume, and how strongly gravity
// pulls it. Over several objects only gravity edits them all.
class SpatialSection : public SectionComponent
{
public:
    SpatialSection();

    bool appliesTo (const InspectorSelection& shown) const override { return shown.isOneSoundObject() || shown.isGroup(); }
    void load (const juce::ValueTree& object) override;
    void loadGroup (const std::vector<juce::ValueTree>& objects) override;
    void setEditsOneObject (bool oneObject) override;

    RightClickableSlider panSlider, filterSlider, volumeSlider, gravitySlider;

private:
    void placeControls (int& y, int width) override;
};
