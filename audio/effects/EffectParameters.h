#pragma once

#include "model/BuiltInEffectTable.h"
#include "model/PluginParameterId.h"

#include <juce_data_structures/juce_data_structures.h>

// How effect parameters are named, indexed and ranged. An effect parameter is
// named by the property of the `effect` node that stores it; a hosted
// plug-in's parameter n is named "pluginParam_" followed by n. Modulation
// addresses 32 parameters per effect slot: first the built-in effects' keys,
// each once, in the order their rows first name them (0 to numBuiltIn - 1),
// then plug-in parameters from 0 for the rest of the 32.
class EffectParameters
{
public:
    static constexpr int numBuiltIn = BuiltInEffectTable::numKeys();
    static constexpr int indicesPerSlot = 32;
    static constexpr int modulatedSlots = 8;
    static constexpr int pluginIndexOffset = numBuiltIn;
    static constexpr const char* pluginPrefix = PluginParameterId::prefix;
    static constexpr int pluginPrefixLength = PluginParameterId::prefixLength;
    static_assert (numBuiltIn < indicesPerSlot, "room for plug-in parameters after the built-in keys");

    struct Range
    {
        float min = 0.0f;
        float max = 1.0f;
    };

    // An effect slot's parameter, as LFO targets and axis bindings name it:
    // "slot:parameter".
    struct SlotParameter
    {
        juce::String slotId;
        juce::Identifier parameterId; // null when nothing follows the colon
        int builtInIndex = -1;        // 0..numBuiltIn - 1, or -1
        int pluginIndex = -1;         // n of "pluginParam_" n, or -1
        Range range;
    };

    // The built-in key of an index below numBuiltIn (an empty Identifier
    // otherwise), as a reference to the document's own key: the audio thread
    // must not make Identifiers.
    static const juce::Identifier& builtInKey (int index) noexcept;

    // The gravity-receive key of a built-in parameter index.
    static const juce::Identifier& receiveKey (int index) noexcept;

    // The index of a built-in key, numBuiltIn + n for "pluginParam_" n, -1 for any other id.
    static int indexForKey (const juce::String& parameterId);
    // The index of a built-in key, else -1.
    static int builtInIndexOf (const juce::Identifier& key) noexcept;

    // n for "pluginParam_" followed by decimal digits, else -1.
    static int pluginIndexFor (const juce::String& parameterId);

    // The range of a parameter id. A plug-in parameter takes its range from the
    // first `exposedParam` of the effect node with that index (0..1 without one).
    static Range rangeFor (const juce::String& parameterId, const juce::ValueTree& effectNode = {});
    static Range builtInRange (int index) noexcept;

    // Reads "slot:parameter". Only text with exactly one colon names a slot
    // parameter ("a:b:c" names nothing); for any other text it returns false
    // and leaves the result alone.
    static bool parseSlotParameter (const juce::String& text, SlotParameter& result);

    // (value - min) / (max - min) kept within 0..1; 0 when the range is empty.
    static float normalise (double value, double min, double max) noexcept;

    EffectParameters() = delete;
};
