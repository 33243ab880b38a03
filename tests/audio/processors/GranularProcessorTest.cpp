/*
 * Renders grain clouds offline over synthetic sources whose values reveal what the grains did: a
 * constant shows envelopes and overlap, a ramp shows the read position, and alternating signs show
 * skipped samples. Most tests get a started cloud from cloudOver, adjust its setters, render with
 * renderCloud and undo the random panning with amplitude. A cloud keeps its grains between
 * renders, so tests that need a fresh schedule call reset first. The remaining tests cover setter
 * limits, silent states, file loading, allocation and reading the grains from a second thread.
 */
#include "audio/processors/GranularProcessor.h"
#include "model/ModelTypes.h"

#include "support/AllocationCounter.h"
#include "support/OfflineRender.h"
#include "support/SignalMeasure.h"
#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
constexpr double cloudDeviceRate = 48000.0;
constexpr float grainLevel = GranularProcessor::outputGain; // a grain of a full-scale steady source

// A grain cloud over a source, prepared for the device and started.
std::unique_ptr<GranularProcessor> cloudOver (juce::AudioBuffer<float> source, double sourceRate = cloudDeviceRate,
                                              int blockSize = 512)
{
    auto cloud = std::make_unique<GranularProcessor> (nullptr);
    // The source has to be in place before start: starting without one does not play, and setting
    // a new one stops playback.
    cloud->setSource (std::move (source), sourceRate);
    // A fixed seed makes the random pans and start positions repeat from run to run.
    cloud->setRandomSeed (1234);
    cloud->prepareToPlay (cloudDeviceRate, blockSize);
    cloud->start();
    return cloud;
}

// Rendering continues from wherever the cloud stands, so a second call picks up the grains that
// the first left sounding.
juce::AudioBuffer<float> renderCloud (GranularProcessor& cloud, int numSamples, int blockSize = 512)
{
    juce::MidiBuffer midi;
    return OfflineRender::renderInBlocks (2, numSamples, blockSize,
                                          [&] (juce::AudioBuffer<float>& block, int) { cloud.processBlock (block, midi); });
}

// The amplitude of the sum of grains at one sample, whatever their pans: with
// equal-power panning a lone grain gives sqrt(L^2 + R^2) = 0.3 x envelope x source.
double amplitude (const juce::AudioBuffer<float>& output, int i)
{
    const double l = output.getSample (0, i), r = output.getSample (1, i);
    return std::sqrt (l * l + r * r);
}
} // namespace

TEST (GranularProcessor, GrainsStartOnScheduleAndLastTheirSize)
{
    // Speed 10 and 50 ms grains at 48 kHz: a grain on [4800 k, 4800 k + 2400).
    for (int blockSize : { 1, 64, 333, 512, 1024 })
    {
        // The cloud is prepared for blocks of 512 in each pass, so the 1024 pass also covers
        // blocks larger than announced.
        auto cloud = cloudOver (TestSignals::dc (1, 48000));
        // Settings made after start but before the first block already apply to the very first
        // grain.
        cloud->setSpeed (10.0f);
        cloud->setGrainSize (50.0f);
        cloud->setEnvelope ((int) GrainEnvelope::Rectangular);
        const auto output = renderCloud (*cloud, 24000, blockSize);

        std::vector<float> leftShares;
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            // Sample 2399 still sounds and 2400 is silent; 4800 begins the next grain. An error of
            // one sample at either edge fails the checks below.
            const bool sounding = i % 4800 < 2400;
            if (sounding)
                ASSERT_NEAR (amplitude (output, i), grainLevel, 1.0e-6) << "block " << blockSize << " sample " << i;
            else
                ASSERT_EQ (amplitude (output, i), 0.0) << "block " << blockSize << " sample " << i;
            // Takes one reading inside each of the five grains, at samples 100, 4900, 9700, 14500
            // and 19300. Divided by the grain level, it leaves just the left pan gain.
            if (i % 4800 == 100)
                leftShares.push_back (output.getSample (0, i) / grainLevel);
        }

        // Each grain has its own pan.
        const auto [lowest, highest] = std::minmax_element (leftShares.begin(), leftShares.end());
        EXPECT_GT (*highest - *lowest, 0.05f) << "block " << blockSize;
    }
}

