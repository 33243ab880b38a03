#pragma once

#include "audio/engine/EngineCore.h"
#include "audio/engine/ProcessorSetBuilder.h"
#include "audio/engine/TransportController.h"

// Follows the current Space's tree on the message thread and keeps the
// engine in step with it: objects added and removed, sound parameters and
// files edited, the audio thread's plain copies of the document republished,
// modulation routing rebuilt when what it points at changes, and effects
// inserted, removed and moved in a running chain without rebuilding it.
class DocumentFollower : private juce::ValueTree::Listener
{
public:
    DocumentFollower (EngineCore& core, ProcessorSetBuilder& builder, TransportController& transport);
    ~DocumentFollower() override;

    // Starts listening to a Space (an invalid tree: none) and makes it the
    // core's current Space tree.
    void follow (const juce::ValueTree& space);

    // Sets one parameter of an object's sound engine, as an edit of its
    // property would; the audio file key loads the file.
    void applyParameter (ObjectProcessors& set, const juce::Identifier& key, const juce::var& value);

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& key) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}

    void objectAdded (const juce::ValueTree& child);
    void objectRemoved (const juce::ValueTree& child);
    void otherChildAddedOrRemoved (const juce::ValueTree& parent, const juce::ValueTree& child);
    void effectPropertyChanged (juce::ValueTree& node, const juce::Identifier& key);

    // An object's lfo, axisBinding or fxChain structure changed.
    void rebuildRouting (ObjectProcessors& set);
    // A structural edit of a chain (ownerSet null for the Space's), made under the lock.
    template <typename Edit>
    void editChain (EffectChainState& state, ObjectProcessors* ownerSet, const juce::ValueTree& fxChain, Edit&& edit);
    void chainChildAdded (const juce::ValueTree& fxChain, const juce::ValueTree& effect);
    void chainChildRemoved (const juce::ValueTree& fxChain, const juce::ValueTree& effect);
    void chainOrderChanged (const juce::ValueTree& fxChain);
    void rebuildWholeChain (const juce::ValueTree& owner);
    void publishChainValues (const juce::ValueTree& fxChain);
    static void reorderChain (FXChainProcessor& chain, const juce::ValueTree& fxChain);
    // The chain state an fxChain node feeds (an object's or the Space's), or null.
    EffectChainState* chainStateFor (const juce::ValueTree& fxChain, ObjectProcessors** ownerSet = nullptr);
    void applyChainValuesWhileStopped (EffectChainState& state);

    EngineCore& core;
    ProcessorSetBuilder& builder;
    TransportController& transport;
    juce::ValueTree followed;

    JUCE_DECLARE_NON_COPYABLE (DocumentFollower)
};
