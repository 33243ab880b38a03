#include "audio/engine/BlockRenderer.h"

#include "audio/engine/ObjectReadouts.h"
#include "audio/engine/SetPlan.h"
#include "audio/processors/AmbisonicEncoder.h"
#include "model/ModelTypes.h"
#include "model/SoundParameters.h"

#include <cmath>

namespace
{
constexpr int gainIndex = (int) SnapshotParameter::gain;
constexpr const SoundParameterDefinition& gainRow = SoundParameters::row (SnapshotParameter::gain);
constexpr float minimumGain = (float) gainRow.minimum;
constexpr float maximumGain = (float) gainRow.maximum;

float peakOf (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    float peak = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c), numSamples);
        peak = juce::jmax (peak, -range.getStart(), range.getEnd());
    }

    return peak;
}
} // namespace

BlockRenderer::BlockRenderer (EngineCore& engineCore, std::atomic<AudioRecorder*>& recorderToFeed)
    : core (engineCore)
    , recorder (recorderToFeed)
    , modulation (engineCore)
{
}

BlockRenderer::~BlockRenderer() { workers.stop(); }

void BlockRenderer::prepare (double sampleRate, int blockSize)
{
    mixBuffer.setSize (2, blockSize);
    ambisonicBuffer.setSize (4, blockSize);
    emptyMidi.ensureSize (16);

    spectrumHoldSamples = (int) std::ceil (sampleRate * spectrumHoldSeconds);
    master.setRateAndBufferSizeDetails (sampleRate, blockSize);
    master.prepareToPlay (sampleRate, blockSize);
    binauralDecoder.prepare (sampleRate);

    workers.start (helpersWanted < 0 ? RenderWorkers::defaultCount() : helpersWanted);
    lanes.clear();

    for (int i = 0; i < workers.getNumLanes(); ++i)
    {
        auto lane = std::make_unique<Lane>();
        lane->midi.ensureSize (16);
        lane->mono.setSize (1, blockSize);
        lanes.push_back (std::move (lane));
    }
}

void BlockRenderer::release()
{
    master.releaseResources();
    binauralDecoder.release();
    workers.stop();
}

void BlockRenderer::startAfresh() noexcept
{
    binauralDecoder.clearHistory();
    master.reset();
}

//==============================================================================
// The block.

void BlockRenderer::beginBlock (int numSamples, bool rendering) noexcept
{
    const auto& plan = *core.plan;
    const auto changes = core.lock.getChanges();

    // Stopped, and nothing new in the document or the engine: what stood
    // still in the last block stands still in this one, as do its read-outs.
    if (!rendering && changes == changesSeen && &plan == planSeen)
    {
        moveWhatMoves (numSamples);
        return;
    }

    changesSeen = changes;
    planSeen = &plan;

    // Every set picks up the document values published since the last block.
    for (auto* set : plan.all)
        beginSetBlock (*set);

    for (auto* set : core.outgoingPlan->all)
        beginSetBlock (*set);

    if (core.spaceChain->getChain() != nullptr)
        core.spaceChain->beginBlock();

    // Paths and oscillators.
    for (auto* set : plan.all)
        if (set->hasSource() || set->spatial != nullptr)
            modulation.moveAlongPath (*set, numSamples);

    // Gravity.
    modulation.applyGravity();
    numMoving = 0;

    for (auto* set : plan.all)
    {
        if (set->isPath())
            continue;

        ObjectReadouts::publish (*set);

        if (movesByItself (*set))
            plan.moving[(size_t) numMoving++] = set;
    }

    objectsWorkedOn.store ((int) (plan.all.size() + core.outgoingPlan->all.size()), std::memory_order_relaxed);
}

bool BlockRenderer::movesByItself (const ObjectProcessors& set) noexcept
{
    return (set.routing != nullptr && !set.routing->oscillators.empty()) || set.receivesGravity
           || (set.path.following && !set.blockValues.linkedPathUuid.isEmpty());
}

void BlockRenderer::moveWhatMoves (int numSamples) noexcept
{
    // The same steps as a whole block's, in the same order, for the sets
    // that move: every set gravity moves is among them, so each starts from
    // its own position before gravity shifts it.
    const auto& plan = *core.plan;

    for (int i = 0; i < numMoving; ++i)
        modulation.moveAlongPath (*plan.moving[(size_t) i], numSamples);

    modulation.applyGravity();

    // A follower that reached the end of its path is shown there once more,
    // then left alone.
    int stillMoving = 0;

    for (int i = 0; i < numMoving; ++i)
    {
        auto* set = plan.moving[(size_t) i];
        ObjectReadouts::publish (*set);

        if (movesByItself (*set))
            plan.moving[(size_t) stillMoving++] = set;
    }

    objectsWorkedOn.store (numMoving, std::memory_order_relaxed);
    numMoving = stillMoving;
}