TEST (GranularProcessor, EnvelopesShapeEachGrain)
{
    struct Case
    {
        GrainEnvelope envelope;
        float atQuarter;
    };
    // The grain size is not set here, so this relies on the default of 50 ms, 2400 samples at 48
    // kHz.
    const int length = 2400;
    // At a quarter of the grain, Hann gives sin^2(pi / 4) = 0.5 and the triangle 2 x 0.25 = 0.5.
    // The Gaussian's exp(-1.125), about 0.325, corresponds to a standard deviation of a sixth of
    // the grain: the quarter point lies 1.5 deviations from the centre, and 1.5^2 / 2 = 1.125.
    for (const auto& c : { Case{ GrainEnvelope::Hann, 0.5f }, Case{ GrainEnvelope::Triangle, 0.5f },
                           Case{ GrainEnvelope::Gaussian, std::exp (-1.125f) }, Case{ GrainEnvelope::Rectangular, 1.0f } })
    {
        EXPECT_NEAR (grainEnvelopeGain (0.25f, (int) c.envelope), c.atQuarter, 1.0e-6f);
        EXPECT_NEAR (grainEnvelopeGain (0.75f, (int) c.envelope), c.atQuarter, 1.0e-6f);

        auto cloud = cloudOver (TestSignals::dc (1, 48000));
        cloud->setEnvelope ((int) c.envelope);
        // One start a second puts the next grain at sample 48000, so the 3000 samples rendered
        // hold a single grain.
        cloud->setSpeed (1.0f);
        const auto output = renderCloud (*cloud, 3000);
        EXPECT_NEAR (amplitude (output, length / 4), grainLevel * c.atQuarter, 1.0e-5) << (int) c.envelope;
        EXPECT_NEAR (amplitude (output, length / 2), grainLevel, 1.0e-5) << (int) c.envelope;
        // The first sample after the grain must be exactly zero, even for the rectangular shape,
        // which has no fade of its own.
        EXPECT_EQ (amplitude (output, length), 0.0);
    }
    EXPECT_NEAR (grainEnvelopeGain (0.25f, 9), 0.5f, 1.0e-6f) << "unknown envelopes are Hann";
}

TEST (GranularProcessor, DensityLimitsTheGrainsThatSoundAtOnce)
{
    // 100 starts a second and 50 ms grains would overlap five deep; density 1
    // lets the next grain start only when the last has ended.
    auto cloud = cloudOver (TestSignals::dc (1, 48000));
    // A rectangular envelope makes the handover visible: a gap between two grains would drop the
    // amplitude to zero, and an overlap would raise it.
    cloud->setEnvelope ((int) GrainEnvelope::Rectangular);
    cloud->setSpeed (100.0f);
    cloud->setDensity (1);
    const auto single = renderCloud (*cloud, 48000);
    for (int i = 0; i < single.getNumSamples(); ++i)
        ASSERT_NEAR (amplitude (single, i), grainLevel, 1.0e-6) << "sample " << i;

    cloud->setDensity (2);
    // Clears the grains and schedule of the first render, so that the two-deep cloud starts
    // afresh.
    cloud->reset();
    const auto twoDeep = renderCloud (*cloud, 48000);
    // A lone grain cannot exceed the grain level on either channel, so a higher peak proves that
    // two overlap.
    EXPECT_GT (SignalMeasure::peakOfAllChannels (twoDeep), grainLevel * 1.05);

    // Lowering the density silences the grains beyond it at the next block.
    cloud->setDensity (8);
    cloud->setGrainSize (500.0f);
    cloud->reset();
    // At 100 starts a second a grain begins every 480 samples, so this renders exactly eight
    // starts, at 0 to 3360. Each lasts 24000 samples, so none has ended yet.
    renderCloud (*cloud, 8 * 480);
    EXPECT_EQ (cloud->getActiveGrains().size(), 8u);
    cloud->setDensity (2);
    // One sample is enough, because the new limit is applied when a block begins and not when
    // grains run out.
    renderCloud (*cloud, 1);
    EXPECT_EQ (cloud->getActiveGrains().size(), 2u);
}

