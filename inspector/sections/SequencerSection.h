#pragma once

#include "inspector/sections/SectionComponent.h"
#include "model/ScaleDefinition.h"

// SEQUENCER: the step sequencer's sample, tempo, step count, scale, root and
// octave, its steps with a pitch each, the loop mode, the part of the sample
// played and its envelope, and a Trigger button. Pitches stay on the chosen
// scale: a new scale or root snaps them all, one step with the choice.
class SequencerSection : public SectionComponent
{
public:
    static constexpr int numSteps = 16;

    SequencerSection();

    bool appliesTo (const InspectorSelection& shown) const override { return shown.isOneObject (ObjectType::StepSequencer); }
    void load (const juce::ValueTree& object) override;
    void setShown (bool shouldShow) override;

    juce::TextButton sequencerSampleButton{ "Choose Sample..." };
    juce::Label sequencerSampleLabel;
    RightClickableSlider tempoSlider, stepsSlider;
    juce::ComboBox scaleBox, rootBox, octaveBox;
    juce::OwnedArray<StepButton> stepButtons;
    juce::Label pitchLabel;
    juce::OwnedArray<RightClickableSlider> pitchSliders;
    juce::ComboBox loopModeBox;
    RightClickableSlider sampleStartSlider, sampleEndSlider, attackSlider, decaySlider;
    juce::TextButton sequencerTriggerButton{ "Trigger" };

private:
    void placeControls (int& y, int width) override;
    void setControlsVisible (bool shouldShow) override;
    // Shows the first n steps' buttons and pitch sliders.
    void showSteps (int n);
    void writeSteps (int n);
    void writePitches();
    void writeStep (int index);
    void resnapAllSteps (juce::ValueTree object);
    void updatePitchSliderMode (const juce::ValueTree& object);
    int quantizePitchToScale (const juce::ValueTree& object, int pitch) const;
    void scaleChosen (juce::ValueTree object, int id);
    void rootChosen (juce::ValueTree object);
    int visibleSteps() const;

    juce::Array<ScaleDefinition> scales;
};
