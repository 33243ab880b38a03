#pragma once

#include "audio/effects/ChainLayout.h"
#include "audio/effects/FXChainProcessor.h"
#include "audio/engine/RenderValues.h"
#include "audio/engine/SizedLatestValue.h"

#include <memory>

// One effects chain (an object's or the Space's) with the document values it
// plays from. Edits of effect values, the enabled flag and exposed plug-in
// parameters reach the audio thread as a plain copy of the `fxChain` node,
// handed over without locking; at the start of each block the audio thread
// pushes whatever changed into the chain. So moving an effect knob never
// takes the engine lock, and the values used to undo modulation are always
// the stored ones.
//
// The chain and its layout change only on the message thread under the
// engine lock. The copies of the values are sized for the chain when it is
// built; a chain that outgrows them gets larger ones, swapped in under the
// engine lock once the state is live (setEngineLock).
class EffectChainState
{
public:
    EffectChainState();
    ~EffectChainState();

    // Message thread, before the state is handed to the audio thread: takes
    // the chain (built and filled from the node) and the node's values.
    void reset (std::unique_ptr<FXChainProcessor> newChain, const juce::ValueTree& fxChainNode);

    // Message thread: the lock the audio thread holds while it uses this
    // state, from the moment the state can be reached by it.
    void setEngineLock (EngineLock* lock) noexcept { engineLock = lock; }

    // Message thread: publishes the node's current values.
    void publish (const juce::ValueTree& fxChainNode);

    // Audio thread, once per block (or under the engine lock while no device
    // runs): takes the latest values and pushes the changes into the chain.
    // Returns the values for this block.
    const ChainValues& beginBlock() noexcept;

    // The values of the current block (valid after beginBlock).
    const ChainValues& current() const noexcept { return *currentValues; }

    FXChainProcessor* getChain() const noexcept { return chain.get(); }
    std::unique_ptr<FXChainProcessor> takeChain() noexcept { return std::move (chain); }
    void setChain (std::unique_ptr<FXChainProcessor> newChain) noexcept { chain = std::move (newChain); }

    // Swapped under the engine lock; the previous layout is returned so it can
    // be destroyed outside the lock.
    std::unique_ptr<ChainLayout> swapLayout (std::unique_ptr<ChainLayout> newLayout) noexcept;

private:
    void pushChanges (const ChainValues& latest) noexcept;

    std::unique_ptr<FXChainProcessor> chain;
    std::unique_ptr<ChainLayout> layout;
    EngineLock* engineLock = nullptr;
    std::unique_ptr<SizedLatestValue<ChainValues>> values;
    std::unique_ptr<ChainValues> applied;
    const ChainValues* currentValues = nullptr;
    const ChainValues* lastSeen = nullptr;

    JUCE_DECLARE_NON_COPYABLE (EffectChainState)
};
