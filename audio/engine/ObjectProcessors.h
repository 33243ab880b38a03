#pragma once

#include "audio/effects/EffectChainState.h"
#include "audio/engine/SizedLatestValue.h"
#include "audio/modulation/PathFollower.h"
#include "audio/modulation/SetRouting.h"
#include "audio/processors/GranularProcessor.h"
#include "audio/processors/SpatialProcessor.h"
#include "audio/processors/SpectrumAnalyser.h"
#include "audio/processors/StepSequencerProcessor.h"
#include "audio/processors/WaveLooperProcessor.h"
#include "model/FileKind.h"
#include "model/ModelTypes.h"
#include "model/SpaceObject.h"

#include <array>
#include <atomic>
#include <memory>

// An object's sound engine, with typed pointers to whichever kind it is.
struct SoundSource
{
    std::unique_ptr<SpaceObjectProcessor> processor;
    WaveLooperProcessor* looper = nullptr;
    StepSequencerProcessor* sequencer = nullptr;
    GranularProcessor* granular = nullptr;

    // The engine for an object type; empty for a Path or an unknown type.
    static SoundSource create (int type, const ObjectSnapshot* snapshot);

    // Gives it a decoded file, shared with other engines (a grain cloud mixes
    // one of several channels down to one).
    void giveAudio (SpaceObjectProcessor::SharedAudio audio, double fileRate);
    // Whether the engine plays one channel (it is best given a mono mix).
    bool playsMono() const noexcept { return granular != nullptr; }
    // Starts playing from the beginning: the looper at its loop start, the
    // sequencer at step 0.
    void startFromTheTop();
    // Starts or resumes it, as a trigger or a newly loaded file does.
    void start();
    void stop();
    // Any thread.
    bool isPlaying() const noexcept;
    // Sets a sound parameter of the source's kind to a value already kept in
    // its range (SoundParameters); a parameter of another kind is ignored.
    // Real-time safe: the sources' setters are atomic.
    void setParameter (SnapshotParameter parameter, double value) noexcept;

    // The file it was last given, or failed to be given, and that file's
    // stamp when it was read: a file whose stamp differs now has changed on
    // disk since. Message thread only.
    juce::String filePath;
    FileKind::Stamp fileStamp;
    // The file's stamp when it was last found changed.
    FileKind::Stamp stampLastSeen;
};

// Everything the engine runs for one object of the current Space: the
// object's wrapper (owned here, so a set can never outlive it), its sound
// engine, spatialiser, effects chain, analyser and modulation, the audio
// thread's own copies of the document values, and the read-outs it publishes.
//
// Threads: the message thread builds a set completely before handing it to
// the engine's map under the lock, and changes its structure (routing,
// chain) only under that lock. Within a block the audio thread owns the
// render state below; the read-outs are atomics the message thread may read
// at any time.
class ObjectProcessors
{
public:
    static constexpr int numParameters = ObjectSnapshot::numParameters;
    static constexpr int numEffectIndices = EffectParameters::modulatedSlots * EffectParameters::indicesPerSlot;

    explicit ObjectProcessors (std::unique_ptr<SpaceObject> wrapper);
    ~ObjectProcessors();

    bool isPath() const noexcept { return type == (int) ObjectType::Path; }
    bool hasSource() const noexcept { return sound.processor != nullptr; }

    // Message thread: the engine lock, which the copies below take to grow
    // once the set is live.
    void setEngineLock (EngineLock* lock) noexcept;

    // Message thread: refreshes the plain copies from the object's tree.
    void publishDocumentValues();
    void publishParameterValues();
    void publishChainValues();
    void publishPathPoints();

    // Any thread: the last modulated position (or, while no device runs, the
    // stored one).
    void showPosition (float x, float y, float z) noexcept;

    // Message thread: prepares or releases the three processors (and the
    // room for the set's sound).
    void prepare (double sampleRate, int blockSize);
    void release();

    //==============================================================================
    std::unique_ptr<SpaceObject> object;
    const juce::String uuid;
    const UuidText uuidText;
    const int type;

    SoundSource sound;
    // The ticket of the file being decoded for it in the background, or 0.
    // Message thread only.
    juce::uint64 pendingSound = 0;
    std::unique_ptr<SpatialProcessor> spatial;
    EffectChainState effects;
    std::unique_ptr<SpectrumAnalyser> analyser;
    std::unique_ptr<SetRouting> routing;

    LatestValue<ObjectParameterValues> parameterValues;
    std::unique_ptr<SizedLatestValue<PathPointList>> pathPoints; // Paths only
    EngineLock* engineLock = nullptr;

    //==============================================================================
    // Render state: the audio thread's, or the message thread's under the lock.
    ObjectSnapshot snapshot;
    ObjectBlockValues blockValues;
    bool audioStateTaken = false; // the copies above have been read from the object
    float position[3] = { 0.0f, 0.0f, 0.0f };
    float gravityOffsets[numParameters] = {};
    float effectGravity[EffectParameters::modulatedSlots][EffectParameters::indicesPerSlot] = {};
    // Whether gravity set the offsets in this block, and whether the read-outs
    // may still show offsets other than 0 (only then are they published).
    bool receivesGravity = false;
    bool gravityShown = false;
    PathFollower::State path;
    juce::LinearSmoothedValue<float> gainSmoother{ 1.0f };
    juce::LinearSmoothedValue<float> muteSmoother{ 1.0f };
    bool smoothersStarted = false;
    bool gainSmootherStarted = false;
    std::array<float, 4> previousEncoderGains{};
    bool previousEncoderGainsValid = false;
    std::array<float, 4> encoderGains{}; // this block's, for binaural output
    // How fast each gain moves per sample where this block's ramp starts
    // (where the last one ended) and where it ends: the encoding moves on
    // from block to block without a corner.
    std::array<float, 4> encoderStartSlopes{}, encoderEndSlopes{};
    // The object's sound of the block, kept until the block's mix takes it
    // (objects render side by side, and are mixed in map order afterwards).
    // Sized when the set is prepared; outputCapacity samples fit.
    juce::AudioBuffer<float> output;
    int outputCapacity = 0;
    const ObjectParameterValues* parameters = nullptr; // this block's copy
    const PathPointList* points = nullptr;             // this block's copy (Paths)

    //==============================================================================
    // Read-outs, written by the audio thread once per block.
    std::atomic<float> shownX{ 0.0f }, shownY{ 0.0f }, shownZ{ 0.0f };
    std::atomic<float> shownLevel{ 0.0f }; // peak of the last block's output
    std::array<std::atomic<float>, numParameters> shownGravity{};
    std::array<std::atomic<float>, numEffectIndices> shownEffectGravity{};
    std::atomic<double> shownPathPhase{ 0.0 };
    std::atomic<bool> shownFollowing{ false };
    std::array<std::atomic<float>, 4> shownEncoderGains{};

private:
    JUCE_DECLARE_NON_COPYABLE (ObjectProcessors)
};
