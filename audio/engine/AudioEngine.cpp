#include "audio/engine/AudioEngine.h"

#include "audio/engine/SetPlan.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <cmath>

namespace
{
bool isRunningState (int state) { return state != (int) TransportState::Stopped; }
} // namespace

//==============================================================================
AudioEngine::AudioEngine (Composition& compositionToUse)
    : composition (compositionToUse)
    , core (compositionToUse.getOutputMode())
{
    builder.onProcessorClosing = [this] (juce::AudioProcessor& processor)
    { processorListeners.call ([&processor] (EffectProcessorListener& l) { l.effectProcessorClosing (processor); }); };
    builder.isTransportRunning = [this] { return transport.isRunning(); };

    transport.addListener (this);
    composition.addListener (this);
    startTimer (filesLookIntervalMs);
}

AudioEngine::~AudioEngine()
{
    stopTimer();
    composition.removeListener (this);
    transport.removeListener (this);
    follower.follow ({});

    spaces.releaseEverything();
}

void AudioEngine::setPluginSources (juce::AudioPluginFormatManager* formatManager, juce::KnownPluginList* known)
{
    builder.setPluginSources (formatManager, known);
}

//==============================================================================
// Spaces and objects.

void AudioEngine::setCurrentSpace (const juce::ValueTree& space)
{
    // Looks for the end of the fade, to free the old Space.
    if (spaces.switchTo (space))
        startTimer (releasePollMs);
}

void AudioEngine::removeAllObjects() { spaces.removeAllObjects(); }

void AudioEngine::addObject (SpaceObject& object) { spaces.addObject (object); }

void AudioEngine::removeObject (const juce::String& uuid) { spaces.removeObject (uuid); }

juce::StringArray AudioEngine::takeSoundLoadWarnings() { return builder.takeSoundLoadWarnings(); }

void AudioEngine::whenSoundsAreRead (std::function<void()> callback) { builder.whenSoundsAreRead (std::move (callback)); }

void AudioEngine::loadAudioFileForObject (const juce::String& uuid, const juce::File& file)
{
    if (auto* set = core.findSet (uuid))
        builder.reloadSound (*set, file, transport.isRunning());
}

void AudioEngine::releaseOutgoingObjects() { spaces.releaseOutgoingObjects(); }

void AudioEngine::reloadChangedSounds() { builder.reloadChangedSounds (core.sets, transport.isRunning(), false); }

void AudioEngine::timerCallback()
{
    if (releaseRequested.exchange (false))
        releaseOutgoingObjects();

    // A file replaced on disk is heard as it now is within two seconds.
    if (juce::Time::getMillisecondCounter() - filesLookedAt >= (juce::uint32) filesLookIntervalMs)
    {
        builder.reloadChangedSounds (core.sets, transport.isRunning(), true);
        // Counted from the end of the look, so that a slow look is never followed by another at once.
        filesLookedAt = juce::Time::getMillisecondCounter();
    }

    // Quick looks only while an old Space waits to be freed.
    const auto interval = core.outgoingSets.empty() ? filesLookIntervalMs : releasePollMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

// The transport started: the source plays from its start, oscillators restart
// when the composition asks for it, and stored path following resumes.
void AudioEngine::startObjectSet (ObjectProcessors& set)
{
    const bool follows = set.object->isPathFollowing() && set.object->getLinkedPathUuid().isNotEmpty();
    startSetFromTheTop (set, composition.getResetOnPlay(), follows, set.object->getPathDirection());
}

void AudioEngine::startSetFromTheTop (ObjectProcessors& set, bool resetOscillators, bool followPath, int direction) noexcept
{
    set.sound.startFromTheTop();

    if (set.routing != nullptr && resetOscillators)
        for (auto& route : set.routing->oscillators)
            route.oscillator->reset();

    if (followPath)
    {
        PathFollower::start (set.path, direction);
        set.shownFollowing = true;
        set.shownPathPhase = set.path.phase;
    }
}

//==============================================================================
// Device start and stop.

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The device may render on another thread: the holders of the lock take
    // its priority at its first block, not before preparing everything.
    core.lock.forgetAudioPriority();
    const EngineLock::ScopedLockType sl (core.lock);
    core.prepared = false;

    if (device == nullptr)
        return;

    const double rate = device->getCurrentSampleRate();
    const int size = device->getCurrentBufferSizeSamples();

    // Nothing renders at a rate or size that no block could use.
    if (!std::isfinite (rate) || rate <= 0.0 || size <= 0)
        return;

    core.sampleRate = rate;
    core.blockSize = size;
    renderer.prepare (rate, size);

    if (auto* chain = core.spaceChain->getChain())
    {
        chain->setRateAndBufferSizeDetails (core.sampleRate, core.blockSize);
        chain->prepareToPlay (core.sampleRate, core.blockSize);
    }

    for (auto& entry : core.sets)
    {
        auto& set = *entry.second;

        if (set.isPath())
            continue;

        set.prepare (core.sampleRate, core.blockSize);

        if (set.spatial != nullptr)
            set.spatial->jumpToPosition (set.position[0], set.position[1], set.position[2]);

        // The first block core.sets the level ramps where the object stands, so a
        // muted or silent object is not heard for a ramp's length.
        set.smoothersStarted = false;
        set.gainSmootherStarted = false;
        set.previousEncoderGainsValid = false;
    }

    core.prepared = true;
}

