/*
 * Edits a chain of effects stored as child nodes of a target ValueTree, and reads stored parameter
 * values back from it. Slots are named by uuid and resolved to a node again on each call, so no
 * effect node is kept between calls. setTarget comes first; the lookups then use the chain
 * remembered by it or by the latest followChain, while the adding methods fetch it from the target
 * through ensureChain. Adding effects and replacing exposed parameters begin their own undo
 * transaction, whereas removing, enabling, moving and setting a value join the one already open.
 */
#include "model/EffectChainEdits.h"

#include "model/ModelTypes.h"
#include "model/PluginParameterId.h"
#include "model/TreeKeys.h"

namespace
{
juce::ValueTree firstEffectWithUuid (const juce::ValueTree& chain, const juce::String& slotUuid)
{
    for (const auto& child : chain)
        if (child.hasType (TreeKeys::effect) && child[TreeKeys::fxSlotUuid].toString() == slotUuid)
            return child;
    return {};
}

// Builds the list detached and without an undo manager, so that nothing is recorded until the
// finished subtree is appended to the document.
juce::ValueTree makeExposedParams (const juce::Array<ExposedParamInfo>& params)
{
    juce::ValueTree list (TreeKeys::exposedParams);
    for (const auto& p : params)
    {
        juce::ValueTree node (TreeKeys::exposedParam);
        node.setProperty (TreeKeys::paramIndex, p.paramIndex, nullptr);
        node.setProperty (TreeKeys::paramName, p.name, nullptr);
        node.setProperty (TreeKeys::paramMin, (double) p.min, nullptr);
        node.setProperty (TreeKeys::paramMax, (double) p.max, nullptr);
        node.setProperty (TreeKeys::paramDefault, (double) p.defaultValue, nullptr);
        // The current value starts at the default, so replacing a list drops the values set in the
        // old one.
        node.setProperty (TreeKeys::paramValue, (double) p.defaultValue, nullptr);
        list.appendChild (node, nullptr);
    }
    return list;
}
} // namespace

const juce::String EffectChainEdits::addEffectStep{ "Add Effect" };
const juce::String EffectChainEdits::addPluginEffectStep{ "Add Plugin Effect" };
const juce::String EffectChainEdits::updateExposedStep{ "Update Exposed Params" };

EffectChainEdits::EffectChainEdits (juce::UndoManager* um)
    : undoManager (um)
{
}

void EffectChainEdits::setTarget (const juce::ValueTree& target)
{
    targetTree = target;
    fxChainTree = {};
    if (targetTree.isValid())
        fxChainTree = targetTree.getChildWithName (TreeKeys::fxChain);
}

void EffectChainEdits::followChain() { fxChainTree = targetTree.getChildWithName (TreeKeys::fxChain); }

juce::ValueTree EffectChainEdits::ensureChain()
{
    // The chain the target holds now; an undo may have taken away the one shown before.
    followChain();
    if (!fxChainTree.isValid())
    {
        // Recorded with the undo manager, so undoing also takes away a chain made here. The target
        // must be valid; addEffect and addPluginEffect check that before calling.
        targetTree.appendChild (juce::ValueTree (TreeKeys::fxChain), undoManager);
        followChain();
    }
    return fxChainTree;
}

juce::ValueTree EffectChainEdits::findEffect (const juce::String& slotUuid) const
{
    return firstEffectWithUuid (fxChainTree, slotUuid);
}

bool EffectChainEdits::findStoredValue (const juce::String& slotUuid, const juce::String& paramId, double& value) const
{
    const auto effectTree = findEffect (slotUuid);
    if (!effectTree.isValid())
        return false;

    if (PluginParameterId::isPluginParameter (paramId))
    {
        const int index = PluginParameterId::indexOf (paramId);
        for (const auto& param : effectTree.getChildWithName (TreeKeys::exposedParams))
            if (param.hasType (TreeKeys::exposedParam) && (int) param[TreeKeys::paramIndex] == index)
            {
                value = (double) (param.hasProperty (TreeKeys::paramValue) ? param[TreeKeys::paramValue]
                                                                           : param[TreeKeys::paramDefault]);
                return true;
            }
        return false;
    }

    const juce::Identifier key (paramId);
    if (effectTree.hasProperty (key))
    {
        // Narrowed through float, so a stored 0.1 comes back as about 0.100000001. The plug-in
        // branch above returns its double as it is.
        value = (double) (float) effectTree[key];
        return true;
    }
    return false;
}

juce::Array<ExposedParamInfo> EffectChainEdits::getExposedParams (const juce::String& slotUuid) const
{
    juce::Array<ExposedParamInfo> current;
    // A missing effect, or one without a list, gives an invalid tree here, which iterates as
    // empty, so the result is an empty array.
    for (const auto& param : findEffect (slotUuid).getChildWithName (TreeKeys::exposedParams))
        if (param.hasType (TreeKeys::exposedParam))
            current.add ({ (int) param[TreeKeys::paramIndex], param[TreeKeys::paramName].toString(),
                           (float) param[TreeKeys::paramMin], (float) param[TreeKeys::paramMax],
                           (float) param[TreeKeys::paramDefault] });
    return current;
}

