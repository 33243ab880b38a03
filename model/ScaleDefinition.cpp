/*
 * Builds the scale tables anew on each call, so a caller owns its copy and may change it freely.
 */
#include "model/ScaleDefinition.h"

juce::Array<ScaleDefinition> getBuiltInScales()
{
    // The first entry comes from getDefaultScale, which keeps the list and the default the same.
    // Steps count from the root: on root 60, Major's 0, 2, 4, 5 are notes 60, 62, 64 and 65.
    return {
        getDefaultScale(),
        { "Major", { 0, 2, 4, 5, 7, 9, 11 } },
        { "Natural Minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 } },
        { "Pentatonic Major", { 0, 2, 4, 7, 9 } },
        { "Pentatonic Minor", { 0, 3, 5, 7, 10 } },
        { "Blues", { 0, 3, 5, 6, 7, 10 } },
        { "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },
        { "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
        { "Whole Tone", { 0, 2, 4, 6, 8, 10 } },
        { "Lydian", { 0, 2, 4, 6, 7, 9, 11 } },
        { "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
        { "Melodic Minor", { 0, 2, 3, 5, 7, 9, 11 } },
        { "Locrian", { 0, 1, 3, 5, 6, 8, 10 } },
        { "Diminished (H-W)", { 0, 1, 3, 4, 6, 7, 9, 10 } },
        { "Diminished (W-H)", { 0, 2, 3, 5, 6, 8, 9, 11 } },
        { "Hungarian Minor", { 0, 2, 3, 6, 7, 8, 11 } },
        { "Hirajoshi", { 0, 2, 3, 7, 8 } },
        { "In Sen", { 0, 1, 5, 7, 10 } },
    };
}

ScaleDefinition getDefaultScale() { return { "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } }; }
