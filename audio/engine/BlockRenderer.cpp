#include "audio/engine/BlockRenderer.h"

#include "audio/engine/ObjectReadouts.h"
#include "audio/processors/AmbisonicEncoder.h"
#include "model/ModelTypes.h"

#include <cmath>

namespace
{
constexpr int gainIndex = (int) SnapshotParameter::gain;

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

void BlockRenderer::prepare (double sampleRate, int blockSize)
{
    mixBuffer.setSize (2, blockSize);
    objectBuffer.setSize (2, blockSize);
    pairBuffer.setSize (2, blockSize);
    ambisonicBuffer.setSize (4, blockSize);
    monoBuffer.setSize (1, blockSize);
    emptyMidi.ensureSize (16);

    master.setRateAndBufferSizeDetails (sampleRate, blockSize);
    master.prepareToPlay (sampleRate, blockSize);
    binauralDecoder.prepare (sampleRate);
}

void BlockRenderer::release()
{
    master.releaseResources();
    binauralDecoder.release();
}

//==============================================================================
// The block.

void BlockRenderer::beginBlock (int numSamples) noexcept
{
    // Every set picks up the document values published since the last block.
    for (auto& entry : core.sets)
        beginSetBlock (*entry.second);

    for (auto& entry : core.outgoingSets)
        beginSetBlock (*entry.second);

    if (core.spaceChain->getChain() != nullptr)
        core.spaceChain->beginBlock();

    // Paths and oscillators.
    for (auto& entry : core.sets)
    {
        auto& set = *entry.second;

        if (set.hasSource() || set.spatial != nullptr)
            modulation.moveAlongPath (set, numSamples);
    }

    // Gravity.
    modulation.applyGravity();

    for (auto& entry : core.sets)
        if (!entry.second->isPath())
            ObjectReadouts::publish (*entry.second);
}

void BlockRenderer::showSilence() noexcept
{
    for (auto& entry : core.sets)
        entry.second->shownLevel.store (0.0f, std::memory_order_relaxed);
}

void BlockRenderer::render (float* const* outputs, int numOutputs, int numSamples, const Fade& fade) noexcept
{
    // Buses.
    const bool binaural = core.outputMode.load() == (int) OutputMode::Binaural;
    clearForBlock (mixBuffer, numSamples);

    if (binaural)
    {
        ambisonicBuffer.setSize (4, numSamples, false, false, true);
        ambisonicBuffer.clear();
    }

    bool anySolo = false;

    for (auto& entry : core.sets)
        anySolo = anySolo || entry.second->blockValues.soloed;

    auto* rec = recorder.load();
    const bool recording = rec != nullptr && rec->isRecording();
    recordingStems = recording && rec->getMode() == AudioRecorder::stemMode;

    // The current sets.
    renderCurrentSets (numSamples, anySolo, fade, binaural);

    // The previous Space fading out.
    if (fade.fading)
        for (auto& entry : core.outgoingSets)
            if (entry.second->hasSource())
                renderOutgoingSet (*entry.second, numSamples, anySolo, fade.fadeOut);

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
// One object.

void BlockRenderer::beginSetBlock (ObjectProcessors& set) noexcept
{
    set.object->readAudioState (set.snapshot, set.blockValues);
    set.parameters = &set.parameterValues.read();

    if (set.effects.getChain() != nullptr)
        set.effects.beginBlock();

    if (set.pathPoints != nullptr)
        set.points = &set.pathPoints->read();
}

void BlockRenderer::renderCurrentSets (int numSamples, bool anySolo, const Fade& fade, bool binaural) noexcept
{
    // Objects are taken in pairs: both start, both sounds render (their
    // spatialisers side by side), then both finish, each in its own order as
    // when rendered alone. Nothing of one object's block reads the other's, and
    // the bus takes them in the same order as ever.
    SetBlock blocks[2];
    int waiting = 0;

    for (auto& entry : core.sets)
    {
        auto& set = *entry.second;

        if (!set.hasSource() || !startCurrentSet (set, numSamples, anySolo, blocks[waiting]))
            continue;

        if (waiting == 0)
        {
            waiting = 1;
            continue;
        }

        renderPair (*blocks[0].set, *blocks[1].set, numSamples);
        finishCurrentSet (blocks[0], objectBuffer, numSamples, fade, binaural);
        finishCurrentSet (blocks[1], pairBuffer, numSamples, fade, binaural);
        waiting = 0;
    }

    if (waiting == 1)
    {
        renderSound (*blocks[0].set, objectBuffer, numSamples);
        finishCurrentSet (blocks[0], objectBuffer, numSamples, fade, binaural);
    }
}

bool BlockRenderer::startCurrentSet (ObjectProcessors& set, int numSamples, bool anySolo, SetBlock& block) noexcept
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

    // A silenced object that has faded out does not run at all.
    if (silenced && set.muteSmoother.getCurrentValue() < 0.001f)
    {
        set.muteSmoother.skip (numSamples);
        set.shownLevel.store (0.0f, std::memory_order_relaxed);

        if (recordingStems)
            recorder.load()->writeStemSilence (set.uuid, numSamples);

        return false;
    }

    block.set = &set;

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
    return true;
}

void BlockRenderer::finishCurrentSet (SetBlock& block, juce::AudioBuffer<float>& buffer, int numSamples, const Fade& fade,
                                      bool binaural) noexcept
{
    auto& set = *block.set;
    const float* sums = block.sums;

    // Spectrum.
    set.analyser->pushSamples (inMono (buffer, numSamples), numSamples);
    set.analyser->update (0.85f);

    // Modulation acts inside the block only.
    ObjectModulation::restoreParameters (set, block.changed);
    ObjectModulation::restoreEffects (set, *block.chainValues);

    updateGain (set, sums);

    // Level.
    {
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        const float f = fade.fading ? fade.fadeIn : 1.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const float level = set.gainSmoother.getNextValue() * set.muteSmoother.getNextValue() * f;
            left[i] *= level;
            right[i] *= level;
        }
    }

