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
    // The node's exposed plug-in parameters are appended to exposed.
    static EffectNodeValues readEffect (const juce::ValueTree& node, std::vector<ExposedParamValues>& exposed);
    // Points in travel order (PathPoints::inOrder).
    static PathPointList readPathPoints (const juce::ValueTree& pathNode);
    static LfoSettings readLfo (const juce::ValueTree& lfoNode);

    DocumentValues() = delete;
};
