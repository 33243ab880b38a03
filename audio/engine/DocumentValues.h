#pragma once

#include "audio/engine/RenderValues.h"

#include <juce_data_structures/juce_data_structures.h>

// Reads the plain render values out of document nodes (message thread).
class DocumentValues
{
public:
    static ObjectParameterValues readObject (const juce::ValueTree& objectNode);
    // An invalid node gives an empty chain.
    static ChainValues readChain (const juce::ValueTree& fxChainNode);
    static EffectNodeValues readEffect (const juce::ValueTree& node);
    // Points in travel order (PathPoints::inOrder).
    static PathPointList readPathPoints (const juce::ValueTree& pathNode);
    static LfoSettings readLfo (const juce::ValueTree& lfoNode);

    DocumentValues() = delete;
};
