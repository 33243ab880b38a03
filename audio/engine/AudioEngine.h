#pragma once

#include "audio/effects/EffectParameters.h"
#include "audio/engine/EngineReadouts.h"
#include "audio/engine/ObjectProcessors.h"
#include "audio/engine/TransportController.h"
#include "audio/processors/BinauralDecoder.h"
#include "audio/processors/MasterProcessor.h"
#include "audio/recording/AudioRecorder.h"
#include "model/Composition.h"
#include "model/SessionAudioEngine.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <map>
#include <memory>

class AudioFileDecoder;

// Renders the current Space of the composition as the audio device's
// callback. For every object of the Space it keeps one processor set (sound
// engine, spatialiser, effects chain, oscillators, modulation state), follows
// the document through its tree listeners, switches between Spaces with an
// equal-power crossfade and runs the Space's own effects chain and the master.
//
// Threads:
// - Everything but the device callbacks runs on the message thread.
// - The engine lock guards the structure the audio thread walks: the maps of
//   processor sets, each set's routing and chain, the Space's chain. The
//   message thread builds every new piece outside the lock, holds the lock
//   only to insert or swap it, and destroys what it replaced after letting go.
// - The audio thread only tries the lock at the top of each block; when it is
//   busy the block is silent and nothing advances.
// - Values the message thread edits continuously (positions, gains, effect
//   and sound parameters, LFO settings, path points) never take the lock:
//   they cross as atomics or as whole plain copies through wait-free
//   hand-overs that the audio thread picks up at the start of its next block.
// - Read-outs for the user interface (EngineReadouts) take no lock; they
//   return copies of what the audio thread published in its last block.
class AudioEngine
    : public juce::AudioIODeviceCallback
    , public SessionAudioEngine
    , public EngineReadouts
    , private juce::ValueTree::Listener
    , private TransportController::Listener
    , private Composition::Listener
    , private juce::Timer
{
public:
    // Told on the message thread just before an effect's processor (a
    // built-in effect or a hosted plug-in instance) is destroyed, so that an
    // editor window showing it can close first.
    class EffectProcessorListener
    {
    public:
        virtual ~EffectProcessorListener() = default;
        virtual void effectProcessorClosing (juce::AudioProcessor& processor) = 0;
    };

    static constexpr double defaultCrossfadeSeconds = 0.3;
    static constexpr float maximumCrossfadeSeconds = 10.0f;

    explicit AudioEngine (Composition& composition);
    ~AudioEngine() override;

    //==============================================================================
    // Device callback.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    //==============================================================================
    // Spaces and objects.
    void setCurrentSpace (const juce::ValueTree& space) override;
    void removeAllObjects() override;
    void captureAudioPluginStates() override;
    void addObject (SpaceObject& object);
    void removeObject (const juce::String& uuid);
    void loadAudioFileForObject (const juce::String& uuid, const juce::File& file);
    // The sound files that could not be decoded since the last call, each as
    // its full path, ": " and the reason; emptied by the call. Message thread.
    juce::StringArray takeSoundLoadWarnings();
    void releaseOutgoingObjects();

    // Where hosted plug-ins come from (the plug-in manager's format manager
    // and known-plug-in list). Without them plug-in effects are skipped.
    void setPluginSources (juce::AudioPluginFormatManager* formatManager, juce::KnownPluginList* knownPlugins);

    void addEffectProcessorListener (EffectProcessorListener* listener) { processorListeners.add (listener); }
    void removeEffectProcessorListener (EffectProcessorListener* listener) { processorListeners.remove (listener); }

    TransportController& getTransport() noexcept { return transport; }

    // The recorder the block feeds (mix or one stem per object); null for none.
    // Not owned; it must outlive the engine or be reset to null first.
    void setRecorder (AudioRecorder* newRecorder) noexcept { recorder.store (newRecorder); }

    //==============================================================================
    // Sound parameters, by object uuid. A call for an object without a set, or
    // whose sound engine is of another kind, does nothing.
    void setObjectPlaybackRate (const juce::String& uuid, double rate);
    void setObjectLooping (const juce::String& uuid, bool looping);
    void setObjectLoopStart (const juce::String& uuid, double fraction);
    void setObjectLoopEnd (const juce::String& uuid, double fraction);
    void setObjectNumSteps (const juce::String& uuid, int steps);
    void setObjectStepPattern (const juce::String& uuid, const juce::String& pattern);
    void setObjectSeqTempo (const juce::String& uuid, double tempo);
    void setObjectSeqLoopMode (const juce::String& uuid, int mode);
    void setObjectSampleStart (const juce::String& uuid, double fraction);
    void setObjectSampleEnd (const juce::String& uuid, double fraction);
    void setObjectSeqAttack (const juce::String& uuid, double seconds);
    void setObjectSeqDecay (const juce::String& uuid, double seconds);
    void setObjectStepPitches (const juce::String& uuid, const juce::String& pitches);
    void setObjectOctaveTranspose (const juce::String& uuid, int octave);
    void setObjectGrainSize (const juce::String& uuid, float milliseconds);
    void setObjectGrainDensity (const juce::String& uuid, int density);
    void setObjectGrainPosition (const juce::String& uuid, float position);
    void setObjectGrainSpread (const juce::String& uuid, float spread);
    void setObjectGrainSpeed (const juce::String& uuid, float grainsPerSecond);
    void setObjectGrainPitch (const juce::String& uuid, float pitch);
    void setObjectGrainEnvelope (const juce::String& uuid, int envelope);

    // Object transport.
    void triggerObject (const juce::String& uuid);
    void startPathFollowing (const juce::String& uuid);
    void stopPathFollowing (const juce::String& uuid);

    //==============================================================================
    // Read-outs: no lock, copies of the values of the last block.
    void getObjectFrames (std::vector<ObjectFrame>& frames) const override;
    float getLfoModulation (const juce::String& uuid, const juce::Identifier& target) const override;
    float getGravityModulation (const juce::String& uuid, const juce::Identifier& key) const override;
    float getEffectGravityModulation (const juce::String& uuid, int slotIndex,
                                      const juce::Identifier& parameterId) const override;
    bool getPathFollowPhase (const juce::String& uuid, float& phase) const override;
    bool getModulatedPosition (const juce::String& uuid, float& x, float& y, float& z) const override;
    bool getWaveformDisplayInfo (const juce::String& uuid, WaveformDisplayInfo& info) const override;
    bool getSequencerDisplayInfo (const juce::String& uuid, SequencerDisplayInfo& info) const override;
    bool getGranularDisplayInfo (const juce::String& uuid, GranularDisplayInfo& info) const override;
    bool getSpectrumBands (const juce::String& uuid, float* bands) const override;

    //==============================================================================
    // Effects.
    juce::AudioProcessor* findEffectProcessor (const juce::String& uuid, bool fromSpaceChain, const juce::String& slotId);
    void setCrossfadeTime (float seconds);
    float getCrossfadeTime() const noexcept { return crossfadeSeconds.load(); }

    static juce::Identifier effectParameterKeyForIndex (int index) { return EffectParameters::builtInKey (index); }
    static std::pair<float, float> effectParameterRange (const juce::String& parameterId, const juce::ValueTree& effectNode = {});

    //==============================================================================
    // State, for the user interface and tests.
    bool isPrepared() const noexcept { return prepared.load(); }
    bool isCrossfadeActive() const noexcept override { return crossfadeActive.load(); }
    double getCrossfadeProgress() const noexcept override { return crossfadeProgressShown.load(); }
    bool hasOutgoingObjects() const noexcept { return !outgoingSets.empty(); }
    bool hasObject (const juce::String& uuid) const { return sets.count (uuid) != 0; }
    int getOutputMode() const noexcept { return outputMode.load(); }
    // Blocks that found the lock busy and stayed silent, since construction.
    int getMissedBlockCount() const noexcept override { return missedBlocks.load(); }
    double getSampleRate() const noexcept { return sampleRate; }
    // The effects chain of an object's set or of the Space (tests, the effects tab).
    FXChainProcessor* getObjectChain (const juce::String& uuid) const;
    FXChainProcessor* getSpaceChain() const noexcept { return spaceChain->getChain(); }
    // The sound engine of an object's set (null for none): for meters and tests.
    SpaceObjectProcessor* getSoundEngine (const juce::String& uuid) const;
    // The engine lock, for tools and tests that must hold the audio thread off.
    juce::CriticalSection& getLock() noexcept { return lock; }
    // The last gains an object was encoded with in binaural output (W, Y, Z, X).
    std::array<float, 4> getEncoderGains (const juce::String& uuid) const;

private:
    using SetMap = std::map<juce::String, std::unique_ptr<ObjectProcessors>>;

    //==============================================================================
    // Building (message thread, outside the lock).
    std::unique_ptr<ObjectProcessors> createObjectProcessors (std::unique_ptr<SpaceObject> wrapper);
    std::unique_ptr<FXChainProcessor> createChain (const juce::ValueTree& fxChainNode);
    void buildFxChain (FXChainProcessor& chain, const juce::ValueTree& fxChainNode);
    bool addEffectFromTree (FXChainProcessor& chain, const juce::ValueTree& effectNode);
    std::unique_ptr<juce::AudioPluginInstance> createPluginInstance (const juce::ValueTree& effectNode);
    static void applyEffectParameters (FXChainProcessor& chain, const juce::ValueTree& effectNode);
    void pushStoredValues (SoundSource& sound, const juce::ValueTree& objectNode);
    // A new set's sound engine gets its file and stored values, before the
    // set goes live. True when the file was decoded.
    bool loadStoredSound (ObjectProcessors& set, AudioFileDecoder& decoder);
    void startObjectSet (ObjectProcessors& set);

    //==============================================================================
    // Retiring (message thread, outside the lock).
    void retireSet (std::unique_ptr<ObjectProcessors> set);
    void retireSets (SetMap& map);
    void retireChain (std::unique_ptr<FXChainProcessor> chain);
    void notifyProcessorClosing (juce::AudioProcessor* processor);

    //==============================================================================
    // Tree events.
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& key) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}

    void objectAdded (const juce::ValueTree& child);
    void objectRemoved (const juce::ValueTree& child);
    // The set of the object node itself (not of a duplicate with its uuid), or null.
    ObjectProcessors* findSetOfNode (const juce::ValueTree& objectNode) const;
    // The object that a descendant node belongs to (or an invalid tree).
    juce::ValueTree owningObject (const juce::ValueTree& node) const;
    void otherChildAddedOrRemoved (const juce::ValueTree& parent, const juce::ValueTree& child);
    void routeObjectProperty (ObjectProcessors& set, const juce::Identifier& key);
    void applyParameter (ObjectProcessors& set, const juce::Identifier& key, const juce::var& value);
    // live: the engine is in the map, so list edits take the lock.
    void applyParameterTo (SoundSource& sound, const juce::Identifier& key, const juce::var& value, bool live);
    void setParameter (const juce::String& uuid, const juce::Identifier& key, const juce::var& value);
    ObjectProcessors* findSet (const juce::String& uuid) const;
    // An object's lfo, axisBinding or fxChain structure changed.
    void rebuildRouting (ObjectProcessors& set);
    // A structural edit of a chain (ownerSet null for the Space's), made under the lock.
    template <typename Edit>
    void editChain (EffectChainState& state, ObjectProcessors* ownerSet, const juce::ValueTree& fxChain, Edit&& edit);
    void chainChildAdded (const juce::ValueTree& fxChain, const juce::ValueTree& effect);
    void chainChildRemoved (const juce::ValueTree& fxChain, const juce::ValueTree& effect);
    void chainOrderChanged (const juce::ValueTree& fxChain);
    void rebuildWholeChain (const juce::ValueTree& owner);
    void publishChainValues (const juce::ValueTree& fxChain);
    void reorderChain (FXChainProcessor& chain, const juce::ValueTree& fxChain);
    // The chain state an fxChain node feeds (an object's or the Space's), or null.
    EffectChainState* chainStateFor (const juce::ValueTree& fxChain, ObjectProcessors** ownerSet = nullptr);
    void applyChainValuesWhileStopped (EffectChainState& state);

    //==============================================================================
    void transportStateChanged (int state) override;
    void outputModeChanged (Composition&, int mode) override;
    void timerCallback() override;

    //==============================================================================
    // The audio block.
    void renderBlock (float* const* outputs, int numOutputs, int numSamples) noexcept;
    void beginSetBlock (ObjectProcessors& set) noexcept;
    void moveAlongPath (ObjectProcessors& set, int numSamples) noexcept;
    void applyGravity() noexcept;
    void renderCurrentSet (ObjectProcessors& set, int numSamples, bool anySolo, bool fading, float fadeIn,
                           bool binaural) noexcept;
    void renderOutgoingSet (ObjectProcessors& set, int numSamples, bool anySolo, float fadeOut) noexcept;
    // The set's sound engine, spatialiser and effects, into the object buffer.
    void renderSound (ObjectProcessors& set, int numSamples) noexcept;
    // The object buffer's two channels averaged into the mono buffer.
    const float* objectBufferInMono (int numSamples) noexcept;
    void pushAxisValues (ObjectProcessors& set) noexcept;
    void modulateEffects (ObjectProcessors& set, const ChainValues& chain) noexcept;
    void restoreEffects (ObjectProcessors& set, const ChainValues& chain) noexcept;
    void setModulatedParameters (ObjectProcessors& set, const float* sums, bool* changed) noexcept;
    void restoreParameters (ObjectProcessors& set, const bool* changed) noexcept;
    void encode (ObjectProcessors& set, const float* sums, int numSamples) noexcept;
    const PathPointList* findPathPoints (const UuidText& pathUuid) const noexcept;
    void publishSetReadOuts (ObjectProcessors& set) noexcept;

    //==============================================================================
    Composition& composition;
    TransportController transport;
    std::unique_ptr<MasterProcessor> master;
    SetMap sets;
    std::unique_ptr<EffectChainState> spaceChain;
    juce::ValueTree spaceTree;
    juce::ValueTree objectsTree;
    juce::AudioBuffer<float> mixBuffer;
    juce::AudioBuffer<float> objectBuffer;
    juce::AudioBuffer<float> ambisonicBuffer;
    juce::AudioBuffer<float> monoBuffer;
    juce::MidiBuffer emptyMidi;
    BinauralDecoder binauralDecoder;
    std::atomic<int> outputMode;
    double sampleRate = 44100.0;
    int blockSize = 512;
    std::atomic<bool> prepared{ false };
    SetMap outgoingSets;
    std::atomic<float> crossfadeSeconds{ (float) defaultCrossfadeSeconds };
    double crossfadeProgress = 1.0;
    std::atomic<double> crossfadeProgressShown{ 1.0 };
    std::atomic<bool> crossfadeActive{ false };
    std::atomic<bool> releaseRequested{ false };
    std::atomic<int> missedBlocks{ 0 };
    std::atomic<AudioRecorder*> recorder{ nullptr };
    bool recordingStems = false;   // this block's
    bool gravityOffsetsSet = true; // some offset may be non-zero (audio thread)

    juce::AudioPluginFormatManager* pluginFormats = nullptr;
    juce::KnownPluginList* knownPlugins = nullptr;
    juce::ListenerList<EffectProcessorListener> processorListeners;
    juce::StringArray soundLoadWarnings;

    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
