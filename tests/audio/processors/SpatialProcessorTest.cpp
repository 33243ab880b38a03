#include "audio/processors/SpatialProcessor.h"
#include "model/ModelTypes.h"
#include "support/AllocationCounter.h"
#include "support/NonFiniteValues.h"
#include "support/OfflineRender.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace
{
// One object's spatialiser with the default bindings of a new object: pan on
// X, filter on Y, volume on Z.
struct Spatialiser
{
    float position[3]{ 0.5f, 1.0f, 0.0f };
    SpatialAxisRecord axes{ (int) Axis::X, (int) Axis::Y, (int) Axis::Z, 0.5f, 1.0f, 1.0f };
    std::atomic<int> outputMode{ (int) OutputMode::Stereo };
    SpatialProcessor processor{ position, &axes };

    Spatialiser() { processor.setOutputModeSource (&outputMode); }

    void place (float x, float y, float z)
    {
        position[0] = x;
        position[1] = y;
        position[2] = z;
    }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, double rate = 48000.0, int blockSize = 512)
    {
        return OfflineRender::renderProcessor (processor, rate, blockSize, input.getNumSamples(), input.getNumChannels(), &input);
    }
};

// Level of a tone once every ramp has settled (after 0.2 s), in dB relative to full scale.
double settledLevel (const juce::AudioBuffer<float>& output, int channel, double frequency, double rate)
{
    const int start = OfflineRender::samplesFor (0.2, rate);
    return SignalMeasure::toDecibels (SignalMeasure::toneLevel (output, channel, frequency, rate, start));
}

juce::AudioBuffer<float> halfSecondTone (double frequency, double rate)
{
    return TestSignals::sine (2, OfflineRender::samplesFor (0.5, rate), frequency, rate);
}
} // namespace

TEST (Spatialiser, HeightOpensTheLowPass)
{
    struct Case
    {
        float y;
        double frequency;
        double expectedDb;
        double toleranceDb;
    };
    const Case cases[] = {
        { 0.0f, 200.0, -3.01, 0.1 },  // cutoff 200 Hz
        { 0.5f, 2000.0, -3.01, 0.1 }, // cutoff 2 kHz
        { 0.0f, 2000.0, -40.0, 1.5 }, // a decade above 200 Hz: 12 dB per octave
        { 1.0f, 1000.0, 0.0, 0.05 },  // wide open
        { 0.5f, 200.0, 0.0, 0.05 },
    };

    for (const double rate : OfflineRender::sampleRates())
        for (const auto& c : cases)
        {
            Spatialiser spatialiser;
            spatialiser.place (0.5f, c.y, 0.0f);
            const auto output = spatialiser.render (halfSecondTone (c.frequency, rate), rate);
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (settledLevel (output, channel, c.frequency, rate), c.expectedDb, c.toleranceDb)
                    << "Y " << c.y << ", " << c.frequency << " Hz at " << rate << " Hz";
        }
}

TEST (Spatialiser, XPansWithTheBalancedRule)
{
    struct Case
    {
        float x;
        double left;
        double right;
    };
    const Case cases[] = { { 0.0f, 1.0, 0.0 }, { 0.25f, 1.0, 0.5 }, { 0.5f, 1.0, 1.0 }, { 1.0f, 0.0, 1.0 } };

    for (const auto& c : cases)
    {
        Spatialiser spatialiser;
        spatialiser.place (c.x, 1.0f, 0.0f);
        const auto output = spatialiser.render (halfSecondTone (500.0, 48000.0));
        const int settled = OfflineRender::samplesFor (0.2, 48000.0);
        EXPECT_NEAR (SignalMeasure::toneLevel (output, 0, 500.0, 48000.0, settled), c.left, 0.005) << "X " << c.x;
        EXPECT_NEAR (SignalMeasure::toneLevel (output, 1, 500.0, 48000.0, settled), c.right, 0.005) << "X " << c.x;
    }
}

