#pragma once

#include "model/ExposedParamInfo.h"

#include <juce_data_structures/juce_data_structures.h>

// The edits of one effects chain: the `fxChain` of a sound object or of a
// Space. Effects and hosted plug-ins are added, removed, moved, switched on and
// off and their parameters set, each a change of the document through the undo
// manager. It needs no window: the effects tab turns clicks into these calls.
//
// The chain is looked up afresh where it matters: an undo may have taken away
// the chain, or the effect nodes, that were shown before.
class EffectChainEdits final
{
public:
    explicit EffectChainEdits (juce::UndoManager* undoManager);

    // Edits the chain of a `spaceObject` or `space` node (an invalid tree edits nothing).
    void setTarget (const juce::ValueTree& target);
    const juce::ValueTree& getTarget() const noexcept { return targetTree; }
    // The chain the target held when last followed; invalid while it has none.
    const juce::ValueTree& getChain() const noexcept { return fxChainTree; }
    // Takes the chain the target holds now.
    void followChain();
    // The chain the target holds now, made (an undoable step) when it has none.
    juce::ValueTree ensureChain();

    juce::ValueTree findEffect (const juce::String& slotUuid) const;
    // The value the document stores for a slot's parameter (a plug-in
    // parameter's default while it has no value); false when the chain has no
    // such effect or parameter, or the built-in effect stores none.
    bool findStoredValue (const juce::String& slotUuid, const juce::String& paramId, double& value) const;
    // The parameters a plug-in effect shows, as stored.
    juce::Array<ExposedParamInfo> getExposedParams (const juce::String& slotUuid) const;

    // Each starts its own undo transaction; nothing happens without a target.
    // A built-in effect arrives as its node, with its parameters at their defaults.
    void addEffect (const juce::ValueTree& effect);
    bool addPluginEffect (const juce::String& pluginId, const juce::String& pluginName,
                          const juce::Array<ExposedParamInfo>& params);
    // Replaces the parameters a plug-in effect shows; false when the effect is gone.
    bool replaceExposedParams (const juce::String& slotUuid, const juce::Array<ExposedParamInfo>& params);

    // Parts of the caller's transaction.
    void removeEffect (const juce::String& slotUuid);
    void setEffectEnabled (const juce::String& slotUuid, bool enabled);
    // Swaps the effect with the effect before it (step -1) or after it (step
    // +1); children of other kinds keep their places. Nothing happens when
    // the effect is gone or has no effect on that side.
    void moveEffect (const juce::String& slotUuid, int step);
    // A built-in parameter is a property of the effect; a plug-in's (a
    // PluginParameterId) is the value of its exposed parameter.
    void setParameter (const juce::String& slotUuid, const juce::String& paramId, double value);

    // Names of the undo steps this class begins.
    static const juce::String addEffectStep, addPluginEffectStep, updateExposedStep;

private:
    juce::UndoManager* undoManager;
    juce::ValueTree targetTree;
    juce::ValueTree fxChainTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectChainEdits)
};