void AudioEngine::audioDeviceStopped()
{
    core.lock.forgetAudioPriority();
    EngineCore::SetMap released;
    auto outgoingPlan = std::make_unique<SetPlan>();

    {
        const EngineLock::ScopedLockType sl (core.lock);
        core.prepared = false;
        renderer.release();

        if (auto* chain = core.spaceChain->getChain())
            chain->releaseResources();

        for (auto& entry : core.sets)
            entry.second->release();

        outgoingPlan = core.swapOutgoingPlan (std::move (outgoingPlan));
        std::swap (released, core.outgoingSets);
        spaces.stopCrossfade();
    }

    // The device may come back at another rate, which a running take's
    // files could not follow.
    if (auto* r = recorder.load())
        r->deviceStopped();

    builder.retireSets (released);
}

//==============================================================================
// Transport and output mode.

// A play, record or stop reaches the sets through the audio thread, which
// takes it up before its next block: the work grows with the Space, and done
// here under the lock it would keep a block that falls due meanwhile from
// sounding. Only with no device rendering is it done here.
void AudioEngine::transportStateChanged (int state)
{
    // Only this thread writes the word, so the next count follows from it.
    const auto count = TransportRequest::countOf (transportRequest.load (std::memory_order_relaxed)) + 1;
    transportRequest.store (TransportRequest::make (count, isRunningState (state), composition.getResetOnPlay()),
                            std::memory_order_release);

    if (core.prepared.load())
        return;

    const EngineLock::ScopedLockType sl (core.lock);

    if (!core.prepared.load())
        takeUpTransportRequest (true);
}

void AudioEngine::takeUpTransportRequest (bool fromDocument) noexcept
{
    const auto request = transportRequest.load (std::memory_order_acquire);

    if (TransportRequest::countOf (request) == transportRequestTakenUp)
        return;

    transportRequestTakenUp = TransportRequest::countOf (request);
    const bool running = TransportRequest::isRunning (request);

    // Every play starts from the top, with nothing left in the filters of
    // what was heard before: that would begin the sound with a click.
    if (running)
        renderer.startAfresh();

    for (auto& entry : core.sets)
    {
        auto& set = *entry.second;
        // The audio thread's copies of the document's values are as fresh as
        // its last block; with no device rendering, the document itself is.
        const auto& values = set.blockValues;

        if (running)
        {
            if (set.spatial != nullptr)
                set.spatial->clearFilterState();

            if (fromDocument)
                startObjectSet (set);
            else
                startSetFromTheTop (set, TransportRequest::resetsOscillators (request),
                                    values.pathFollowing && !values.linkedPathUuid.isEmpty(), values.pathDirection);
            continue;
        }

        set.sound.stop();

        if (fromDocument ? set.object->isPathFollowing() : values.pathFollowing)
        {
            set.path.following = false;
            set.shownFollowing = false;
        }
    }
}

void AudioEngine::outputModeChanged (Composition&, int mode) { core.outputMode = mode; }

std::pair<float, float> AudioEngine::effectParameterRange (const juce::String& parameterId, const juce::ValueTree& effectNode)
{
    const auto range = EffectParameters::rangeFor (parameterId, effectNode);
    return { range.min, range.max };
}

//==============================================================================
// Setters and object transport.

void AudioEngine::setParameter (const juce::String& uuid, const juce::Identifier& key, const juce::var& value)
{
    if (auto* set = core.findSet (uuid))
        follower.applyParameter (*set, key, value);
}

