#include "audio/engine/ProcessorSetBuilder.h"

#include "audio/engine/DocumentValues.h"
#include "model/BuiltInEffectTable.h"
#include "model/ModelTypes.h"
#include "model/SoundParameters.h"
#include "model/TreeKeys.h"

#include <cmath>
#include <unordered_map>

ProcessorSetBuilder::ProcessorSetBuilder (EngineCore& engineCore)
    : core (engineCore)
{
}

void ProcessorSetBuilder::setPluginSources (juce::AudioPluginFormatManager* formatManager, juce::KnownPluginList* known)
{
    pluginFormats = formatManager;
    knownPlugins = known;
}

//==============================================================================
// Building sets, chains and effects. All of it happens before the result is
// visible to the audio thread, so none of it needs the lock.

std::unique_ptr<ObjectProcessors> ProcessorSetBuilder::createObjectProcessors (std::unique_ptr<SpaceObject> wrapper)
{
    auto set = std::make_unique<ObjectProcessors> (std::move (wrapper));
    set->setEngineLock (&core.lock);
    const auto& tree = set->object->getTree();

    set->sound = SoundSource::create (set->type, &set->snapshot);

    if (set->isPath())
        return set;

    set->spatial = std::make_unique<SpatialProcessor> (set->position, &set->snapshot.spatial);
    set->spatial->setOutputModeSource (&core.outputMode);

    const auto fxChain = tree.getChildWithName (TreeKeys::fxChain);
    set->effects.reset (createChain (fxChain), fxChain);
    set->analyser = std::make_unique<SpectrumAnalyser>();
    set->routing = SetRouting::build (tree, nullptr, core.prepared ? core.sampleRate : 0.0);

    if (core.prepared)
    {
        set->prepare (core.sampleRate, core.blockSize);
        set->spatial->jumpToPosition (set->position[0], set->position[1], set->position[2]);
    }

    return set;
}

std::unique_ptr<FXChainProcessor> ProcessorSetBuilder::createChain (const juce::ValueTree& fxChainNode)
{
    auto chain = std::make_unique<FXChainProcessor>();

    if (core.prepared)
    {
        chain->setRateAndBufferSizeDetails (core.sampleRate, core.blockSize);
        chain->prepareToPlay (core.sampleRate, core.blockSize);
    }

    if (fxChainNode.isValid())
        buildFxChain (*chain, fxChainNode);

    return chain;
}

void ProcessorSetBuilder::buildFxChain (FXChainProcessor& chain, const juce::ValueTree& fxChainNode)
{
    for (const auto& child : fxChainNode)
        if (child.hasType (TreeKeys::effect))
            addEffectFromTree (chain, child);
}

std::unique_ptr<juce::AudioPluginInstance> ProcessorSetBuilder::createPluginInstance (const juce::ValueTree& effectNode)
{
    if (pluginFormats == nullptr || knownPlugins == nullptr)
        return nullptr;

    const auto description = knownPlugins->getTypeForIdentifierString (effectNode[TreeKeys::pluginId].toString());

    if (description == nullptr)
        return nullptr;

    juce::String error;
    auto instance = pluginFormats->createPluginInstance (*description, core.sampleRate, core.blockSize, error);

    if (instance == nullptr)
        return nullptr;

    const auto state = effectNode[TreeKeys::pluginState].toString();
    juce::MemoryBlock bytes;

    if (state.isNotEmpty() && bytes.fromBase64Encoding (state) && bytes.getSize() > 0)
    {
        // A plug-in comes up at a rate of its host format's choosing, and some
        // read their state against the rate they run at: the state goes in at
        // the engine's. Released again, so that the chain can give it its
        // channel layout before preparing it for good.
        instance->prepareToPlay (core.sampleRate, core.blockSize);
        instance->setStateInformation (bytes.getData(), (int) bytes.getSize());
        instance->releaseResources();
    }

    return instance;
}

