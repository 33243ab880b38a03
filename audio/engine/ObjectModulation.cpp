/*
 * Works out where a set is in the block and what its sound and effect parameters become.
 * moveAlongPath() starts from the stored position and writes the set's position; applyGravity()
 * then weighs those positions against each other, moves the receivers and leaves parameter offsets
 * in the sets. The axis bindings and effect modulation read that position, so they need both steps
 * done first. The restore methods recompute from the stored values what to put back, so the
 * offsets and the changed flags must stay untouched between a modulation and its restore.
 */
#include "audio/engine/ObjectModulation.h"

#include "audio/modulation/Gravity.h"
#include "model/ModelTypes.h"
#include "model/SoundParameters.h"

#include <cmath>

namespace
{
// The parameters of the sources themselves (not the gain or the binaural placement).
constexpr int firstSoundParameter = (int) SnapshotParameter::playbackRate;
// Exclusive: the loops below stop before this parameter.
constexpr int endOfSoundParameters = (int) SnapshotParameter::ambiAzimuth;

float clampFloat (double value, double low, double high) noexcept { return (float) juce::jlimit (low, high, value); }
} // namespace

ObjectModulation::ObjectModulation (EngineCore& engineCore)
    : core (engineCore)
{
}

//==============================================================================
// Position: paths, oscillators and gravity.

const PathPointList* ObjectModulation::findPathPoints (const UuidText& pathUuid) const noexcept
{
    const auto* path = core.plan->findPath (pathUuid);
    return path != nullptr ? path->points : nullptr;
}

// Begins at the snapshot's position in every block, so oscillator amounts are never added on top
// of those of an earlier block. Call it once per block for a set, since it also advances the path
// phase and all of the set's oscillators.
void ObjectModulation::moveAlongPath (ObjectProcessors& set, int numSamples) noexcept
{
    float x = set.snapshot.posX, y = set.snapshot.posY, z = set.snapshot.posZ;
    const auto& values = set.blockValues;

    if (set.path.following && !values.linkedPathUuid.isEmpty())
    {
        // While the Path is gone the follower neither moves nor advances.
        if (const auto* points = findPathPoints (values.linkedPathUuid))
        {
            // The phase is advanced before it is evaluated, so the block takes the place reached
            // after its samples have passed.
            PathFollower::step (set.path, numSamples, core.sampleRate, values.pathSpeed, values.pathDirection,
                                values.pathLooping);
            PathFollower::evaluate (*points, set.path.phase, x, y, z);
        }
    }

    if (set.routing != nullptr)
    {
        float* const coordinates[3] = { &x, &y, &z };

        for (auto& route : set.routing->oscillators)
        {
            auto& oscillator = *route.oscillator;
            // Advanced whatever its target: modulateEffects() later reads the output of the effect
            // oscillators without advancing them again.
            const float v = oscillator.advance (numSamples);

            // Limited after each oscillator, so with several on one axis their order counts: 0.9 +
            // 0.3 is held at 1.0, and a following -0.2 gives 0.8, whereas the plain sum would be
            // 1.0.
            if (oscillator.kind == ModulationOscillator::TargetKind::position)
                *coordinates[oscillator.axis] = juce::jlimit (0.0f, 1.0f, *coordinates[oscillator.axis] + v);
        }
    }

    set.position[0] = x;
    set.position[1] = y;
    set.position[2] = z;
}

