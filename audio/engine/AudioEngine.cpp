#include "audio/engine/AudioEngine.h"

#include "audio/engine/DocumentValues.h"
#include "audio/engine/SoundParameters.h"
#include "audio/processors/AmbisonicEncoder.h"
#include "audio/processors/AudioFileDecoder.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <cmath>

namespace
{
constexpr int pluginType = (int) EffectType::Plugin;
constexpr double minimumCrossfadeSeconds = 0.001;

bool isRunningState (int state) { return state != (int) TransportState::Stopped; }

bool isPositionKey (const juce::Identifier& key)
{
    return key == TreeKeys::posX || key == TreeKeys::posY || key == TreeKeys::posZ;
}
} // namespace

//==============================================================================
AudioEngine::AudioEngine (Composition& compositionToUse)
    : composition (compositionToUse)
    , master (std::make_unique<MasterProcessor>())
    , spaceChain (std::make_unique<EffectChainState>())
    , outputMode (compositionToUse.getOutputMode())
{
    transport.addListener (this);
    composition.addListener (this);
    startTimer (30);
}

AudioEngine::~AudioEngine()
{
    stopTimer();
    composition.removeListener (this);
    transport.removeListener (this);

    if (spaceTree.isValid())
        spaceTree.removeListener (this);

    SetMap current, outgoing;
    std::unique_ptr<FXChainProcessor> oldSpaceChain;

    {
        const juce::ScopedLock sl (lock);
        std::swap (current, sets);
        std::swap (outgoing, outgoingSets);
        oldSpaceChain = spaceChain->takeChain();
        crossfadeActive = false;
    }

    retireSets (current);
    retireSets (outgoing);
    retireChain (std::move (oldSpaceChain));
}

void AudioEngine::setPluginSources (juce::AudioPluginFormatManager* formatManager, juce::KnownPluginList* known)
{
    pluginFormats = formatManager;
    knownPlugins = known;
}

//==============================================================================
// Building sets, chains and effects. All of it happens before the result is
// visible to the audio thread, so none of it needs the lock.

std::unique_ptr<ObjectProcessors> AudioEngine::createObjectProcessors (std::unique_ptr<SpaceObject> wrapper)
{
    auto set = std::make_unique<ObjectProcessors> (std::move (wrapper));
    const auto& tree = set->object->getTree();

    set->sound = SoundSource::create (set->type, &set->snapshot);

    if (set->isPath())
        return set;

    set->spatial = std::make_unique<SpatialProcessor> (set->position, &set->snapshot.spatial);
    set->spatial->setOutputModeSource (&outputMode);

    const auto fxChain = tree.getChildWithName (TreeKeys::fxChain);
    set->effects.reset (createChain (fxChain), fxChain);
    set->analyser = std::make_unique<SpectrumAnalyser>();
    set->routing = SetRouting::build (tree, nullptr, prepared ? sampleRate : 0.0);

    if (prepared)
    {
        set->prepare (sampleRate, blockSize);
        set->spatial->jumpToPosition (set->position[0], set->position[1], set->position[2]);
    }

    return set;
}

std::unique_ptr<FXChainProcessor> AudioEngine::createChain (const juce::ValueTree& fxChainNode)
{
    auto chain = std::make_unique<FXChainProcessor>();

    if (prepared)
    {
        chain->setRateAndBufferSizeDetails (sampleRate, blockSize);
        chain->prepareToPlay (sampleRate, blockSize);
    }

    if (fxChainNode.isValid())
        buildFxChain (*chain, fxChainNode);

    return chain;
}

void AudioEngine::buildFxChain (FXChainProcessor& chain, const juce::ValueTree& fxChainNode)
{
    for (const auto& child : fxChainNode)
        if (child.hasType (TreeKeys::effect))
            addEffectFromTree (chain, child);
}

std::unique_ptr<juce::AudioPluginInstance> AudioEngine::createPluginInstance (const juce::ValueTree& effectNode)
{
    if (pluginFormats == nullptr || knownPlugins == nullptr)
        return nullptr;

    const auto description = knownPlugins->getTypeForIdentifierString (effectNode[TreeKeys::pluginId].toString());

    if (description == nullptr)
        return nullptr;

    juce::String error;
    auto instance = pluginFormats->createPluginInstance (*description, sampleRate, blockSize, error);

    if (instance == nullptr)
        return nullptr;

    const auto state = effectNode[TreeKeys::pluginState].toString();
    juce::MemoryBlock bytes;

    if (state.isNotEmpty() && bytes.fromBase64Encoding (state) && bytes.getSize() > 0)
        instance->setStateInformation (bytes.getData(), (int) bytes.getSize());

    return instance;
}

bool AudioEngine::addEffectFromTree (FXChainProcessor& chain, const juce::ValueTree& effectNode)
{
    const auto slotId = effectNode[TreeKeys::fxSlotUuid].toString();
    const int type = (int) effectNode[TreeKeys::effectType];
    const bool enabled = effectNode.hasProperty (TreeKeys::enabled) ? (bool) effectNode[TreeKeys::enabled] : true;
    bool added = false;

    if (type == pluginType)
    {
        if (auto instance = createPluginInstance (effectNode))
            added = chain.addPluginEffect (std::move (instance), slotId);
    }
    else
    {
        added = chain.addEffect (type, slotId);
    }

    if (!added)
        return false;

    chain.setEffectEnabled (slotId, enabled);
    applyEffectParameters (chain, effectNode);
    return true;
}

void AudioEngine::applyEffectParameters (FXChainProcessor& chain, const juce::ValueTree& effectNode)
{
    const auto slotId = effectNode[TreeKeys::fxSlotUuid].toString();
    const auto values = DocumentValues::readEffect (effectNode);

    if (values.type == pluginType)
    {
        for (int i = 0; i < values.numExposed; ++i)
        {
            const auto& p = values.exposed[i];
            chain.setPluginParameter (slotId, p.paramIndex, EffectParameters::normalise (p.value, p.min, p.max));
        }

        return;
    }

    static const int keysByType[4][3] = { { 0, 1, 2 }, { 3, 4, 2 }, { 5, 6, 2 }, { 7, 2, -1 } };

    if (!juce::isPositiveAndBelow (values.type, 4))
        return;

    for (const int q : keysByType[values.type])
        if (q >= 0 && (values.hasValue & (1u << q)) != 0)
            chain.setEffectParameter (slotId, EffectParameters::builtInKey (q), (float) values.values[q]);
}

