#pragma once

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
// helper threads (RenderWorkers), each into its own buffer; everything that
// joins them (the mix, the ambisonic encoding, the stems) runs afterwards on
// the audio thread in map order, so the sound is the same, sample for
// sample, however many threads took part.
class BlockRenderer
{
public:
    // This block's share of the Space crossfade.
    struct Fade
    {
        bool fading = false; // the previous Space is still heard
        float fadeIn = 1.0f;
        float fadeOut = 0.0f;
    };

    BlockRenderer (EngineCore& core, std::atomic<AudioRecorder*>& recorder);
    ~BlockRenderer();

    // Message thread, under the lock: the buffers, the master, the decoder
    // and the threads that help render the objects.
    void prepare (double sampleRate, int blockSize);
    void release();

    // Message thread: how many threads help the audio thread render the
    // objects from the next device start on (0: it renders them alone; -1,
    // the default: one less than the machine's cores). The sound is sample
    // for sample the same however many there are.
    void setHelperThreads (int count) noexcept { helpersWanted = count; }
    int getHelperThreads() const noexcept { return workers.getNumWorkers(); }
    // Helpers join in once the objects' work would take more than this share
    // of a block's time on the audio thread alone (and leave again below
    // three quarters of it): a small Space costs no more than on one thread,
    // a big one spreads over the cores. 0: they always join in.
    void setShareBeforeHelping (float share) noexcept { shareBeforeHelping = share; }

    // The first half of every block, whether the transport runs or not.
    void beginBlock (int numSamples) noexcept;
    // The sound of a running transport into the outputs.
    void render (float* const* outputs, int numOutputs, int numSamples, const Fade& fade) noexcept;
    // A stopped transport: every level reads 0.
    void showSilence() noexcept;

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
    // Mute and solo of the current objects; lists those that run this block.
    // An object that is silenced and has faded out does not run at all.
    int listHeardSets (int numSamples, bool anySolo) noexcept;
    bool isHeard (ObjectProcessors& set, int numSamples, bool anySolo) noexcept;
    // The outgoing objects that are heard (neither muted nor left out by a solo).
    int listHeardOutgoingSets (int numSamples, bool anySolo) noexcept;

    // One item of the block's work, on any of the rendering threads: two
    // current objects (their spatialisers side by side, see renderPair), or
    // one outgoing object.
    static void renderItem (void* renderer, int item, int lane) noexcept;
    void renderCurrentPair (int pair, Lane& lane) noexcept;
    void renderOutgoingSet (ObjectProcessors& set, Lane& lane) noexcept;

    // This block's modulation of the object's parameters.
    void startCurrentSet (SetBlock& block) noexcept;
    // The spectrum, the restored parameters, the level and the encoder gains.
    void finishCurrentSet (SetBlock& block, Lane& lane) noexcept;
    void updateGain (ObjectProcessors& set, const float* sums) noexcept;
    // The rendered objects into the bus (and their stems), in map order.
    void mixHeardSets (int numHeard, int numOutgoing) noexcept;
    // Two silent channels of the block's length (room for them was made in prepare).
    static void clearForBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    // The set's sound engine, spatialiser and effects, into its output.
    void renderSound (ObjectProcessors& set, juce::MidiBuffer& midi) noexcept;
    // Two sets' sounds into their outputs, the two spatialisers running side
    // by side; each sound is what renderSound makes.
    void renderPair (ObjectProcessors& first, ObjectProcessors& second, juce::MidiBuffer& midi) noexcept;
    // A buffer's two channels averaged into a mono buffer.
    static const float* inMono (const juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& mono, int numSamples) noexcept;
    void encode (ObjectProcessors& set, int numSamples) noexcept;

    EngineCore& core;
    std::atomic<AudioRecorder*>& recorder;
    ObjectModulation modulation;
    MasterProcessor master;
    BinauralDecoder binauralDecoder;
    juce::AudioBuffer<float> mixBuffer;
    juce::AudioBuffer<float> ambisonicBuffer;
    juce::AudioBuffer<float> monoBuffer;
    juce::MidiBuffer emptyMidi;
    RenderWorkers workers;
    std::vector<std::unique_ptr<Lane>> lanes;
    int helpersWanted = -1;
    float shareBeforeHelping = 0.25f;
    bool sharing = false;
    double workPerItem = 0.0; // seconds, as the last block's items took

    // This block's, for the rendering threads.
    bool recordingStems = false;
    bool binaural = false;
    int blockSamples = 0;
    int heardPairs = 0;
    int numHeard = 0;
    Fade blockFade;

    JUCE_DECLARE_NON_COPYABLE (BlockRenderer)
};
