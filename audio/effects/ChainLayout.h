#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The shape of an `fxChain` node as the audio block sees it: per child, in
// child order, whether it is an effect and its slot id. Immutable
// once built; the engine swaps in a new one when the chain's children, slot
// ids or types change.
class ChainLayout
{
public:
    struct Entry
    {
        bool isEffect = false;
        juce::String slotId;
    };

    ChainLayout() = default;
    explicit ChainLayout (const juce::ValueTree& fxChainNode);

    // The first child whose slot id matches, or -1.
    int findChild (const juce::String& slotId) const noexcept;

    std::vector<Entry> entries;
};