TEST (GranularProcessor, SourceRecordedAtAnotherRatePlaysAtItsOwnPitch)
{
    // A ramp source: the value read tells the read position. Over 2000 output
    // samples a 44.1 kHz source advances 2000 x 44100 / 48000 = 1837 samples.
    struct Case
    {
        double sourceRate;
        float pitch;
        int advance;
    };
    const int n = 100000;
    // The expected advances are cut to whole samples: 1837.5 becomes 1837 and, at half pitch,
    // 918.75 becomes 918. A 96 kHz source moves two samples per output sample, hence 4000.
    for (const auto& c :
         { Case{ 48000.0, 1.0f, 2000 }, Case{ 44100.0, 1.0f, 1837 }, Case{ 96000.0, 1.0f, 4000 }, Case{ 44100.0, 0.5f, 918 } })
    {
        auto cloud = cloudOver (TestSignals::ramp (1, n), c.sourceRate);
        cloud->setEnvelope ((int) GrainEnvelope::Rectangular);
        // Without spread the grain starts exactly at the position, sample 25000, so even an
        // advance of 4000 stays clear of the ramp's end, where wrapping would spoil the
        // difference.
        cloud->setSpread (0.0f);
        cloud->setPosition (0.25f);
        cloud->setPitch (c.pitch);
        // Samples 0 and 2000 must lie in the same grain, and the default 2400-sample grain covers
        // both.
        const auto output = renderCloud (*cloud, 2001);
        // Dividing by the grain level recovers the source value, and multiplying by n turns the
        // ramp's 0 to 1 scale into samples.
        const double advanced = (amplitude (output, 2000) - amplitude (output, 0)) / grainLevel * n;
        EXPECT_NEAR (advanced, c.advance, 0.6) << c.sourceRate << " pitch " << c.pitch;
    }
}

TEST (GranularProcessor, ReadsWholeSamplesFarIntoALongSource)
{
    // Beyond 2^24 samples (about 6 minutes at 44.1 kHz) a float position can
    // only name every second sample. An alternating source shows a skipped or
    // repeated sample as two equal signs in a row.
    const int n = (1 << 24) + 48000;
    juce::AudioBuffer<float> source (1, n);
    float* samples = source.getWritePointer (0);
    for (int i = 0; i < n; ++i)
        samples[i] = (i & 1) != 0 ? -1.0f : 1.0f;

    // Moved rather than copied, as the source takes about 67 MB. The samples pointer must not be
    // used after this.
    auto cloud = cloudOver (std::move (source));
    cloud->setEnvelope ((int) GrainEnvelope::Rectangular);
    cloud->setSpread (0.0f);
    // The fraction is worked out in double and rounded to float only at the end. Near 1 a float
    // step is about one sample of this source, so the grain may start a sample off; that does no
    // harm, since only the alternation is checked.
    cloud->setPosition ((float) ((double) ((1 << 24) + 1001) / n));
    const auto output = renderCloud (*cloud, 2400);
    for (int i = 1; i < 2400; ++i)
    {
        // Adding both channels keeps the sign of the source even when the grain is panned fully to
        // one side.
        const float before = output.getSample (0, i - 1) + output.getSample (1, i - 1);
        const float now = output.getSample (0, i) + output.getSample (1, i);
        // The product is negative only for opposite signs, so a silent sample fails as well.
        ASSERT_LT (before * now, 0.0f) << "sample " << i;
    }
}

TEST (GranularProcessor, GrainStartsSpreadAroundThePositionAndWrap)
{
    auto cloud = cloudOver (TestSignals::dc (1, 10000));
    cloud->setPosition (0.0f);
    cloud->setSpread (0.1f);
    cloud->setSpeed (100.0f);
    cloud->setDensity (64);
    cloud->setGrainSize (500.0f);
    // Half a second holds 50 starts, and each grain lasts 500 ms, so nearly all of them are still
    // active when the list is read.
    renderCloud (*cloud, 48000 / 2);

    const auto grains = cloud->getActiveGrains();
    ASSERT_GT (grains.size(), 40u);
    int beforeTheBeginning = 0;
    for (const auto& grain : grains)
    {
        // Starts lie within 0.1 of position 0, and those that fall below it wrap to the end of the
        // source: -0.05 becomes 0.95.
        EXPECT_TRUE (grain.start <= 0.1f || grain.start >= 0.9f) << grain.start;
        EXPECT_GE (grain.start, 0.0f);
        // The range excludes 1, which would point just past the last sample.
        EXPECT_LT (grain.start, 1.0f);
        EXPECT_NEAR (grain.gainLeft * grain.gainLeft + grain.gainRight * grain.gainRight, 1.0f, 1.0e-5f);
        EXPECT_GE (grain.progress, 0.0f);
        EXPECT_LT (grain.progress, 1.0f);
        beforeTheBeginning += grain.start >= 0.9f ? 1 : 0;
    }
    // Together with the next check, this demands starts on both sides of the position, so a spread
    // that only went forward would fail.
    EXPECT_GT (beforeTheBeginning, 0);
    EXPECT_LT (beforeTheBeginning, (int) grains.size());
    EXPECT_EQ (cloud->getPlayhead(), 0.0f);
}

