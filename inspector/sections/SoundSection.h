#pragma once

#include "inspector/sections/SectionComponent.h"

// SOUND, the looper's: its file, playback speed, loop range and Loop switch,
// and a Trigger button that plays it from the start.
class SoundSection : public SectionComponent
{
public:
    SoundSection();

    bool appliesTo (const InspectorSelection& shown) const override { return shown.isOneObject (ObjectType::WaveLooper); }
    void load (const juce::ValueTree& object) override;

    juce::TextButton soundFileButton{ "Choose File..." };
    juce::Label soundFileLabel;
    RightClickableSlider playbackRateSlider, loopStartSlider, loopEndSlider;
    juce::ToggleButton loopButton{ "Loop" };
    juce::TextButton soundTriggerButton{ "Trigger" };

private:
    void placeControls (int& y, int width) override;
};
