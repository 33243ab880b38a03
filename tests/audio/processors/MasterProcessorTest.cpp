/*
 * Checks the master stage as a limiter by feeding it synthetic signals and measuring what comes
 * out. In most tests a signal is built, rendered offline in blocks through a new MasterProcessor,
 * and reduced to a peak, a tone level or single samples that are compared with the class's own
 * threshold and release constants. Tests that need one instance to live across several blocks call
 * prepareToPlay once and then processBlock themselves, which works in place on the buffer. No
 * processor is shared between tests, because the limiter's gain depends on what it has already
 * heard.
 */
#include "audio/processors/MasterProcessor.h"
#include "support/AllocationCounter.h"
#include "support/OfflineRender.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Keeps only the sign of a sine, so the level of the sine does not matter. A sample of exactly
// zero counts as positive, which leaves every sample at plus or minus the amplitude and none in
// between.
juce::AudioBuffer<float> squareWave (int numSamples, double frequency, double rate, float amplitude)
{
    auto buffer = TestSignals::sine (2, numSamples, frequency, rate);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, buffer.getSample (channel, i) >= 0.0f ? amplitude : -amplitude);
    return buffer;
}

// Gives a linear gain: 20 dB becomes 10.0 and 6 dB about 1.995. JUCE returns 0 for anything at or
// below -100 dB.
float fromDecibels (float decibels) { return juce::Decibels::decibelsToGain (decibels); }
} // namespace

TEST (Master, NoSampleEverExceedsFullScale)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> input;
    };
    const int length = 24000;
    // The tones are computed for 48 kHz and reused at every render rate. At another rate their
    // pitch shifts, which does no harm here because only the peak is checked.
    Case cases[] = {
        { "full-scale square", squareWave (length, 100.0, 48000.0, 1.0f) },
        { "+20 dB square", squareWave (length, 100.0, 48000.0, fromDecibels (20.0f)) },
        { "+20 dB noise", TestSignals::noise (2, length, fromDecibels (20.0f)) },
        { "+6 dB sine", TestSignals::sine (2, length, 3000.0, 48000.0, fromDecibels (6.0f)) },
        { "+20 dB impulse", TestSignals::impulse (2, length, 1000, fromDecibels (20.0f)) },
        { "+20 dB dc", TestSignals::dc (2, length, fromDecibels (20.0f)) },
    };

    for (const auto& c : cases)
        for (const double rate : OfflineRender::sampleRates())
            for (const int blockSize : { 1, 333, 1024 })
            {
                // A new processor for each combination, so that gain reduction left from one
                // render cannot hide an overshoot at the start of the next.
                MasterProcessor master;
                const auto output = OfflineRender::renderProcessor (master, rate, blockSize, length, 2, &c.input);
                // The peak is linear and has no tolerance: exactly 1.0 passes, the next value
                // above it fails.
                EXPECT_LE (SignalMeasure::peakOfAllChannels (output), 1.0) << c.name << " at " << rate << ", block " << blockSize;
            }
}