void AudioEngine::pushStoredValues (SoundSource& sound, const juce::ValueTree& tree)
{
    static const juce::Identifier* const looperKeys[] = { &TreeKeys::loopStart, &TreeKeys::loopEnd };
    static const juce::Identifier* const sequencerKeys[] = {
        &TreeKeys::numSteps,  &TreeKeys::stepPattern, &TreeKeys::seqTempo, &TreeKeys::seqLoopMode, &TreeKeys::sampleStart,
        &TreeKeys::sampleEnd, &TreeKeys::seqAttack,   &TreeKeys::seqDecay, &TreeKeys::stepPitches, &TreeKeys::seqOctaveTranspose
    };
    static const juce::Identifier* const granularKeys[] = { &TreeKeys::grainSize,     &TreeKeys::grainDensity,
                                                            &TreeKeys::grainPosition, &TreeKeys::grainSpread,
                                                            &TreeKeys::grainSpeed,    &TreeKeys::grainPitch,
                                                            &TreeKeys::grainEnvelope };

    if (sound.looper != nullptr)
    {
        // A rate of 0 or below is not taken from a stored object: the looper
        // keeps playing forwards until the rate is edited.
        if ((double) tree[TreeKeys::playbackRate] > 0.0)
            applyParameterTo (sound, TreeKeys::playbackRate, tree[TreeKeys::playbackRate], false);

        sound.looper->setLooping (tree.hasProperty (TreeKeys::looping) ? (bool) tree[TreeKeys::looping] : true);

        for (auto* key : looperKeys)
            if (tree.hasProperty (*key))
                applyParameterTo (sound, *key, tree[*key], false);
    }
    else if (sound.sequencer != nullptr)
    {
        for (auto* key : sequencerKeys)
            if (tree.hasProperty (*key))
                applyParameterTo (sound, *key, tree[*key], false);
    }
    else if (sound.granular != nullptr)
    {
        for (auto* key : granularKeys)
            if (tree.hasProperty (*key))
                applyParameterTo (sound, *key, tree[*key], false);
    }
}

bool AudioEngine::loadStoredSound (ObjectProcessors& set, AudioFileDecoder& decoder)
{
    if (!set.hasSource())
        return false;

    const auto path = set.object->getAudioFile();
    juce::AudioBuffer<float> buffer;
    double fileRate = 0.0;
    const bool decoded = path.isNotEmpty() && decoder.decode (juce::File (path), buffer, fileRate);

    if (decoded)
        set.sound.giveAudio (std::move (buffer), fileRate);
    else if (path.isNotEmpty())
        soundLoadWarnings.add (path + ": " + decoder.getLastError());

    pushStoredValues (set.sound, set.object->getTree());
    return decoded;
}

// The transport started: the source plays from its start, oscillators restart
// when the composition asks for it, and stored path following resumes.
void AudioEngine::startObjectSet (ObjectProcessors& set)
{
    set.sound.startFromTheTop();

    if (set.routing != nullptr && composition.getResetOnPlay())
        for (auto& route : set.routing->oscillators)
            route.oscillator->reset();

    if (set.object->isPathFollowing() && set.object->getLinkedPathUuid().isNotEmpty())
    {
        PathFollower::start (set.path, set.object->getPathDirection());
        set.shownFollowing = true;
        set.shownPathPhase = set.path.phase;
    }
}

//==============================================================================
// Retiring: what the audio thread can no longer reach is released and
// destroyed here, outside the lock.

void AudioEngine::notifyProcessorClosing (juce::AudioProcessor* processor)
{
    if (processor != nullptr)
        processorListeners.call ([processor] (EffectProcessorListener& l) { l.effectProcessorClosing (*processor); });
}

void AudioEngine::retireChain (std::unique_ptr<FXChainProcessor> chain)
{
    if (chain == nullptr)
        return;

    for (int i = 0; i < chain->getNumEffects(); ++i)
        notifyProcessorClosing (chain->getEffectProcessorAt (i));

    chain->releaseResources();
    chain.reset();
}

void AudioEngine::retireSet (std::unique_ptr<ObjectProcessors> set)
{
    if (set == nullptr)
        return;

    set->release();
    retireChain (set->effects.takeChain());
    set.reset();
}

void AudioEngine::retireSets (SetMap& map)
{
    for (auto& entry : map)
        retireSet (std::move (entry.second));

    map.clear();
}

//==============================================================================
// Spaces and objects.

void AudioEngine::setCurrentSpace (const juce::ValueTree& space)
{
    if (spaceTree.isValid())
        spaceTree.removeListener (this);

    SetMap released, cutShort;

    {
        const juce::ScopedLock sl (lock);
        std::swap (cutShort, outgoingSets);

        if (crossfadeSeconds.load() > minimumCrossfadeSeconds && prepared)
        {
            std::swap (outgoingSets, sets);
            crossfadeProgress = 0.0;
            crossfadeProgressShown = 0.0;
            crossfadeActive = true;
        }
        else
        {
            std::swap (released, sets);
            crossfadeActive = false;
        }
    }

    retireSets (cutShort);
    retireSets (released);

    if (!space.isValid())
    {
        std::unique_ptr<FXChainProcessor> oldChain;

        {
            const juce::ScopedLock sl (lock);
            oldChain = spaceChain->takeChain();
        }

        retireChain (std::move (oldChain));
        spaceTree = {};
        objectsTree = {};
        return;
    }

    spaceTree = space;
    spaceTree.addListener (this);
    objectsTree = spaceTree.getChildWithName (TreeKeys::objects);

    // Build the whole Space outside the lock.
    const auto fxChain = spaceTree.getChildWithName (TreeKeys::fxChain);
    auto newSpaceChain = std::make_unique<EffectChainState>();
    newSpaceChain->reset (createChain (fxChain), fxChain);

    SetMap newSets, duplicates;
    AudioFileDecoder decoder;

    for (const auto& child : objectsTree)
    {
        if (!child.hasType (TreeKeys::spaceObject))
            continue;

        auto set = createObjectProcessors (std::make_unique<SpaceObject> (child));
        loadStoredSound (*set, decoder);

        // A later object with the same uuid replaces the earlier one, wrapper
        // and all.
        auto& slot = newSets[set->uuid];
        std::swap (slot, set);

        if (set != nullptr)
            duplicates[juce::String ((int) duplicates.size())] = std::move (set);
    }

    std::unique_ptr<EffectChainState> oldSpaceChain;

    {
        const juce::ScopedLock sl (lock);
        std::swap (oldSpaceChain, spaceChain);
        spaceChain = std::move (newSpaceChain);
        std::swap (sets, newSets);

        if (transport.isRunning())
            for (auto& entry : sets)
                startObjectSet (*entry.second);
    }

    retireChain (oldSpaceChain->takeChain());
    retireSets (duplicates);
    retireSets (newSets);
}

void AudioEngine::removeAllObjects()
{
    SetMap released;

    {
        const juce::ScopedLock sl (lock);
        std::swap (released, sets);
    }

    retireSets (released);
}

void AudioEngine::addObject (SpaceObject& object)
{
    if (sets.count (object.getUuid()) != 0)
        return;

    auto set = createObjectProcessors (std::make_unique<SpaceObject> (object.getTree()));
    const juce::ScopedLock sl (lock);
    sets[set->uuid] = std::move (set);
}

void AudioEngine::removeObject (const juce::String& uuid)
{
    std::unique_ptr<ObjectProcessors> removed;

    {
        const juce::ScopedLock sl (lock);
        auto found = sets.find (uuid);

        if (found == sets.end())
            return;

        removed = std::move (found->second);
        sets.erase (found);
    }

    retireSet (std::move (removed));
}

juce::StringArray AudioEngine::takeSoundLoadWarnings()
{
    auto taken = std::move (soundLoadWarnings);
    soundLoadWarnings.clear();
    return taken;
}

