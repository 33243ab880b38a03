#pragma once

#include "audio/engine/EngineCore.h"
#include "audio/engine/ObjectModulation.h"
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

    // Message thread, under the lock: the buffers, the master and the decoder.
    void prepare (double sampleRate, int blockSize);
    void release();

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

    void beginSetBlock (ObjectProcessors& set) noexcept;
    // The current objects, two at a time where both are heard (see renderPair).
    void renderCurrentSets (int numSamples, bool anySolo, const Fade& fade, bool binaural) noexcept;
    // Mute and solo, then this block's modulation; false for an object that
    // is silenced and has faded out, which does not run at all.
    bool startCurrentSet (ObjectProcessors& set, int numSamples, bool anySolo, SetBlock& block) noexcept;
    // The spectrum, the restored parameters, the level and the way into the bus.
    void finishCurrentSet (SetBlock& block, juce::AudioBuffer<float>& buffer, int numSamples, const Fade& fade,
                           bool binaural) noexcept;
    void renderOutgoingSet (ObjectProcessors& set, int numSamples, bool anySolo, float fadeOut) noexcept;
    void updateGain (ObjectProcessors& set, const float* sums) noexcept;
    // Two silent channels of the block's length (room for them was made in prepare).
    static void clearForBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    // The set's sound engine, spatialiser and effects, into a buffer.
    void renderSound (ObjectProcessors& set, juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    // Two sets' sounds into the object buffer and the pair buffer, the two
    // spatialisers running side by side; each sound is what renderSound makes.
    void renderPair (ObjectProcessors& first, ObjectProcessors& second, int numSamples) noexcept;
    // A buffer's two channels averaged into the mono buffer.
    const float* inMono (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void encode (ObjectProcessors& set, const float* sums, const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    EngineCore& core;
    std::atomic<AudioRecorder*>& recorder;
    ObjectModulation modulation;
    MasterProcessor master;
    BinauralDecoder binauralDecoder;
    juce::AudioBuffer<float> mixBuffer;
    juce::AudioBuffer<float> objectBuffer;
    juce::AudioBuffer<float> pairBuffer; // the second object of a pair
    juce::AudioBuffer<float> ambisonicBuffer;
    juce::AudioBuffer<float> monoBuffer;
    juce::MidiBuffer emptyMidi;
    bool recordingStems = false; // this block's

    JUCE_DECLARE_NON_COPYABLE (BlockRenderer)
};