void BlockRenderer::showSilence() noexcept
{
    // Levels stay 0 from the first stopped block on.
    if (!levelsShown)
        return;

    for (auto* set : core.plan->all)
        set->shownLevel.store (0.0f, std::memory_order_relaxed);

    levelsShown = false;
}

void BlockRenderer::render (float* const* outputs, int numOutputs, int numSamples, const Fade& fade) noexcept
{
    levelsShown = true;

    // Buses.
    binaural = core.outputMode.load() == (int) OutputMode::Binaural;
    clearForBlock (mixBuffer, numSamples);

    if (binaural)
    {
        ambisonicBuffer.setSize (4, numSamples, false, false, true);
        ambisonicBuffer.clear();
    }

    bool anySolo = false;

    for (auto* set : core.plan->all)
        anySolo = anySolo || set->blockValues.soloed;

    auto* rec = recorder.load();
    const bool recording = rec != nullptr && rec->isRecording();
    recordingStems = recording && rec->getMode() == AudioRecorder::stemMode;
    blockSamples = numSamples;
    blockFade = fade;

    // Who runs in this block: the current sets, and the previous Space fading out.
    numHeard = listHeardSets (numSamples, anySolo);
    heardGroups = (numHeard + groupSize - 1) / groupSize;
    const int numOutgoing = fade.fading ? listHeardOutgoingSets (numSamples, anySolo) : 0;

    // Every object's sound, side by side when that is worth it; then
    // together, in map order.
    const int items = heardGroups + numOutgoing;
    const double expectedWork = workPerItem * items, blockTime = numSamples / core.sampleRate;

    if (shareBeforeHelping <= 0.0f || expectedWork > shareBeforeHelping * blockTime)
        sharing = true;
    else if (expectedWork < 0.75 * shareBeforeHelping * blockTime)
        sharing = false;

    workers.run (items, renderItem, this, sharing);

    if (items > 0)
        workPerItem = workers.getLastRunWork() / items;

    if (recordingStems)
        writeStems (numHeard, numOutgoing);

    // Into the bus, side by side by stretches of samples.
    numOutgoingHeard = numOutgoing;

    for (int c = 0; c < 2; ++c)
        mixChannels[c] = mixBuffer.getWritePointer (c);

    if (binaural)
        for (int c = 0; c < 4; ++c)
            ambisonicChannels[c] = ambisonicBuffer.getWritePointer (c);

    if (numHeard + numOutgoing > 0)
        workers.run ((numSamples + mixStretchSamples - 1) / mixStretchSamples, mixItem, this, sharing);

    // Every stem that got nothing in this block (an object without a sound
    // engine, a Path, an old Space's object after its fade) gets silence, so
    // all stems keep the same length.
    if (recordingStems)
        rec->writeSilenceForOtherStems (numSamples);

    // Output.
    if (binaural)
        binauralDecoder.process (ambisonicBuffer, mixBuffer, numSamples);

    if (auto* chain = core.spaceChain->getChain(); chain != nullptr && chain->getNumEffects() > 0)
        chain->processBlock (mixBuffer, emptyMidi);

    master.processBlock (mixBuffer, emptyMidi);

    if (recording && rec->getMode() == AudioRecorder::mixMode)
        rec->writeMix (mixBuffer, numSamples);

    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::copy (outputs[c], mixBuffer.getReadPointer (c), numSamples);
}

//==============================================================================
// Who runs.

void BlockRenderer::beginSetBlock (ObjectProcessors& set) noexcept
{
    // Most objects stand still between edits: their copies are taken again
    // only when the document has published new values.
    if (!set.audioStateTaken || set.object->hasNewerAudioState())
    {
        set.object->readAudioState (set.snapshot, set.blockValues);
        set.audioStateTaken = true;
    }

    set.parameters = &set.parameterValues.read();

    if (set.effects.getChain() != nullptr)
        set.effects.beginBlock();

    if (set.pathPoints != nullptr)
        set.points = &set.pathPoints->read();
}

int BlockRenderer::listHeardSets (int numSamples, bool anySolo) noexcept
{
    const auto& plan = *core.plan;
    int count = 0;

    for (auto* set : plan.sounding)
        if (isHeard (*set, numSamples, anySolo))
            plan.heard[(size_t) count++] = set;

    return count;
}