namespace
{
void clearGravity (ObjectProcessors& set) noexcept
{
    std::fill (std::begin (set.gravityOffsets), std::end (set.gravityOffsets), 0.0f);

    for (auto& row : set.effectGravity)
        std::fill (std::begin (row), std::end (row), 0.0f);
}

// One effect parameter that receives gravity: its place in the offsets and
// whether it is attracted (+1) or repelled (-1).
struct EffectReceiver
{
    int slot;
    int index;
    float sign;
};

// One entry for each cell of a set's effectGravity table, which lets the list live on the audio
// thread's stack.
constexpr int maxEffectReceivers = EffectParameters::modulatedSlots * EffectParameters::indicesPerSlot;

// The effect parameters of a receiver that take gravity in this block.
int collectEffectReceivers (const ChainValues& chain, EffectReceiver* out) noexcept
{
    int count = 0;
    // The child index becomes the row in effectGravity, which has modulatedSlots rows.
    const int children = juce::jmin (chain.numChildren, EffectParameters::modulatedSlots);

    for (int j = 0; j < children; ++j)
    {
        const auto& node = chain.child (j);

        if (!node.isEffect)
            continue;

        for (int q = 0; q < EffectParameters::numBuiltIn; ++q)
            if (node.receive[q] != 0)
                out[count++] = { j, q, node.receive[q] < 0 ? -1.0f : 1.0f };

        for (int i = 0; i < node.numExposed; ++i)
        {
            const auto& p = chain.exposedOf (node, i);
            // Built-in and plug-in parameters share one row of offsets, with the plug-in ones
            // starting at pluginIndexOffset.
            const int q = EffectParameters::pluginIndexOffset + p.paramIndex;

            // An index outside the row would make applyGravity() write beyond the table, so such a
            // parameter takes no gravity. The list of exposed parameters can have any length,
            // hence the check of count as well.
            if (p.paramIndex >= 0 && q < EffectParameters::indicesPerSlot && p.gravRecvMode != 0 && count < maxEffectReceivers)
                out[count++] = { j, q, p.gravRecvMode < 0 ? -1.0f : 1.0f };
        }
    }

    return count;
}
} // namespace

void ObjectModulation::applyGravity() noexcept
{
    const auto& plan = *core.plan;

    // A new plan may leave out sets that received before: every offset is
    // cleared once. So is every offset when no source pulls any more.
    bool anySource = false;

    // The plan lists candidates; whether one pulls in this block is decided by its current
    // snapshot.
    for (const auto* source : plan.gravitySources)
        anySource = anySource || Gravity::pulls (source->snapshot.gravity);

    // The flag limits the clearing to one block: when the last source stops pulling, the offsets
    // are zeroed here, the flag becomes false below, and later blocks return early without
    // touching any set.
    if (&plan != lastPlan || (!anySource && gravityOffsetsSet))
    {
        for (auto* set : plan.all)
        {
            clearGravity (*set);
            set->receivesGravity = false;
        }

        lastPlan = &plan;
    }

    gravityOffsetsSet = anySource;

    if (!anySource)
        return;

    EffectReceiver effectReceivers[maxEffectReceivers];

    for (auto* receiver : plan.gravityReceivers)
    {
        auto& r = *receiver;
        // The pulls of the sources are summed into the offsets, so each block has to start them
        // from 0.
        clearGravity (r);
        r.receivesGravity = true;

        // The plan only says that the set receives something. Which effect parameters do is read
        // afresh from the chain values of this block.
        const int numEffectReceivers =
            r.effects.getChain() != nullptr ? collectEffectReceivers (r.effects.current(), effectReceivers) : 0;
        const uint32_t receive = r.snapshot.gravityReceiveMask;

        if (receive == 0 && numEffectReceivers == 0)
            continue;

        // The pull on the position is gathered here and applied after the last source. Moving the
        // receiver inside the loop would change the distances for the sources still to come.
        float delta[3] = {};

        for (const auto* source : plan.gravitySources)
        {
            const auto& s = *source;

            // A set may be in both lists, but it does not pull itself.
            if (&s == &r || !Gravity::pulls (s.snapshot.gravity))
                continue;

            float offset[3];
            const float w = Gravity::weight (s.position, r.position, s.snapshot.gravity, offset);
            Gravity::addPull (receive, r.snapshot.gravityInvertMask, w, offset, delta, r.gravityOffsets,
                              ObjectSnapshot::numParameters);

            for (int e = 0; e < numEffectReceivers; ++e)
            {
                const auto& er = effectReceivers[e];
                // Sources add up: weights of 0.5 and 0.25 on a repelled parameter give an offset
                // of -0.75.
                r.effectGravity[er.slot][er.index] += er.sign * w;
            }
        }

        Gravity::move (r.position, delta);
    }
}

//==============================================================================
// Axis bindings and parameter modulation.

void ObjectModulation::pushAxisValues (ObjectProcessors& set) noexcept
{
    const int* axes = set.snapshot.parameterAxes;

    for (int k = firstSoundParameter; k < endOfSoundParameters; ++k)
    {
        const auto parameter = (SnapshotParameter) k;

        // An axis outside 0 to 2 means that the parameter is not bound. The type test keeps a
        // binding from reaching a parameter that the object's kind does not have.
        if (juce::isPositiveAndBelow (axes[k], 3) && SoundParameters::belongsTo (parameter, set.type))
            set.sound.setParameter (parameter, SoundParameters::definition (parameter).axisValue (set.position[axes[k]]));
    }
}