bool ProcessorSetBuilder::addEffectFromTree (FXChainProcessor& chain, const juce::ValueTree& effectNode)
{
    const auto slotId = effectNode[TreeKeys::fxSlotUuid].toString();
    const int type = (int) effectNode[TreeKeys::effectType];
    const bool enabled = effectNode.hasProperty (TreeKeys::enabled) ? (bool) effectNode[TreeKeys::enabled] : true;
    bool added = false;

    if (type == (int) EffectType::Plugin)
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

void ProcessorSetBuilder::applyEffectParameters (FXChainProcessor& chain, const juce::ValueTree& effectNode)
{
    const auto slotId = effectNode[TreeKeys::fxSlotUuid].toString();
    std::vector<ExposedParamValues> exposed;
    const auto values = DocumentValues::readEffect (effectNode, exposed);

    if (values.type == (int) EffectType::Plugin)
    {
        for (int i = 0; i < values.numExposed; ++i)
        {
            const auto& p = exposed[(size_t) i];
            chain.setPluginParameter (slotId, p.paramIndex, EffectParameters::normalise (p.value, p.min, p.max));
        }

        return;
    }

    const auto* row = BuiltInEffectTable::find (values.type);

    if (row == nullptr)
        return;

    for (const auto& parameter : *row)
    {
        const int q = EffectParameters::builtInIndexOf (*parameter.key);

        if (q >= 0 && (values.hasValue & (1u << q)) != 0)
            chain.setEffectParameter (slotId, *parameter.key, (float) values.values[q]);
    }
}

void ProcessorSetBuilder::pushStoredValues (SoundSource& sound, const juce::ValueTree& tree)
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
        // A stored rate is taken as it is, backwards too, so that an opened
        // session plays as it did when it was saved; without one the looper
        // plays forwards at the file's speed.
        if (tree.hasProperty (TreeKeys::playbackRate))
            applySoundParameter (sound, TreeKeys::playbackRate, tree[TreeKeys::playbackRate], false);

        sound.looper->setLooping (tree.hasProperty (TreeKeys::looping) ? (bool) tree[TreeKeys::looping] : true);

        for (auto* key : looperKeys)
            if (tree.hasProperty (*key))
                applySoundParameter (sound, *key, tree[*key], false);
    }
    else if (sound.sequencer != nullptr)
    {
        for (auto* key : sequencerKeys)
            if (tree.hasProperty (*key))
                applySoundParameter (sound, *key, tree[*key], false);
    }
    else if (sound.granular != nullptr)
    {
        for (auto* key : granularKeys)
            if (tree.hasProperty (*key))
                applySoundParameter (sound, *key, tree[*key], false);
    }
}

bool ProcessorSetBuilder::loadStoredSound (ObjectProcessors& set)
{
    if (!set.hasSource())
        return false;

    const auto path = set.object->getAudioFile();
    bool decoded = false;

    if (path.isNotEmpty() && loader != nullptr)
    {
        // Decoded in the background; the set meanwhile goes live silent.
        set.pendingSound = loader->request (set.uuid, juce::File (path), set.sound.playsMono());
    }
    else if (path.isNotEmpty())
    {
        auto file = decodedFiles.get (juce::File (path), set.sound.playsMono());
        decoded = file.audio != nullptr;
        set.sound.filePath = path;
        set.sound.fileStamp = file.stamp;

        if (decoded)
            set.sound.giveAudio (std::move (file.audio), file.fileSampleRate);
        else
            soundLoadWarnings.add (path + ": " + file.error);
    }

    pushStoredValues (set.sound, set.object->getTree());
    return decoded;
}

//==============================================================================
// Retiring: what the audio thread can no longer reach is released and
// destroyed here, outside the lock.

void ProcessorSetBuilder::notifyProcessorClosing (juce::AudioProcessor* processor)
{
    if (processor != nullptr && onProcessorClosing)
        onProcessorClosing (*processor);
}

void ProcessorSetBuilder::retireChain (std::unique_ptr<FXChainProcessor> chain)
{
    if (chain == nullptr)
        return;

    for (int i = 0; i < chain->getNumEffects(); ++i)
        notifyProcessorClosing (chain->getEffectProcessorAt (i));

    chain->releaseResources();
    chain.reset();
}

void ProcessorSetBuilder::retireSet (std::unique_ptr<ObjectProcessors> set)
{
    if (set == nullptr)
        return;

    set->release();
    retireChain (set->effects.takeChain());
    set.reset();
}

void ProcessorSetBuilder::retireSets (EngineCore::SetMap& map)
{
    for (auto& entry : map)
        retireSet (std::move (entry.second));

    map.clear();
}

//==============================================================================
// Sound parameters and files.

