/*
 * Changes which sets the engine holds by preparing the new state outside the lock, swapping it in
 * under the lock, and retiring what came out afterwards. A set plan holds raw pointers to the
 * sets, so plan and sets change in the same hold of the lock. switchTo moves the leaving sets to
 * outgoingSets when a fade starts; advanceCrossfade then carries the progress from 0 to 1 block by
 * block and clears crossfadeActive, after which releaseOutgoingObjects lets them go.
 */
#include "audio/engine/SpaceSwitch.h"

#include "audio/engine/SetPlan.h"
#include "model/TreeKeys.h"

#include <cmath>

namespace
{
// At or below this length a switch is a hard cut, and a fade already running ends in its next
// block instead of dividing by a value near zero.
constexpr double minimumCrossfadeSeconds = 0.001;
constexpr float halfPi = 1.5707964f;
} // namespace

SpaceSwitch::SpaceSwitch (EngineCore& engineCore, ProcessorSetBuilder& setBuilder, DocumentFollower& documentFollower,
                          TransportController& transportController, std::function<void (ObjectProcessors&)> startSetFunction)
    : core (engineCore)
    , builder (setBuilder)
    , follower (documentFollower)
    , transport (transportController)
    , startSet (std::move (startSetFunction))
{
}

void SpaceSwitch::releaseEverything()
{
    EngineCore::SetMap current, outgoing;
    std::unique_ptr<FXChainProcessor> oldSpaceChain;
    auto plan = std::make_unique<SetPlan>();
    auto outgoingPlan = std::make_unique<SetPlan>();

    {
        const EngineLock::ScopedLockType sl (core.lock);
        plan = core.swapPlan (std::move (plan));
        outgoingPlan = core.swapOutgoingPlan (std::move (outgoingPlan));
        std::swap (current, core.sets);
        std::swap (outgoing, core.outgoingSets);
        oldSpaceChain = core.spaceChain->takeChain();
        crossfadeActive = false;
    }

    builder.retireSets (current);
    builder.retireSets (outgoing);
    builder.retireChain (std::move (oldSpaceChain));
}

//==============================================================================
bool SpaceSwitch::switchTo (const juce::ValueTree& space)
{
    follower.follow ({});

    // Files still being read for the Space that goes are no longer wanted.
    builder.cancelPendingSounds();

    bool fading = false;
    EngineCore::SetMap released, cutShort;
    auto leavingPlan = std::make_unique<SetPlan>();
    auto cutShortPlan = std::make_unique<SetPlan>();

    {
        const EngineLock::ScopedLockType sl (core.lock);
        leavingPlan = core.swapPlan (std::move (leavingPlan));
        // There is room for one outgoing Space only, so sets still fading from an earlier switch
        // are cut off here.
        std::swap (cutShort, core.outgoingSets);

        if (crossfadeSeconds.load() > minimumCrossfadeSeconds && core.prepared)
        {
            // The plan of the sets goes with them.
            cutShortPlan = core.swapOutgoingPlan (std::move (leavingPlan));
            // outgoingSets became empty through the swap with cutShort, so this leaves core.sets
            // empty until the new Space goes in.
            std::swap (core.outgoingSets, core.sets);
            crossfadeProgress = 0.0;
            crossfadeProgressShown = 0.0;
            crossfadeActive = true;
            fading = true;
        }
        else
        {
            cutShortPlan = core.swapOutgoingPlan (std::move (cutShortPlan));
            std::swap (released, core.sets);
            crossfadeActive = false;
        }
    }

    builder.retireSets (cutShort);
    builder.retireSets (released);

    if (!space.isValid())
    {
        // Without a Space to build, only the old chain is left to take. The old sets may still be
        // fading out, so the result is fading and not simply false.
        std::unique_ptr<FXChainProcessor> oldChain;

        {
            const EngineLock::ScopedLockType sl (core.lock);
            oldChain = core.spaceChain->takeChain();
        }

        builder.retireChain (std::move (oldChain));
        return fading;
    }

    follower.follow (space);

    // Build the whole Space outside the lock.
    const auto fxChain = core.spaceTree.getChildWithName (TreeKeys::fxChain);
    auto newSpaceChain = std::make_unique<EffectChainState>();
    newSpaceChain->setEngineLock (&core.lock);
    newSpaceChain->reset (builder.createChain (fxChain), fxChain);

    EngineCore::SetMap newSets, duplicates;

    for (const auto& child : core.objectsTree)
    {
        if (!child.hasType (TreeKeys::spaceObject))
            continue;

        auto set = builder.createObjectProcessors (std::make_unique<SpaceObject> (child));
        builder.loadStoredSound (*set);

        // A later object with the same uuid replaces the earlier one, wrapper
        // and all.
        auto& slot = newSets[set->uuid];
        // For a new uuid the slot was null, so set ends up null. For a repeated one, set now holds
        // the earlier object, which is kept under a running number ("0", "1") until it is retired.
        std::swap (slot, set);

        if (set != nullptr)
            duplicates[juce::String ((int) duplicates.size())] = std::move (set);
    }

    // A playing transport starts the new sets before they go live, so that
    // the lock is held for the swap alone, however big the Space.
    if (transport.isRunning())
        for (auto& entry : newSets)
            startSet (*entry.second);

    std::unique_ptr<EffectChainState> oldSpaceChain;
    auto plan = SetPlan::build (newSets);

    {
        const EngineLock::ScopedLockType sl (core.lock);
        plan = core.swapPlan (std::move (plan));
        // Leaves core.spaceChain null until the next line; both lines share one hold of the lock,
        // so the audio thread does not meet the gap.
        std::swap (oldSpaceChain, core.spaceChain);
        core.spaceChain = std::move (newSpaceChain);
        std::swap (core.sets, newSets);
    }

    builder.retireChain (oldSpaceChain->takeChain());
    builder.retireSets (duplicates);
    builder.retireSets (newSets);
    return fading;
}