namespace
{
// Sets one sound parameter from its stored base plus a modulation amount m,
// or (m = 0, restoring) puts it back to the base as the setters take it.
void applySoundParameter (ObjectProcessors& set, int k, double base, double m) noexcept
{
    const auto parameter = (SnapshotParameter) k;
    set.sound.setParameter (parameter, SoundParameters::definition (parameter).modulatedValue (base, m));
}

bool sourceHasParameter (const ObjectProcessors& set, int k) noexcept
{
    return set.hasSource() && SoundParameters::belongsTo ((SnapshotParameter) k, set.type);
}
} // namespace

// Always works from the stored base and not from the engine's present value, so modulation cannot
// build up from block to block. The set's parameters pointer must be valid for the block.
void ObjectModulation::setModulatedParameters (ObjectProcessors& set, const float* sums, bool* changed) noexcept
{
    for (int k = firstSoundParameter; k < endOfSoundParameters; ++k)
    {
        // A sum of 0 leaves the parameter alone and its flag unset, so restoreParameters() skips
        // it too. A NaN or infinite sum is dropped before it can reach the sound engine.
        if (sums[k] == 0.0f || !std::isfinite (sums[k]) || !sourceHasParameter (set, k))
            continue;

        applySoundParameter (set, k, set.parameters->base[k], sums[k]);
        changed[k] = true;
    }
}

// Takes the flags that setModulatedParameters() filled for the same set, and has to run after the
// set has rendered.
void ObjectModulation::restoreParameters (ObjectProcessors& set, const bool* changed) noexcept
{
    for (int k = firstSoundParameter; k < endOfSoundParameters; ++k)
        if (changed[k])
            applySoundParameter (set, k, set.parameters->base[k], 0.0);
}

