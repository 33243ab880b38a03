#pragma once

#include "inspector/sections/SectionComponent.h"

// LEVEL: the object's gain, and its Mute and Solo switches. Over several
// objects a switch shows on when it is on for all, and a click sets them all.
class LevelSection : public SectionComponent
{
public:
    LevelSection();

    bool appliesTo (const InspectorSelection& shown) const override { return shown.isOneSoundObject() || shown.isGroup(); }
    void load (const juce::ValueTree& object) override;
    void loadGroup (const std::vector<juce::ValueTree>& objects) override;

    RightClickableSlider gainSlider;
    juce::ToggleButton muteButton{ "Mute" }, soloButton{ "Solo" };

private:
    void placeControls (int& y, int width) override;
};
