#include "audio/engine/EngineCore.h"

#include "audio/engine/GravityPlan.h"
#include "model/TreeKeys.h"

EngineCore::EngineCore (int initialOutputMode)
    : spaceChain (std::make_unique<EffectChainState>())
    , gravityPlan (std::make_unique<GravityPlan>())
    , outputMode (initialOutputMode)
{
    spaceChain->setEngineLock (&lock);
}

EngineCore::~EngineCore() = default;

std::unique_ptr<GravityPlan> EngineCore::swapGravityPlan (std::unique_ptr<GravityPlan> plan) noexcept
{
    std::swap (gravityPlan, plan);
    return plan;
}

void EngineCore::replanGravity()
{
    auto plan = GravityPlan::build (sets);
    const juce::ScopedLock sl (lock);
    plan = swapGravityPlan (std::move (plan));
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