void SpaceSwitch::removeAllObjects()
{
    EngineCore::SetMap released;
    auto plan = std::make_unique<SetPlan>();

    {
        const EngineLock::ScopedLockType sl (core.lock);
        plan = core.swapPlan (std::move (plan));
        std::swap (released, core.sets);
    }

    builder.retireSets (released);
}

void SpaceSwitch::addObject (SpaceObject& object)
{
    if (core.sets.count (object.getUuid()) != 0)
        return;

    auto set = builder.createObjectProcessors (std::make_unique<SpaceObject> (object.getTree()));
    auto plan = SetPlan::build (core.sets, set.get());
    // Declared after plan, so the lock is released before the replaced plan is freed.
    const EngineLock::ScopedLockType sl (core.lock);
    plan = core.swapPlan (std::move (plan));
    core.sets[set->uuid] = std::move (set);
}

void SpaceSwitch::removeObject (const juce::String& uuid)
{
    auto found = core.sets.find (uuid);

    if (found == core.sets.end())
        return;

    builder.retireSet (core.takeOut (found));
}

void SpaceSwitch::releaseOutgoingObjects()
{
    EngineCore::SetMap released;
    auto plan = std::make_unique<SetPlan>();

    {
        const EngineLock::ScopedLockType sl (core.lock);

        // advanceCrossfade runs under the same lock, so the flag cannot change between this check
        // and the swap.
        if (crossfadeActive.load())
            return;

        plan = core.swapOutgoingPlan (std::move (plan));
        std::swap (released, core.outgoingSets);
    }

    builder.retireSets (released);
}

//==============================================================================
void SpaceSwitch::setCrossfadeTime (float seconds)
{
    if (std::isfinite (seconds))
        crossfadeSeconds = juce::jlimit (0.0f, maximumCrossfadeSeconds, seconds);
}

BlockRenderer::Fade SpaceSwitch::advanceCrossfade (int numSamples) noexcept
{
    BlockRenderer::Fade fade;

    if (!crossfadeActive.load())
        return fade;

    // Progress is a share of the fade, not a time, so a crossfade time changed midway alters the
    // pace without a jump. With 0.3 s at 48000 Hz, a block of 480 samples adds 480 / 14400, about
    // 0.033, and the fade takes about 30 blocks.
    const double seconds = crossfadeSeconds.load();
    const double startProgress = crossfadeProgress;

    if (seconds > minimumCrossfadeSeconds)
        crossfadeProgress += numSamples / (seconds * core.sampleRate);
    else
        crossfadeProgress = 1.0;

    // The block in which the progress reaches its end still hears the old
    // Space, fading the rest of the way to silence within the block.
    if (!(crossfadeProgress < 1.0))
    {
        // The negated test also brings a progress that is not a number here, so such a fade ends
        // too.
        crossfadeProgress = 1.0;
        crossfadeActive = false;
    }

    fade.fading = true;
    // Sine and cosine keep the summed squares of the two gains at 1: halfway, each is about 0.707.
    // A block starts from the gains the last one ended on, so the fade has no step between blocks.
    fade.fadeInFrom = std::sin ((float) startProgress * halfPi);
    fade.fadeOutFrom = std::cos ((float) startProgress * halfPi);
    fade.fadeIn = std::sin ((float) crossfadeProgress * halfPi);
    fade.fadeOut = std::cos ((float) crossfadeProgress * halfPi);
    crossfadeProgressShown.store (crossfadeProgress, std::memory_order_relaxed);
    return fade;
}
