/*
 * Holds the engine's shared state and replaces the plan of the current sets when they change. A
 * new plan is built before the lock is taken and the old one is destroyed after it is released, so
 * the lock covers little more than pointer swaps.
 */
#include "audio/engine/EngineCore.h"

#include "audio/engine/SetPlan.h"
#include "model/TreeKeys.h"

EngineCore::EngineCore (int initialOutputMode)
    : spaceChain (std::make_unique<EffectChainState>())
    , plan (std::make_unique<SetPlan>())
    , outgoingPlan (std::make_unique<SetPlan>())
    , outputMode (initialOutputMode)
{
    spaceChain->setEngineLock (&lock);
}

EngineCore::~EngineCore() = default;

std::unique_ptr<SetPlan> EngineCore::swapPlan (std::unique_ptr<SetPlan> newPlan) noexcept
{
    std::swap (plan, newPlan);
    return newPlan;
}

std::unique_ptr<SetPlan> EngineCore::swapOutgoingPlan (std::unique_ptr<SetPlan> newPlan) noexcept
{
    std::swap (outgoingPlan, newPlan);
    return newPlan;
}

void EngineCore::replan()
{
    // Declared before the lock guard, so it is destroyed after it: the old plan, swapped into this
    // variable, is freed with the lock released.
    auto newPlan = SetPlan::build (sets);
    const EngineLock::ScopedLockType sl (lock);
    newPlan = swapPlan (std::move (newPlan));
}

std::unique_ptr<ObjectProcessors> EngineCore::takeOut (SetMap::iterator found)
{
    auto newPlan = SetPlan::build (sets, nullptr, found->second.get());
    std::unique_ptr<ObjectProcessors> removed;

    {
        // Plan and map change under one lock, so its holder never finds a plan that still lists
        // the removed set.
        const EngineLock::ScopedLockType sl (lock);
        newPlan = swapPlan (std::move (newPlan));
        removed = std::move (found->second);
        sets.erase (found);
    }

    return removed;
}

ObjectProcessors* EngineCore::findSet (const juce::String& uuid) const
{
    auto found = sets.find (uuid);
    return found != sets.end() ? found->second.get() : nullptr;
}

ObjectProcessors* EngineCore::findSetOfNode (const juce::ValueTree& objectNode) const
{
    auto found = sets.find (objectNode[TreeKeys::uuid].toString());

    // Another object with the same uuid is not this one.
    if (found == sets.end() || found->second->object->getTree() != objectNode)
        return nullptr;

    return found->second.get();
}

juce::ValueTree EngineCore::owningObject (const juce::ValueTree& node) const
{
    for (auto walk = node; walk.isValid(); walk = walk.getParent())
        if (walk.getParent() == objectsTree && objectsTree.isValid())
            return walk.hasType (TreeKeys::spaceObject) ? walk : juce::ValueTree();

    return {};
}
