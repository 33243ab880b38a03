#pragma once

#include "audio/engine/ObjectProcessors.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <map>
#include <memory>

class SetPlan;

// What the engine's parts share: the processor sets of the current Space and
// of the Space fading out, the Space's own effects chain, the trees they
// follow, the device format and the one lock that guards the structure the
// audio thread walks. The facade owns it; the builder, the document
// follower, the block renderer and the read-outs each hold a reference.
//
// Threads: the maps, the chain pointer and the trees change only on the
// message thread, and only under the lock where the audio thread could see
// the change. The audio thread reads them while it holds the lock.
class EngineCore
{
public:
    using SetMap = std::map<juce::String, std::unique_ptr<ObjectProcessors>>;

    explicit EngineCore (int initialOutputMode);
    ~EngineCore();

    // The set stored under the uuid, or null.
    ObjectProcessors* findSet (const juce::String& uuid) const;
    // The set of the object node itself (not of a duplicate with its uuid), or null.
    ObjectProcessors* findSetOfNode (const juce::ValueTree& objectNode) const;
    // The object of the current Space that a descendant node belongs to (or
    // an invalid tree).
    juce::ValueTree owningObject (const juce::ValueTree& node) const;

    // Message thread, under the lock: puts in a plan of the current (or the
    // outgoing) sets and returns the previous one, to be destroyed after the
    // lock is let go.
    std::unique_ptr<SetPlan> swapPlan (std::unique_ptr<SetPlan> newPlan) noexcept;
    std::unique_ptr<SetPlan> swapOutgoingPlan (std::unique_ptr<SetPlan> newPlan) noexcept;
    // Message thread: a new plan for the sets as they are, swapped in under the lock.
    void replan();
    // Message thread: takes a live set out of the plan (under the lock) and
    // out of the map, and hands it back to be retired away from the audio thread.
    std::unique_ptr<ObjectProcessors> takeOut (SetMap::iterator found);

    EngineLock lock;
    SetMap sets;
    SetMap outgoingSets;
    std::unique_ptr<EffectChainState> spaceChain;
    std::unique_ptr<SetPlan> plan;         // of sets; never null
    std::unique_ptr<SetPlan> outgoingPlan; // of outgoingSets; never null
    juce::ValueTree spaceTree;
    juce::ValueTree objectsTree;

    std::atomic<int> outputMode;
    std::atomic<bool> prepared{ false };
    double sampleRate = 44100.0;
    int blockSize = 512;

private:
    JUCE_DECLARE_NON_COPYABLE (EngineCore)
};
