/*
 * Sorts the engine's sets into the lists a plan holds: all, sounding, gravity sources, gravity
 * receivers and those with path points. The build takes the map as it will be after one set is
 * added or removed, so a plan can be made before the map changes. The lists hold plain pointers,
 * so a plan must not be used after one of its sets is destroyed. The path list is sorted by hash,
 * which the lookup relies on.
 */
#include "audio/engine/SetPlan.h"

#include "audio/modulation/Gravity.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

#include <algorithm>

namespace
{
// Any of the first effects of the object's chain receives gravity.
bool receivesOnEffects (const ObjectProcessors& set)
{
    if (set.effects.getChain() == nullptr)
        return false;

    const auto chain = set.object->getTree().getChildWithName (TreeKeys::fxChain);
    int j = 0;

    for (const auto& child : chain)
    {
        // Counts children that are not effects too: after one such child, the first effect is in
        // slot 1.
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

void consider (SetPlan& plan, ObjectProcessors* set)
{
    const auto& snapshot = set->object->getSnapshot();
    plan.all.push_back (set);

    if (set->hasSource())
        plan.sounding.push_back (set);

    if (Gravity::pulls (snapshot.gravity))
        plan.gravitySources.push_back (set);

    if (snapshot.gravityReceiveMask != 0 || receivesOnEffects (*set))
        plan.gravityReceivers.push_back (set);
}
} // namespace

std::unique_ptr<SetPlan> SetPlan::build (const EngineCore::SetMap& sets, ObjectProcessors* adding,
                                         const ObjectProcessors* removing)
{
    auto plan = std::make_unique<SetPlan>();
    plan->all.reserve (sets.size() + 1);

    // Receivers keep the order of the map (by uuid): one moved by gravity is
    // seen moved by those after it.
    for (const auto& entry : sets)
    {
        // Merges the new set in uuid order: with b and d in the map, c goes in just before d.
        // Clearing the pointer keeps it from being added twice.
        if (adding != nullptr && adding->uuid < entry.first)
        {
            consider (*plan, adding);
            adding = nullptr;
        }

        if (entry.second.get() != removing)
            consider (*plan, entry.second.get());
    }

    // Still set when the map is empty or no uuid in it is greater.
    if (adding != nullptr)
        consider (*plan, adding);

    // Without a source nobody is pulled.
    if (plan->gravitySources.empty())
        plan->gravityReceivers.clear();

    // Sized from the finished lists, so this must follow the merge; three sounding sets get six
    // channel entries.
    plan->heard.resize (plan->sounding.size());
    plan->heardChannels.resize (2 * plan->sounding.size());
    plan->moving.resize (plan->all.size());

    for (auto* set : plan->all)
        if (set->pathPoints != nullptr)
            plan->pathsByHash.emplace_back (set->uuidText.hash, set);

    std::sort (plan->pathsByHash.begin(), plan->pathsByHash.end(),
               [] (const auto& a, const auto& b) { return a.first < b.first; });
    return plan;
}

ObjectProcessors* SetPlan::findPath (const UuidText& uuid) const noexcept
{
    auto found = std::lower_bound (pathsByHash.begin(), pathsByHash.end(), uuid.hash,
                                   [] (const auto& entry, uint64_t hash) { return entry.first < hash; });

    // Different uuids can share a hash, so the full text decides among equal hashes.
    for (; found != pathsByHash.end() && found->first == uuid.hash; ++found)
        if (found->second->uuidText == uuid)
            return found->second;

    return nullptr;
}

bool SetPlan::isGravityKey (const juce::Identifier& key)
{
    return key == TreeKeys::gravity || key == TreeKeys::gravRecvMode || isGravityReceiveKey (key);
}