void AudioEngine::setObjectPlaybackRate (const juce::String& u, double v) { setParameter (u, TreeKeys::playbackRate, v); }
void AudioEngine::setObjectLooping (const juce::String& u, bool v) { setParameter (u, TreeKeys::looping, v); }
void AudioEngine::setObjectLoopStart (const juce::String& u, double v) { setParameter (u, TreeKeys::loopStart, v); }
void AudioEngine::setObjectLoopEnd (const juce::String& u, double v) { setParameter (u, TreeKeys::loopEnd, v); }
void AudioEngine::setObjectNumSteps (const juce::String& u, int v) { setParameter (u, TreeKeys::numSteps, v); }
void AudioEngine::setObjectStepPattern (const juce::String& u, const juce::String& v)
{
    setParameter (u, TreeKeys::stepPattern, v);
}
void AudioEngine::setObjectSeqTempo (const juce::String& u, double v) { setParameter (u, TreeKeys::seqTempo, v); }
void AudioEngine::setObjectSeqLoopMode (const juce::String& u, int v) { setParameter (u, TreeKeys::seqLoopMode, v); }
void AudioEngine::setObjectSampleStart (const juce::String& u, double v) { setParameter (u, TreeKeys::sampleStart, v); }
void AudioEngine::setObjectSampleEnd (const juce::String& u, double v) { setParameter (u, TreeKeys::sampleEnd, v); }
void AudioEngine::setObjectSeqAttack (const juce::String& u, double v) { setParameter (u, TreeKeys::seqAttack, v); }
void AudioEngine::setObjectSeqDecay (const juce::String& u, double v) { setParameter (u, TreeKeys::seqDecay, v); }
void AudioEngine::setObjectStepPitches (const juce::String& u, const juce::String& v)
{
    setParameter (u, TreeKeys::stepPitches, v);
}
void AudioEngine::setObjectOctaveTranspose (const juce::String& u, int v) { setParameter (u, TreeKeys::seqOctaveTranspose, v); }
void AudioEngine::setObjectGrainSize (const juce::String& u, float v) { setParameter (u, TreeKeys::grainSize, v); }
void AudioEngine::setObjectGrainDensity (const juce::String& u, int v) { setParameter (u, TreeKeys::grainDensity, v); }
void AudioEngine::setObjectGrainPosition (const juce::String& u, float v) { setParameter (u, TreeKeys::grainPosition, v); }
void AudioEngine::setObjectGrainSpread (const juce::String& u, float v) { setParameter (u, TreeKeys::grainSpread, v); }
void AudioEngine::setObjectGrainSpeed (const juce::String& u, float v) { setParameter (u, TreeKeys::grainSpeed, v); }
void AudioEngine::setObjectGrainPitch (const juce::String& u, float v) { setParameter (u, TreeKeys::grainPitch, v); }
void AudioEngine::setObjectGrainEnvelope (const juce::String& u, int v) { setParameter (u, TreeKeys::grainEnvelope, v); }

void AudioEngine::triggerObject (const juce::String& uuid)
{
    if (auto* set = core.findSet (uuid))
    {
        const EngineLock::ScopedLockType sl (core.lock);
        set->sound.start();
    }
}

void AudioEngine::startPathFollowing (const juce::String& uuid)
{
    if (auto* set = core.findSet (uuid))
    {
        const int direction = set->object->getPathDirection();
        const EngineLock::ScopedLockType sl (core.lock);
        PathFollower::start (set->path, direction);
        set->shownPathPhase = set->path.phase;
        set->shownFollowing = true;
    }
}

void AudioEngine::stopPathFollowing (const juce::String& uuid)
{
    if (auto* set = core.findSet (uuid))
    {
        const EngineLock::ScopedLockType sl (core.lock);
        set->path.following = false;
        set->shownFollowing = false;
    }
}

//==============================================================================
// Read-outs.

void AudioEngine::getObjectFrames (std::vector<ObjectFrame>& frames) const { readouts.getObjectFrames (frames); }

float AudioEngine::getLfoModulation (const juce::String& uuid, const juce::Identifier& target) const
{
    return readouts.getLfoModulation (uuid, target);
}

float AudioEngine::getGravityModulation (const juce::String& uuid, const juce::Identifier& key) const
{
    return readouts.getGravityModulation (uuid, key);
}

float AudioEngine::getEffectGravityModulation (const juce::String& uuid, int slotIndex, const juce::Identifier& parameterId) const
{
    return readouts.getEffectGravityModulation (uuid, slotIndex, parameterId);
}

bool AudioEngine::getPathFollowPhase (const juce::String& uuid, float& phase) const
{
    return readouts.getPathFollowPhase (uuid, phase);
}

bool AudioEngine::getModulatedPosition (const juce::String& uuid, float& x, float& y, float& z) const
{
    return readouts.getModulatedPosition (uuid, x, y, z);
}

bool AudioEngine::getWaveformDisplayInfo (const juce::String& uuid, WaveformDisplayInfo& info) const
{
    return readouts.getWaveformDisplayInfo (uuid, info);
}

bool AudioEngine::getSequencerDisplayInfo (const juce::String& uuid, SequencerDisplayInfo& info) const
{
    return readouts.getSequencerDisplayInfo (uuid, info);
}

