/*
 * Feeds synthetic four-channel ambisonic signals through the binaural decoder and measures the two
 * ear signals that come out. Most checks go through decodeFresh, which prepares a new decoder so
 * that no filter history leaks from one render to the next, and decodeBinaural, which cuts the
 * input into blocks as a device would. The stored impulse responses are checked directly, because
 * the exact left-right symmetry expected of the decoder rests on theirs. The release test keeps
 * one decoder across several renders, as its history is what is being tested.
 */
#include "audio/processors/BinauralDecoder.h"
#include "resources/HeadRelatedImpulseResponses.h"

#include "support/AllocationCounter.h"
#include "support/OfflineRender.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
// Channel indices into the ambisonic buffers. X comes last, at index 3, so code that assumes the
// order W, X, Y, Z would swap directions.
constexpr int W = 0, Y = 1, Z = 2, X = 3;

// Four ambisonic channels of independent noise, scaled per channel.
juce::AudioBuffer<float> ambisonicNoise (int numSamples, float w, float y, float z, float x)
{
    juce::AudioBuffer<float> buffer (4, numSamples);
    const float gains[4] = { w, y, z, x };
    for (int c = 0; c < 4; ++c)
    {
        // The last argument differs per channel (11 to 14), so the four noises differ, while its
        // fixed values keep the input repeatable.
        const auto noise = TestSignals::noise (1, numSamples, 0.5f, 11 + c);
        buffer.copyFrom (c, 0, noise, 0, 0, numSamples);
        buffer.applyGain (c, 0, numSamples, gains[c]);
    }
    return buffer;
}

// Decodes the whole input in blocks of the given size into a silent stereo buffer.
juce::AudioBuffer<float> decodeBinaural (BinauralDecoder& decoder, const juce::AudioBuffer<float>& ambisonic, int blockSize)
{
    const int numSamples = ambisonic.getNumSamples();
    juce::AudioBuffer<float> output (2, numSamples);
    output.clear();

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // The last block takes what remains: 3000 samples in blocks of 512 give five full blocks
        // and one of 440.
        const int length = juce::jmin (blockSize, numSamples - start);
        // Each block gets buffers of exactly its own length, so continuity across block edges has
        // to come from the history held in the decoder, not from neighbouring samples.
        juce::AudioBuffer<float> in (4, length);
        for (int c = 0; c < 4; ++c)
            in.copyFrom (c, 0, ambisonic, c, start, length);
        juce::AudioBuffer<float> out (2, length);
        // The decoder adds to its output, and a new JUCE buffer is not zeroed, so without this the
        // result would include leftover memory.
        out.clear();
        decoder.process (in, out, length);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, out, c, 0, length);
    }
    return output;
}

juce::AudioBuffer<float> decodeFresh (double sampleRate, const juce::AudioBuffer<float>& ambisonic, int blockSize)
{
    BinauralDecoder decoder;
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
    // void.
    EXPECT_TRUE (decoder.prepare (sampleRate));
    return decodeBinaural (decoder, ambisonic, blockSize);
}
} // namespace

// Speakers are stored in pairs, an even index followed by its mirror image. Swapping the ears (1 -
// ear) must therefore give the partner's response bit for bit; a tolerance here would undermine
// the exact ear comparisons made on the decoder's output.
TEST (HeadRelatedImpulseResponses, StoredSetIsMirrorSymmetricWithTheFarEarLater)
{
    using namespace HeadRelatedImpulseResponses;
    for (int speaker = 0; speaker < numSpeakers; speaker += 2)
    {
        for (int ear = 0; ear < 2; ++ear)
            for (int t = 0; t < numTaps; ++t)
                ASSERT_EQ (sampleValues[responseIndex (speaker + 1, ear)][t], sampleValues[responseIndex (speaker, 1 - ear)][t])
                    << "speaker " << speaker << " ear " << ear << " tap " << t;

        // Left-hand speakers reach the left ear first: its peak comes earlier
        // than the right ear's by the head's width (about 0.3 to 0.45 ms).
        auto peakTap = [] (int response)
        {
            int best = 0;
            // The strict comparison keeps the earliest of several equal peaks, so a tie cannot
            // shift the arrival later.
            for (int t = 1; t < numTaps; ++t)
                if (std::abs (sampleValues[response][t]) > std::abs (sampleValues[response][best]))
                    best = t;
            return best;
        };
        const int nearPeak = peakTap (responseIndex (speaker, 0));
        const int farPeak = peakTap (responseIndex (speaker, 1));
        // The limits are looser than the head's width: at 44.1 kHz, 0.3 to 0.45 ms would be 13 to
        // 20 taps, against the 5 to 25 allowed.
        EXPECT_GE (farPeak - nearPeak, 5) << "speaker " << speaker;
        EXPECT_LE (farPeak - nearPeak, 25) << "speaker " << speaker;
    }
}

