#pragma once

#include "audio/effects/EffectParameters.h"
#include "audio/engine/BlockRenderer.h"
#include "audio/engine/DocumentFollower.h"
#include "audio/engine/EngineCore.h"
#include "audio/engine/EngineReadouts.h"
#include "audio/engine/ObjectProcessors.h"
#include "audio/engine/ObjectReadouts.h"
#include "audio/engine/ProcessorSetBuilder.h"
#include "audio/engine/SpaceSwitch.h"
#include "audio/engine/TransportController.h"
#include "audio/engine/TransportRequest.h"
#include "audio/recording/AudioRecorder.h"
#include "model/Composition.h"
#include "model/SessionAudioEngine.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

// Renders the current Space of the composition as the audio device's
// callback. For every object of the Space it keeps one processor set (sound
// engine, spatialiser, effects chain, oscillators, modulation state), follows
// the document through its tree listeners, switches between Spaces with an
// equal-power crossfade and runs the Space's own effects chain and the master.
//
// The engine is a facade over its parts: ProcessorSetBuilder builds and
// retires processor sets and chains, DocumentFollower follows the tree,
// BlockRenderer renders the block (with ObjectModulation moving objects and
// their parameters), SpaceSwitch swaps in the sets of a Space and crossfades
// from the last, and ObjectReadouts answers the user interface. The facade
// keeps the device callbacks, the timer and the transport.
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

    static constexpr double defaultCrossfadeSeconds = SpaceSwitch::defaultCrossfadeSeconds;
    static constexpr float maximumCrossfadeSeconds = SpaceSwitch::maximumCrossfadeSeconds;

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
    juce::StringArray takeSoundLoadWarnings() override;

    // Sound files are decoded on a thread of their own (the program's window
    // does so): an object goes live silent and sounds once its file is ready.
    // Otherwise (the start, as an offline render wants it) they are decoded
    // on the message thread before the object goes live. Message thread.
    void setDecodingInBackground (bool shouldDecodeInBackground) { builder.setDecodingInBackground (shouldDecodeInBackground); }
    // Called once every sound file asked for so far has been read (or
    // refused, its warning kept); at once when none is being read. Message thread.
    void whenSoundsAreRead (std::function<void()> callback) override;
    // Waits until every sound file asked for has been read and given to its object.
    void finishReadingSounds() { builder.finishPendingSounds(); }
    // How far the reading of the sound files asked for has come. Any thread.
    SoundLoader::Progress getSoundReadingProgress() const noexcept { return builder.getSoundReadingProgress(); }
    // The memory all the decoded sound alive at once may take; a file that
    // would not fit in what is left is not played. Sized from the machine's
    // memory unless set. Message thread.
    void setDecodedAudioBudget (juce::int64 bytes) noexcept { builder.setDecodedAudioBudget (bytes); }
    // Sounds whose files changed on disk since they were read are read
    // again. The engine also looks once a second by itself, and reads a
    // changed file once it has stayed the same for a second. Message thread.
    void reloadChangedSounds() override;
    juce::int64 getDecodedAudioBudget() const noexcept { return builder.getDecodedFiles().getBudget(); }
    juce::int64 getDecodedAudioBytes() const { return builder.getDecodedFiles().getLiveBytes(); }
    void releaseOutgoingObjects();

    // Where hosted plug-ins come from (the plug-in manager's format manager
    // and known-plug-in list). Without them plug-in effects are skipped.
    void setPluginSources (juce::AudioPluginFormatManager* formatManager, juce::KnownPluginList* knownPlugins);

    void addEffectProcessorListener (EffectProcessorListener* listener) { processorListeners.add (listener); }
    void removeEffectProcessorListener (EffectProcessorListener* listener) { processorListeners.remove (listener); }

    TransportController& getTransport() noexcept { return transport; }

    // How many threads help the audio thread render the objects of a block,
    // from the next device start on: 0 for none, -1 (the default) for one
    // less than the CPUs the process may use. They start with the device and stop
    // with it; the sound is the same, sample for sample, however many help.
    void setHelperThreads (int count) noexcept { renderer.setHelperThreads (count); }
    int getHelperThreads() const noexcept { return renderer.getHelperThreads(); }
    // The helpers join in only once the objects' work would take more than
    // this share of a block's time on the audio thread alone (a quarter by
    // default; 0: always).
    void setShareBeforeHelping (float share) noexcept { renderer.setShareBeforeHelping (share); }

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
    void setCrossfadeTime (float seconds) { spaces.setCrossfadeTime (seconds); }
    float getCrossfadeTime() const noexcept { return spaces.getCrossfadeTime(); }

    static juce::Identifier effectParameterKeyForIndex (int index) { return EffectParameters::builtInKey (index); }
    static std::pair<float, float> effectParameterRange (const juce::String& parameterId, const juce::ValueTree& effectNode = {});

    //==============================================================================
    // State, for the user interface and tests.
    bool isPrepared() const noexcept { return core.prepared.load(); }
    bool isCrossfadeActive() const noexcept override { return spaces.isCrossfadeActive(); }
    double getCrossfadeProgress() const noexcept override { return spaces.getCrossfadeProgress(); }
    bool hasOutgoingObjects() const noexcept { return !core.outgoingSets.empty(); }
    bool hasObject (const juce::String& uuid) const { return core.sets.count (uuid) != 0; }
    int getOutputMode() const noexcept { return core.outputMode.load(); }
    // Blocks that found the lock busy and stayed silent, since construction.
    int getMissedBlockCount() const noexcept override { return missedBlocks.load(); }
    // For tests and benchmarks: the objects the last block worked on. With
    // the transport stopped and nothing changed, only those that move by
    // themselves (paths, oscillators, gravity); a still Space costs nothing
    // per object.
    int getObjectsWorkedOnLastBlock() const noexcept { return renderer.getObjectsWorkedOn(); }
    double getSampleRate() const noexcept { return core.sampleRate; }
    // The effects chain of an object's set or of the Space (tests, the effects tab).
    FXChainProcessor* getObjectChain (const juce::String& uuid) const;
    FXChainProcessor* getSpaceChain() const noexcept { return core.spaceChain->getChain(); }
    // The sound engine of an object's set (null for none): for meters and tests.
    SpaceObjectProcessor* getSoundEngine (const juce::String& uuid) const;
    // The engine lock, for tools and tests that must hold the audio thread off.
    EngineLock& getLock() noexcept { return core.lock; }
    // The last gains an object was encoded with in binaural output (W, Y, Z, X).
    std::array<float, 4> getEncoderGains (const juce::String& uuid) const;