TEST (Spatialiser, DepthAttenuatesFromUnityToATenth)
{
    struct Case
    {
        float z;
        double expectedDb;
    };
    const Case cases[] = { { 0.0f, 0.0 }, { 0.5f, -5.19 }, { 1.0f, -20.0 } };

    for (const auto& c : cases)
    {
        Spatialiser spatialiser;
        spatialiser.place (0.5f, 1.0f, c.z);
        const auto output = spatialiser.render (halfSecondTone (1000.0, 48000.0));
        EXPECT_NEAR (settledLevel (output, 0, 1000.0, 48000.0), c.expectedDb, 0.02) << "Z " << c.z;
        EXPECT_NEAR (settledLevel (output, 1, 1000.0, 48000.0), c.expectedDb, 0.02) << "Z " << c.z;
    }
}

TEST (Spatialiser, SettledSoundDoesNotDependOnBlockSize)
{
    const auto input = halfSecondTone (700.0, 48000.0);
    Spatialiser reference;
    reference.place (0.3f, 0.55f, 0.4f);
    const auto expected = reference.render (input);

    for (const int blockSize : OfflineRender::blockSizes())
    {
        Spatialiser spatialiser;
        spatialiser.place (0.3f, 0.55f, 0.4f);
        const auto output = spatialiser.render (input, 48000.0, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (settledLevel (output, channel, 700.0, 48000.0), settledLevel (expected, channel, 700.0, 48000.0), 0.01)
                << "channel " << channel << ", block size " << blockSize;
    }
}

TEST (Spatialiser, DepthJumpRampsOver20Milliseconds)
{
    constexpr double rate = 48000.0;
    constexpr int rampSamples = 960;
    const auto input = TestSignals::dc (2, 24000);
    const int jumpAt = 12288;

    // With blocks at least as long as the ramp, the position arrives in one
    // block and the gain falls in a straight line.
    Spatialiser whole;
    whole.place (0.5f, 1.0f, 0.0f);
    whole.processor.prepareToPlay (rate, 1024);
    juce::MidiBuffer midi;
    auto output = OfflineRender::renderInBlocks (
        2, input.getNumSamples(), 1024,
        [&] (juce::AudioBuffer<float>& block, int start)
        {
            if (start >= jumpAt)
                whole.position[2] = 1.0f;
            whole.processor.processBlock (block, midi);
        },
        &input);

    EXPECT_NEAR (output.getSample (0, jumpAt - 1), 1.0f, 1.0e-5);
    for (int i = 0; i < rampSamples; ++i)
        ASSERT_NEAR (output.getSample (0, jumpAt + i), 1.0f - 0.9f * (float) (i + 1) / rampSamples, 1.0e-4) << i;
    EXPECT_NEAR (output.getSample (1, jumpAt + rampSamples + 100), 0.1f, 1.0e-5);

    // With shorter blocks the position moves at block rate: still no step, and
    // the fall is complete well within a tenth of a second.
    for (const int blockSize : { 1, 7, 64, 333 })
    {
        Spatialiser spatialiser;
        spatialiser.place (0.5f, 1.0f, 0.0f);
        spatialiser.processor.prepareToPlay (rate, blockSize);
        output = OfflineRender::renderInBlocks (
            2, input.getNumSamples(), blockSize,
            [&] (juce::AudioBuffer<float>& block, int start)
            {
                if (start >= jumpAt)
                    spatialiser.position[2] = 1.0f;
                spatialiser.processor.processBlock (block, midi);
            },
            &input);

        float largestStep = 0.0f;
        for (int i = jumpAt; i < output.getNumSamples(); ++i)
        {
            const float step = output.getSample (0, i - 1) - output.getSample (0, i);
            EXPECT_GE (step, -1.0e-6f) << "the level only falls, block size " << blockSize;
            largestStep = std::max (largestStep, step);
        }
        EXPECT_LE (largestStep, 0.9f / rampSamples * 1.01f) << "block size " << blockSize;
        EXPECT_NEAR (output.getSample (0, jumpAt + (int) (0.1 * rate)), 0.1f, 1.0e-3) << "block size " << blockSize;
    }
}

// A processor built for an object that is already somewhere starts there:
// no pan or depth ramp from the middle in its first blocks.
TEST (Spatialiser, AJumpAfterPreparingStartsPanAndDepthAtThePosition)
{
    Spatialiser s;
    s.place (1.0f, 1.0f, 0.5f);
    s.processor.prepareToPlay (48000.0, 512);
    s.processor.jumpToPosition (1.0f, 1.0f, 0.5f);

    auto block = TestSignals::dc (2, 512, 0.5f);
    juce::MidiBuffer midi;
    s.processor.processBlock (block, midi);

    EXPECT_LT (std::abs (block.getSample (0, 100)), 1.0e-6f);               // nothing on the left
    EXPECT_NEAR (block.getSample (1, 511), 0.5f * (1.0f - 0.45f), 1.0e-3f); // the depth gain from the start
    EXPECT_NEAR (block.getSample (1, 100), block.getSample (1, 511), 1.0e-3f);
}

TEST (Spatialiser, BinauralOutputSkipsThePanOnly)
{
    Spatialiser spatialiser;
    spatialiser.outputMode = (int) OutputMode::Binaural;
    spatialiser.place (0.0f, 0.0f, 1.0f);
    const auto output = spatialiser.render (halfSecondTone (200.0, 48000.0));

    EXPECT_EQ (SignalMeasure::channelDifference (output), 0.0) << "hard-left X must not pan in binaural output";
    EXPECT_NEAR (settledLevel (output, 0, 200.0, 48000.0), -20.0 - 3.01, 0.1) << "filter and depth still apply";

    // Switching back to stereo pans again.
    spatialiser.outputMode = (int) OutputMode::Stereo;
    juce::MidiBuffer midi;
    auto more = halfSecondTone (200.0, 48000.0);
    spatialiser.processor.processBlock (more, midi);
    EXPECT_LT (SignalMeasure::rms (more, 1, 12000), 1.0e-4);
}

TEST (Spatialiser, UnboundValuesComeFromTheStoredFixedValues)
{
    struct Case
    {
        int axis;
        float filterValue;
        float expectedCutoff;
    };
    const Case cases[] = {
        { -1, 1.0f, 20000.0f }, { 5, 0.5f, 2000.0f }, { -1, 1.2f, 20000.0f }, { -1, -0.5f, 200.0f }, { 5, 0.0f, 200.0f },
    };

    for (const auto& c : cases)
    {
        Spatialiser spatialiser;
        spatialiser.axes = { c.axis, c.axis, c.axis, 0.5f, c.filterValue, 0.0f };
        spatialiser.place (0.0f, 0.0f, 1.0f); // would pan hard left, close the filter and attenuate if bound
        const auto output = spatialiser.render (halfSecondTone (100.0, 48000.0));
        EXPECT_NEAR (spatialiser.processor.getCutoffFrequency(), c.expectedCutoff, c.expectedCutoff * 1.0e-4)
            << "axis " << c.axis << ", filter " << c.filterValue;
        EXPECT_LT (SignalMeasure::channelDifference (output, 0, 1), 1.0e-6) << "centred";
        EXPECT_NEAR (settledLevel (output, 0, 100.0, 48000.0), c.expectedCutoff <= 200.0f ? -0.26 : 0.0, 0.05)
            << "a 200 Hz low-pass takes a quarter dB off 100 Hz";
    }
}

// Stored files may hold values outside 0..1: they must not invert, boost or
// break the sound.
TEST (Spatialiser, OutOfRangeStoredValuesAreClamped)
{
    struct Case
    {
        float pan;
        float volume;
        double left;
        double right;
    };
    const Case cases[] = {
        { 1.7f, 0.0f, 0.0, 1.0 },  // beyond hard right
        { -3.0f, 0.0f, 1.0, 0.0 }, // beyond hard left
        { 0.5f, 1.5f, 0.1, 0.1 },  // deeper than the far wall: still a tenth, not inverted
        { 0.5f, -1.0f, 1.0, 1.0 }, // nearer than the front: unity, not boosted
    };

    for (const auto& c : cases)
    {
        Spatialiser spatialiser;
        spatialiser.axes = { -1, -1, -1, c.pan, 1.0f, c.volume };
        const auto input = TestSignals::dc (2, 24000, 0.5f);
        const auto output = spatialiser.render (input);
        EXPECT_NEAR (output.getSample (0, 23999), 0.5 * c.left, 1.0e-4) << "pan " << c.pan << ", volume " << c.volume;
        EXPECT_NEAR (output.getSample (1, 23999), 0.5 * c.right, 1.0e-4) << "pan " << c.pan << ", volume " << c.volume;
    }

    // A position or fixed value that is not a number keeps the last good setting.
    Spatialiser spatialiser;
    spatialiser.place (0.0f, 1.0f, 1.0f);
    const auto input = TestSignals::dc (2, 24000, 0.5f);
    spatialiser.render (input);
    spatialiser.place (notANumber, notANumber, notANumber);
    juce::MidiBuffer midi;
    auto more = TestSignals::dc (2, 4800, 0.5f);
    spatialiser.processor.processBlock (more, midi);
    EXPECT_TRUE (SignalMeasure::allFinite (more));
    EXPECT_NEAR (more.getSample (0, 4799), 0.05f, 1.0e-4);
    EXPECT_NEAR (more.getSample (1, 4799), 0.0f, 1.0e-4);
}

// At device rates of 40 kHz and below, 20 kHz reaches half the sample rate,
// where the filter turns unstable.
TEST (Spatialiser, OpenFilterStaysStableAtLowDeviceRates)
{
    for (const double rate : { 8000.0, 22050.0, 32000.0, 40000.0 })
    {
        Spatialiser spatialiser;
        spatialiser.place (0.5f, 1.0f, 0.0f);
        const auto output = spatialiser.render (halfSecondTone (1000.0, rate), rate);
        ASSERT_TRUE (SignalMeasure::allFinite (output)) << rate;
        EXPECT_NEAR (settledLevel (output, 0, 1000.0, rate), 0.0, 0.1) << rate;
        EXPECT_LT (SignalMeasure::peakOfAllChannels (output), 1.05) << rate;
    }
}

TEST (Spatialiser, ChannelLayoutsOtherThanStereo)
{
    // Mono: untouched (no filter, no gain).
    Spatialiser mono;
    mono.place (0.0f, 0.0f, 1.0f);
    const auto monoInput = TestSignals::noise (1, 4800);
    const auto monoOutput = mono.render (monoInput);
    EXPECT_EQ (SignalMeasure::maxDifference (monoOutput, monoInput), 0.0);

    // More than two channels: the first two are the object's sound, the rest are left alone.
    Spatialiser wide;
    wide.place (0.0f, 1.0f, 0.0f);
    const auto wideInput = TestSignals::sine (3, 24000, 500.0, 48000.0);
    const auto wideOutput = wide.render (wideInput);
    EXPECT_LT (SignalMeasure::rms (wideOutput, 1, 12000), 1.0e-4) << "panned hard left";
    EXPECT_NEAR (SignalMeasure::toneLevel (wideOutput, 0, 500.0, 48000.0, 12000), 1.0, 0.005);
    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ (wideOutput.getSample (2, i), wideInput.getSample (2, i));
}

TEST (Spatialiser, UnusableDeviceSettingsGiveSilence)
{
    for (const auto& [rate, blockSize] : { std::pair{ 0.0, 512 }, std::pair{ -1.0, 512 }, std::pair{ 48000.0, 0 } })
    {
        Spatialiser spatialiser;
        spatialiser.processor.prepareToPlay (rate, blockSize);
        auto buffer = TestSignals::noise (2, 512);
        juce::MidiBuffer midi;
        spatialiser.processor.processBlock (buffer, midi);
        EXPECT_EQ (SignalMeasure::peakOfAllChannels (buffer), 0.0) << rate << " Hz, block " << blockSize;
    }
}

TEST (Spatialiser, SteadyProcessingAllocatesNothing)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();
    Spatialiser spatialiser;
    spatialiser.processor.prepareToPlay (48000.0, 512);
    auto block = TestSignals::noise (2, 512);
    juce::MidiBuffer midi;
    spatialiser.processor.processBlock (block, midi);

    AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
    {
        spatialiser.place ((i % 10) / 10.0f, (i % 7) / 7.0f, (i % 3) / 3.0f);
        spatialiser.processor.processBlock (block, midi);
    }
    EXPECT_EQ (counter.getCount(), 0);
}