void ProcessorSetBuilder::applySoundParameter (SoundSource& sound, const juce::Identifier& key, const juce::var& value, bool live)
{
    // Whole numbers from a value that is not finite would be undefined; such
    // values are ignored like every other non-number.
    if ((value.isDouble() || value.isInt() || value.isInt64() || value.isBool()) && !std::isfinite ((double) value))
        return;

    // The sound parameters take their range from the one table.
    if (const auto* definition = SoundParameters::find (key); definition != nullptr && definition->isSnapshotParameter())
    {
        sound.setParameter (definition->parameter, definition->setterValue ((double) value));

        return;
    }

    // The sequencer's step lists are not atomic: a live engine changes them
    // only while the audio thread cannot render.
    std::unique_ptr<EngineLock::ScopedLockType> listLock;
    const auto lockListsWhenLive = [&]
    {
        if (live)
            listLock = std::make_unique<EngineLock::ScopedLockType> (core.lock);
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

juce::StringArray ProcessorSetBuilder::takeSoundLoadWarnings()
{
    auto taken = std::move (soundLoadWarnings);
    soundLoadWarnings.clear();
    return taken;
}

bool ProcessorSetBuilder::reloadSound (ObjectProcessors& set, const juce::File& file, bool startPlaying, bool now)
{
    if (!set.hasSource())
        return false;

    if (loader != nullptr && !now)
    {
        // A file asked for earlier and not yet given is no longer wanted.
        set.pendingSound = loader->request (set.uuid, file, set.sound.playsMono());
        return false;
    }

    set.pendingSound = 0;
    auto decoded = decodedFiles.get (file, set.sound.playsMono());
    const bool ok = decoded.audio != nullptr;
    giveDecodedSound (set, file, std::move (decoded), startPlaying);
    return ok;
}

void ProcessorSetBuilder::giveDecodedSound (ObjectProcessors& set, const juce::File& file, DecodedAudioCache::Result decoded,
                                            bool startPlaying)
{
    if (decoded.audio == nullptr)
    {
        soundLoadWarnings.add (file.getFullPathName() + ": " + decoded.error);
        set.sound.filePath = file.getFullPathName();
        set.sound.fileStamp = decoded.stamp;
        return;
    }

    // A new sound engine takes the file, its overview and the stored values
    // outside the lock; under it the engines only trade places, and the old
    // one (with the old file) is freed afterwards.
    auto fresh = makeSource (set);
    fresh.giveAudio (std::move (decoded.audio), decoded.fileSampleRate);
    fresh.filePath = file.getFullPathName();
    fresh.fileStamp = decoded.stamp;

    if (startPlaying)
        fresh.start();

    swapInSource (set, std::move (fresh));
}

void ProcessorSetBuilder::soundDecoded (SoundLoader::Result&& result)
{
    auto* set = core.findSet (result.uuid);

    // The object is gone, or has asked for another file since.
    if (set == nullptr || set->pendingSound != result.ticket)
        return;

    set->pendingSound = 0;
    giveDecodedSound (*set, result.file, std::move (result.decoded), isTransportRunning && isTransportRunning());
}

void ProcessorSetBuilder::setDecodingInBackground (bool shouldDecodeInBackground)
{
    if (shouldDecodeInBackground == (loader != nullptr))
        return;

    if (shouldDecodeInBackground)
        loader = std::make_unique<SoundLoader> (decodedFiles, [this] (SoundLoader::Result&& r) { soundDecoded (std::move (r)); });
    else
    {
        loader->finishAll();
        loader.reset();
    }
}

void ProcessorSetBuilder::cancelPendingSounds()
{
    if (loader != nullptr)
        loader->cancelAll();
}

void ProcessorSetBuilder::finishPendingSounds()
{
    if (loader != nullptr)
        loader->finishAll();
}

void ProcessorSetBuilder::whenSoundsAreRead (std::function<void()> callback)
{
    if (loader != nullptr)
        loader->whenIdle (std::move (callback));
    else
        callback();
}

SoundLoader::Progress ProcessorSetBuilder::getSoundReadingProgress() const noexcept
{
    return loader != nullptr ? loader->getProgress() : SoundLoader::Progress();
}

SoundSource ProcessorSetBuilder::makeSource (ObjectProcessors& set)
{
    auto fresh = SoundSource::create (set.type, &set.snapshot);

    if (core.prepared)
    {
        fresh.processor->setRateAndBufferSizeDetails (core.sampleRate, core.blockSize);
        fresh.processor->prepareToPlay (core.sampleRate, core.blockSize);
    }

    pushStoredValues (fresh, set.object->getTree());
    return fresh;
}

void ProcessorSetBuilder::swapInSource (ObjectProcessors& set, SoundSource fresh)
{
    {
        const EngineLock::ScopedLockType sl (core.lock);
        std::swap (set.sound, fresh);
    }

    if (fresh.processor != nullptr)
        fresh.processor->releaseResources();
}

void ProcessorSetBuilder::reloadChangedSounds (EngineCore::SetMap& sets, bool startPlaying, bool onceSettled)
{
    std::vector<std::pair<ObjectProcessors*, juce::File>> changed;
    // Many objects play one file: each file is looked at once, so that a big
    // Space does not keep the message thread from menus and keys.
    std::unordered_map<juce::String, FileKind::Stamp> stamps;

    for (auto& entry : sets)
    {
        auto& set = *entry.second;
        const auto path = set.object->getAudioFile();

        // A file still being decoded for it is looked at once it has arrived.
        if (!set.hasSource() || path.isEmpty() || !juce::File::isAbsolutePath (path) || set.pendingSound != 0)
            continue;

        auto [known, isNew] = stamps.try_emplace (path);
        if (isNew)
            known->second = FileKind::stampOf (juce::File (path));

        const auto& stamp = known->second;

        if (!stamp.exists || (stamp == set.sound.fileStamp && path == set.sound.filePath))
            continue;

        const bool settled = stamp == set.sound.stampLastSeen;
        set.sound.stampLastSeen = stamp;

        if (settled || !onceSettled)
            changed.emplace_back (&set, juce::File (path));
    }

    // The old sounds go first, so that the memory they hold is free for
    // the files as they are now.
    for (auto& [set, file] : changed)
    {
        auto silent = makeSource (*set);
        silent.filePath = set->sound.filePath;
        silent.fileStamp = set->sound.fileStamp;
        swapInSource (*set, std::move (silent));
    }

    // Before a save (not onceSettled) the files are read now, so that what
    // plays is what the save copies.
    for (auto& [set, file] : changed)
        reloadSound (*set, file, startPlaying, !onceSettled);
}