bool BlockRenderer::isHeard (ObjectProcessors& set, int numSamples, bool anySolo) noexcept
{
    const auto& values = set.blockValues;
    const bool silenced = values.muted || (anySolo && !values.soloed);
    const float muteTarget = silenced ? 0.0f : 1.0f;

    // Mute and solo ramp; the first block starts where the object stands.
    if (!set.smoothersStarted)
    {
        set.muteSmoother.setCurrentAndTargetValue (muteTarget);
        set.smoothersStarted = true;
    }
    else if (set.muteSmoother.getTargetValue() != muteTarget)
    {
        set.muteSmoother.setTargetValue (muteTarget);
    }

    // A set that was never prepared has no room to render into.
    const bool fadedOut = silenced && set.muteSmoother.getCurrentValue() < 0.001f;

    if (fadedOut || numSamples > set.outputCapacity)
    {
        set.muteSmoother.skip (numSamples);
        set.shownLevel.store (0.0f, std::memory_order_relaxed);

        if (recordingStems)
            recorder.load()->writeStemSilence (set.uuid, numSamples);

        return false;
    }

    return true;
}

int BlockRenderer::listHeardOutgoingSets (int numSamples, bool anySolo) noexcept
{
    const auto& plan = *core.outgoingPlan;
    int count = 0;

    for (auto* set : plan.sounding)
    {
        const auto& values = set->blockValues;

        if (numSamples <= set->outputCapacity && !values.muted && !(anySolo && !values.soloed))
        {
            plan.heard[(size_t) count++] = set;
        }
        else if (recordingStems && core.sets.find (set->uuid) == core.sets.end())
        {
            // An object of the new Space with the same uuid (a damaged
            // session) owns the stem.
            recorder.load()->writeStemSilence (set->uuid, numSamples);
        }
    }

    return count;
}

//==============================================================================
// One item, on any rendering thread.

void BlockRenderer::renderItem (void* context, int item, int laneIndex) noexcept
{
    // Every thread renders as the audio thread does, denormals flushed.
    const juce::ScopedNoDenormals noDenormals;
    auto& renderer = *static_cast<BlockRenderer*> (context);
    auto& lane = *renderer.lanes[(size_t) laneIndex];

    if (item < renderer.heardGroups)
        renderer.renderCurrentGroup (item, lane);
    else
        renderer.renderOutgoingSet (item - renderer.heardGroups, lane);
}

void BlockRenderer::renderCurrentGroup (int group, Lane& lane) noexcept
{
    // All start, all sounds render (their spatialisers side by side), then
    // all finish, each in its own order as when rendered alone. Nothing of
    // one object's block reads another's.
    const auto& plan = *core.plan;
    const int first = group * groupSize;
    const int count = juce::jmin (groupSize, numHeard - first);
    SetBlock blocks[groupSize];

    for (int i = 0; i < count; ++i)
    {
        blocks[i].set = plan.heard[(size_t) (first + i)];
        startCurrentSet (blocks[i]);
    }

    renderGroup (plan.heard.data() + first, count, lane.midi);

    for (int i = 0; i < count; ++i)
    {
        finishCurrentSet (blocks[i], lane);
        listForMix (plan, first + i);
    }
}

void BlockRenderer::listForMix (const SetPlan& plan, int index) noexcept
{
    const auto& output = plan.heard[(size_t) index]->output;
    plan.heardChannels[2 * (size_t) index] = output.getReadPointer (0);
    plan.heardChannels[2 * (size_t) index + 1] = output.getReadPointer (1);
}

void BlockRenderer::startCurrentSet (SetBlock& block) noexcept
{
    auto& set = *block.set;

    // Axis bindings of the sound parameters.
    ObjectModulation::pushAxisValues (set);

    // Modulation sums of oscillators and gravity.
    float* sums = block.sums;
    std::copy (std::begin (set.gravityOffsets), std::end (set.gravityOffsets), sums);

    for (const auto& route : set.routing->oscillators)
        if (route.oscillator->kind == ModulationOscillator::TargetKind::parameter)
            sums[route.oscillator->parameter] += route.oscillator->getOutput();

    // Effect parameters.
    block.chainValues = &set.effects.current();
    ObjectModulation::modulateEffects (set, *block.chainValues);

    // Modulated sound parameters, for this block only.
    std::fill (std::begin (block.changed), std::end (block.changed), false);
    ObjectModulation::setModulatedParameters (set, sums, block.changed);
}

