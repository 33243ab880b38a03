#pragma once

#include <juce_data_structures/juce_data_structures.h>

class ObjectInspector;

// The step sequencer's part of the inspector: loads its steps, pattern, scale
// and pitches, and writes step counts and pitches back, keeping pitches on
// the chosen scale.
class InspectorSequencerForm
{
public:
    explicit InspectorSequencerForm (ObjectInspector& owner);

    void loadSequencer (const juce::ValueTree& object);
    // Shows the first n steps' buttons and pitch sliders.
    void setSequencerSteps (int n);
    void writeSteps (int n);
    void writePitches();
    void resnapAllSteps();

    void updatePitchSliderMode();
    juce::String pitchToNoteName (double pitch) const;
    int quantizePitchToScale (int pitch) const;
    void scaleChanged();
    void rootNoteChanged();

private:
    ObjectInspector& owner;

    JUCE_DECLARE_NON_COPYABLE (InspectorSequencerForm)
};
