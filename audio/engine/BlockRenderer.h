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
    void beginSetBlock (ObjectProcessors& set) noexcept;
    void renderCurrentSet (ObjectProcessors& set, int numSamples, bool anySolo, const Fade& fade, bool binaural) noexcept;
    void renderOutgoingSet (ObjectProcessors& set, int numSamples, bool anySolo, float fadeOut) noexcept;
    void updateGain (ObjectProcessors& set, const float* sums) noexcept;
    // The set's sound engine, spatialiser and effects, into the object buffer.
    void renderSound (ObjectProcessors& set, int numSamples) noexcept;
    // The object buffer's two channels averaged into the mono buffer.
    const float* objectBufferInMono (int numSamples) noexcept;
    void encode (ObjectProcessors& set, const float* sums, int numSamples) noexcept;

    EngineCore& core;
    std::atomic<AudioRecorder*>& recorder;
    ObjectModulation modulation;
    MasterProcessor master;
    BinauralDecoder binauralDecoder;
    juce::AudioBuffer<float> mixBuffer;
    juce::AudioBuffer<float> objectBuffer;
    juce::AudioBuffer<float> ambisonicBuffer;
    juce::AudioBuffer<float> monoBuffer;
    juce::MidiBuffer emptyMidi;
    bool recordingStems = false; // this block's

    JUCE_DECLARE_NON_COPYABLE (BlockRenderer)
};