void AudioEngine::loadAudioFileForObject (const juce::String& uuid, const juce::File& file)
{
    auto* set = findSet (uuid);

    if (set == nullptr || !set->hasSource())
        return;

    AudioFileDecoder decoder;
    juce::AudioBuffer<float> buffer;
    double fileRate = 0.0;

    if (!decoder.decode (file, buffer, fileRate))
    {
        soundLoadWarnings.add (file.getFullPathName() + ": " + decoder.getLastError());
        return;
    }

    // A new sound engine takes the file, its overview and the stored values
    // outside the lock; under it the engines only trade places, and the old
    // one (with the old file) is freed afterwards.
    auto fresh = SoundSource::create (set->type, &set->snapshot);

    if (prepared)
    {
        fresh.processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        fresh.processor->prepareToPlay (sampleRate, blockSize);
    }

    fresh.giveAudio (std::move (buffer), fileRate);
    pushStoredValues (fresh, set->object->getTree());

    if (transport.isRunning())
        fresh.start();

    {
        const juce::ScopedLock sl (lock);
        std::swap (set->sound, fresh);
    }

    if (fresh.processor != nullptr)
        fresh.processor->releaseResources();
}

void AudioEngine::releaseOutgoingObjects()
{
    SetMap released;

    {
        const juce::ScopedLock sl (lock);

        if (crossfadeActive.load())
            return;

        std::swap (released, outgoingSets);
    }

    retireSets (released);
}

void AudioEngine::timerCallback()
{
    if (releaseRequested.exchange (false))
        releaseOutgoingObjects();
}

//==============================================================================
// Device start and stop.

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const juce::ScopedLock sl (lock);
    prepared = false;

    if (device == nullptr)
        return;

    const double rate = device->getCurrentSampleRate();
    const int size = device->getCurrentBufferSizeSamples();

    // Nothing renders at a rate or size that no block could use.
    if (!std::isfinite (rate) || rate <= 0.0 || size <= 0)
        return;

    sampleRate = rate;
    blockSize = size;

    mixBuffer.setSize (2, blockSize);
    objectBuffer.setSize (2, blockSize);
    ambisonicBuffer.setSize (4, blockSize);
    monoBuffer.setSize (1, blockSize);
    emptyMidi.ensureSize (16);

    master->setRateAndBufferSizeDetails (sampleRate, blockSize);
    master->prepareToPlay (sampleRate, blockSize);
    binauralDecoder.prepare (sampleRate);

    if (auto* chain = spaceChain->getChain())
    {
        chain->setRateAndBufferSizeDetails (sampleRate, blockSize);
        chain->prepareToPlay (sampleRate, blockSize);
    }

    for (auto& entry : sets)
    {
        auto& set = *entry.second;

        if (set.isPath())
            continue;

        set.prepare (sampleRate, blockSize);

        if (set.spatial != nullptr)
            set.spatial->jumpToPosition (set.position[0], set.position[1], set.position[2]);

        // The first block sets the level ramps where the object stands, so a
        // muted or silent object is not heard for a ramp's length.
        set.smoothersStarted = false;
        set.gainSmootherStarted = false;
        set.previousEncoderGainsValid = false;
    }

    prepared = true;
}

void AudioEngine::audioDeviceStopped()
{
    SetMap released;

    {
        const juce::ScopedLock sl (lock);
        prepared = false;
        master->releaseResources();
        binauralDecoder.release();

        if (auto* chain = spaceChain->getChain())
            chain->releaseResources();

        for (auto& entry : sets)
            entry.second->release();

        std::swap (released, outgoingSets);
        crossfadeActive = false;
    }

    // The device may come back at another rate, which a running take's
    // files could not follow.
    if (auto* r = recorder.load())
        r->deviceStopped();

    retireSets (released);
}

//==============================================================================
// Transport and output mode.

void AudioEngine::transportStateChanged (int state)
{
    const juce::ScopedLock sl (lock);

    for (auto& entry : sets)
    {
        auto& set = *entry.second;

        if (isRunningState (state))
        {
            startObjectSet (set);
            continue;
        }

        set.sound.stop();

        if (set.object->isPathFollowing())
        {
            set.path.following = false;
            set.shownFollowing = false;
        }
    }
}

void AudioEngine::outputModeChanged (Composition&, int mode) { outputMode = mode; }

void AudioEngine::setCrossfadeTime (float seconds)
{
    if (std::isfinite (seconds))
        crossfadeSeconds = juce::jlimit (0.0f, maximumCrossfadeSeconds, seconds);
}

std::pair<float, float> AudioEngine::effectParameterRange (const juce::String& parameterId, const juce::ValueTree& effectNode)
{
    const auto range = EffectParameters::rangeFor (parameterId, effectNode);
    return { range.min, range.max };
}

//==============================================================================
// Tree events.

ObjectProcessors* AudioEngine::findSetOfNode (const juce::ValueTree& objectNode) const
{
    auto found = sets.find (objectNode[TreeKeys::uuid].toString());

    // Another object with the same uuid is not this one.
    if (found == sets.end() || found->second->object->getTree() != objectNode)
        return nullptr;

    return found->second.get();
}

juce::ValueTree AudioEngine::owningObject (const juce::ValueTree& node) const
{
    for (auto walk = node; walk.isValid(); walk = walk.getParent())
        if (walk.getParent() == objectsTree && objectsTree.isValid())
            return walk.hasType (TreeKeys::spaceObject) ? walk : juce::ValueTree();

    return {};
}

void AudioEngine::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == objectsTree && child.hasType (TreeKeys::spaceObject))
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

void AudioEngine::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == objectsTree && child.hasType (TreeKeys::spaceObject))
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
void AudioEngine::otherChildAddedOrRemoved (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    if (child.hasType (TreeKeys::fxChain) && (parent == spaceTree || parent.getParent() == objectsTree))
    {
        rebuildWholeChain (parent);
        return;
    }

    const auto object = owningObject (parent);

    if (auto* set = object.isValid() ? findSetOfNode (object) : nullptr)
    {
        set->publishDocumentValues();

        if (child.hasType (TreeKeys::lfo) || child.hasType (TreeKeys::axisBinding) || child.hasType (TreeKeys::exposedParams)
            || child.hasType (TreeKeys::exposedParam))
            rebuildRouting (*set);
    }
    else if (spaceTree.isValid() && parent.isAChildOf (spaceTree))
    {
        publishChainValues (spaceTree.getChildWithName (TreeKeys::fxChain));
    }
}

void AudioEngine::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent.hasType (TreeKeys::fxChain))
    {
        chainOrderChanged (parent);
        return;
    }

    // Path points travel by index, but equal indices keep child order.
    const auto object = owningObject (parent);

    if (auto* set = object.isValid() ? findSetOfNode (object) : nullptr)
        set->publishDocumentValues();
}

