#pragma once

#include <juce_core/juce_core.h>

// A musical scale: a name and the semitone steps above its root, ascending
// from 0, each 0 to 11.
struct ScaleDefinition
{
    juce::String name;
    juce::Array<int> intervals;
};

// The built-in scales that step pitches can snap to, in the order the scale
// boxes list them: "Chromatic" first, "In Sen" last.
juce::Array<ScaleDefinition> getBuiltInScales();

// "Chromatic", all twelve semitones.
ScaleDefinition getDefaultScale();
