#pragma once

#include "audio/engine/BlockMixer.h"
#include "audio/engine/EngineCore.h"
#include "audio/engine/ObjectModulation.h"
#include "audio/engine/RenderWorkers.h"
#include "audio/processors/BinauralDecoder.h"
#include "audio/processors/MasterProcessor.h"
#include "audio/recording/AudioRecorder.h"

// Renders one block on the audio thread, with the engine lock held: every
// set picks up the document values published since the last block, objects
// move (paths, oscillators, gravity) and publish their read-outs, then each
// object's sound engine, spatialiser and effects chain render with this
// block's modulation, the objects are mixed (or encoded and decoded for
// headphones in binaural output), the Space's chain and the master run, and
// the recorder is fed. Buffers are sized when the device starts; a block
// never allocates.
//
// The objects of a block render side by side on the audio thread and the
// helper threads (RenderWorkers), each into its own buffer. Then they are
// joined (the mix and the ambisonic encoding), again side by side but split
// by samples rather than by objects: each thread adds every object, in map
// order, into its own stretch of the bus, so every sample is the same sum in
// the same order however many threads took part. The stems are written on
// the audio thread.
class BlockRenderer
{
public:
    // This block's share of the Space crossfade: each gain moves sample by
    // sample from where the last block left it (the "from" values) to the
    // value at this block's end, so the fade has no steps.
    struct Fade
    {
        bool fading = false; // the previous Space is still heard
        float fadeIn = 1.0f;
        float fadeOut = 0.0f;
        float fadeInFrom = 1.0f;
        float fadeOutFrom = 0.0f;

        // The gain at sample i of a block of numSamples, from one to the other.
        static float at (float from, float to, int i, int numSamples) noexcept
        {
            return from + (to - from) * (float) (i + 1) / (float) numSamples;
        }
    };

    BlockRenderer (EngineCore& core, std::atomic<AudioRecorder*>& recorder);
    ~BlockRenderer();

    // Message thread, under the lock: the buffers, the master, the decoder
    // and the threads that help render the objects.
    void prepare (double sampleRate, int blockSize);
    void release();

    // Message thread: how many threads help the audio thread render the
    // objects from the next device start on (0: it renders them alone; -1,
    // the default: one less than the CPUs the process may use). The sound is sample
    // for sample the same however many there are.
    void setHelperThreads (int count) noexcept { helpersWanted = count; }
    int getHelperThreads() const noexcept { return workers.getNumWorkers(); }
    // Helpers join in once the objects' work would take more than this share
    // of a block's time on the audio thread alone (and leave again below
    // three quarters of it): a small Space costs no more than on one thread,
    // a big one spreads over the cores. 0: they always join in.
    void setShareBeforeHelping (float share) noexcept { shareBeforeHelping = share; }

    // Message thread, under the lock, when the transport starts: the decoder
    // and the master forget what they heard before, so that a new play
    // starts as the first one did.
    void startAfresh() noexcept;

    // The first half of every block, whether the transport runs (rendering)
    // or not. A stopped block in which nothing changed since the last one
    // works only on the objects that move by themselves.
    void beginBlock (int numSamples, bool rendering) noexcept;
    // The sound of a running transport into the outputs.
    void render (float* const* outputs, int numOutputs, int numSamples, const Fade& fade) noexcept;
    // A stopped transport: every level reads 0.
    void showSilence() noexcept;

    // For tests and benchmarks: the objects the last block worked on (moved,
    // published the read-outs of, or rendered).
    int getObjectsWorkedOn() const noexcept { return objectsWorkedOn.load (std::memory_order_relaxed); }

private:
    // One current object's modulation for this block, from its start to its finish.
    struct SetBlock
    {
        ObjectProcessors* set = nullptr;
        const ChainValues* chainValues = nullptr;
        float sums[ObjectSnapshot::numParameters]{};
        bool changed[ObjectSnapshot::numParameters]{};
    };

