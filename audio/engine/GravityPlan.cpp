/*
 * Goes once over the map of sets and files each set under sources, receivers, both or neither. The
 * result describes the map as it will be after a pending insertion or removal, so it can be made
 * before the map itself changes. Source status comes from the object's snapshot, while receiving
 * is read from the snapshot's mask and from the effects stored in the object's tree.
 */
#include "audio/engine/GravityPlan.h"

#include "audio/modulation/Gravity.h"
#include "model/TreeKeys.h"

namespace
{
// Any of the first effects of the object's chain receives gravity.
bool receivesOnEffects (const ObjectProcessors& set)
{
    if (set.effects.getChain() == nullptr)
        return false;

    const auto chain = set.object->getTree().getChildWithName (TreeKeys::fxChain);
    // Counts children of every type, because a slot is a child's place in the chain and not its
    // rank among the effects.
    int j = 0;

    for (const auto& child : chain)
    {
        if (j++ >= EffectParameters::modulatedSlots)
            break;

        if (!child.hasType (TreeKeys::effect))
            continue;

        for (int q = 0; q < EffectParameters::numBuiltIn; ++q)
            if ((int) child[EffectParameters::receiveKey (q)] != 0)
                return true;

        for (const auto& param : child.getChildWithName (TreeKeys::exposedParams))
            if ((int) param[TreeKeys::gravRecvMode] != 0)
                return true;
    }

    return false;
}

void consider (GravityPlan& plan, ObjectProcessors* set)
{
    const auto& snapshot = set->object->getSnapshot();

    if (Gravity::pulls (snapshot.gravity))
        plan.sources.push_back (set);

    if (snapshot.gravityReceiveMask != 0 || receivesOnEffects (*set))
        plan.receivers.push_back (set);
}
} // namespace

std::unique_ptr<GravityPlan> GravityPlan::build (const EngineCore::SetMap& sets, ObjectProcessors* adding,
                                                 const ObjectProcessors* removing)
{
    auto plan = std::make_unique<GravityPlan>();

    // Receivers keep the order of the map (by uuid): one moved by gravity is
    // seen moved by those after it.
    for (const auto& entry : sets)
    {
        // Merges the new set at its sorted place: with a and c in the map and b being added, b is
        // considered just before c. Clearing the pointer keeps it from being considered twice.
        if (adding != nullptr && adding->uuid < entry.first)
        {
            consider (*plan, adding);
            adding = nullptr;
        }

        if (entry.second.get() != removing)
            consider (*plan, entry.second.get());
    }

    // Still set here when its uuid sorts after every entry, or when the map is empty.
    if (adding != nullptr)
        consider (*plan, adding);

    // Without a source nobody is pulled.
    if (plan->sources.empty())
        plan->receivers.clear();

    return plan;
}

bool GravityPlan::isGravityKey (const juce::Identifier& key)
{
    return key == TreeKeys::gravity || key == TreeKeys::gravRecvMode || key.toString().startsWith ("gravRecv");
}