bool AudioEngine::getGranularDisplayInfo (const juce::String& uuid, GranularDisplayInfo& info) const
{
    return readouts.getGranularDisplayInfo (uuid, info);
}

bool AudioEngine::getSpectrumBands (const juce::String& uuid, float* bands) const
{
    return readouts.getSpectrumBands (uuid, bands);
}

std::array<float, 4> AudioEngine::getEncoderGains (const juce::String& uuid) const { return readouts.getEncoderGains (uuid); }

SpaceObjectProcessor* AudioEngine::getSoundEngine (const juce::String& uuid) const
{
    auto* set = core.findSet (uuid);
    return set != nullptr ? set->sound.processor.get() : nullptr;
}

FXChainProcessor* AudioEngine::getObjectChain (const juce::String& uuid) const
{
    auto* set = core.findSet (uuid);
    return set != nullptr ? set->effects.getChain() : nullptr;
}

//==============================================================================
// Effects and plug-ins.

juce::AudioProcessor* AudioEngine::findEffectProcessor (const juce::String& uuid, bool fromSpaceChain, const juce::String& slotId)
{
    const EngineLock::ScopedLockType sl (core.lock);
    auto* chain = fromSpaceChain ? core.spaceChain->getChain() : getObjectChain (uuid);
    return chain != nullptr ? chain->getEffectProcessor (slotId) : nullptr;
}

void AudioEngine::captureAudioPluginStates()
{
    std::vector<std::pair<juce::ValueTree, juce::AudioProcessor*>> plugins;

    const auto collect = [&plugins] (FXChainProcessor* chain, const juce::ValueTree& fxChain)
    {
        if (chain == nullptr)
            return;

        for (const auto& child : fxChain)
            if (child.hasType (TreeKeys::effect) && (int) child[TreeKeys::effectType] == (int) EffectType::Plugin)
                if (auto* processor = chain->getEffectProcessor (child[TreeKeys::fxSlotUuid].toString()))
                    plugins.emplace_back (child, processor);
    };

    // Sets and chains change only on this thread, so finding the instances
    // needs no lock: the audio thread never waits for a save, not even for
    // the moment it takes to walk the core.sets.

    for (auto& entry : core.sets)
        collect (entry.second->effects.getChain(), entry.second->object->getTree().getChildWithName (TreeKeys::fxChain));

    if (core.spaceTree.isValid())
        collect (core.spaceChain->getChain(), core.spaceTree.getChildWithName (TreeKeys::fxChain));

    // Each plug-in writes its state outside it, while the audio thread goes
    // on rendering: instances are destroyed only on this thread, so none
    // goes away in the meantime.
    std::vector<std::pair<juce::ValueTree, juce::String>> states;

    for (auto& [node, processor] : plugins)
    {
        juce::MemoryBlock bytes;
        processor->getStateInformation (bytes);
        states.emplace_back (node, bytes.toBase64Encoding());
    }

    // Written last: each write is heard by the listeners.
    for (auto& [node, text] : states)
        node.setProperty (TreeKeys::pluginState, text, nullptr);
}

//==============================================================================
// The audio block.

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                    int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    if (!core.prepared.load() || numSamples <= 0)
        return;

    // Reverb and delay tails fading into denormal numbers would cost many
    // times their usual time just when the sound dies away.
    const juce::ScopedNoDenormals noDenormals;
    core.lock.learnAudioPriority();
    const EngineLock::ScopedTryLockType tryLock (core.lock);

    if (!tryLock.isLocked())
    {
        missedBlocks.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    if (!core.prepared.load())
        return;

    takeUpTransportRequest (false);

    // A device may hand over more than it announced; the buffers hold one
    // announced block, so a longer one is rendered in pieces.
    float* pieces[2] = { nullptr, nullptr };

    for (int start = 0; start < numSamples; start += core.blockSize)
    {
        for (int c = 0; c < juce::jmin (2, numOutputs); ++c)
            pieces[c] = outputs[c] != nullptr ? outputs[c] + start : nullptr;

        renderBlock (pieces, juce::jmin (2, numOutputs), juce::jmin (core.blockSize, numSamples - start));
    }
}

void AudioEngine::renderBlock (float* const* outputs, int numOutputs, int numSamples) noexcept
{
    const bool running = transport.isRunning();
    renderer.beginBlock (numSamples, running);
    const auto fade = spaces.advanceCrossfade (numSamples);

    // A stopped transport is silent, but everything above has moved on.
    if (running)
    {
        renderer.render (outputs, numOutputs, numSamples, fade);
        transport.advance (numSamples, core.sampleRate);
    }
    else
    {
        renderer.showSilence();
    }

    // The fade has ended; the message thread frees the old Space.
    if (!spaces.isCrossfadeActive() && !core.outgoingSets.empty())
        releaseRequested = true;
}
