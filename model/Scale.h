#pragma once

#include "model/ScaleDefinition.h"

// Turns a value from 0 to 1 into a note, or its frequency, of a scale rooted
// on middle C, over the range C2 (36) to C7 (96).
class Scale
{
public:
    static constexpr int rootNote = 60;
    static constexpr int lowestNote = 36;
    static constexpr int highestNote = 96;

    Scale();

    void setScale (const ScaleDefinition& newScale);
    const ScaleDefinition& getScale() const { return scale; }

    // The MIDI notes of the range that belong to the scale, ascending.
    const juce::Array<int>& getAllowedNotes() const { return allowedNotes; }

    // The scale note nearest to lowestNote + value x (highestNote - lowestNote),
    // the lower of two equally near notes; the root when the scale has no
    // notes. Values outside 0 to 1 are clamped; one that is not a number
    // counts as 0.
    int quantizeToNote (float value) const;

    // The frequency in hertz of that note (A4 = 440 Hz).
    float quantizeToFrequency (float value) const;

private:
    void rebuildNoteTable();

    ScaleDefinition scale;
    juce::Array<int> allowedNotes;
};
