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
juce::AudioBuffer<float> squareWave (int numSamples, double frequency, double rate, float amplitude)
{
    auto buffer = TestSignals::sine (2, numSamples, frequency, rate);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, buffer.getSample (channel, i) >= 0.0f ? amplitude : -amplitude);
    return buffer;
}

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
                MasterProcessor master;
                const auto output = OfflineRender::renderProcessor (master, rate, blockSize, length, 2, &c.input);
                EXPECT_LE (SignalMeasure::peakOfAllChannels (output), 1.0) << c.name << " at " << rate << ", block " << blockSize;
            }
}

TEST (Master, QuietSoundPassesAndSilenceStaysSilent)
{
    MasterProcessor master;
    const auto silence = TestSignals::dc (2, 48000, 0.0f);
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (OfflineRender::renderProcessor (master, 48000.0, 512, 48000, 2, &silence)), 0.0);

    // Well below the threshold the limiter leaves the shape alone (its make-up
    // gain may lift the level a little).
    MasterProcessor quietMaster;
    const auto quiet = TestSignals::sine (2, 48000, 440.0, 48000.0, 0.1f);
    const auto output = OfflineRender::renderProcessor (quietMaster, 48000.0, 512, 48000, 2, &quiet);
    const double level = SignalMeasure::toneLevel (output, 0, 440.0, 48000.0, 24000);
    EXPECT_GT (level, 0.1);
    EXPECT_LT (level, 0.2);
    EXPECT_LT (SignalMeasure::toneLevel (output, 0, 1320.0, 48000.0, 24000), 0.002) << "no audible distortion";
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
    bad.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    bad.setSample (1, 20, std::numeric_limits<float>::infinity());
    master.processBlock (bad, midi);
    EXPECT_TRUE (SignalMeasure::allFinite (bad));

    const auto good = TestSignals::sine (2, 24000, 440.0, 48000.0, 0.5f);
    const auto output = OfflineRender::renderInBlocks (
        2, 24000, 512, [&] (juce::AudioBuffer<float>& block, int) { master.processBlock (block, midi); }, &good);
    EXPECT_TRUE (SignalMeasure::allFinite (output));
    EXPECT_GT (SignalMeasure::toneLevel (output, 0, 440.0, 48000.0, 12000), 0.4);
    EXPECT_GT (SignalMeasure::toneLevel (output, 1, 440.0, 48000.0, 12000), 0.4);
}

TEST (Master, UnusableDeviceSettingsGiveSilence)
{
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
    master.processBlock (block, midi);

    AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
        master.processBlock (block, midi);
    EXPECT_EQ (counter.getCount(), 0);
}

// A sound that starts with the render must not start with a click: the first
// samples are no louder than the settled sound, and the settled sound is the
// limiter's own.
TEST (Master, TheFirstSamplesAreNoLouderThanTheSettledSound)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const int blockSize : { 1, 64, 512 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize));
            const int length = (int) rate;
            const auto sine = TestSignals::sine (2, length, 441.0, rate, 0.5f);

            MasterProcessor master;
            const auto output = OfflineRender::renderProcessor (master, rate, blockSize, length, 2, &sine);

            juce::dsp::Limiter<float> reference;
            reference.prepare ({ rate, (juce::uint32) length, 2 });
            reference.setThreshold (MasterProcessor::thresholdDecibels);
            reference.setRelease (MasterProcessor::releaseMilliseconds);
            auto settled = sine;
            juce::dsp::AudioBlock<float> block (settled);
            reference.process (juce::dsp::ProcessContextReplacing<float> (block));

            const int tail = length / 4;
            const double settledPeak = SignalMeasure::peak (settled, 0, length - tail, tail);
            EXPECT_NEAR (SignalMeasure::peak (output, 0, length - tail, tail), settledPeak, 0.01);
            EXPECT_LE (SignalMeasure::peak (output, 0, 0, (int) (rate / 100)), settledPeak * 1.05);
        }
}