// The master promises a ceiling of -1 dBFS and nothing else: what stays below
// it passes untouched (no make-up gain, no shaping), what would go above it is
// held at it.
TEST (Master, HoldsLoudSoundAtItsCeilingAndLeavesQuieterSoundAlone)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> input;
        double expectedPeakDb; // of the settled output
        double frequency;      // a tone whose level and third harmonic are measured; 0 for none
        double expectedGainDb; // of that tone
    };
    const double rate = 48000.0;
    const int length = 48000;
    // Loud cases expect the ceiling whatever their input level, and their frequency of 0 skips the
    // tone checks, as limiting may change the waveform. Quiet cases expect their own level back:
    // 0.5 is -6.02 dB, 0.1 is -20 dB.
    Case cases[] = {
        { "full-scale square", squareWave (length, 100.0, rate, 1.0f), MasterProcessor::thresholdDecibels, 0.0, 0.0 },
        { "+20 dB square", squareWave (length, 100.0, rate, fromDecibels (20.0f)), MasterProcessor::thresholdDecibels, 0.0, 0.0 },
        { "+6 dB sine", TestSignals::sine (2, length, 1000.0, rate, fromDecibels (6.0f)), MasterProcessor::thresholdDecibels, 0.0,
          0.0 },
        { "-6 dBFS sine", TestSignals::sine (2, length, 440.0, rate, 0.5f), -6.02, 440.0, 0.0 },
        { "-20 dBFS sine", TestSignals::sine (2, length, 440.0, rate, 0.1f), -20.0, 440.0, 0.0 },
        { "-40 dBFS sine", TestSignals::sine (2, length, 440.0, rate, 0.01f), -40.0, 440.0, 0.0 },
    };

    for (const auto& c : cases)
        for (const int blockSize : { 1, 512 })
        {
            SCOPED_TRACE (juce::String (c.name) + ", block " + juce::String (blockSize));
            MasterProcessor master;
            const auto output = OfflineRender::renderProcessor (master, rate, blockSize, length, 2, &c.input);
            // Measuring starts after 24000 samples, half a second or five release times, so the
            // limiter's onset is left out.
            const int settled = length / 2;

            for (int channel = 0; channel < 2; ++channel)
            {
                EXPECT_NEAR (SignalMeasure::toDecibels (SignalMeasure::peak (output, channel, settled)), c.expectedPeakDb, 0.02);

                if (c.frequency > 0.0)
                {
                    const double in = SignalMeasure::toneLevel (c.input, channel, c.frequency, rate, settled);
                    const double out = SignalMeasure::toneLevel (output, channel, c.frequency, rate, settled);
                    // The measured half second holds 220 whole cycles of 440 Hz and 660 of its
                    // third harmonic, so neither tone is cut off mid-cycle.
                    const double third = SignalMeasure::toneLevel (output, channel, 3.0 * c.frequency, rate, settled);
                    EXPECT_NEAR (SignalMeasure::toDecibels (out / in), c.expectedGainDb, 0.01);
                    // Relative to the fundamental: -100 dB means the harmonic stays below a
                    // hundred-thousandth of the tone.
                    EXPECT_LT (SignalMeasure::toDecibels (third / out), -100.0) << "third harmonic";
                }
            }
        }

    MasterProcessor master;
    const auto silence = TestSignals::dc (2, 48000, 0.0f);
    // Exact equality, so even a tiny offset or added noise on silent input fails.
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (OfflineRender::renderProcessor (master, 48000.0, 512, 48000, 2, &silence)), 0.0);
}

// After a loud passage the gain comes back to unity over the release time
// (100 ms: the reduction in dB falls to about a third in that time), neither
// at once, which would distort every loud waveform, nor sticking.
TEST (Master, GainComesBackOverTheReleaseTime)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        // Half a second 12 dB over full scale, then a level the ceiling lets through.
        const int loud = (int) (0.5 * rate), length = (int) (1.5 * rate);
        // A constant input lets a single output sample show the gain. The level of 0.5 is about 6
        // dB below full scale and so under the ceiling, which means any reduction seen after the
        // loud part is left over from it.
        auto input = TestSignals::dc (2, length, 0.5f);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (input.getWritePointer (channel), 4.0f, loud);

        MasterProcessor master;
        const auto output = OfflineRender::renderProcessor (master, rate, 256, length, 2, &input);
        // Positive when the output is below 0.5. At 0 seconds it reads the first quiet sample,
        // index loud; it is valid only for times under one second, where the buffer ends.
        const auto reductionAfter = [&] (double seconds)
        { return -SignalMeasure::toDecibels (output.getSample (0, loud + (int) (seconds * rate)) / 0.5); };

        EXPECT_NEAR (SignalMeasure::toDecibels (output.getSample (0, loud - 1)), MasterProcessor::thresholdDecibels, 0.01);
        const double atTheEnd = reductionAfter (0.0);
        // Fails if the gain jumps back at once, and keeps the divisor of the next check well away
        // from zero.
        EXPECT_GT (atTheEnd, 4.0);
        // A ratio, so the starting reduction need not be known: 12 dB at the end of the loud part
        // should be about 4.4 dB one release time later.
        EXPECT_NEAR (reductionAfter (MasterProcessor::releaseMilliseconds / 1000.0) / atTheEnd, std::exp (-1.0), 0.05);
        // Eight release times: even 13 dB has then decayed to about 0.004 dB.
        EXPECT_LT (reductionAfter (0.8), 0.01);
        // Stricter than the decay alone: after ten release times a pure exponential would still
        // leave the sample slightly under 0.5, so the gain has to land on exactly 1.
        EXPECT_EQ (output.getSample (0, length - 1), 0.5f) << "back to unity exactly";
    }
}