void AudioEngine::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& key)
{
    if (node.hasType (TreeKeys::spaceObject) && node.getParent() == objectsTree)
    {
        auto* set = findSetOfNode (node);

        if (set == nullptr)
            return;

        if (!prepared && isPositionKey (key))
        {
            const auto& snapshot = set->object->getSnapshot();
            set->showPosition (snapshot.posX, snapshot.posY, snapshot.posZ);
        }

        set->publishParameterValues();
        routeObjectProperty (*set, key);
        return;
    }

    if (node.hasType (TreeKeys::effect) && node.getParent().hasType (TreeKeys::fxChain))
    {
        const auto fxChain = node.getParent();

        if (key == TreeKeys::fxSlotUuid || key == TreeKeys::effectType)
        {
            if (auto* set = findSetOfNode (owningObject (fxChain)))
                rebuildRouting (*set);
            else if (auto* state = chainStateFor (fxChain))
                state->swapLayout (std::make_unique<ChainLayout> (fxChain));

            return;
        }

        publishChainValues (fxChain);

        // Children past the copied part of a chain are set directly.
        if (fxChain.indexOf (node) >= ChainValues::maxEffects)
        {
            if (auto* state = chainStateFor (fxChain))
            {
                const juce::ScopedLock sl (lock);
                const auto slotId = node[TreeKeys::fxSlotUuid].toString();

                if (auto* chain = state->getChain())
                {
                    if (key == TreeKeys::enabled)
                        chain->setEffectEnabled (slotId, (bool) node[key]);
                    else
                        chain->setEffectParameter (slotId, key, (float) (double) node[key]);
                }
            }
        }

        return;
    }

    if (node.hasType (TreeKeys::exposedParam))
    {
        const auto fxChain = node.getParent().getParent().getParent();

        if (fxChain.hasType (TreeKeys::fxChain))
            publishChainValues (fxChain);

        return;
    }

    const auto object = owningObject (node);
    auto* set = object.isValid() ? findSetOfNode (object) : nullptr;

    if (set == nullptr)
        return;

    if (node.hasType (TreeKeys::lfo) && node.getParent() == object)
    {
        if (key == TreeKeys::lfoTarget)
            rebuildRouting (*set);
        else if (set->routing != nullptr)
            set->routing->publishOscillatorSettings (object);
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

void AudioEngine::objectAdded (const juce::ValueTree& child)
{
    const auto uuid = child[TreeKeys::uuid].toString();

    // A second object with a uuid already in use stays silent.
    if (sets.count (uuid) != 0)
        return;

    auto set = createObjectProcessors (std::make_unique<SpaceObject> (child));

    // Everything happens before the set goes live: the file is decoded, the
    // stored values are pushed, and only then does the source start, so it
    // starts where the document says (a looper at its loop start).
    if (set->hasSource())
    {
        AudioFileDecoder decoder;

        if (loadStoredSound (*set, decoder) && transport.isRunning())
            set->sound.start();
    }

    const juce::ScopedLock sl (lock);
    sets[uuid] = std::move (set);
}

void AudioEngine::objectRemoved (const juce::ValueTree& child)
{
    const auto uuid = child[TreeKeys::uuid].toString();
    auto found = sets.find (uuid);

    // An ignored duplicate leaves the live object's set alone.
    if (found == sets.end() || found->second->object->getTree() != child)
        return;

    // Followers of a removed Path keep their link: they stand at their own
    // position while it is gone and follow again when it comes back (undo,
    // redo, a load).
    std::unique_ptr<ObjectProcessors> removed;

    {
        const juce::ScopedLock sl (lock);
        found = sets.find (uuid);

        if (found != sets.end())
        {
            removed = std::move (found->second);
            sets.erase (found);
        }
    }

    retireSet (std::move (removed));
}

void AudioEngine::rebuildRouting (ObjectProcessors& set)
{
    if (set.isPath() || set.routing == nullptr)
        return;

    const auto& tree = set.object->getTree();
    auto routing = SetRouting::build (tree, set.routing.get(), prepared ? sampleRate : 0.0);
    auto layout = std::make_unique<ChainLayout> (tree.getChildWithName (TreeKeys::fxChain));
    set.publishDocumentValues();

    {
        const juce::ScopedLock sl (lock);
        std::swap (set.routing, routing);
        layout = set.effects.swapLayout (std::move (layout));
    }
}

EffectChainState* AudioEngine::chainStateFor (const juce::ValueTree& fxChain, ObjectProcessors** ownerSet)
{
    const auto owner = fxChain.getParent();

    if (spaceTree.isValid() && owner == spaceTree)
        return spaceChain->getChain() != nullptr ? spaceChain.get() : nullptr;

    if (owner.hasType (TreeKeys::spaceObject) && objectsTree.isValid() && owner.getParent() == objectsTree)
    {
        if (auto* set = findSetOfNode (owner); set != nullptr && set->effects.getChain() != nullptr)
        {
            if (ownerSet != nullptr)
                *ownerSet = set;

            return &set->effects;
        }
    }

    return nullptr;
}

void AudioEngine::publishChainValues (const juce::ValueTree& fxChain)
{
    auto* state = chainStateFor (fxChain);

    if (state == nullptr)
        return;

    state->publish (fxChain);

    if (!prepared)
        applyChainValuesWhileStopped (*state);
}

// With no device running nothing picks the values up; they are pushed here,
// under the lock, so that an editor or a capture sees them at once.
void AudioEngine::applyChainValuesWhileStopped (EffectChainState& state)
{
    const juce::ScopedLock sl (lock);

    if (!prepared)
        state.beginBlock();
}

// The chain's values are published first; the edit itself holds the lock. A
// Space chain takes its new layout in the same hold; an object's chain gets
// it afterwards, together with the routing that points into it.
template <typename Edit>
void AudioEngine::editChain (EffectChainState& state, ObjectProcessors* ownerSet, const juce::ValueTree& fxChain, Edit&& edit)
{
    state.publish (fxChain);
    auto layout = ownerSet == nullptr ? std::make_unique<ChainLayout> (fxChain) : nullptr;

    {
        const juce::ScopedLock sl (lock);
        edit();

        if (layout != nullptr)
            layout = state.swapLayout (std::move (layout));
    }

    if (ownerSet != nullptr)
        rebuildRouting (*ownerSet);
}

void AudioEngine::chainChildAdded (const juce::ValueTree& fxChain, const juce::ValueTree& effect)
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

    if (type == pluginType)
    {
        if (auto instance = createPluginInstance (effect))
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
            applyEffectParameters (chain, effect);
        }
    };

    editChain (*state, ownerSet, fxChain, insert);
}

void AudioEngine::chainChildRemoved (const juce::ValueTree& fxChain, const juce::ValueTree& effect)
{
    ObjectProcessors* ownerSet = nullptr;
    auto* state = chainStateFor (fxChain, &ownerSet);

    if (state == nullptr)
        return;

    const auto slotId = effect[TreeKeys::fxSlotUuid].toString();
    notifyProcessorClosing (state->getChain()->getEffectProcessor (slotId));

    // Destroyed here, after the lock is let go.
    std::unique_ptr<juce::AudioProcessor> removed;
    editChain (*state, ownerSet, fxChain, [&] { removed = state->getChain()->takeEffect (slotId); });
}

void AudioEngine::reorderChain (FXChainProcessor& chain, const juce::ValueTree& fxChain)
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

void AudioEngine::chainOrderChanged (const juce::ValueTree& fxChain)
{
    ObjectProcessors* ownerSet = nullptr;
    auto* state = chainStateFor (fxChain, &ownerSet);

    if (state == nullptr)
        return;

    // The running slots move; every effect keeps its state, tail and editor.
    editChain (*state, ownerSet, fxChain, [&] { reorderChain (*state->getChain(), fxChain); });
}

void AudioEngine::rebuildWholeChain (const juce::ValueTree& owner)
{
    EffectChainState* state = nullptr;
    ObjectProcessors* ownerSet = nullptr;

    if (owner == spaceTree)
    {
        state = spaceChain.get();
    }
    else if ((ownerSet = findSetOfNode (owner)) != nullptr && ownerSet->effects.getChain() != nullptr)
    {
        state = &ownerSet->effects;
    }

    if (state == nullptr)
        return;

    const auto fxChain = owner.getChildWithName (TreeKeys::fxChain);
    auto newChain = createChain (fxChain);
    auto layout = std::make_unique<ChainLayout> (fxChain);
    std::unique_ptr<FXChainProcessor> oldChain;
    state->publish (fxChain);

    {
        const juce::ScopedLock sl (lock);
        oldChain = state->takeChain();
        state->setChain (std::move (newChain));
        layout = state->swapLayout (std::move (layout));
    }

    retireChain (std::move (oldChain));

    if (ownerSet != nullptr)
        rebuildRouting (*ownerSet);
}

