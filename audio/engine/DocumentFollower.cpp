#include "audio/engine/DocumentFollower.h"

#include "audio/engine/SetPlan.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

DocumentFollower::DocumentFollower (EngineCore& engineCore, ProcessorSetBuilder& setBuilder, TransportController& transportToUse)
    : core (engineCore)
    , builder (setBuilder)
    , transport (transportToUse)
{
}

DocumentFollower::~DocumentFollower() { follow ({}); }

void DocumentFollower::follow (const juce::ValueTree& space)
{
    if (followed.isValid())
        followed.removeListener (this);

    followed = space;
    core.spaceTree = space;
    core.objectsTree = space.isValid() ? space.getChildWithName (TreeKeys::objects) : juce::ValueTree();

    if (followed.isValid())
        followed.addListener (this);
}

//==============================================================================
// Tree events.

void DocumentFollower::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == core.objectsTree && child.hasType (TreeKeys::spaceObject))
    {
        objectAdded (child);
        return;
    }

    if (child.hasType (TreeKeys::effect) && parent.hasType (TreeKeys::fxChain))
    {
        chainChildAdded (parent, child);
        return;
    }

    otherChildAddedOrRemoved (parent, child);
}

void DocumentFollower::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == core.objectsTree && child.hasType (TreeKeys::spaceObject))
    {
        objectRemoved (child);
        return;
    }

    if (child.hasType (TreeKeys::effect) && parent.hasType (TreeKeys::fxChain))
    {
        chainChildRemoved (parent, child);
        return;
    }

    otherChildAddedOrRemoved (parent, child);
}

// A whole chain node came or went, and its owner's chain is built anew. Or a
// child deeper in an object or in the Space chain came or went: the audio
// thread's copies of the document follow, and modulation routing is rebuilt
// when what it points at changed.
void DocumentFollower::otherChildAddedOrRemoved (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    if (child.hasType (TreeKeys::fxChain) && (parent == core.spaceTree || parent.getParent() == core.objectsTree))
    {
        rebuildWholeChain (parent);
        return;
    }

    const auto object = core.owningObject (parent);

    if (auto* set = object.isValid() ? core.findSetOfNode (object) : nullptr)
    {
        set->publishDocumentValues();

        if (child.hasType (TreeKeys::lfo) || child.hasType (TreeKeys::axisBinding) || child.hasType (TreeKeys::exposedParams)
            || child.hasType (TreeKeys::exposedParam))
            rebuildRouting (*set);
    }
    else if (core.spaceTree.isValid() && parent.isAChildOf (core.spaceTree))
    {
        publishChainValues (core.spaceTree.getChildWithName (TreeKeys::fxChain));
    }
}

void DocumentFollower::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent.hasType (TreeKeys::fxChain))
    {
        chainOrderChanged (parent);
        return;
    }

    // Path points travel by index, but equal indices keep child order.
    const auto object = core.owningObject (parent);

    if (auto* set = object.isValid() ? core.findSetOfNode (object) : nullptr)
        set->publishDocumentValues();
}

void DocumentFollower::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& key)
{
    if (node.hasType (TreeKeys::spaceObject) && node.getParent() == core.objectsTree)
    {
        auto* set = core.findSetOfNode (node);

        if (set == nullptr)
            return;

        if (!core.prepared && TreeKeys::isPositionKey (key))
        {
            const auto& snapshot = set->object->getSnapshot();
            set->showPosition (snapshot.posX, snapshot.posY, snapshot.posZ);
        }

        set->publishParameterValues();
        applyParameter (*set, key, set->object->getTree()[key]);

        if (SetPlan::isGravityKey (key))
            core.replan();

        return;
    }

    if (node.hasType (TreeKeys::effect) && node.getParent().hasType (TreeKeys::fxChain))
    {
        effectPropertyChanged (node, key);
        return;
    }

    if (node.hasType (TreeKeys::exposedParam))
    {
        const auto fxChain = node.getParent().getParent().getParent();

        if (fxChain.hasType (TreeKeys::fxChain))
            publishChainValues (fxChain);

        if (key == TreeKeys::gravRecvMode)
            core.replan();

        return;
    }

    const auto object = core.owningObject (node);
    auto* set = object.isValid() ? core.findSetOfNode (object) : nullptr;

    if (set == nullptr)
        return;

    if (node.hasType (TreeKeys::lfo) && node.getParent() == object)
    {
        if (key == TreeKeys::lfoTarget)
            rebuildRouting (*set);
        else if (set->routing != nullptr)
        {
            set->routing->publishOscillatorSettings (object);
            core.lock.noteChange();
        }
    }
    else if (node.hasType (TreeKeys::axisBinding) && node.getParent() == object)
    {
        rebuildRouting (*set);
    }
    else if (node.hasType (TreeKeys::pathPoint))
    {
        set->publishPathPoints();
    }
}