void BlockRenderer::finishCurrentSet (SetBlock& block, Lane& lane) noexcept
{
    auto& set = *block.set;
    auto& buffer = set.output;
    const int numSamples = blockSamples;
    const float* sums = block.sums;

    // Spectrum, while someone shows it.
    if (set.analyser->isWanted (numSamples, spectrumHoldSamples))
    {
        set.analyser->pushSamples (inMono (buffer, lane.mono, numSamples), numSamples);
        set.analyser->update (0.85f);
    }

    // Modulation acts inside the block only.
    ObjectModulation::restoreParameters (set, block.changed);
    ObjectModulation::restoreEffects (set, *block.chainValues);

    updateGain (set, sums);

    // Level.
    {
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        const bool fadingIn = blockFade.fading;
        const float from = blockFade.fadeInFrom, to = blockFade.fadeIn;

        if (!set.gainSmoother.isSmoothing() && !set.muteSmoother.isSmoothing() && !fadingIn)
        {
            // A steady level, the same product as the ramps' values would give.
            const float level = set.gainSmoother.getTargetValue() * set.muteSmoother.getTargetValue();
            juce::FloatVectorOperations::multiply (left, level, numSamples);
            juce::FloatVectorOperations::multiply (right, level, numSamples);
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float f = fadingIn ? Fade::at (from, to, i, numSamples) : 1.0f;
                const float level = set.gainSmoother.getNextValue() * set.muteSmoother.getNextValue() * f;
                left[i] *= level;
                right[i] *= level;
            }
        }
    }

    set.shownLevel.store (peakOf (buffer, numSamples), std::memory_order_relaxed);

    // Where it sits in the ambisonic field this block.
    if (binaural)
    {
        const auto& ambisonic = set.snapshot.ambisonic;
        const auto baseOf = [&set] (int axis, float stored)
        { return juce::isPositiveAndBelow (axis, 3) ? set.position[axis] : stored; };
        takeEncoderGains (
            set,
            AmbisonicEncoder::gains (
                baseOf (ambisonic.azimuthAxis, ambisonic.azimuth) + sums[(int) SnapshotParameter::ambiAzimuth],
                baseOf (ambisonic.elevationAxis, ambisonic.elevation) + sums[(int) SnapshotParameter::ambiElevation],
                baseOf (ambisonic.distanceAxis, ambisonic.distance) + sums[(int) SnapshotParameter::ambiDistance]),
            numSamples);
    }
}

std::array<float, 4> BlockRenderer::standingEncoderGains (const ObjectProcessors& set) noexcept
{
    const auto& ambisonic = set.snapshot.ambisonic;
    const auto baseOf = [&set] (int axis, float stored)
    { return juce::isPositiveAndBelow (axis, 3) ? set.position[axis] : stored; };
    return AmbisonicEncoder::gains (baseOf (ambisonic.azimuthAxis, ambisonic.azimuth),
                                    baseOf (ambisonic.elevationAxis, ambisonic.elevation),
                                    baseOf (ambisonic.distanceAxis, ambisonic.distance));
}

void BlockRenderer::takeEncoderGains (ObjectProcessors& set, const std::array<float, 4>& gains, int numSamples) noexcept
{
    // The encoding moves from the gains of the set's last encoded block to
    // these, leaving at the speed the last block's move ended with and
    // ending at the speed of a straight line between the two; the first
    // encoded block has no move.
    const bool continues = set.previousEncoderGainsValid;
    set.previousEncoderGains = continues ? set.encoderGains : gains;
    set.previousEncoderGainsValid = true;
    set.encoderGains = gains;

    for (size_t c = 0; c < 4; ++c)
    {
        set.encoderStartSlopes[c] = continues ? set.encoderEndSlopes[c] : 0.0f;
        set.encoderEndSlopes[c] = (gains[c] - set.previousEncoderGains[c]) / (float) numSamples;
    }

    for (size_t c = 0; c < 4; ++c)
        set.shownEncoderGains[c].store (gains[c], std::memory_order_relaxed);
}

void BlockRenderer::updateGain (ObjectProcessors& set, const float* sums) noexcept
{
    // From the document or its axis, plus the modulation.
    float g = set.blockValues.gain;
    const int gainAxis = set.snapshot.parameterAxes[gainIndex];

    if (juce::isPositiveAndBelow (gainAxis, 3))
        g = (float) gainRow.axisValue (set.position[gainAxis]);

    const float gainTarget = juce::jlimit (minimumGain, maximumGain, g + sums[gainIndex]);

    if (std::isfinite (gainTarget))
    {
        if (!set.gainSmootherStarted)
        {
            set.gainSmoother.setCurrentAndTargetValue (gainTarget);
            set.gainSmootherStarted = true;
        }
        else if (set.gainSmoother.getTargetValue() != gainTarget)
        {
            set.gainSmoother.setTargetValue (gainTarget);
        }
    }
}

