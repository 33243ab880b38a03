#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// Turns a first-order ambisonic signal (channels W, Y, Z, X; X to the front,
// Y to the left, Z up) into two headphone channels. Eight virtual speakers on
// the corners of a box around the listener are fed through a fixed decoding
// matrix and heard through measured head-related impulse responses. All of
// that is linear, so at preparation the speakers and the matrix fold into
// eight filters (one per ambisonic channel and ear) and the audio thread runs
// only those, as a time-domain convolution whose history spans blocks. One
// fixed gain, folded into the filters, makes a source straight ahead as loud
// at the ears (at 1 kHz) as it is centred in stereo.
//
// The speakers and their responses are left-right mirror images, so the W, Z
// and X filters are the same for both ears and the Y filter of the right ear
// is the left one negated: the decoder convolves once per ambisonic channel,
// giving a sum S of W, Z and X and a difference D of Y, and the ears are
// S + D and S - D. Each output sample is summed in one fixed order whatever
// the block split, and a mirrored input (Y negated) swaps the ears exactly.
//
// Threads: prepare and release run while the engine lock is held (device start
// and stop); process runs on the audio thread inside the block, which holds the
// same lock, so the filters never change under it. process never allocates.
class BinauralDecoder
{
public:
    static constexpr int numAmbisonicChannels = 4;
    static constexpr int numSpeakers = 8;
    static constexpr int numEars = 2;

    using DecodingMatrix = std::array<std::array<float, numAmbisonicChannels>, numSpeakers>;

    BinauralDecoder();

    // Builds the filters for the device rate. A rate that is zero, negative or
    // not finite leaves the decoder unprepared (silent) and returns false.
    bool prepare (double sampleRate);

    // Adds the left-ear signal into output channel 0 and the right-ear signal
    // into channel 1. Does nothing while unprepared or for a count of 0 or less;
    // never reads or writes past either buffer.
    void process (const juce::AudioBuffer<float>& ambisonic, juce::AudioBuffer<float>& output, int numSamples) noexcept;

    // Forgets the history and returns to unprepared.
    void release();

    // Forgets the history and stays prepared: what follows is decoded as if
    // silence had come before it. Never allocates.
    void clearHistory() noexcept;

    bool isPrepared() const noexcept { return prepared; }

    // Taps per filter at the prepared rate (128 at 44.1 kHz, 140 at 48 kHz).
    int getFilterLength() const noexcept { return filterLength; }

    // Row s feeds speaker s: (1/8, k y, k z, k x) with k = sqrt(3) / 8.
    static DecodingMatrix makeDecodingMatrix();

private:
    // Input is convolved in chunks of at most this many samples, so any block
    // length works without allocating.
    static constexpr int chunkSize = 256;
    // The history holds this many chunks after the kept samples before it is
    // moved back to its start.
    static constexpr int chunksPerHistory = 8;

    void buildFilters (double sampleRate);
    void processChunk (const juce::AudioBuffer<float>& ambisonic, juce::AudioBuffer<float>& output, int start,
                       int count) noexcept;

    DecodingMatrix matrix{};
    int filterLength = 0;
    // Per ambisonic channel, the left ear's taps (see above for the right ear).
    std::array<std::vector<float>, numAmbisonicChannels> filters;
    // Per ambisonic channel: the last filterLength - 1 input samples before
    // historyWrite, where the next chunk goes.
    std::array<std::vector<float>, numAmbisonicChannels> history;
    int historyWrite = 0;
    // The sum and the difference signal of one chunk.
    std::array<float, chunkSize> sumSignal{}, differenceSignal{};
    bool useWideVectors = false;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (BinauralDecoder)
};
