/*
 * Turns step pitches, given as semitones above a root, into note text and snaps whole pitches to a
 * scale. Both work by plain arithmetic on their arguments and keep no state. Names that mean "no
 * snapping" are sorted out first, so a pitch under them comes back untouched, without the final
 * clamp.
 */
#include "inspector/StepPitches.h"

#include <cmath>

namespace StepPitches
{
namespace
{
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Nearest integer, halves away from zero.
int roundHalfAway (double value) { return (int) std::round (value); }
} // namespace

juce::String pitchToNoteName (double pitch, bool microtonal, int root, int octave)
{
    const auto wholePitch = roundHalfAway (pitch);
    // Root 2, octave 4 and pitch 3.4 give 12 * 5 + 2 + 3 = 65, which is class 5 in octave 4: "F4",
    // or "F4 +40ct" under microtonal.
    const auto midiNote = 12 * (octave + 1) + root + wholePitch;
    // The second modulo keeps the array index in 0 to 11 for a negative note: -1 becomes 11, a B.
    const auto pitchClass = ((midiNote % 12) + 12) % 12;
    const auto noteOctave = (int) std::floor (midiNote / 12.0) - 1;
    auto text = juce::String (noteNames[pitchClass]) + juce::String (noteOctave);

    if (!microtonal)
        return text;

    // Measured from the rounded pitch, so 2.7 reads as note 3 with -30, and 2.5 rounds up and
    // reads -50.
    const auto cents = roundHalfAway ((pitch - wholePitch) * 100.0);
    if (cents >= 1)
        return text + " +" + juce::String (cents) + "ct";
    if (cents < 0)
        return text + " " + juce::String (cents) + "ct";
    return text;
}

bool isSnappingScale (const juce::String& scaleName)
{
    return scaleName.isNotEmpty() && scaleName != chromaticName && scaleName != microtonalName && scaleName != freeName;
}

int quantizePitchToScale (int pitch, const juce::String& scaleName, const juce::Array<ScaleDefinition>& scales)
{
    if (!isSnappingScale (scaleName))
        return pitch;

    const ScaleDefinition* scale = nullptr;
    for (auto& candidate : scales)
        if (candidate.name == scaleName)
        {
            scale = &candidate;
            break;
        }

    if (scale == nullptr || scale->intervals.isEmpty())
        return pitch;

    auto best = pitch;
    auto bestDistance = 999;
    for (auto interval : scale->intervals)
    {
        if (interval < 0 || interval > 11)
            continue;
        const auto distance = std::abs (pitch - interval);
        // The distance does not wrap at the octave: with 0, 4 and 7, pitch 11 goes to 7, not to
        // the root above.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = interval;
        }
    }
    return juce::jlimit (0, 11, best);
}
} // namespace StepPitches