// The expected lengths scale 128 taps at 44.1 kHz by the rate and round up: 128 x 48000 / 44100 =
// 139.3 gives 140, and 96 kHz gives 278.6, so 279. At 44100.5 Hz the same sum is just above 128,
// yet 128 is expected, so a tiny deviation in the rate must not add a tap.
TEST (BinauralDecoder, FilterLengthFollowsTheDeviceRate)
{
    struct Case
    {
        double rate;
        int taps;
    };
    for (const auto& c :
         { Case{ 44100.0, 128 }, Case{ 44100.5, 128 }, Case{ 48000.0, 140 }, Case{ 88200.0, 256 }, Case{ 96000.0, 279 } })
    {
        BinauralDecoder decoder;
        ASSERT_TRUE (decoder.prepare (c.rate));
        EXPECT_EQ (decoder.getFilterLength(), c.taps) << c.rate;
    }
}

TEST (BinauralDecoder, CentredAndMirroredSourcesGiveExactlySymmetricEars)
{
    for (double rate : OfflineRender::sampleRates())
    {
        // W alone (a source all around) reaches both ears identically.
        const auto omni = decodeFresh (rate, ambisonicNoise (4000, 1.0f, 0.0f, 0.0f, 0.0f), 512);
        // Guards the next check, since two silent ears would also be identical.
        EXPECT_GT (SignalMeasure::rms (omni, 0), 1.0e-3);
        EXPECT_EQ (SignalMeasure::channelDifference (omni), 0.0) << rate;

        // A source and its mirror image (Y negated) swap the ears exactly.
        auto input = ambisonicNoise (4000, 1.0f, 0.7f, 0.3f, 0.5f);
        const auto original = decodeFresh (rate, input, 512);
        // Changes the input in place, so the original has to be decoded before this.
        input.applyGain (Y, 0, input.getNumSamples(), -1.0f);
        const auto mirrored = decodeFresh (rate, input, 512);

        // The ears must differ here, or the swap below would hold even if the decoder ignored Y.
        EXPECT_GT (SignalMeasure::channelDifference (original), 1.0e-3);
        for (int i = 0; i < original.getNumSamples(); ++i)
        {
            ASSERT_EQ (original.getSample (0, i), mirrored.getSample (1, i)) << rate << " sample " << i;
            ASSERT_EQ (original.getSample (1, i), mirrored.getSample (0, i)) << rate << " sample " << i;
        }
    }
}

TEST (BinauralDecoder, SourceAtTheLeftIsLouderAndEarlierAtTheLeftEar)
{
    for (double rate : OfflineRender::sampleRates())
    {
        // An impulse from the left as the engine encodes it: W 1, Y 1.
        juce::AudioBuffer<float> input (4, 2000);
        input.clear();
        // Starting at sample 100 leaves silence in front, so output that came before its input
        // would show as an arrival below 100.
        input.setSample (W, 100, 1.0f);
        input.setSample (Y, 100, 1.0f);

        const auto output = decodeFresh (rate, input, 64);
        const double left = SignalMeasure::rms (output, 0);
        const double right = SignalMeasure::rms (output, 1);
        // 6 dB means the left ear's RMS is about twice the right's.
        EXPECT_GT (SignalMeasure::toDecibels (left / right), 6.0) << rate;

        // One threshold, a tenth of the louder ear's peak, serves both ears, so the arrivals are
        // compared at the same absolute level.
        const float threshold = 0.1f * (float) SignalMeasure::peakOfAllChannels (output);
        const int leftArrival = SignalMeasure::firstAbove (output, 0, threshold);
        const int rightArrival = SignalMeasure::firstAbove (output, 1, threshold);
        ASSERT_GE (leftArrival, 100);
        // The far ear hears it at least 0.1 ms later.
        EXPECT_GT (rightArrival - leftArrival, (int) (0.0001 * rate)) << rate;
    }
}