void AudioEngine::routeObjectProperty (ObjectProcessors& set, const juce::Identifier& key)
{
    applyParameter (set, key, set.object->getTree()[key]);
}

void AudioEngine::applyParameter (ObjectProcessors& set, const juce::Identifier& key, const juce::var& value)
{
    if (key == TreeKeys::audioFile)
    {
        const auto path = value.toString();

        if (path.isNotEmpty())
            loadAudioFileForObject (set.uuid, juce::File (path));

        return;
    }

    applyParameterTo (set.sound, key, value, true);
}

void AudioEngine::applyParameterTo (SoundSource& sound, const juce::Identifier& key, const juce::var& value, bool live)
{
    // Whole numbers from a value that is not finite would be undefined; such
    // values are ignored like every other non-number.
    if ((value.isDouble() || value.isInt() || value.isInt64() || value.isBool()) && !std::isfinite ((double) value))
        return;

    // The sound parameters take their range from the one table.
    if (const auto* definition = SoundParameters::find (key))
    {
        sound.setParameter (definition->parameter, definition->setterValue ((double) value));

        return;
    }

    // The sequencer's step lists are not atomic: a live engine changes them
    // only while the audio thread cannot render.
    std::unique_ptr<juce::ScopedLock> listLock;
    const auto lockListsWhenLive = [&]
    {
        if (live)
            listLock = std::make_unique<juce::ScopedLock> (lock);
    };

    if (sound.looper != nullptr)
    {
        auto& looper = *sound.looper;

        if (key == TreeKeys::looping)
            looper.setLooping ((bool) value);
    }
    else if (sound.sequencer != nullptr)
    {
        auto& sequencer = *sound.sequencer;

        if (key == TreeKeys::numSteps)
        {
            lockListsWhenLive();
            sequencer.setNumSteps ((int) value);
        }
        else if (key == TreeKeys::stepPattern)
        {
            std::vector<bool> pattern;

            for (auto c : value.toString())
                pattern.push_back (c == '1');

            lockListsWhenLive();
            sequencer.setPattern (pattern);
        }
        else if (key == TreeKeys::stepPitches)
        {
            std::vector<double> pitches;

            for (const auto& piece : juce::StringArray::fromTokens (value.toString(), ",", {}))
                pitches.push_back (piece.getDoubleValue());

            lockListsWhenLive();
            sequencer.setStepPitches (pitches);
        }
        else if (key == TreeKeys::seqLoopMode)
            sequencer.setLoopMode ((int) value);
        else if (key == TreeKeys::seqOctaveTranspose)
            sequencer.setOctaveTranspose ((int) value);
    }
    else if (sound.granular != nullptr)
    {
        auto& granular = *sound.granular;

        if (key == TreeKeys::grainEnvelope)
            granular.setEnvelope (juce::jlimit (0, 3, (int) value));
    }
}

//==============================================================================
// Setters and object transport.

ObjectProcessors* AudioEngine::findSet (const juce::String& uuid) const
{
    auto found = sets.find (uuid);
    return found != sets.end() ? found->second.get() : nullptr;
}

void AudioEngine::setParameter (const juce::String& uuid, const juce::Identifier& key, const juce::var& value)
{
    if (auto* set = findSet (uuid))
        applyParameter (*set, key, value);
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
    if (auto* set = findSet (uuid))
    {
        const juce::ScopedLock sl (lock);
        set->sound.start();
    }
}

void AudioEngine::startPathFollowing (const juce::String& uuid)
{
    if (auto* set = findSet (uuid))
    {
        const int direction = set->object->getPathDirection();
        const juce::ScopedLock sl (lock);
        PathFollower::start (set->path, direction);
        set->shownPathPhase = set->path.phase;
        set->shownFollowing = true;
    }
}

void AudioEngine::stopPathFollowing (const juce::String& uuid)
{
    if (auto* set = findSet (uuid))
    {
        const juce::ScopedLock sl (lock);
        set->path.following = false;
        set->shownFollowing = false;
    }
}

//==============================================================================
// Read-outs.

void AudioEngine::getObjectFrames (std::vector<ObjectFrame>& frames) const
{
    frames.clear();
    frames.reserve (sets.size());

    for (const auto& entry : sets)
    {
        const auto& set = *entry.second;
        ObjectFrame frame;
        frame.uuid = set.uuid;
        frame.type = set.type;
        frame.x = set.shownX.load (std::memory_order_relaxed);
        frame.y = set.shownY.load (std::memory_order_relaxed);
        frame.z = set.shownZ.load (std::memory_order_relaxed);
        frame.level = set.shownLevel.load (std::memory_order_relaxed);
        frame.playing = set.sound.isPlaying();
        frame.followingPath = set.shownFollowing.load (std::memory_order_relaxed);
        frame.pathPhase = (float) set.shownPathPhase.load (std::memory_order_relaxed);
        frames.push_back (std::move (frame));
    }
}

float AudioEngine::getLfoModulation (const juce::String& uuid, const juce::Identifier& target) const
{
    auto* set = findSet (uuid);

    if (set == nullptr || set->routing == nullptr)
        return 0.0f;

    auto* oscillator = set->routing->findOscillator (target.toString());
    return oscillator != nullptr ? oscillator->getShownValue() : 0.0f;
}

float AudioEngine::getGravityModulation (const juce::String& uuid, const juce::Identifier& key) const
{
    auto* set = findSet (uuid);

    if (set == nullptr)
        return 0.0f;

    if (isPositionKey (key))
        return (set->object->getSnapshot().gravityReceiveMask & 0x7u) != 0 ? 0.1f : 0.0f;

    for (int k = 0; k < ObjectSnapshot::numParameters; ++k)
        if (SpaceObject::parameterKey ((SnapshotParameter) k) == key)
            return set->shownGravity[(size_t) k].load (std::memory_order_relaxed);

    return 0.0f;
}

float AudioEngine::getEffectGravityModulation (const juce::String& uuid, int slotIndex, const juce::Identifier& parameterId) const
{
    auto* set = findSet (uuid);

    if (set == nullptr || !juce::isPositiveAndBelow (slotIndex, EffectParameters::modulatedSlots))
        return 0.0f;

    const int index = EffectParameters::indexForKey (parameterId.toString());

    if (!juce::isPositiveAndBelow (index, EffectParameters::indicesPerSlot))
        return 0.0f;

    return set->shownEffectGravity[(size_t) (slotIndex * EffectParameters::indicesPerSlot + index)].load (
        std::memory_order_relaxed);
}

bool AudioEngine::getPathFollowPhase (const juce::String& uuid, float& phase) const
{
    auto* set = findSet (uuid);

    if (set == nullptr || !set->shownFollowing.load())
        return false;

    phase = (float) set->shownPathPhase.load();
    return true;
}

