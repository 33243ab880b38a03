#pragma once

#include "model/ScaleDefinition.h"

// The pitch of a sequencer step is an offset in semitones from the root, 0 to
// 11 (with two decimals under "Microtonal"). These turn a pitch into the note
// text its slider shows and snap it to the intervals of a built-in scale.
namespace StepPitches
{
inline const juce::String microtonalName{ "Microtonal" };
inline const juce::String chromaticName{ "Chromatic" };
// An older name of "Chromatic", kept as it is stored: the inspector shows it
// as "Chromatic", and it stays until the user chooses a scale.
inline const juce::String freeName{ "Free" };

// The note name with octave of a pitch above the root (0 C to 11 B) in the
// octave (0 to 7, 4 puts pitch 0 with root C on middle C, "C4"). Under
// microtonal the nearest whole note is followed by its cents off, " +30ct" or
// " -30ct", none when 0.
juce::String pitchToNoteName (double pitch, bool microtonal, int root, int octave);

// The interval of the named scale nearest to the pitch (the earlier interval
// in the scale's order on a tie), clamped to 0 to 11. Unchanged for "Chromatic",
// "Microtonal", "Free", an empty name or a name that no scale has.
int quantizePitchToScale (int pitch, const juce::String& scaleName, const juce::Array<ScaleDefinition>& scales);

// Whether step pitches snap under this scale name.
bool isSnappingScale (const juce::String& scaleName);
} // namespace StepPitches