void DocumentFollower::effectPropertyChanged (juce::ValueTree& node, const juce::Identifier& key)
{
    const auto fxChain = node.getParent();

    if (key == TreeKeys::fxSlotUuid || key == TreeKeys::effectType)
    {
        if (auto* set = core.findSetOfNode (core.owningObject (fxChain)))
            rebuildRouting (*set);
        else if (auto* state = chainStateFor (fxChain))
            state->swapLayout (std::make_unique<ChainLayout> (fxChain));

        return;
    }

    publishChainValues (fxChain);

    if (SetPlan::isGravityKey (key))
        core.replan();
}

void DocumentFollower::objectAdded (const juce::ValueTree& child)
{
    const auto uuid = child[TreeKeys::uuid].toString();

    // A second object with a uuid already in use stays silent.
    if (core.sets.count (uuid) != 0)
        return;

    auto set = builder.createObjectProcessors (std::make_unique<SpaceObject> (child));

    // Everything happens before the set goes live: the file is decoded, the
    // stored values are pushed, and only then does the source start, so it
    // starts where the document says (a looper at its loop start).
    if (builder.loadStoredSound (*set) && transport.isRunning())
        set->sound.start();

    auto plan = SetPlan::build (core.sets, set.get());
    const EngineLock::ScopedLockType sl (core.lock);
    plan = core.swapPlan (std::move (plan));
    core.sets[uuid] = std::move (set);
}

void DocumentFollower::objectRemoved (const juce::ValueTree& child)
{
    const auto uuid = child[TreeKeys::uuid].toString();
    auto found = core.sets.find (uuid);

    // An ignored duplicate leaves the live object's set alone.
    if (found == core.sets.end() || found->second->object->getTree() != child)
        return;

    // Followers of a removed Path keep their link: they stand at their own
    // position while it is gone and follow again when it comes back (undo,
    // redo, a load).
    builder.retireSet (core.takeOut (found));
}

void DocumentFollower::rebuildRouting (ObjectProcessors& set)
{
    if (set.isPath() || set.routing == nullptr)
        return;

    const auto& tree = set.object->getTree();
    auto routing = SetRouting::build (tree, set.routing.get(), core.prepared ? core.sampleRate : 0.0);
    auto layout = std::make_unique<ChainLayout> (tree.getChildWithName (TreeKeys::fxChain));
    set.publishDocumentValues();

    {
        const EngineLock::ScopedLockType sl (core.lock);
        std::swap (set.routing, routing);
        layout = set.effects.swapLayout (std::move (layout));
    }

    // The chain's receivers of gravity may have changed with it.
    core.replan();
}

EffectChainState* DocumentFollower::chainStateFor (const juce::ValueTree& fxChain, ObjectProcessors** ownerSet)
{
    const auto owner = fxChain.getParent();

    if (core.spaceTree.isValid() && owner == core.spaceTree)
        return core.spaceChain->getChain() != nullptr ? core.spaceChain.get() : nullptr;

    if (owner.hasType (TreeKeys::spaceObject) && core.objectsTree.isValid() && owner.getParent() == core.objectsTree)
    {
        if (auto* set = core.findSetOfNode (owner); set != nullptr && set->effects.getChain() != nullptr)
        {
            if (ownerSet != nullptr)
                *ownerSet = set;

            return &set->effects;
        }
    }

    return nullptr;
}

void DocumentFollower::publishChainValues (const juce::ValueTree& fxChain)
{
    auto* state = chainStateFor (fxChain);

    if (state == nullptr)
        return;

    state->publish (fxChain);

    if (!core.prepared)
        applyChainValuesWhileStopped (*state);
}

// With no device running nothing picks the values up; they are pushed here,
// under the lock, so that an editor or a capture sees them at once.
void DocumentFollower::applyChainValuesWhileStopped (EffectChainState& state)
{
    const EngineLock::ScopedLockType sl (core.lock);

    if (!core.prepared)
        state.beginBlock();
}

// The chain's values are published first; the edit itself holds the lock. A
// Space chain takes its new layout in the same hold; an object's chain gets
// it afterwards, together with the routing that points into it.
template <typename Edit>
void DocumentFollower::editChain (EffectChainState& state, ObjectProcessors* ownerSet, const juce::ValueTree& fxChain,
                                  Edit&& edit)
{
    state.publish (fxChain);
    auto layout = ownerSet == nullptr ? std::make_unique<ChainLayout> (fxChain) : nullptr;

    {
        const EngineLock::ScopedLockType sl (core.lock);
        edit();

        if (layout != nullptr)
            layout = state.swapLayout (std::move (layout));
    }

    if (ownerSet != nullptr)
        rebuildRouting (*ownerSet);
}