bool AudioEngine::getModulatedPosition (const juce::String& uuid, float& x, float& y, float& z) const
{
    auto* set = findSet (uuid);

    if (set == nullptr)
        return false;

    x = set->shownX.load (std::memory_order_relaxed);
    y = set->shownY.load (std::memory_order_relaxed);
    z = set->shownZ.load (std::memory_order_relaxed);
    return true;
}

bool AudioEngine::getWaveformDisplayInfo (const juce::String& uuid, WaveformDisplayInfo& info) const
{
    auto* set = findSet (uuid);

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
        info.regionStart = 0.0f;
        info.regionEnd = 1.0f;
        return true;
    }

    return false;
}

bool AudioEngine::getSequencerDisplayInfo (const juce::String& uuid, SequencerDisplayInfo& info) const
{
    auto* set = findSet (uuid);

    if (set == nullptr || set->sound.sequencer == nullptr)
        return false;

    info.numSteps = set->sound.sequencer->getNumSteps();
    info.pattern = set->sound.sequencer->getPattern();
    info.pitches = set->sound.sequencer->getStepPitches();
    info.currentStep = set->sound.sequencer->getCurrentStep();
    info.playing = set->sound.sequencer->isPlaying();
    return true;
}

bool AudioEngine::getGranularDisplayInfo (const juce::String& uuid, GranularDisplayInfo& info) const
{
    auto* set = findSet (uuid);

    if (set == nullptr || set->sound.granular == nullptr)
        return false;

    info.grains.clear();

    for (const auto& grain : set->sound.granular->getActiveGrains())
        info.grains.push_back ({ grain.start, grain.progress, grain.gainLeft, grain.gainRight });

    info.density = set->sound.granular->getDensity();
    info.position = set->sound.granular->getPosition();
    info.spread = set->sound.granular->getSpread();
    info.playing = set->sound.granular->isPlaying();
    return true;
}

bool AudioEngine::getSpectrumBands (const juce::String& uuid, float* bands) const
{
    auto* set = findSet (uuid);

    if (set == nullptr || set->analyser == nullptr)
        return false;

    set->analyser->getBands (bands);
    return true;
}

std::array<float, 4> AudioEngine::getEncoderGains (const juce::String& uuid) const
{
    std::array<float, 4> result{};

    if (auto* set = findSet (uuid))
        for (size_t c = 0; c < 4; ++c)
            result[c] = set->shownEncoderGains[c].load (std::memory_order_relaxed);

    return result;
}

SpaceObjectProcessor* AudioEngine::getSoundEngine (const juce::String& uuid) const
{
    auto* set = findSet (uuid);
    return set != nullptr ? set->sound.processor.get() : nullptr;
}

FXChainProcessor* AudioEngine::getObjectChain (const juce::String& uuid) const
{
    auto* set = findSet (uuid);
    return set != nullptr ? set->effects.getChain() : nullptr;
}

//==============================================================================
// Effects and plug-ins.

juce::AudioProcessor* AudioEngine::findEffectProcessor (const juce::String& uuid, bool fromSpaceChain, const juce::String& slotId)
{
    const juce::ScopedLock sl (lock);
    auto* chain = fromSpaceChain ? spaceChain->getChain() : getObjectChain (uuid);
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
            if (child.hasType (TreeKeys::effect) && (int) child[TreeKeys::effectType] == pluginType)
                if (auto* processor = chain->getEffectProcessor (child[TreeKeys::fxSlotUuid].toString()))
                    plugins.emplace_back (child, processor);
    };

    // Sets and chains change only on this thread, so finding the instances
    // needs no lock: the audio thread never waits for a save, not even for
    // the moment it takes to walk the sets.

    for (auto& entry : sets)
        collect (entry.second->effects.getChain(), entry.second->object->getTree().getChildWithName (TreeKeys::fxChain));

    if (spaceTree.isValid())
        collect (spaceChain->getChain(), spaceTree.getChildWithName (TreeKeys::fxChain));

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

namespace
{
constexpr float halfPi = 1.5707964f;
constexpr int gainIndex = (int) SnapshotParameter::gain;
// The parameters of the sources themselves (not the gain or the binaural placement).
constexpr int firstSoundParameter = (int) SnapshotParameter::playbackRate;
constexpr int endOfSoundParameters = (int) SnapshotParameter::ambiAzimuth;

float clampFloat (double value, double low, double high) noexcept { return (float) juce::jlimit (low, high, value); }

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

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                    int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    if (!prepared.load() || numSamples <= 0)
        return;

    // Reverb and delay tails fading into denormal numbers would cost many
    // times their usual time just when the sound dies away.
    const juce::ScopedNoDenormals noDenormals;
    const juce::ScopedTryLock tryLock (lock);