// The engine renders the spatialisers of up to four objects side by side.
// Each object's sound is sample for sample what it renders alone, for any
// group size, block length (with a tail shorter than a vector), moving
// positions (pan, filter and depth ramps) and both output modes.
TEST (Spatialiser, ObjectsRenderedTogetherSoundExactlyAsAlone)
{
    for (const int blockSize : { 512, 300, 37 })
        for (const int groupSize : { 2, 3, 4 })
            for (const auto mode : { OutputMode::Stereo, OutputMode::Binaural })
            {
                SCOPED_TRACE (juce::String (blockSize) + " samples, " + juce::String (groupSize) + " objects"
                              + (mode == OutputMode::Stereo ? ", stereo" : ", binaural"));
                Spatialiser together[SpatialProcessor::maximumGroup], alone[SpatialProcessor::maximumGroup];
                juce::Random random (blockSize + groupSize);

                for (auto* spatialisers : { together, alone })
                    for (int i = 0; i < groupSize; ++i)
                    {
                        spatialisers[i].outputMode = (int) mode;
                        spatialisers[i].processor.prepareToPlay (48000.0, blockSize);
                    }

                for (int block = 0; block < 12; ++block)
                {
                    SpatialProcessor* processors[SpatialProcessor::maximumGroup];
                    juce::AudioBuffer<float>* buffers[SpatialProcessor::maximumGroup];
                    juce::AudioBuffer<float> togetherBuffers[SpatialProcessor::maximumGroup];
                    juce::AudioBuffer<float> aloneBuffers[SpatialProcessor::maximumGroup];

                    for (int i = 0; i < groupSize; ++i)
                    {
                        // A jump every few blocks, so ramps start and end inside
                        // blocks; the first object moves less often, so that it
                        // sometimes stands still while the others move.
                        if (block % (i == 0 ? 6 : 3) == 0)
                        {
                            const float x = random.nextFloat(), y = random.nextFloat(), z = random.nextFloat();
                            together[i].place (x, y, z);
                            alone[i].place (x, y, z);
                        }

                        togetherBuffers[i] = TestSignals::noise (2, blockSize, 0.5f, block * 10 + i);
                        aloneBuffers[i].makeCopyOf (togetherBuffers[i]);
                        processors[i] = &together[i].processor;
                        buffers[i] = &togetherBuffers[i];
                    }

                    SpatialProcessor::processGroup (processors, buffers, groupSize);

                    for (int i = 0; i < groupSize; ++i)
                    {
                        juce::MidiBuffer midi;
                        alone[i].processor.processBlock (aloneBuffers[i], midi);
                        ASSERT_EQ (SignalMeasure::maxDifference (togetherBuffers[i], aloneBuffers[i]), 0.0)
                            << "object " << i << ", block " << block;
                        ASSERT_GT (SignalMeasure::rms (aloneBuffers[i], 0) + SignalMeasure::rms (aloneBuffers[i], 1), 0.0);
                    }
                }
            }
}
