#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// JUCE's room reverb (eight parallel damped comb filters into four all-pass
// filters in series per channel, the right channel's lines a little longer),
// computed sample for sample identically to juce::Reverb, so what it sounds
// like is exactly what sessions were made with. It is arranged for speed:
// lines wrap without integer division, the comb filters of both channels run
// side by side in vector lanes (eight to a vector where the processor has
// 256-bit vectors, otherwise four), and the all-pass filters run over whole
// chunks at a time. Every value is still produced by the same float
// operations in the same order, so the output does not depend on the block
// size or the lane width either.
//
// setSampleRate allocates; everything else is real-time safe.
class RoomReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    // How many comb filters share one vector: widest takes eight where the
    // processor can, four where it cannot.
    enum class Lanes
    {
        four,
        widest
    };

    explicit RoomReverb (Lanes lanes = Lanes::widest);

    const Parameters& getParameters() const noexcept { return parameters; }
    void setParameters (const Parameters& newParameters) noexcept;

    // Sizes the lines for the rate (a rate so low that a line would have no
    // slot keeps one slot) and clears them.
    void setSampleRate (double sampleRate);
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int numChannels = 2;

private:
    // The largest run of samples the lines are worked through at once; also
    // kept below the shortest line, so no value written in a run is read back
    // in the same run.
    static constexpr int maximumChunk = 128;

    struct Line
    {
        std::vector<float> buffer;
        int index = 0;

        void setSize (int size);
        void clear() noexcept;
        int size() const noexcept { return (int) buffer.size(); }
        // The next count values, from index on: in place when they do not
        // wrap, otherwise copied into staging.
        float* next (int count, float* staging) noexcept;
        // Puts count values (as returned by next, now overwritten) back into
        // the line and moves index past them.
        void commit (const float* values, int count) noexcept;
    };

    struct Scratch;

    void updateDamping() noexcept;
    void updateChunkLength() noexcept;
    void runCombs (Scratch& work, int numChannelsToRun, int count) noexcept;
    void runAllPasses (int channel, float* values, int count) noexcept;
    void fillRuns (Scratch& work, int count) noexcept;

    Parameters parameters;
    float gain = 0.0f;
    bool eightLanes = false;

    std::array<std::array<Line, numCombs>, numChannels> combs;
    std::array<std::array<float, numCombs>, numChannels> combMemory{}; // each comb's low-pass state
    std::array<std::array<Line, numAllPasses>, numChannels> allPasses;
    int chunkLength = 1;

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    // Per chunk: the input feeding the combs, the smoothed damping and
    // feedback, the combs' summed output per channel, the values of lines
    // that wrap inside the chunk, and the comb values by sample (all combs of
    // one sample side by side). Nothing in it outlives a call, so every
    // reverb on a thread shares one, which stays in the cache from one reverb
    // to the next instead of each reverb bringing in its own.
    struct Scratch
    {
        alignas (16) std::array<float, maximumChunk> input;
        alignas (16) std::array<float, maximumChunk> dampingRun;
        alignas (16) std::array<float, maximumChunk> feedbackRun;
        alignas (16) std::array<std::array<float, maximumChunk>, numChannels> combSum;
        alignas (16) std::array<std::array<std::array<float, maximumChunk>, numCombs>, numChannels> combStaging;
        alignas (32) std::array<float, maximumChunk * numChannels * numCombs> bySample;
    };

    static Scratch& scratch() noexcept;

    JUCE_DECLARE_NON_COPYABLE (RoomReverb)
};