    if (!tryLock.isLocked())
    {
        missedBlocks.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    if (!prepared.load())
        return;

    // A device may hand over more than it announced; the buffers hold one
    // announced block, so a longer one is rendered in pieces.
    float* pieces[2] = { nullptr, nullptr };

    for (int start = 0; start < numSamples; start += blockSize)
    {
        for (int c = 0; c < juce::jmin (2, numOutputs); ++c)
            pieces[c] = outputs[c] != nullptr ? outputs[c] + start : nullptr;

        renderBlock (pieces, juce::jmin (2, numOutputs), juce::jmin (blockSize, numSamples - start));
    }
}

void AudioEngine::beginSetBlock (ObjectProcessors& set) noexcept
{
    set.object->readAudioState (set.snapshot, set.blockValues);
    set.parameters = &set.parameterValues.read();

    if (set.effects.getChain() != nullptr)
        set.effects.beginBlock();

    if (set.pathPoints != nullptr)
        set.points = &set.pathPoints->read();
}

const PathPointList* AudioEngine::findPathPoints (const UuidText& pathUuid) const noexcept
{
    for (const auto& entry : sets)
        if (entry.second->points != nullptr && entry.second->uuidText == pathUuid)
            return entry.second->points;

    return nullptr;
}

void AudioEngine::moveAlongPath (ObjectProcessors& set, int numSamples) noexcept
{
    float x = set.snapshot.posX, y = set.snapshot.posY, z = set.snapshot.posZ;
    const auto& values = set.blockValues;

    if (set.path.following && !values.linkedPathUuid.isEmpty())
    {
        // While the Path is gone the follower neither moves nor advances.
        if (const auto* points = findPathPoints (values.linkedPathUuid))
        {
            PathFollower::step (set.path, numSamples, sampleRate, values.pathSpeed, values.pathDirection, values.pathLooping);
            PathFollower::evaluate (*points, set.path.phase, x, y, z);
        }
    }

    if (set.routing != nullptr)
    {
        float* const coordinates[3] = { &x, &y, &z };

        for (auto& route : set.routing->oscillators)
        {
            auto& oscillator = *route.oscillator;
            const float v = oscillator.advance (numSamples);

            if (oscillator.kind == ModulationOscillator::TargetKind::position)
                *coordinates[oscillator.axis] = juce::jlimit (0.0f, 1.0f, *coordinates[oscillator.axis] + v);
        }
    }

    set.position[0] = x;
    set.position[1] = y;
    set.position[2] = z;
}

void AudioEngine::applyGravity() noexcept
{
    // With no source of gravity in the Space every offset is zero: they are
    // cleared once, and the pairs are not visited at all.
    bool anySource = false;

    for (const auto& entry : sets)
        anySource = anySource || entry.second->snapshot.gravity >= 0.001f;

    if (!anySource && !gravityOffsetsSet)
        return;

    gravityOffsetsSet = anySource;

    for (auto& receiverEntry : sets)
    {
        auto& r = *receiverEntry.second;
        std::fill (std::begin (r.gravityOffsets), std::end (r.gravityOffsets), 0.0f);

        for (auto& row : r.effectGravity)
            std::fill (std::begin (row), std::end (row), 0.0f);

        const uint32_t receive = r.snapshot.gravityReceiveMask;
        const uint32_t invert = r.snapshot.gravityInvertMask;
        const ChainValues* chain = r.effects.getChain() != nullptr ? &r.effects.current() : nullptr;
        const int effectChildren = chain != nullptr ? juce::jmin (chain->numChildren, EffectParameters::modulatedSlots) : 0;

        if (receive == 0 && effectChildren == 0)
            continue;

        const float px = r.position[0], py = r.position[1], pz = r.position[2];
        float dx = 0.0f, dy = 0.0f, dz = 0.0f;

        for (auto& sourceEntry : sets)
        {
            const auto& s = *sourceEntry.second;

            if (&s == &r)
                continue;

            const float g = s.snapshot.gravity;

            if (!(g >= 0.001f))
                continue;

            const float ex = s.position[0] - px, ey = s.position[1] - py, ez = s.position[2] - pz;
            const float w = std::exp (-6.0f * (ex * ex + ey * ey + ez * ez)) * g;

            for (uint32_t bits = receive; bits != 0; bits &= bits - 1)
            {
                const int b = __builtin_ctz (bits);
                const float signedWeight = ((invert >> b) & 1u) != 0 ? -w : w;

                if (b == 0)
                    dx += ex * signedWeight;
                else if (b == 1)
                    dy += ey * signedWeight;
                else if (b == 2)
                    dz += ez * signedWeight;
                else if (b - 3 < ObjectSnapshot::numParameters)
                    r.gravityOffsets[b - 3] += signedWeight;
            }

            for (int j = 0; j < effectChildren; ++j)
            {
                const auto& node = chain->children[j];

                if (!node.isEffect)
                    continue;

                for (int q = 0; q < EffectParameters::numBuiltIn; ++q)
                    if (node.receive[q] != 0)
                        r.effectGravity[j][q] += node.receive[q] < 0 ? -w : w;

                for (int i = 0; i < node.numExposed; ++i)
                {
                    const auto& p = node.exposed[i];
                    const int q = EffectParameters::pluginIndexOffset + p.paramIndex;

                    if (p.paramIndex >= 0 && q < EffectParameters::indicesPerSlot && p.gravRecvMode != 0)
                        r.effectGravity[j][q] += p.gravRecvMode < 0 ? -w : w;
                }
            }
        }

        if (dx != 0.0f || dy != 0.0f || dz != 0.0f)
        {
            r.position[0] = juce::jlimit (0.0f, 1.0f, px + dx);
            r.position[1] = juce::jlimit (0.0f, 1.0f, py + dy);
            r.position[2] = juce::jlimit (0.0f, 1.0f, pz + dz);
        }
    }
}

void AudioEngine::publishSetReadOuts (ObjectProcessors& set) noexcept
{
    set.showPosition (set.position[0], set.position[1], set.position[2]);

    for (int k = 0; k < ObjectSnapshot::numParameters; ++k)
        set.shownGravity[(size_t) k].store (set.gravityOffsets[k], std::memory_order_relaxed);

    if (set.effects.getChain() != nullptr)
    {
        const int children = juce::jmin (set.effects.current().numChildren, EffectParameters::modulatedSlots);

        for (int j = 0; j < EffectParameters::modulatedSlots; ++j)
            for (int q = 0; q < EffectParameters::indicesPerSlot; ++q)
                set.shownEffectGravity[(size_t) (j * EffectParameters::indicesPerSlot + q)].store (
                    j < children ? set.effectGravity[j][q] : 0.0f, std::memory_order_relaxed);
    }

    set.shownPathPhase.store (set.path.phase, std::memory_order_relaxed);
    set.shownFollowing.store (set.path.following, std::memory_order_relaxed);
}

void AudioEngine::renderBlock (float* const* outputs, int numOutputs, int numSamples) noexcept
{
    // Every set picks up the document values published since the
    // last block.
    for (auto& entry : sets)
        beginSetBlock (*entry.second);

    for (auto& entry : outgoingSets)
        beginSetBlock (*entry.second);

    if (spaceChain->getChain() != nullptr)
        spaceChain->beginBlock();

    // Paths and oscillators.
    for (auto& entry : sets)
    {
        auto& set = *entry.second;

        if (set.hasSource() || set.spatial != nullptr)
            moveAlongPath (set, numSamples);
    }

    // Gravity.
    applyGravity();

    for (auto& entry : sets)
        if (!entry.second->isPath())
            publishSetReadOuts (*entry.second);

    // The Space crossfade.
    bool fading = false;
    float fadeIn = 1.0f, fadeOut = 0.0f;

    if (crossfadeActive.load())
    {
        const double seconds = crossfadeSeconds.load();

        if (seconds > minimumCrossfadeSeconds)
            crossfadeProgress += numSamples / (seconds * sampleRate);
        else
            crossfadeProgress = 1.0;

        if (!(crossfadeProgress < 1.0))
        {
            crossfadeProgress = 1.0;
            crossfadeActive = false;
        }
        else
        {
            fading = true;
        }

        fadeIn = std::sin ((float) crossfadeProgress * halfPi);
        fadeOut = std::cos ((float) crossfadeProgress * halfPi);
        crossfadeProgressShown.store (crossfadeProgress, std::memory_order_relaxed);
    }

    // A stopped transport is silent, but everything above has moved on.
    if (!transport.isRunning())
    {
        for (auto& entry : sets)
            entry.second->shownLevel.store (0.0f, std::memory_order_relaxed);

        if (!crossfadeActive.load() && !outgoingSets.empty())
            releaseRequested = true;

        return;
    }

    // Buses.
    const bool binaural = outputMode.load() == (int) OutputMode::Binaural;
    mixBuffer.setSize (2, numSamples, false, false, true);
    mixBuffer.clear();

    if (binaural)
    {
        ambisonicBuffer.setSize (4, numSamples, false, false, true);
        ambisonicBuffer.clear();
    }

    bool anySolo = false;

    for (auto& entry : sets)
        anySolo = anySolo || entry.second->blockValues.soloed;

    auto* rec = recorder.load();
    const bool recording = rec != nullptr && rec->isRecording();
    recordingStems = recording && rec->getMode() == AudioRecorder::stemMode;

    // The current sets.
    for (auto& entry : sets)
        if (entry.second->hasSource())
            renderCurrentSet (*entry.second, numSamples, anySolo, fading, fadeIn, binaural);

    // The previous Space fading out.
    if (fading)
        for (auto& entry : outgoingSets)
            if (entry.second->hasSource())
                renderOutgoingSet (*entry.second, numSamples, anySolo, fadeOut);

    // Every stem that got nothing in this block (an object without
    // a sound engine, a Path, an old Space's object after its fade) gets
    // silence, so all stems keep the same length.
    if (recordingStems)
        rec->writeSilenceForOtherStems (numSamples);

    // The fade has ended; the message thread frees the old Space.
    if (!crossfadeActive.load() && !outgoingSets.empty())
        releaseRequested = true;

    // Output.
    if (binaural)
        binauralDecoder.process (ambisonicBuffer, mixBuffer, numSamples);

    if (auto* chain = spaceChain->getChain(); chain != nullptr && chain->getNumEffects() > 0)
        chain->processBlock (mixBuffer, emptyMidi);

    master->processBlock (mixBuffer, emptyMidi);

    if (recording && rec->getMode() == AudioRecorder::mixMode)
        rec->writeMix (mixBuffer, numSamples);

    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::copy (outputs[c], mixBuffer.getReadPointer (c), numSamples);

    transport.advance (numSamples, sampleRate);
}

void AudioEngine::renderCurrentSet (ObjectProcessors& set, int numSamples, bool anySolo, bool fading, float fadeIn,
                                    bool binaural) noexcept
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

