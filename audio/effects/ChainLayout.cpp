/*
 * Lists the kind and slot id of an fxChain node's children, for lookup by slot id.
 */
#include "audio/effects/ChainLayout.h"

#include "audio/engine/RenderValues.h"
#include "model/TreeKeys.h"

ChainLayout::ChainLayout (const juce::ValueTree& fxChainNode)
{
    // Children that are not effects get entries too, so an entry's index equals its child's index.
    for (const auto& child : fxChainNode)
    {
        Entry entry;
        entry.isEffect = child.hasType (TreeKeys::effect);
        entry.slotId = child[TreeKeys::fxSlotUuid].toString();
        entries.push_back (entry);
    }
}

int ChainLayout::findChild (const juce::String& slotId) const noexcept
{
    for (size_t j = 0; j < entries.size(); ++j)
        if (entries[j].slotId == slotId && slotId.isNotEmpty())
            return (int) j;

    return -1;
}
