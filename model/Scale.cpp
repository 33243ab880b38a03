/*
 * Snaps values to a scale through a table of its notes, rebuilt whenever the scale is set, so that
 * quantizing only has to search for the nearest entry.
 */
#include "model/Scale.h"

#include <cmath>

Scale::Scale()
    : scale (getDefaultScale())
{
    rebuildNoteTable();
}

void Scale::setScale (const ScaleDefinition& newScale)
{
    scale = newScale;
    rebuildNoteTable();
}

void Scale::rebuildNoteTable()
{
    allowedNotes.clearQuick();

    if (scale.intervals.isEmpty())
        return;

    for (int note = lowestNote; note <= highestNote; ++note)
    {
        // Adding 120 keeps the dividend positive for the whole range: note 36 gives 120 % 12 = 0.
        const int pitchClass = (note - (rootNote % 12) + 120) % 12;

        if (scale.intervals.contains (pitchClass))
            allowedNotes.add (note);
    }
}

int Scale::quantizeToNote (float value) const
{
    if (allowedNotes.isEmpty())
        return rootNote;

    const auto clamped = std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
    const auto target = (float) lowestNote + (float) (highestNote - lowestNote) * clamped;

    int nearest = allowedNotes.getFirst();
    float nearestDistance = std::abs ((float) nearest - target);

    for (auto note : allowedNotes)
    {
        const auto distance = std::abs ((float) note - target);

        // Strictly less, so the earlier, lower note wins a tie: in Major, 0.5 aims at 66 and 65 is
        // kept over 67.
        if (distance < nearestDistance)
        {
            nearest = note;
            nearestDistance = distance;
        }
    }

    return nearest;
}

float Scale::quantizeToFrequency (float value) const
{
    const auto note = quantizeToNote (value);
    return 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);
}
