#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// What the effects tab shows and writes for each kind of effect, read from
// the built-in effect rows: the slot's name, the parameter sliders of the
// built-in effects (label, range, default, unit), and the properties of a new
// effect.
class BuiltInEffectControls
{
public:
    struct Control
    {
        juce::Identifier key;
        juce::String label;
        double min = 0.0;
        double max = 1.0;
        // Shown when the effect lacks the property, and written into a new effect.
        double defaultValue = 0.0;
        juce::String suffix;
        // Decimals shown in the value box; -1 keeps the slider's own (three, from its 0.001 step).
        // A time in whole milliseconds and a rate in tenths of a hertz read at a glance
        // and fit the box without a squeezed font.
        int decimalsShown = -1;
    };

    // The sliders of an effect type, in slot order; none for any other type.
    static std::vector<Control> controlsFor (int effectType);

    // A built-in row's name, the plug-in's name (or "Plugin"), else "Unknown".
    static juce::String slotName (int effectType, const juce::String& pluginName);

    // A new, detached `effect` node of a built-in type with a fresh slot uuid,
    // switched on, holding the type's default parameters.
    static juce::ValueTree makeEffect (int effectType);

    BuiltInEffectControls() = delete;
};
