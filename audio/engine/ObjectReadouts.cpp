/*
 * Carries each object's values from audio rendering to the user interface. The publish side copies
 * a set's working values into atomics stored in that same set. The getters find a set by uuid
 * through the core and load those atomics, while playback state, waveforms, grains and spectra are
 * asked of the set's own sound and analyser. An unknown uuid gives zero or false. This class holds
 * nothing but a reference to the core.
 */
#include "audio/engine/ObjectReadouts.h"

#include "model/TreeKeys.h"

// Only the reference is kept, so the core must outlive this object.
ObjectReadouts::ObjectReadouts (const EngineCore& engineCore)
    : core (engineCore)
{
}

// Relaxed stores are enough because each value stands alone: no reader uses one of them to decide
// whether other memory is ready.
void ObjectReadouts::publish (ObjectProcessors& set) noexcept
{
    set.showPosition (set.position[0], set.position[1], set.position[2]);

    // Offsets of a set that gravity does not reach stay 0: they are written
    // once more after it stops receiving, and then left alone.
    if (set.receivesGravity || set.gravityShown)
        publishGravity (set);

    set.shownPathPhase.store (set.path.phase, std::memory_order_relaxed);
    set.shownFollowing.store (set.path.following, std::memory_order_relaxed);
}

// Taking over receivesGravity here is what gives the one extra write. In the first block without
// gravity gravityShown is still true, so publish calls this again and it turns false; from the
// next block on the call is skipped.
void ObjectReadouts::publishGravity (ObjectProcessors& set) noexcept
{
    set.gravityShown = set.receivesGravity;

    for (int k = 0; k < ObjectSnapshot::numParameters; ++k)
        set.shownGravity[(size_t) k].store (set.gravityOffsets[k], std::memory_order_relaxed);

    // Without a chain the effect amounts are not touched and keep what was last stored.
    if (set.effects.getChain() != nullptr)
    {
        // A chain may have more effects than there are modulated slots; the excess ones have no
        // place in the array.
        const int children = juce::jmin (set.effects.current().numChildren, EffectParameters::modulatedSlots);

        // Slots past the last effect are written as 0, so a removed effect leaves no old amount
        // behind. With two effects, slots 0 and 1 are copied and the others cleared. The array is
        // flat, one run of indicesPerSlot values per slot, and getEffectGravityModulation computes
        // the same index.
        for (int j = 0; j < EffectParameters::modulatedSlots; ++j)
            for (int q = 0; q < EffectParameters::indicesPerSlot; ++q)
                set.shownEffectGravity[(size_t) (j * EffectParameters::indicesPerSlot + q)].store (
                    j < children ? set.effectGravity[j][q] : 0.0f, std::memory_order_relaxed);
    }
}

// Frames follow the iteration order of the core's map, one for each set. Passing the same vector
// every time lets its storage and uuid texts be reused.
void ObjectReadouts::getObjectFrames (std::vector<EngineReadouts::ObjectFrame>& frames) const
{
    frames.resize (core.sets.size());
    auto next = frames.begin();

    for (const auto& entry : core.sets)
    {
        const auto& set = *entry.second;
        auto& frame = *next++;
        // Most frames hold the same uuid text as the last time; copying it
        // again would touch its shared count for every object of a big Space.
        if (frame.uuid.getCharPointer() != set.uuid.getCharPointer())
            frame.uuid = set.uuid;
        frame.type = set.type;
        frame.x = set.shownX.load (std::memory_order_relaxed);
        frame.y = set.shownY.load (std::memory_order_relaxed);
        frame.z = set.shownZ.load (std::memory_order_relaxed);
        frame.level = set.shownLevel.load (std::memory_order_relaxed);
        // Unlike the shown values around it, this is asked of the sound itself, as is soundChanges
        // below.
        frame.playing = set.sound.isPlaying();
        frame.followingPath = set.shownFollowing.load (std::memory_order_relaxed);
        frame.pathPhase = (float) set.shownPathPhase.load (std::memory_order_relaxed);
        frame.soundChanges = set.sound.processor != nullptr ? set.sound.processor->getWaveformChanges() : 0;
    }
}

// Gives 0 for an unknown object, for a set without routing, such as a path, and for a target that
// no oscillator drives.
float ObjectReadouts::getLfoModulation (const juce::String& uuid, const juce::Identifier& target) const
{
    auto* set = core.findSet (uuid);

    if (set == nullptr || set->routing == nullptr)
        return 0.0f;

    auto* oscillator = set->routing->findOscillator (target.toString());
    return oscillator != nullptr ? oscillator->getShownValue() : 0.0f;
}

float ObjectReadouts::getGravityModulation (const juce::String& uuid, const juce::Identifier& key) const
{
    auto* set = core.findSet (uuid);

    if (set == nullptr)
        return 0.0f;

    // For a position key the result is a marker, not an amount: 0.1 when any of the low three bits
    // of the receive mask is set, otherwise 0. A mask of 0x4 gives 0.1, a mask of 0x8 gives 0.
    if (TreeKeys::isPositionKey (key))
        return (set->object->getSnapshot().gravityReceiveMask & 0x7u) != 0 ? 0.1f : 0.0f;

    // The position of the key in SnapshotParameter order is also the index publishGravity stores
    // under, so both must keep the same order.
    for (int k = 0; k < ObjectSnapshot::numParameters; ++k)
        if (SpaceObject::parameterKey ((SnapshotParameter) k) == key)
            return set->shownGravity[(size_t) k].load (std::memory_order_relaxed);

    return 0.0f;
}