TEST (GranularProcessor, SettersKeepValuesInRange)
{
    GranularProcessor cloud (nullptr);
    struct Case
    {
        std::function<void()> set;
        std::function<float()> stored;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The order of the cases matters. NaN and infinity are ignored and leave the value stored
    // before, so grain size stays at the 500 set one case earlier and speed at 0.1, while the
    // spread keeps its default of 0.1. Finite values are clamped to the nearest limit: envelope 7
    // becomes 3 and -1 becomes 0.
    const Case cases[] = {
        { [&] { cloud.setGrainSize (0.2f); }, [&] { return cloud.getGrainSize(); }, 1.0f },
        { [&] { cloud.setGrainSize (900.0f); }, [&] { return cloud.getGrainSize(); }, 500.0f },
        { [&] { cloud.setGrainSize (nan); }, [&] { return cloud.getGrainSize(); }, 500.0f },
        { [&] { cloud.setDensity (0); }, [&] { return (float) cloud.getDensity(); }, 1.0f },
        { [&] { cloud.setDensity (100); }, [&] { return (float) cloud.getDensity(); }, 64.0f },
        { [&] { cloud.setSpeed (0.05f); }, [&] { return cloud.getSpeed(); }, 0.1f },
        { [&] { cloud.setSpeed (std::numeric_limits<float>::infinity()); }, [&] { return cloud.getSpeed(); }, 0.1f },
        { [&] { cloud.setPitch (10.0f); }, [&] { return cloud.getPitch(); }, 4.0f },
        { [&] { cloud.setPosition (-0.5f); }, [&] { return cloud.getPosition(); }, 0.0f },
        { [&] { cloud.setSpread (nan); }, [&] { return cloud.getSpread(); }, 0.1f },
        { [&] { cloud.setEnvelope (7); }, [&] { return (float) cloud.getEnvelope(); }, 3.0f },
        { [&] { cloud.setEnvelope (-1); }, [&] { return (float) cloud.getEnvelope(); }, 0.0f },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        cases[i].set();
        EXPECT_EQ (cases[i].stored(), cases[i].expected) << "case " << i;
    }
}

TEST (GranularProcessor, ShortestGrainsAndSilentStates)
{
    // 1 ms at 44.1 kHz is 44 samples.
    auto cloud = std::make_unique<GranularProcessor> (nullptr);
    // Set up by hand because cloudOver always prepares for 48 kHz.
    cloud->setSource (TestSignals::dc (1, 1000), 44100.0);
    cloud->setGrainSize (1.0f);
    cloud->setEnvelope ((int) GrainEnvelope::Rectangular);
    cloud->prepareToPlay (44100.0, 512);
    cloud->start();
    const auto output = renderCloud (*cloud, 1000);
    // Counts from the first to the last sounding sample inclusive, hence the + 1. This needs the
    // rectangular envelope, as a fade could reach zero at the edges and shorten the count.
    EXPECT_EQ (SignalMeasure::lastAbove (output, 0, 0.0f) - SignalMeasure::firstAbove (output, 0, 0.0f) + 1, 44);

    // Stopped: silent, and the grains wait for the next start.
    cloud->setGrainSize (500.0f);
    cloud->reset();
    // Plays just the first 100 samples of a 500 ms grain, so it is still unfinished when the cloud
    // stops.
    renderCloud (*cloud, 100);
    cloud->stop();
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (renderCloud (*cloud, 512)), 0.0);
    EXPECT_EQ (cloud->getActiveGrains().size(), 1u);
    cloud->start();
    // The waiting grain resumes at once, so 16 samples are enough to hear it.
    EXPECT_GT (SignalMeasure::peakOfAllChannels (renderCloud (*cloud, 16)), 0.0);

    // Unusable device settings, no source, or a new source: silent.
    for (auto bad : { std::pair<double, int>{ 0.0, 512 }, { 48000.0, 0 } })
    {
        cloud->prepareToPlay (bad.first, bad.second);
        cloud->start();
        EXPECT_EQ (SignalMeasure::peakOfAllChannels (renderCloud (*cloud, 1000)), 0.0);
    }
    GranularProcessor empty (nullptr);
    empty.prepareToPlay (48000.0, 512);
    empty.start();
    EXPECT_FALSE (empty.isPlaying());
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (renderCloud (empty, 1000)), 0.0);

    cloud->prepareToPlay (48000.0, 512);
    cloud->start();
    // Replacing the source while playing stops the cloud, and its new length and waveform can be
    // read straight away without another prepareToPlay.
    cloud->setSource (TestSignals::dc (2, 300, 0.5f), 48000.0);
    EXPECT_FALSE (cloud->isPlaying());
    EXPECT_EQ (cloud->getSourceLength(), 300);
    // The display waveform has 256 points even though the source has just 300 samples.
    ASSERT_EQ (cloud->getWaveform().size(), 256u);
    EXPECT_FLOAT_EQ (cloud->getWaveform()[0], 0.5f);
}