// One bad block from upstream must not ruin the output for good (without care
// the limiter's detector keeps the bad value and the output sticks at full
// scale).
TEST (Master, NonNumbersDoNotPoisonTheLimiter)
{
    MasterProcessor master;
    master.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    auto bad = TestSignals::sine (2, 512, 440.0, 48000.0, 0.5f);
    // Each channel gets a different kind of bad value, at a different sample.
    bad.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    bad.setSample (1, 20, std::numeric_limits<float>::infinity());
    master.processBlock (bad, midi);
    EXPECT_TRUE (SignalMeasure::allFinite (bad));

    const auto good = TestSignals::sine (2, 24000, 440.0, 48000.0, 0.5f);
    // Continues with the same instance and without preparing it again, since a reset could clear a
    // stuck detector and make the test pass for the wrong reason.
    const auto output = OfflineRender::renderInBlocks (
        2, 24000, 512, [&] (juce::AudioBuffer<float>& block, int) { master.processBlock (block, midi); }, &good);
    EXPECT_TRUE (SignalMeasure::allFinite (output));
    // Finite output could also be silence or a stuck constant, so the tone itself must be back,
    // measured from a quarter of a second on.
    EXPECT_GT (SignalMeasure::toneLevel (output, 0, 440.0, 48000.0, 12000), 0.4);
    EXPECT_GT (SignalMeasure::toneLevel (output, 1, 440.0, 48000.0, 12000), 0.4);
}

TEST (Master, UnusableDeviceSettingsGiveSilence)
{
    // A zero rate, a negative rate and a zero block size, each paired with an otherwise usable
    // value. The input is noise, so silence has to come from the processor and not from the
    // signal.
    for (const auto& [rate, blockSize] : { std::pair{ 0.0, 512 }, std::pair{ -48000.0, 512 }, std::pair{ 48000.0, 0 } })
    {
        MasterProcessor master;
        master.prepareToPlay (rate, blockSize);
        auto buffer = TestSignals::noise (2, 512);
        juce::MidiBuffer midi;
        master.processBlock (buffer, midi);
        EXPECT_EQ (SignalMeasure::peakOfAllChannels (buffer), 0.0) << rate << " Hz, block " << blockSize;
    }
}

TEST (Master, SteadyProcessingAllocatesNothing)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();
    MasterProcessor master;
    master.prepareToPlay (48000.0, 512);
    auto block = TestSignals::noise (2, 512, 4.0f);
    juce::MidiBuffer midi;
    // One block runs before the counter exists, so one-time work in the first call is not counted.
    // The buffer is processed in place, so later calls receive the output of the one before.
    master.processBlock (block, midi);

    AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
        master.processBlock (block, midi);
    EXPECT_EQ (counter.getCount(), 0);
}

// A sound that starts with the render must not start with a click: the first
// samples are no louder than the settled sound.
TEST (Master, TheFirstSamplesAreNoLouderThanTheSettledSound)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const int blockSize : { 1, 64, 512 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize));
            const int length = (int) rate;
            // Twice full scale, so the limiter has to act from the very start of the sound.
            const auto sine = TestSignals::sine (2, length, 441.0, rate, 2.0f);

            MasterProcessor master;
            const auto output = OfflineRender::renderProcessor (master, rate, blockSize, length, 2, &sine);

            const int tail = length / 4;
            const double settledPeak = SignalMeasure::peak (output, 0, length - tail, tail);
            // Pins the reference to the ceiling first; otherwise a wrong settled level would make
            // the comparison below meaningless.
            EXPECT_NEAR (SignalMeasure::toDecibels (settledPeak), MasterProcessor::thresholdDecibels, 0.01);
            // Covers the first 10 ms, 441 or 480 samples and a little over four cycles of the
            // tone. The factor allows for rounding, less than 0.001 dB.
            EXPECT_LE (SignalMeasure::peak (output, 0, 0, (int) (rate / 100)), settledPeak * 1.0001);
        }
}