void BlockRenderer::renderOutgoingSet (int index, Lane& lane) noexcept
{
    auto& set = *core.outgoingPlan->heard[(size_t) index];
    renderSound (set, lane.midi);

    const float gainTarget = juce::jlimit (minimumGain, maximumGain, set.blockValues.gain);

    if (std::isfinite (gainTarget) && set.gainSmoother.getTargetValue() != gainTarget)
        set.gainSmoother.setTargetValue (gainTarget);

    float* left = set.output.getWritePointer (0);
    float* right = set.output.getWritePointer (1);

    for (int i = 0; i < blockSamples; ++i)
    {
        const float level =
            set.gainSmoother.getNextValue() * Fade::at (blockFade.fadeOutFrom, blockFade.fadeOut, i, blockSamples);
        left[i] *= level;
        right[i] *= level;
    }

    // In binaural output the old Space keeps its place in the sound field
    // while it fades: it is encoded where it stood when it stopped moving.
    if (binaural)
        takeEncoderGains (set, set.previousEncoderGainsValid ? set.encoderGains : standingEncoderGains (set), blockSamples);

    listForMix (*core.outgoingPlan, index);
}

//==============================================================================
// Together, on the audio thread.

void BlockRenderer::writeStems (int heardCount, int outgoingCount) noexcept
{
    auto* rec = recorder.load();

    for (int i = 0; i < heardCount; ++i)
    {
        auto& set = *core.plan->heard[(size_t) i];
        rec->writeStem (set.uuid, set.output, blockSamples);
    }

    // An object of the new Space with the same uuid (a damaged session) owns
    // the stem; writing both would put two blocks into it per block.
    for (int i = 0; i < outgoingCount; ++i)
        if (auto& set = *core.outgoingPlan->heard[(size_t) i]; core.sets.find (set.uuid) == core.sets.end())
            rec->writeStem (set.uuid, set.output, blockSamples);
}

void BlockRenderer::mixItem (void* context, int item, int) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    auto& renderer = *static_cast<BlockRenderer*> (context);
    const int start = item * mixStretchSamples;
    renderer.mixStretch (start, juce::jmin (start + mixStretchSamples, renderer.blockSamples));
}

void BlockRenderer::mixStretch (int start, int end) noexcept
{
    const BlockMixer::Block block{ *core.plan, *core.outgoingPlan, numHeard,    numOutgoingHeard,
                                   binaural,   blockSamples,       mixChannels, ambisonicChannels };
    BlockMixer::mixStretch (block, start, end);
}

void BlockRenderer::clearForBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    buffer.setSize (2, numSamples, false, false, true);
    buffer.clear();
}

void BlockRenderer::renderSound (ObjectProcessors& set, juce::MidiBuffer& midi) noexcept
{
    clearForBlock (set.output, blockSamples);
    midi.clear();
    set.sound.processor->processBlock (set.output, midi);
    set.spatial->processBlock (set.output, midi);
    set.effects.getChain()->processBlock (set.output, midi);
}

void BlockRenderer::renderGroup (ObjectProcessors* const* sets, int count, juce::MidiBuffer& midi) noexcept
{
    SpatialProcessor* spatialisers[groupSize];
    juce::AudioBuffer<float>* outputs[groupSize];

    for (int i = 0; i < count; ++i)
    {
        clearForBlock (sets[i]->output, blockSamples);
        spatialisers[i] = sets[i]->spatial.get();
        outputs[i] = &sets[i]->output;
    }

    midi.clear();

    for (int i = 0; i < count; ++i)
        sets[i]->sound.processor->processBlock (sets[i]->output, midi);

    SpatialProcessor::processGroup (spatialisers, outputs, count);

    // Each chain gets an empty MIDI buffer, whatever a plug-in of another
    // object's chain left in it.
    for (int i = 0; i < count; ++i)
    {
        midi.clear();
        sets[i]->effects.getChain()->processBlock (sets[i]->output, midi);
    }
}

const float* BlockRenderer::inMono (const juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& mono,
                                    int numSamples) noexcept
{
    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (1);
    float* out = mono.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
        out[i] = (left[i] + right[i]) * 0.5f;

    return out;
}
