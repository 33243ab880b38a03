#pragma once

#include "inspector/sections/SectionComponent.h"

// GRAIN CLOUD: the granular source's sample, where and how its grains are
// taken (position, spread, density, speed, size, pitch, envelope), and a
// Trigger button.
class GrainCloudSection : public SectionComponent
{
public:
    GrainCloudSection();

    bool appliesTo (const InspectorSelection& shown) const override { return shown.isOneObject (ObjectType::Granular); }
    void load (const juce::ValueTree& object) override;

    juce::TextButton grainSampleButton{ "Choose Sample..." };
    juce::Label grainSampleLabel;
    RightClickableSlider grainPositionSlider, grainSpreadSlider, grainDensitySlider, grainSpeedSlider, grainSizeSlider,
        grainPitchSlider;
    juce::ComboBox envelopeBox;
    juce::TextButton grainTriggerButton{ "Trigger" };

private:
    void placeControls (int& y, int width) override;
};