TEST (GranularProcessor, RenderingADenseCloudDoesNotAllocate)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();
    auto cloud = cloudOver (TestSignals::noise (1, 48000));
    cloud->setDensity (64);
    cloud->setSpeed (100.0f);
    cloud->setGrainSize (500.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    AllocationCounter counter;
    // 100 blocks are 51200 samples, more than two grain lengths, so the count covers grains
    // starting and ending while about 50 sound at once.
    for (int block = 0; block < 100; ++block)
        cloud->processBlock (buffer, midi);
    EXPECT_EQ (counter.getCount(), 0);
    EXPECT_GT (SignalMeasure::rms (buffer, 0), 0.0);
}

TEST (GranularDisplayConcurrency, DisplayReadsConsistentGrainsWhileTheAudioThreadRenders)
{
    auto cloud = cloudOver (TestSignals::noise (1, 48000), cloudDeviceRate, 64);
    cloud->setDensity (64);
    cloud->setSpeed (100.0f);
    // Short grains turn over quickly: each lasts 960 samples and a new one starts every 480, so
    // about 400 start during the run and the reader often meets slots being reused.
    cloud->setGrainSize (20.0f);

    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            for (int block = 0; block < 3000; ++block)
                cloud->processBlock (buffer, midi);
            // Set after the last block, so the reader keeps overlapping with rendering until the
            // end.
            done = true;
        });

    // At least one read, however fast the audio thread finishes.
    int reads = 0;
    do
    {
        for (const auto& grain : cloud->getActiveGrains())
        {
            // Start, progress and both gains come from one grain at one moment.
            ASSERT_NEAR (grain.gainLeft * grain.gainLeft + grain.gainRight * grain.gainRight, 1.0f, 1.0e-5f);
            // A read that mixed two grains would most likely break the equal-power sum above;
            // these ranges catch a position or progress seen before it was wrapped or retired.
            ASSERT_GE (grain.progress, 0.0f);
            ASSERT_LT (grain.progress, 1.0f);
            ASSERT_GE (grain.start, 0.0f);
            ASSERT_LT (grain.start, 1.0f);
        }
        ++reads;
    } while (!done.load());
    // The thread uses the cloud and the flag by reference, so it has to finish before they go out
    // of scope.
    audio.join();
    EXPECT_GT (reads, 0);
}

TEST (GranularProcessor, LoadsItsSourceFromAFileAsTheMeanOfItsChannels)
{
    TempFolder folder;
    const auto file = folder / "pad.wav";
    auto stereo = TestSignals::dc (2, 2000, 0.6f);
    // Silences the right channel, so the mean is (0.6 + 0) / 2 = 0.3. Taking one channel alone
    // would give 0.6 or 0, and a plain sum 0.6.
    stereo.applyGain (1, 0, 2000, 0.0f);
    ASSERT_TRUE (TestSignals::writeWav (file, stereo, 48000.0));

    GranularProcessor cloud (nullptr);
    ASSERT_TRUE (cloud.loadFile (file));
    EXPECT_EQ (cloud.getSourceLength(), 2000);
    EXPECT_NEAR (cloud.getWaveform()[10], 0.3f, 1.0e-6f);

    // A failed load also drops the source loaded before, so the cloud ends up empty instead of
    // keeping the old sound.
    EXPECT_FALSE (cloud.loadFile (folder / "missing.wav"));
    EXPECT_FALSE (cloud.hasSource());
    EXPECT_TRUE (cloud.getWaveform().empty());
}