// The set must have both a chain and a routing, as they are dereferenced at once. The three passes
// run in a fixed order and a later one overwrites an earlier one on the same parameter, which is
// why the gravity pass adds the oscillator's output again.
void ObjectModulation::modulateEffects (ObjectProcessors& set, const ChainValues& chain) noexcept
{
    auto& fx = *set.effects.getChain();
    const auto& routing = *set.routing;

    // Oscillators on effect parameters.
    for (const auto& route : routing.oscillators)
    {
        const auto& osc = *route.oscillator;

        // The route's child index is checked against this block's chain values before it is used
        // to index them.
        if (osc.kind != ModulationOscillator::TargetKind::effect || route.effectChild < 0
            || route.effectChild >= chain.numChildren)
            continue;

        const auto& node = chain.children[route.effectChild];
        const auto& effect = osc.effect;
        const float o = osc.getOutput();

        if (effect.pluginIndex >= 0)
        {
            // A plug-in parameter that is not among the exposed ones has no stored value or range
            // to work from, so it is left as it is.
            const auto* p = chain.findExposed (node, effect.pluginIndex);

            if (p == nullptr)
                continue;

            // A full output of 1 moves the parameter by half its range: a value of 50 in 0 to 100
            // with an output of 0.5 becomes 75, which is then normalised for the plug-in.
            fx.setPluginParameter (effect.slotId, effect.pluginIndex,
                                   EffectParameters::normalise (p->value + (p->max - p->min) * 0.5 * o, p->min, p->max));
        }
        else if (!effect.parameterId.isNull())
        {
            // A parameter without a built-in index has no value in the node, so it swings around
            // 0. restoreEffects() puts back the same 0.
            const double base = effect.builtInIndex >= 0 ? node.valueOrZero (effect.builtInIndex) : 0.0;
            const auto& range = effect.range;
            fx.setEffectParameter (effect.slotId, effect.parameterId,
                                   clampFloat (base + (range.max - range.min) * 0.5 * o, range.min, range.max));
        }
    }

    // Axis bindings of effect parameters, which stay after the block.
    for (const auto& binding : routing.effectAxisBindings)
    {
        const auto& parameter = binding.parameter;
        const float a = set.position[binding.axis];

        if (parameter.pluginIndex >= 0)
        {
            // A plug-in takes the axis position directly as its value, capped at 1, while a
            // built-in parameter is scaled to its range below: a position of 0.25 in a range of
            // 200 to 1000 gives 400.
            if (binding.effectChild >= 0 && binding.effectChild < chain.numChildren
                && chain.children[binding.effectChild].isEffect)
                fx.setPluginParameter (parameter.slotId, parameter.pluginIndex, juce::jmin (1.0f, a));
        }
        else if (!parameter.parameterId.isNull())
        {
            const auto& range = parameter.range;
            fx.setEffectParameter (parameter.slotId, parameter.parameterId,
                                   clampFloat (range.min + (range.max - range.min) * a, range.min, range.max));
        }
    }

    // Gravity on effect parameters.
    const int children = juce::jmin (chain.numChildren, EffectParameters::modulatedSlots, (int) routing.layout.entries.size());

    for (int j = 0; j < children; ++j)
    {
        const auto& node = chain.children[j];

        if (!node.isEffect)
            continue;

        const auto& slotId = routing.layout.entries[(size_t) j].slotId;

        for (int q = 0; q < EffectParameters::numBuiltIn; ++q)
        {
            const float offset = set.effectGravity[j][q];

            // Tiny offsets count as none. restoreEffects() uses the same threshold to find what
            // was changed here, so the two must stay equal.
            if (std::abs (offset) < 0.001f)
                continue;

            // Index of the oscillator on this parameter, negative when there is none.
            const int r = routing.oscillatorFor[(size_t) j][(size_t) q];
            const float o = r >= 0 ? routing.oscillators[(size_t) r].oscillator->getOutput() : 0.0f;
            const auto range = EffectParameters::builtInRange (q);
            // Oscillator and gravity are summed before the limit is applied: a value of 0.5 in 0
            // to 1 with an output of 0.2 and an offset of 0.4 gives 0.5 + 0.6 * 0.5 = 0.8.
            fx.setEffectParameter (
                slotId, EffectParameters::builtInKey (q),
                clampFloat (node.valueOrZero (q) + (o + offset) * (range.max - range.min) * 0.5, range.min, range.max));
        }

        if (node.type != (int) EffectType::Plugin)
            continue;

        for (int i = 0; i < node.numExposed; ++i)
        {
            const auto& p = chain.exposedOf (node, i);
            const int q = EffectParameters::pluginIndexOffset + p.paramIndex;

            if (p.paramIndex < 0 || q >= EffectParameters::indicesPerSlot || std::abs (set.effectGravity[j][q]) < 0.001f)
                continue;

            const int r = routing.oscillatorFor[(size_t) j][(size_t) q];
            const float o = r >= 0 ? routing.oscillators[(size_t) r].oscillator->getOutput() : 0.0f;
            fx.setPluginParameter (
                slotId, p.paramIndex,
                EffectParameters::normalise (p.value + (o + set.effectGravity[j][q]) * (p.max - p.min) * 0.5, p.min, p.max));
        }
    }
}

// Run it after the set has rendered, with the same chain values and before the gravity offsets
// change, because the offsets tell which parameters to put back. Axis bindings are left out on
// purpose, as they stay after the block.
void ObjectModulation::restoreEffects (ObjectProcessors& set, const ChainValues& chain) noexcept
{
    auto& fx = *set.effects.getChain();
    const auto& routing = *set.routing;

    for (const auto& route : routing.oscillators)
    {
        const auto& osc = *route.oscillator;
        const auto& effect = osc.effect;

        if (osc.kind != ModulationOscillator::TargetKind::effect || route.effectChild < 0
            || route.effectChild >= chain.numChildren || effect.pluginIndex >= 0 || effect.parameterId.isNull())
            continue;

        const auto& node = chain.children[route.effectChild];
        fx.setEffectParameter (effect.slotId, effect.parameterId,
                               effect.builtInIndex >= 0 ? (float) node.valueOrZero (effect.builtInIndex) : 0.0f);
    }

    const int children = juce::jmin (chain.numChildren, EffectParameters::modulatedSlots, (int) routing.layout.entries.size());

    for (int j = 0; j < children; ++j)
    {
        const auto& node = chain.children[j];

        if (!node.isEffect)
            continue;

        // A parameter that also has an oscillator was already put back by the loop above, so only
        // those moved by gravity alone are left.
        for (int q = 0; q < EffectParameters::numBuiltIn; ++q)
            if (std::abs (set.effectGravity[j][q]) >= 0.001f && routing.oscillatorFor[(size_t) j][(size_t) q] < 0)
                fx.setEffectParameter (routing.layout.entries[(size_t) j].slotId, EffectParameters::builtInKey (q),
                                       (float) node.valueOrZero (q));
    }
}