void DocumentFollower::chainChildAdded (const juce::ValueTree& fxChain, const juce::ValueTree& effect)
{
    ObjectProcessors* ownerSet = nullptr;
    auto* state = chainStateFor (fxChain, &ownerSet);

    if (state == nullptr)
        return;

    // The effect (or plug-in instance) is made and prepared outside the lock;
    // only the insertion holds it.
    const int type = (int) effect[TreeKeys::effectType];
    const auto slotId = effect[TreeKeys::fxSlotUuid].toString();
    auto& chain = *state->getChain();
    std::unique_ptr<FXChainProcessor::PendingEffect> pending;

    if (type == (int) EffectType::Plugin)
    {
        if (auto instance = builder.createPluginInstance (effect))
            pending = chain.makePluginEffect (std::move (instance), slotId);
    }
    else
    {
        pending = chain.makeEffect (type, slotId);
    }

    // An effect put back (by undo) goes where the document shows it: after
    // the effects before it that are running.
    int index = 0;

    for (const auto& sibling : fxChain)
    {
        if (sibling == effect)
            break;

        if (sibling.hasType (TreeKeys::effect) && chain.getEffectProcessor (sibling[TreeKeys::fxSlotUuid].toString()) != nullptr)
            ++index;
    }

    const bool enabled = effect.hasProperty (TreeKeys::enabled) ? (bool) effect[TreeKeys::enabled] : true;
    const auto insert = [&]
    {
        if (pending != nullptr && chain.insertEffect (std::move (pending), index))
        {
            chain.setEffectEnabled (slotId, enabled);
            ProcessorSetBuilder::applyEffectParameters (chain, effect);
        }
    };

    editChain (*state, ownerSet, fxChain, insert);
}

void DocumentFollower::chainChildRemoved (const juce::ValueTree& fxChain, const juce::ValueTree& effect)
{
    ObjectProcessors* ownerSet = nullptr;
    auto* state = chainStateFor (fxChain, &ownerSet);

    if (state == nullptr)
        return;

    const auto slotId = effect[TreeKeys::fxSlotUuid].toString();
    builder.notifyProcessorClosing (state->getChain()->getEffectProcessor (slotId));

    // Destroyed here, after the lock is let go.
    std::unique_ptr<juce::AudioProcessor> removed;
    editChain (*state, ownerSet, fxChain, [&] { removed = state->getChain()->takeEffect (slotId); });
}

void DocumentFollower::reorderChain (FXChainProcessor& chain, const juce::ValueTree& fxChain)
{
    int target = 0;

    for (const auto& child : fxChain)
    {
        if (!child.hasType (TreeKeys::effect))
            continue;

        const auto slotId = child[TreeKeys::fxSlotUuid].toString();

        for (int i = target; i < chain.getNumEffects(); ++i)
        {
            if (chain.getEffectIdAt (i) == slotId)
            {
                chain.moveEffect (i, target);
                ++target;
                break;
            }
        }
    }
}

void DocumentFollower::chainOrderChanged (const juce::ValueTree& fxChain)
{
    ObjectProcessors* ownerSet = nullptr;
    auto* state = chainStateFor (fxChain, &ownerSet);

    if (state == nullptr)
        return;

    // The running slots move; every effect keeps its state, tail and editor.
    editChain (*state, ownerSet, fxChain, [&] { reorderChain (*state->getChain(), fxChain); });
}

void DocumentFollower::rebuildWholeChain (const juce::ValueTree& owner)
{
    EffectChainState* state = nullptr;
    ObjectProcessors* ownerSet = nullptr;

    if (owner == core.spaceTree)
    {
        state = core.spaceChain.get();
    }
    else if ((ownerSet = core.findSetOfNode (owner)) != nullptr && ownerSet->effects.getChain() != nullptr)
    {
        state = &ownerSet->effects;
    }

    if (state == nullptr)
        return;

    const auto fxChain = owner.getChildWithName (TreeKeys::fxChain);
    auto newChain = builder.createChain (fxChain);
    auto layout = std::make_unique<ChainLayout> (fxChain);
    std::unique_ptr<FXChainProcessor> oldChain;
    state->publish (fxChain);

    {
        const EngineLock::ScopedLockType sl (core.lock);
        oldChain = state->takeChain();
        state->setChain (std::move (newChain));
        layout = state->swapLayout (std::move (layout));
    }

    builder.retireChain (std::move (oldChain));

    if (ownerSet != nullptr)
        rebuildRouting (*ownerSet);
}

void DocumentFollower::applyParameter (ObjectProcessors& set, const juce::Identifier& key, const juce::var& value)
{
    if (key == TreeKeys::audioFile)
    {
        const auto path = value.toString();

        if (path.isNotEmpty())
            builder.reloadSound (set, juce::File (path), transport.isRunning());

        return;
    }

    builder.applySoundParameter (set.sound, key, value, true);
}