    set.shownLevel.store (peakOf (buffer, numSamples), std::memory_order_relaxed);

    // The object's own stem.
    if (recordingStems)
        recorder.load()->writeStem (set.uuid, buffer, numSamples);

    // Into the bus.
    if (binaural)
    {
        encode (set, sums, buffer, numSamples);
    }
    else
    {
        mixBuffer.addFrom (0, 0, buffer, 0, 0, numSamples);
        mixBuffer.addFrom (1, 0, buffer, 1, 0, numSamples);
    }
}

void BlockRenderer::updateGain (ObjectProcessors& set, const float* sums) noexcept
{
    // From the document or its axis, plus the modulation.
    float g = set.blockValues.gain;
    const int gainAxis = set.snapshot.parameterAxes[gainIndex];

    if (juce::isPositiveAndBelow (gainAxis, 3))
        g = 2.0f * set.position[gainAxis];

    const float gainTarget = juce::jlimit (0.0f, 2.0f, g + sums[gainIndex]);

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

void BlockRenderer::renderOutgoingSet (ObjectProcessors& set, int numSamples, bool anySolo, float fadeOut) noexcept
{
    const auto& values = set.blockValues;

    // An object of the new Space with the same uuid (a damaged session) owns
    // the stem; writing both would put two blocks into it per block.
    const bool feedsStem = recordingStems && core.sets.find (set.uuid) == core.sets.end();

    if (values.muted || (anySolo && !values.soloed))
    {
        if (feedsStem)
            recorder.load()->writeStemSilence (set.uuid, numSamples);

        return;
    }

    renderSound (set, objectBuffer, numSamples);

    const float gainTarget = juce::jlimit (0.0f, 2.0f, values.gain);

    if (std::isfinite (gainTarget) && set.gainSmoother.getTargetValue() != gainTarget)
        set.gainSmoother.setTargetValue (gainTarget);

    float* left = objectBuffer.getWritePointer (0);
    float* right = objectBuffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const float level = set.gainSmoother.getNextValue() * fadeOut;
        left[i] *= level;
        right[i] *= level;
    }

    if (feedsStem)
        recorder.load()->writeStem (set.uuid, objectBuffer, numSamples);

    mixBuffer.addFrom (0, 0, objectBuffer, 0, 0, numSamples);
    mixBuffer.addFrom (1, 0, objectBuffer, 1, 0, numSamples);
}

void BlockRenderer::clearForBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    buffer.setSize (2, numSamples, false, false, true);
    buffer.clear();
}

void BlockRenderer::renderSound (ObjectProcessors& set, juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    clearForBlock (buffer, numSamples);
    set.sound.processor->processBlock (buffer, emptyMidi);
    set.spatial->processBlock (buffer, emptyMidi);
    set.effects.getChain()->processBlock (buffer, emptyMidi);
}

void BlockRenderer::renderPair (ObjectProcessors& first, ObjectProcessors& second, int numSamples) noexcept
{
    clearForBlock (objectBuffer, numSamples);
    clearForBlock (pairBuffer, numSamples);

    first.sound.processor->processBlock (objectBuffer, emptyMidi);
    second.sound.processor->processBlock (pairBuffer, emptyMidi);
    SpatialProcessor::processPair (*first.spatial, objectBuffer, *second.spatial, pairBuffer);
    first.effects.getChain()->processBlock (objectBuffer, emptyMidi);
    second.effects.getChain()->processBlock (pairBuffer, emptyMidi);
}

const float* BlockRenderer::inMono (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (1);
    float* mono = monoBuffer.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
        mono[i] = (left[i] + right[i]) * 0.5f;

    return mono;
}

void BlockRenderer::encode (ObjectProcessors& set, const float* sums, const juce::AudioBuffer<float>& buffer,
                            int numSamples) noexcept
{
    const auto& ambisonic = set.snapshot.ambisonic;
    const auto baseOf = [&set] (int axis, float stored)
    { return juce::isPositiveAndBelow (axis, 3) ? set.position[axis] : stored; };
    const auto gains = AmbisonicEncoder::gains (
        baseOf (ambisonic.azimuthAxis, ambisonic.azimuth) + sums[(int) SnapshotParameter::ambiAzimuth],
        baseOf (ambisonic.elevationAxis, ambisonic.elevation) + sums[(int) SnapshotParameter::ambiElevation],
        baseOf (ambisonic.distanceAxis, ambisonic.distance) + sums[(int) SnapshotParameter::ambiDistance]);

    if (!set.previousEncoderGainsValid)
    {
        set.previousEncoderGains = gains;
        set.previousEncoderGainsValid = true;
    }

    const float* mono = inMono (buffer, numSamples);
    const float step = 1.0f / (float) numSamples;

    for (int c = 0; c < 4; ++c)
    {
        float* out = ambisonicBuffer.getWritePointer (c);
        const float from = set.previousEncoderGains[(size_t) c];
        const float delta = (gains[(size_t) c] - from) * step;

        for (int i = 0; i < numSamples; ++i)
            out[i] += mono[i] * (from + delta * (float) i);
    }

    set.previousEncoderGains = gains;

    for (size_t c = 0; c < 4; ++c)
        set.shownEncoderGains[c].store (gains[c], std::memory_order_relaxed);
}