    // Scratch space of one rendering thread.
    struct Lane
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> mono;
    };

    void beginSetBlock (ObjectProcessors& set) noexcept;
    // Whether the set moves without anything changing in the document.
    static bool movesByItself (const ObjectProcessors& set) noexcept;
    // A stopped block with nothing changed: the listed moving sets move on.
    void moveWhatMoves (int numSamples) noexcept;
    // Mute and solo of the current objects; lists those that run this block.
    // An object that is silenced and has faded out does not run at all.
    int listHeardSets (int numSamples, bool anySolo) noexcept;
    bool isHeard (ObjectProcessors& set, int numSamples, bool anySolo) noexcept;
    // The outgoing objects that are heard (neither muted nor left out by a solo).
    int listHeardOutgoingSets (int numSamples, bool anySolo) noexcept;

    // One item of the block's work, on any of the rendering threads: a group
    // of current objects (their spatialisers side by side, see renderGroup),
    // or one outgoing object.
    static constexpr int groupSize = SpatialProcessor::maximumGroup;
    static void renderItem (void* renderer, int item, int lane) noexcept;
    void renderCurrentGroup (int group, Lane& lane) noexcept;
    void renderOutgoingSet (int index, Lane& lane) noexcept;
    // Where the mix finds the rendered sound of the plan's listed set.
    static void listForMix (const SetPlan& plan, int index) noexcept;

    // This block's modulation of the object's parameters.
    void startCurrentSet (SetBlock& block) noexcept;
    // The spectrum, the restored parameters, the level and the encoder gains.
    void finishCurrentSet (SetBlock& block, Lane& lane) noexcept;
    void updateGain (ObjectProcessors& set, const float* sums) noexcept;
    // The rendered objects' stems, in map order, on the audio thread.
    void writeStems (int numHeard, int numOutgoing) noexcept;
    // The rendered objects into the bus, one stretch of samples per item.
    static void mixItem (void* renderer, int item, int lane) noexcept;
    void mixStretch (int start, int end) noexcept;
    // Two silent channels of the block's length (room for them was made in prepare).
    static void clearForBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    // The set's sound engine, spatialiser and effects, into its output.
    void renderSound (ObjectProcessors& set, juce::MidiBuffer& midi) noexcept;
    // Up to groupSize sets' sounds into their outputs, the spatialisers
    // running side by side; each sound is what renderSound makes.
    void renderGroup (ObjectProcessors* const* sets, int count, juce::MidiBuffer& midi) noexcept;
    // A buffer's two channels averaged into a mono buffer.
    static const float* inMono (const juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& mono, int numSamples) noexcept;
    // The set's move of encoder gains for this block, from the last block's.
    static void takeEncoderGains (ObjectProcessors& set, const std::array<float, 4>& gains, int numSamples) noexcept;
    // Where the set stands in the ambisonic field without its modulation.
    static std::array<float, 4> standingEncoderGains (const ObjectProcessors& set) noexcept;
    // Samples a mix item adds up: a few cache lines of each object's channels.
    static constexpr int mixStretchSamples = BlockMixer::stretchSamples;

    EngineCore& core;
    std::atomic<AudioRecorder*>& recorder;
    ObjectModulation modulation;
    MasterProcessor master;
    BinauralDecoder binauralDecoder;
    juce::AudioBuffer<float> mixBuffer;
    juce::AudioBuffer<float> ambisonicBuffer;
    juce::MidiBuffer emptyMidi;
    RenderWorkers workers;
    std::vector<std::unique_ptr<Lane>> lanes;
    // An object's spectrum is worked out for this long after the bands were
    // last read (the canvas reads those it shows many times a second, and
    // slows down to a few times a second when nothing moves).
    static constexpr double spectrumHoldSeconds = 1.0;
    int spectrumHoldSamples = 0;
    int helpersWanted = -1;
    float shareBeforeHelping = 0.25f;
    bool sharing = false;
    double workPerItem = 0.0; // seconds, as the last block's items took

    // What the last whole block saw: the engine's change count and plan, and
    // how many of the plan's sets moved by themselves.
    uint32_t changesSeen = 0;
    const SetPlan* planSeen = nullptr;
    int numMoving = 0;
    // Whether a level other than 0 may show since the transport last ran.
    bool levelsShown = false;
    std::atomic<int> objectsWorkedOn{ 0 };

    // This block's, for the rendering threads.
    bool recordingStems = false;
    bool binaural = false;
    int blockSamples = 0;
    int heardGroups = 0;
    int numHeard = 0;
    int numOutgoingHeard = 0;
    float* mixChannels[2]{};
    float* ambisonicChannels[4]{};
    Fade blockFade;

    JUCE_DECLARE_NON_COPYABLE (BlockRenderer)
};