float ObjectReadouts::getEffectGravityModulation (const juce::String& uuid, int slotIndex,
                                                  const juce::Identifier& parameterId) const
{
    auto* set = core.findSet (uuid);

    if (set == nullptr || !juce::isPositiveAndBelow (slotIndex, EffectParameters::modulatedSlots))
        return 0.0f;

    // The slot was checked above and the index is checked below, because together they address the
    // flat array: a bad index could otherwise land in a neighbouring slot's values.
    const int index = EffectParameters::indexForKey (parameterId.toString());

    if (!juce::isPositiveAndBelow (index, EffectParameters::indicesPerSlot))
        return 0.0f;

    return set->shownEffectGravity[(size_t) (slotIndex * EffectParameters::indicesPerSlot + index)].load (
        std::memory_order_relaxed);
}

// When this returns false, phase is left as the caller had it.
bool ObjectReadouts::getPathFollowPhase (const juce::String& uuid, float& phase) const
{
    auto* set = core.findSet (uuid);

    if (set == nullptr || !set->shownFollowing.load())
        return false;

    phase = (float) set->shownPathPhase.load();
    return true;
}

bool ObjectReadouts::getModulatedPosition (const juce::String& uuid, float& x, float& y, float& z) const
{
    auto* set = core.findSet (uuid);

    if (set == nullptr)
        return false;

    x = set->shownX.load (std::memory_order_relaxed);
    y = set->shownY.load (std::memory_order_relaxed);
    z = set->shownZ.load (std::memory_order_relaxed);
    return true;
}

// The sources are tried in the order looper, sequencer, granular, and the first that holds audio
// fills info. If none does, info stays unchanged and the result is false.
bool ObjectReadouts::getWaveformDisplayInfo (const juce::String& uuid, EngineReadouts::WaveformDisplayInfo& info) const
{
    auto* set = core.findSet (uuid);

    if (set == nullptr)
        return false;

    if (set->sound.looper != nullptr && set->sound.looper->hasAudio())
    {
        info.waveform = set->sound.looper->getWaveform();
        info.playhead = set->sound.looper->getPlayheadFraction();
        info.playing = set->sound.looper->isPlaying();
        info.regionStart = (float) set->sound.looper->getLoopStart();
        info.regionEnd = (float) set->sound.looper->getLoopEnd();
        return true;
    }

    if (set->sound.sequencer != nullptr && set->sound.sequencer->hasSample())
    {
        info.waveform = set->sound.sequencer->getWaveform();
        info.playhead = set->sound.sequencer->getPlayheadFraction();
        info.playing = set->sound.sequencer->isPlaying();
        info.regionStart = (float) set->sound.sequencer->getSampleStart();
        info.regionEnd = (float) set->sound.sequencer->getSampleEnd();
        return true;
    }

    if (set->sound.granular != nullptr && set->sound.granular->getSourceLength() >= 1)
    {
        info.waveform = set->sound.granular->getWaveform();
        info.playhead = set->sound.granular->getPlayhead();
        info.playing = set->sound.granular->isPlaying();
        // Grains have no loop or sample region here, so the region spans the whole range from 0 to
        // 1.
        info.regionStart = 0.0f;
        info.regionEnd = 1.0f;
        return true;
    }

    return false;
}

// Needs only a sequencer, not a loaded sample, so the steps can be shown before there is a
// waveform.
bool ObjectReadouts::getSequencerDisplayInfo (const juce::String& uuid, EngineReadouts::SequencerDisplayInfo& info) const
{
    auto* set = core.findSet (uuid);

    if (set == nullptr || set->sound.sequencer == nullptr)
        return false;

    info.numSteps = set->sound.sequencer->getNumSteps();
    info.pattern = set->sound.sequencer->getPattern();
    info.pitches = set->sound.sequencer->getStepPitches();
    info.currentStep = set->sound.sequencer->getCurrentStep();
    info.playing = set->sound.sequencer->isPlaying();
    return true;
}

bool ObjectReadouts::getGranularDisplayInfo (const juce::String& uuid, EngineReadouts::GranularDisplayInfo& info) const
{
    auto* set = core.findSet (uuid);

    if (set == nullptr || set->sound.granular == nullptr)
        return false;

    // The caller's list is reused, so last time's grains must go before the current ones are
    // appended.
    info.grains.clear();

    for (const auto& grain : set->sound.granular->getActiveGrains())
        info.grains.push_back ({ grain.start, grain.progress, grain.gainLeft, grain.gainRight });

    info.density = set->sound.granular->getDensity();
    info.position = set->sound.granular->getPosition();
    info.spread = set->sound.granular->getSpread();
    info.playing = set->sound.granular->isPlaying();
    return true;
}

// The caller's array must have room for everything the analyser's getBands writes. Paths are built
// without an analyser and give false.
bool ObjectReadouts::getSpectrumBands (const juce::String& uuid, float* bands) const
{
    auto* set = core.findSet (uuid);

    if (set == nullptr || set->analyser == nullptr)
        return false;

    set->analyser->ask();
    set->analyser->getBands (bands);
    return true;
}

std::array<float, 4> ObjectReadouts::getEncoderGains (const juce::String& uuid) const
{
    // Value-initialised, so an unknown object reads as four zeros.
    std::array<float, 4> result{};

    if (auto* set = core.findSet (uuid))
        for (size_t c = 0; c < 4; ++c)
            result[c] = set->shownEncoderGains[c].load (std::memory_order_relaxed);

    return result;
}