TEST (BinauralDecoder, OutputIsTheSameWhateverTheBlockSplit)
{
    const auto input = ambisonicNoise (3000, 1.0f, 0.5f, -0.4f, 0.8f);
    for (double rate : OfflineRender::sampleRates())
    {
        // The reference is a single block of 3000 samples. The difference must be exactly zero, so
        // even the order in which the filter sums its products may not depend on the block size.
        const auto whole = decodeFresh (rate, input, input.getNumSamples());
        for (int blockSize : OfflineRender::blockSizes())
            EXPECT_EQ (SignalMeasure::maxDifference (whole, decodeFresh (rate, input, blockSize)), 0.0)
                << rate << " block " << blockSize;
    }
}

TEST (BinauralDecoder, LevelDoesNotDependOnTheDeviceRate)
{
    // Tones on W and X (a source in front) must come out at the same level on
    // every device, however the responses were stretched. The level is the mean
    // power over several tones, as stretching by interpolation tilts single
    // frequencies by a few tenths of a decibel.
    auto levelAt = [] (double rate)
    {
        // Half a second of tone. The first tenth is left out of the measurement so that the
        // filter's onset does not count: at 48 kHz that is 2400 samples, far more than the 140
        // taps.
        const int n = (int) rate / 2;
        const int settled = n / 10;
        double power = 0.0;
        const double frequencies[] = { 250.0, 500.0, 1000.0, 2000.0, 3000.0, 4000.0 };
        for (double frequency : frequencies)
        {
            const auto tone = TestSignals::sine (1, n, frequency, rate);
            juce::AudioBuffer<float> input (4, n);
            input.clear();
            input.copyFrom (W, 0, tone, 0, 0, n);
            input.copyFrom (X, 0, tone, 0, 0, n);
            const auto output = decodeFresh (rate, input, 512);
            const double level = SignalMeasure::toneLevel (output, 0, frequency, rate, settled, n - settled);
            power += level * level;
        }
        return std::sqrt (power / (double) std::size (frequencies));
    };

    const double reference = levelAt (44100.0);
    // Keeps the ratios below meaningful, as a silent decoder would otherwise divide by zero.
    ASSERT_GT (reference, 0.01);
    for (double rate : { 48000.0, 96000.0 })
        EXPECT_NEAR (SignalMeasure::toDecibels (levelAt (rate) / reference), 0.0, 0.2) << rate;
}

TEST (BinauralDecoder, UnpreparedOrReleasedDecoderAddsNothing)
{
    const auto input = ambisonicNoise (600, 1.0f, 1.0f, 1.0f, 1.0f);
    for (double badRate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        BinauralDecoder decoder;
        // A failed preparation leaves the decoder unprepared, and processing must then add nothing
        // rather than fail.
        EXPECT_FALSE (decoder.prepare (badRate));
        EXPECT_FALSE (decoder.isPrepared());
        EXPECT_EQ (SignalMeasure::peakOfAllChannels (decodeBinaural (decoder, input, 128)), 0.0);
    }

    // After a release and a new preparation nothing of the old history is heard.
    BinauralDecoder decoder;
    ASSERT_TRUE (decoder.prepare (48000.0));
    // The result is discarded; this run only fills the filter history with noise.
    decodeBinaural (decoder, input, 128);
    decoder.release();
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (decodeBinaural (decoder, input, 128)), 0.0);
    ASSERT_TRUE (decoder.prepare (48000.0));
    // With silence going in, anything heard could only be the tail of the noise decoded before the
    // release.
    juce::AudioBuffer<float> silence (4, 600);
    silence.clear();
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (decodeBinaural (decoder, silence, 128)), 0.0);
}

TEST (BinauralDecoder, AddsIntoTheMixWithoutAllocating)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();
    BinauralDecoder decoder;
    ASSERT_TRUE (decoder.prepare (96000.0));
    const auto input = ambisonicNoise (4096, 1.0f, 0.5f, 0.5f, 0.5f);
    juce::AudioBuffer<float> mix (2, 4096);
    mix.clear();
    mix.setSample (0, 0, 0.25f);

    // Created after the decoder and buffers are set up, so that their allocations are not counted.
    AllocationCounter counter;
    // A long block followed by a single sample covers both extremes of block length with one
    // prepared decoder.
    decoder.process (input, mix, 4096);
    decoder.process (input, mix, 1);
    EXPECT_EQ (counter.getCount(), 0);
    EXPECT_NE (mix.getSample (0, 0), 0.0f);
}