        return;
    }

    // Axis bindings of the sound parameters.
    pushAxisValues (set);

    // Modulation sums of oscillators and gravity.
    float sums[ObjectSnapshot::numParameters];
    std::copy (std::begin (set.gravityOffsets), std::end (set.gravityOffsets), sums);

    for (const auto& route : set.routing->oscillators)
        if (route.oscillator->kind == ModulationOscillator::TargetKind::parameter)
            sums[route.oscillator->parameter] += route.oscillator->getOutput();

    // Effect parameters.
    const auto& chainValues = set.effects.current();
    modulateEffects (set, chainValues);

    // Modulated sound parameters, for this block only.
    bool changed[ObjectSnapshot::numParameters] = {};
    setModulatedParameters (set, sums, changed);

    renderSound (set, numSamples);

    // Spectrum.
    set.analyser->pushSamples (objectBufferInMono (numSamples), numSamples);
    set.analyser->update (0.85f);

    // Modulation acts inside the block only.
    restoreParameters (set, changed);
    restoreEffects (set, chainValues);

    // Gain, from the document or its axis.
    float g = values.gain;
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

    // Level.
    {
        float* left = objectBuffer.getWritePointer (0);
        float* right = objectBuffer.getWritePointer (1);
        const float f = fading ? fadeIn : 1.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const float level = set.gainSmoother.getNextValue() * set.muteSmoother.getNextValue() * f;
            left[i] *= level;
            right[i] *= level;
        }
    }

    set.shownLevel.store (peakOf (objectBuffer, numSamples), std::memory_order_relaxed);

    // The object's own stem.
    if (recordingStems)
        recorder.load()->writeStem (set.uuid, objectBuffer, numSamples);

    // Into the bus.
    if (binaural)
    {
        encode (set, sums, numSamples);
    }
    else
    {
        mixBuffer.addFrom (0, 0, objectBuffer, 0, 0, numSamples);
        mixBuffer.addFrom (1, 0, objectBuffer, 1, 0, numSamples);
    }
}

void AudioEngine::renderOutgoingSet (ObjectProcessors& set, int numSamples, bool anySolo, float fadeOut) noexcept
{
    const auto& values = set.blockValues;

    // An object of the new Space with the same uuid (a damaged session) owns
    // the stem; writing both would put two blocks into it per block.
    const bool feedsStem = recordingStems && sets.find (set.uuid) == sets.end();

    if (values.muted || (anySolo && !values.soloed))
    {
        if (feedsStem)
            recorder.load()->writeStemSilence (set.uuid, numSamples);

        return;
    }

    renderSound (set, numSamples);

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

void AudioEngine::renderSound (ObjectProcessors& set, int numSamples) noexcept
{
    objectBuffer.setSize (2, numSamples, false, false, true);
    objectBuffer.clear();
    set.sound.processor->processBlock (objectBuffer, emptyMidi);
    set.spatial->processBlock (objectBuffer, emptyMidi);
    set.effects.getChain()->processBlock (objectBuffer, emptyMidi);
}

const float* AudioEngine::objectBufferInMono (int numSamples) noexcept
{
    const float* left = objectBuffer.getReadPointer (0);
    const float* right = objectBuffer.getReadPointer (1);
    float* mono = monoBuffer.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
        mono[i] = (left[i] + right[i]) * 0.5f;

    return mono;
}

void AudioEngine::pushAxisValues (ObjectProcessors& set) noexcept
{
    const int* axes = set.snapshot.parameterAxes;

    for (int k = firstSoundParameter; k < endOfSoundParameters; ++k)
    {
        const auto parameter = (SnapshotParameter) k;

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

void AudioEngine::setModulatedParameters (ObjectProcessors& set, const float* sums, bool* changed) noexcept
{
    for (int k = firstSoundParameter; k < endOfSoundParameters; ++k)
    {
        if (sums[k] == 0.0f || !std::isfinite (sums[k]) || !sourceHasParameter (set, k))
            continue;

        applySoundParameter (set, k, set.parameters->base[k], sums[k]);
        changed[k] = true;
    }
}

void AudioEngine::restoreParameters (ObjectProcessors& set, const bool* changed) noexcept
{
    for (int k = firstSoundParameter; k < endOfSoundParameters; ++k)
        if (changed[k])
            applySoundParameter (set, k, set.parameters->base[k], 0.0);
}

void AudioEngine::modulateEffects (ObjectProcessors& set, const ChainValues& chain) noexcept
{
    auto& fx = *set.effects.getChain();
    const auto& routing = *set.routing;

    // Oscillators on effect parameters.
    for (const auto& route : routing.oscillators)
    {
        const auto& osc = *route.oscillator;

        if (osc.kind != ModulationOscillator::TargetKind::effect || route.effectChild < 0
            || route.effectChild >= chain.numChildren)
            continue;

        const auto& node = chain.children[route.effectChild];
        const auto& effect = osc.effect;
        const float o = osc.getOutput();

        if (effect.pluginIndex >= 0)
        {
            const auto* p = node.findExposed (effect.pluginIndex);

            if (p == nullptr)
                continue;

            fx.setPluginParameter (effect.slotId, effect.pluginIndex,
                                   EffectParameters::normalise (p->value + (p->max - p->min) * 0.5 * o, p->min, p->max));
        }
        else if (!effect.parameterId.isNull())
        {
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

            if (std::abs (offset) < 0.001f)
                continue;

            const int r = routing.oscillatorFor[(size_t) j][(size_t) q];
            const float o = r >= 0 ? routing.oscillators[(size_t) r].oscillator->getOutput() : 0.0f;
            const auto range = EffectParameters::builtInRange (q);
            fx.setEffectParameter (
                slotId, EffectParameters::builtInKey (q),
                clampFloat (node.valueOrZero (q) + (o + offset) * (range.max - range.min) * 0.5, range.min, range.max));
        }

        if (node.type != pluginType)
            continue;

        for (int i = 0; i < node.numExposed; ++i)
        {
            const auto& p = node.exposed[i];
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

void AudioEngine::restoreEffects (ObjectProcessors& set, const ChainValues& chain) noexcept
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

        for (int q = 0; q < EffectParameters::numBuiltIn; ++q)
            if (std::abs (set.effectGravity[j][q]) >= 0.001f && routing.oscillatorFor[(size_t) j][(size_t) q] < 0)
                fx.setEffectParameter (routing.layout.entries[(size_t) j].slotId, EffectParameters::builtInKey (q),
                                       (float) node.valueOrZero (q));
    }
}

void AudioEngine::encode (ObjectProcessors& set, const float* sums, int numSamples) noexcept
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

    const float* mono = objectBufferInMono (numSamples);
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