private:
    // A sound parameter of an object's set, as an edit of its property sets it.
    void setParameter (const juce::String& uuid, const juce::Identifier& key, const juce::var& value);
    // The transport started: the source plays from its start, oscillators
    // restart when the composition asks for it, and stored path following resumes.
    void startObjectSet (ObjectProcessors& set);
    static void startSetFromTheTop (ObjectProcessors& set, bool resetOscillators, bool followPath, int direction) noexcept;
    void transportStateChanged (int state) override;
    // Audio thread (or, with no device rendering, the message thread, from
    // the document), under the lock: the sets start or stop as the latest
    // play, record or stop asked.
    void takeUpTransportRequest (bool fromDocument) noexcept;
    void outputModeChanged (Composition&, int mode) override;
    void timerCallback() override;

    void renderBlock (float* const* outputs, int numOutputs, int numSamples) noexcept;

    //==============================================================================
    Composition& composition;
    TransportController transport;
    std::atomic<AudioRecorder*> recorder{ nullptr };
    EngineCore core;
    ProcessorSetBuilder builder{ core };
    DocumentFollower follower{ core, builder, transport };
    BlockRenderer renderer{ core, recorder };
    ObjectReadouts readouts{ core };
    SpaceSwitch spaces{ core, builder, follower, transport, [this] (ObjectProcessors& set) { startObjectSet (set); } };

    std::atomic<bool> releaseRequested{ false };
    static constexpr int releasePollMs = 30;
    static constexpr int filesLookIntervalMs = 1000;
    std::atomic<int> missedBlocks{ 0 };
    // The latest play, record or stop, for the audio thread to take up.
    std::atomic<juce::uint32> transportRequest{ 0 };
    juce::uint32 transportRequestTakenUp = 0; // under the lock
    juce::uint32 filesLookedAt = 0;

    juce::ListenerList<EffectProcessorListener> processorListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
