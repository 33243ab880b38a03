/*
 * Carries a chain's document values from the message thread to the audio thread and forwards only
 * the differences to the processor. publish stores a fresh copy in `values`; beginBlock picks up
 * the latest one, and pushChanges compares it with `applied`, the record of what the chain was
 * last given. Setting applied->numChildren to 0 and lastSeen to null makes the next block push
 * everything again, which publish relies on after growing the copies and swapLayout after a new
 * layout.
 */
#include "audio/effects/EffectChainState.h"

#include "audio/engine/DocumentValues.h"
#include "model/ModelTypes.h"

EffectChainState::EffectChainState()
    : layout (std::make_unique<ChainLayout>())
    , values (std::make_unique<SizedLatestValue<ChainValues>> (ChainValues()))
    , applied (std::make_unique<ChainValues> (ChainValues().withRoomFor (ChainValues())))
{
    currentValues = applied.get();
}

EffectChainState::~EffectChainState() = default;

void EffectChainState::reset (std::unique_ptr<FXChainProcessor> newChain, const juce::ValueTree& fxChainNode)
{
    chain = std::move (newChain);
    layout = std::make_unique<ChainLayout> (fxChainNode);
    const auto read = DocumentValues::readChain (fxChainNode);
    applied = std::make_unique<ChainValues> (read.withRoomFor (read));
    // The chain was already filled from this node, so the record starts equal to it and the first
    // block finds nothing to push.
    applied->copyFrom (read);
    values = std::make_unique<SizedLatestValue<ChainValues>> (read);
    currentValues = applied.get();
    lastSeen = nullptr;
}

void EffectChainState::publish (const juce::ValueTree& fxChainNode)
{
    const auto read = DocumentValues::readChain (fxChainNode);

    if (applied->fits (read))
    {
        values->publish (read, engineLock);
        return;
    }

    // The audio thread's own copy grows with the hand-over, in the same hold
    // of the lock; the smaller one is freed afterwards.
    auto larger = std::make_unique<ChainValues> (read.withRoomFor (read));
    larger->copyFrom (*applied);
    larger->numChildren = 0; // every value is pushed again

    values->publish (read, engineLock,
                     [&]
                     {
                         std::swap (applied, larger);
                         currentValues = applied.get();
                         lastSeen = nullptr;
                     });
}

std::unique_ptr<ChainLayout> EffectChainState::swapLayout (std::unique_ptr<ChainLayout> newLayout) noexcept
{
    std::swap (layout, newLayout);
    // Children may have moved: the next block pushes every value again.
    applied->numChildren = 0;
    lastSeen = nullptr;
    return newLayout;
}

const ChainValues& EffectChainState::beginBlock() noexcept
{
    const auto& latest = values->read();
    currentValues = &latest;

    // A different slot means a fresh copy arrived since the last block.
    if (&latest != lastSeen)
    {
        lastSeen = &latest;
        pushChanges (latest);
    }

    return latest;
}

void EffectChainState::pushChanges (const ChainValues& latest) noexcept
{
    // Values and layout are replaced at separate moments, so their child counts can differ; only
    // positions that both have are visited.
    const int count = juce::jmin (latest.numChildren, (int) layout->entries.size());

    for (int j = 0; j < count; ++j)
    {
        const auto& now = latest.child (j);
        const auto& before = applied->child (j);
        const auto& entry = layout->entries[(size_t) j];

        if (!now.isEffect || !entry.isEffect || chain == nullptr)
            continue;

        // A record of another type, or one past the recorded count, says nothing about this slot,
        // so every value present is then sent.
        const bool sameNode = before.isEffect && before.type == now.type && j < applied->numChildren;

        if (!sameNode || before.enabled != now.enabled)
            chain->setEffectEnabled (entry.slotId, now.enabled);

        for (int q = 0; q < EffectParameters::numBuiltIn; ++q)
        {
            const auto bit = 1u << q;

            // A key whose bit is clear is not sent, and the chain keeps what it had.
            if ((now.hasValue & bit) == 0)
                continue;

            if (!sameNode || (before.hasValue & bit) == 0 || before.values[q] != now.values[q])
                chain->setEffectParameter (entry.slotId, EffectParameters::builtInKey (q), (float) now.values[q]);
        }

        if (now.type == (int) EffectType::Plugin)
        {
            for (int i = 0; i < now.numExposed; ++i)
            {
                const auto& p = latest.exposedOf (now, i);
                const auto* old = sameNode ? applied->findExposed (before, p.paramIndex) : nullptr;

                // A changed range needs a push even when the value stands still: 5 normalises to
                // 0.5 in 0..10 but to 0.25 in 0..20.
                if (old == nullptr || old->value != p.value || old->min != p.min || old->max != p.max)
                    chain->setPluginParameter (entry.slotId, p.paramIndex, EffectParameters::normalise (p.value, p.min, p.max));
            }
        }
    }

    // Recorded last, because the loop above still compares with the previous values.
    applied->copyFrom (latest);
}