//==============================================================================
void EffectChainEdits::addEffect (const juce::ValueTree& effect)
{
    // A node can have only one parent, so an effect that still sits in some tree is refused
    // instead of being pulled out of it.
    if (!targetTree.isValid() || !effect.hasType (TreeKeys::effect) || effect.getParent().isValid())
        return;
    // Begun before ensureChain, so that a newly made chain and the effect in it are undone as one
    // step.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction (addEffectStep);
    ensureChain().appendChild (effect, undoManager);
}

bool EffectChainEdits::addPluginEffect (const juce::String& pluginId, const juce::String& pluginName,
                                        const juce::Array<ExposedParamInfo>& params)
{
    if (!targetTree.isValid())
        return false;
    if (undoManager != nullptr)
        undoManager->beginNewTransaction (addPluginEffectStep);

    auto chain = ensureChain();
    juce::ValueTree effectTree (TreeKeys::effect);
    effectTree.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toString(), nullptr);
    effectTree.setProperty (TreeKeys::effectType, (int) EffectType::Plugin, nullptr);
    effectTree.setProperty (TreeKeys::enabled, true, nullptr);
    effectTree.setProperty (TreeKeys::pluginId, pluginId, nullptr);
    effectTree.setProperty (TreeKeys::pluginName, pluginName, nullptr);
    effectTree.appendChild (makeExposedParams (params), nullptr);
    chain.appendChild (effectTree, undoManager);
    return true;
}

bool EffectChainEdits::replaceExposedParams (const juce::String& slotUuid, const juce::Array<ExposedParamInfo>& params)
{
    // The effect as the chain holds it now; it may have been removed while the selector was open.
    auto effectTree = findEffect (slotUuid);
    if (!effectTree.isValid())
        return false;

    if (undoManager != nullptr)
        undoManager->beginNewTransaction (updateExposedStep);
    const auto old = effectTree.getChildWithName (TreeKeys::exposedParams);
    // The old list goes first, because lookups take the first exposedParams child and would keep
    // finding it. Both changes belong to the transaction just begun, so one undo restores the old
    // list with its values.
    if (old.isValid())
        effectTree.removeChild (old, undoManager);
    effectTree.appendChild (makeExposedParams (params), undoManager);
    return true;
}

//==============================================================================
void EffectChainEdits::removeEffect (const juce::String& slotUuid)
{
    const auto effectTree = findEffect (slotUuid);
    if (effectTree.isValid())
        fxChainTree.removeChild (effectTree, undoManager);
}

void EffectChainEdits::setEffectEnabled (const juce::String& slotUuid, bool enabled)
{
    auto effectTree = findEffect (slotUuid);
    if (effectTree.isValid())
        effectTree.setProperty (TreeKeys::enabled, enabled, undoManager);
}

void EffectChainEdits::moveEffect (const juce::String& slotUuid, int step)
{
    const auto effectTree = findEffect (slotUuid);
    if (!effectTree.isValid() || (step != -1 && step != 1))
        return;

    const int from = fxChainTree.indexOf (effectTree);
    int to = from + step;
    // Skips children that are not effects. In a chain A, x, B, where x is of another kind, moving
    // A by +1 starts at index 1 and stops at 2; running off either end is caught below.
    while (to >= 0 && to < fxChainTree.getNumChildren() && !fxChainTree.getChild (to).hasType (TreeKeys::effect))
        to += step;
    if (!juce::isPositiveAndBelow (to, fxChainTree.getNumChildren()))
        return;

    // The effect takes its neighbour's place, and the neighbour, now one
    // closer, takes the effect's, so that whatever lies between stays put.
    fxChainTree.moveChild (from, to, undoManager);
    // With A, x, B the first move gave x, B, A; B now sits at to - step = 1 and goes to from = 0,
    // giving B, x, A. Neighbours with nothing between them are already swapped by the first move.
    if (std::abs (to - from) > 1)
        fxChainTree.moveChild (to - step, from, undoManager);
}

void EffectChainEdits::setParameter (const juce::String& slotUuid, const juce::String& paramId, double value)
{
    // Looked up afresh on every edit: an undo may have replaced the nodes the slot was built from.
    auto effectTree = findEffect (slotUuid);
    if (!effectTree.isValid())
        return;

    if (PluginParameterId::isPluginParameter (paramId))
    {
        const int index = PluginParameterId::indexOf (paramId);
        for (auto param : effectTree.getChildWithName (TreeKeys::exposedParams))
        {
            if (param.hasType (TreeKeys::exposedParam) && (int) param[TreeKeys::paramIndex] == index)
            {
                param.setProperty (TreeKeys::paramValue, value, undoManager);
                return;
            }
        }
        // An index that is not exposed changes nothing; the id must not fall through and become a
        // property of the effect.
        return;
    }
    effectTree.setProperty (juce::Identifier (paramId), value, undoManager);
}
