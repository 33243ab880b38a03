#pragma once

#include "audio/engine/DecodedAudioCache.h"
#include "audio/engine/EngineCore.h"
#include "audio/engine/SoundLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Builds what the engine runs for an object (its processor set, its effects
// chain and the chain's effects and plug-in instances) and retires what the
// audio thread can no longer reach. Everything here runs on the message
// thread: a new piece is complete and prepared before the engine hands it to
// the audio thread under the lock, and a retired piece is released and
// destroyed after the lock is let go.
//
// Sound files are decoded on the message thread before the set goes live,
// or, when decoding in the background, by a SoundLoader: the set goes live
// silent and its sound engine is traded for one holding the file once the
// file is ready.
class ProcessorSetBuilder
{
public:
    explicit ProcessorSetBuilder (EngineCore& core);

    // Where hosted plug-ins come from. Without them plug-in effects are skipped.
    void setPluginSources (juce::AudioPluginFormatManager* formatManager, juce::KnownPluginList* knownPlugins);

    // Told just before an effect's processor is destroyed.
    std::function<void (juce::AudioProcessor&)> onProcessorClosing;
    // Whether a sound engine given a file in the background starts playing.
    std::function<bool()> isTransportRunning;

    // Sound files from now on are decoded on a thread of their own (true) or
    // on the message thread (false, the start).
    void setDecodingInBackground (bool shouldDecodeInBackground);
    bool isDecodingInBackground() const noexcept { return loader != nullptr; }
    // The files asked for and not yet given to their sets are forgotten.
    void cancelPendingSounds();
    // Waits for every file asked for and gives each to its set now.
    void finishPendingSounds();
    // Called once every file asked for so far has been given or forgotten.
    void whenSoundsAreRead (std::function<void()> callback);
    SoundLoader::Progress getSoundReadingProgress() const noexcept;

    //==============================================================================
    // Building, outside the lock.
    std::unique_ptr<ObjectProcessors> createObjectProcessors (std::unique_ptr<SpaceObject> wrapper);
    std::unique_ptr<FXChainProcessor> createChain (const juce::ValueTree& fxChainNode);
    std::unique_ptr<juce::AudioPluginInstance> createPluginInstance (const juce::ValueTree& effectNode);
    static void applyEffectParameters (FXChainProcessor& chain, const juce::ValueTree& effectNode);

    // A new set's sound engine gets its file and stored values, before the
    // set goes live. True when the file was decoded; false, too, when it is
    // being decoded in the background (the set must then go live before the
    // next message, where it gets the file).
    bool loadStoredSound (ObjectProcessors& set);
    // A live set gets a new file: a fresh sound engine takes it outside the
    // lock and trades places with the old one under it. False (with a
    // warning kept) when the file could not be decoded. In the background
    // unless `now`: the trade then waits for the file, and false is returned.
    bool reloadSound (ObjectProcessors& set, const juce::File& file, bool startPlaying, bool now = false);
    // Live sets whose files changed on disk since they were read (rewritten,
    // replaced, or there at last) are given the files as they are now, so
    // that what plays is what a save copies. A file that no longer decodes
    // leaves its object silent, as reopening the session would; a file that
    // is gone leaves its sound as it was. onceSettled: only files found
    // unchanged since the previous call are read, so a file still being
    // written is not read over and over.
    void reloadChangedSounds (EngineCore::SetMap& sets, bool startPlaying, bool onceSettled);

    // Sets one stored sound parameter on a source. live: the source is in the
    // engine's map, so the edits of its step lists take the lock.
    void applySoundParameter (SoundSource& sound, const juce::Identifier& key, const juce::var& value, bool live);

    // The sound files that could not be decoded since the last call.
    juce::StringArray takeSoundLoadWarnings();

    // The decoded files the engines share.
    const DecodedAudioCache& getDecodedFiles() const noexcept { return decodedFiles; }
    // The memory all decoded sound together may take (see DecodedAudioCache).
    void setDecodedAudioBudget (juce::int64 bytes) noexcept { decodedFiles.setBudget (bytes); }

    //==============================================================================
    // Retiring, outside the lock.
    void notifyProcessorClosing (juce::AudioProcessor* processor);
    void retireChain (std::unique_ptr<FXChainProcessor> chain);
    void retireSet (std::unique_ptr<ObjectProcessors> set);
    void retireSets (EngineCore::SetMap& map);

private:
    void buildFxChain (FXChainProcessor& chain, const juce::ValueTree& fxChainNode);
    bool addEffectFromTree (FXChainProcessor& chain, const juce::ValueTree& effectNode);
    void pushStoredValues (SoundSource& sound, const juce::ValueTree& objectNode);
    // A new sound engine for a live set, prepared when the engine is, with
    // the object's stored values and no sound yet.
    SoundSource makeSource (ObjectProcessors& set);
    // Puts it in the set's place under the lock; the old one is released after.
    void swapInSource (ObjectProcessors& set, SoundSource fresh);
    // A file decoded in the background reaches its set, if the set still waits for it.
    void soundDecoded (SoundLoader::Result&& result);
    void giveDecodedSound (ObjectProcessors& set, const juce::File& file, DecodedAudioCache::Result decoded, bool startPlaying);

    EngineCore& core;
    juce::AudioPluginFormatManager* pluginFormats = nullptr;
    juce::KnownPluginList* knownPlugins = nullptr;
    juce::StringArray soundLoadWarnings;
    DecodedAudioCache decodedFiles;
    std::unique_ptr<SoundLoader> loader;

    JUCE_DECLARE_NON_COPYABLE (ProcessorSetBuilder)
};
