/*
 * Checks the wave looper by rendering it offline and comparing the output with the samples of the
 * file it was given. Many files are ramps, where the output value tells which file sample was
 * read, so position, direction and wrapping can be checked exactly. The Looper helper owns a
 * processor and its snapshot: a test sets rate and bounds, calls play, then render prepares and
 * runs the processor, while renderMore goes on without preparing again.
 */
#include "audio/processors/WaveLooperProcessor.h"
#include "support/AllocationCounter.h"
#include "support/NonFiniteValues.h"
#include "support/OfflineRender.h"
#include "support/SignalMeasure.h"
#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// A looper for one object, loaded with a copy of a signal.
struct Looper
{
    // Declared before the processor, which holds on to its address: members are destroyed in
    // reverse order, so the snapshot outlives the processor.
    ObjectSnapshot snapshot;
    std::unique_ptr<WaveLooperProcessor> processor = std::make_unique<WaveLooperProcessor> (&snapshot);

    explicit Looper (const juce::AudioBuffer<float>& file, double fileRate = 48000.0)
    {
        // setBuffer takes over the storage it is given, so a copy is handed over and the test
        // keeps its file for comparison.
        juce::AudioBuffer<float> copy (file);
        processor->setBuffer (std::move (copy), fileRate);
    }

    // Lets looper->play() reach the processor, while looper.render() stays with the helper.
    WaveLooperProcessor* operator->() { return processor.get(); }

    // Prepares the processor for the given device settings before rendering; a play() called
    // earlier remains in force.
    juce::AudioBuffer<float> render (int numSamples, double deviceRate = 48000.0, int blockSize = 512)
    {
        return OfflineRender::renderProcessor (*processor, deviceRate, blockSize, numSamples);
    }

    // Renders more of an already prepared looper.
    juce::AudioBuffer<float> renderMore (int numSamples, int blockSize = 512)
    {
        juce::MidiBuffer midi;
        return OfflineRender::renderInBlocks (
            2, numSamples, blockSize, [&] (juce::AudioBuffer<float>& block, int) { processor->processBlock (block, midi); });
    }
};

// Every sample of a ramp differs, so the sample that was played shows which
// file sample it came from.
float fileSample (const juce::AudioBuffer<float>& file, int index) { return file.getSample (0, index); }
} // namespace

TEST (WaveLooper, RendersStereoWithNoInput)
{
    ObjectSnapshot snapshot;
    WaveLooperProcessor looper (&snapshot);
    EXPECT_EQ (looper.getTotalNumInputChannels(), 0);
    EXPECT_EQ (looper.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (looper.getName(), "WaveLooperProcessor");
    // A looper holds no audio until a buffer or file is loaded.
    EXPECT_FALSE (looper.hasAudio());
}

TEST (WaveLooper, PlaysTheFileSampleForSampleAtEqualRates)
{
    const auto file = TestSignals::ramp (1, 5000);
    // The file and device rates match, so each position falls on a whole sample and exact
    // comparison holds at every block size. A mono file must reach both outputs.
    for (const int blockSize : OfflineRender::blockSizes())
    {
        Looper looper (file);
        looper->play();
        const auto output = looper.render (5000, 48000.0, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 5000; ++i)
                ASSERT_EQ (output.getSample (channel, i), fileSample (file, i))
                    << "channel " << channel << ", sample " << i << ", block size " << blockSize;
    }
}

// The first file channel goes left and the second goes right without mixing; a third channel is
// dropped.
TEST (WaveLooper, FileChannelsMapOntoTheStereoOutput)
{
    juce::AudioBuffer<float> file (3, 1000);
    file.copyFrom (0, 0, TestSignals::ramp (1, 1000), 0, 0, 1000);
    file.copyFrom (1, 0, TestSignals::dc (1, 1000, -0.5f), 0, 0, 1000);
    file.copyFrom (2, 0, TestSignals::dc (1, 1000, 0.9f), 0, 0, 1000);

    Looper looper (file);
    looper->play();
    const auto output = looper.render (1000);
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ (output.getSample (0, i), file.getSample (0, i));
        ASSERT_EQ (output.getSample (1, i), -0.5f) << "the third file channel is not heard";
    }
}

TEST (WaveLooper, LoopRegionRepeatsInsideItsBounds)
{
    // 4001 samples: the 0.25 and 0.75 points are samples 1000 and 3000.
    const auto file = TestSignals::ramp (1, 4001);
    struct Case
    {
        double start;
        double end;
    };
    // The second case stores the bounds in reverse, which must play the same region from a
    // different first sample.
    for (const auto& c : { Case{ 0.25, 0.75 }, Case{ 0.75, 0.25 } })
    {
        Looper looper (file);
        looper->setLoopStart (c.start);
        looper->setLoopEnd (c.end);
        looper->play();
        const auto output = looper.render (9000);

        // Bounds are ordered for playback; playing starts at the stored loop
        // start, and from then on the loop runs over samples 1000..3000, each
        // once per round.
        const int first = (int) (4000 * c.start);
        ASSERT_EQ (output.getSample (0, 0), fileSample (file, first));
        for (int i = 1; i < 9000; ++i)
        {
            // The region includes both ends, so a round has 2001 samples. Starting at 1000, i =
            // 2000 gives 3000 and i = 2001 gives 1000 again; starting at 3000, i = 1 already wraps
            // to 1000.
            const int expected = 1000 + ((first - 1000) + i) % 2001;
            ASSERT_EQ (output.getSample (0, i), fileSample (file, expected)) << "sample " << i;
        }
        // The display still reports the bounds as stored.
        EXPECT_EQ (looper->getLoopStart(), c.start);
        // Ordering is done for playback only, so a reversed pair must come back unchanged.
        EXPECT_EQ (looper->getLoopEnd(), c.end);
    }
}

// A file that loops seamlessly (a whole number of cycles) sounds as one
// endless tone: no sample of the region is skipped or repeated at the wrap,
// whatever the rate or direction.
TEST (WaveLooper, ASeamlessFileLoopsWithoutATick)
{
    // 480 whole cycles of 480 Hz in one second.
    const double rate = 48000.0;
    const auto file = TestSignals::sine (1, 48000, 480.0, rate, 0.5f);

    // At 0.5 the position also stops at 47999.5, between the last sample and the first, so
    // interpolation has to reach across the wrap. At -2.0 the render passes through the file eight
    // times.
    for (const double playbackRate : { 1.0, -1.0, 0.5, 1.5, -2.0 })
    {
        Looper looper (file);
        looper->setRate (playbackRate);
        looper->play();
        const auto output = looper.render (4 * 48000);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LT (SignalMeasure::artefactLevel (output, channel, 4000.0, rate, 4800), -70.0) << "rate " << playbackRate;
    }

    // At the file's rate the loop is the file, sample for sample, again and again.
    Looper looper (file);
    looper->play();
    const auto output = looper.render (3 * 48000 + 100);
    // The index returns to 0 after 48000 samples, so a round that was one sample too long or too
    // short would shift every later comparison.
    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), fileSample (file, i % 48000)) << "sample " << i;
}

TEST (WaveLooper, RateChangesSpeedAndDirection)
{
    const auto file = TestSignals::ramp (1, 3000);

    Looper twice (file);
    twice->setLooping (false);
    twice->setRate (2.0);
    twice->play();
    auto output = twice.render (2000);
    // Every second sample is read, 0, 2, 4 up to 2998, so 3000 file samples last 1500 output
    // samples.
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ (output.getSample (0, i), fileSample (file, 2 * i)) << "sample " << i;
    EXPECT_EQ (SignalMeasure::peak (output, 0, 1500), 0.0) << "a single play ends at the end of the file";
    EXPECT_FALSE (twice->isPlaying());

    Looper backwards (file);
    backwards->setLooping (false);
    backwards->setRate (-1.0);
    backwards->play();
    output = backwards.render (3500);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (output.getSample (0, i), fileSample (file, 2999 - i)) << "sample " << i;
    EXPECT_EQ (SignalMeasure::peak (output, 0, 3000), 0.0);
    EXPECT_FALSE (backwards->isPlaying());

    Looper halfSpeed (file);
    halfSpeed->setRate (0.5);
    halfSpeed->play();
    output = halfSpeed.render (100);
    // Output sample 21 lies at position 10.5, halfway between file samples 10 and 11, so it is
    // their mean.
    EXPECT_FLOAT_EQ (output.getSample (0, 21), 0.5f * (fileSample (file, 10) + fileSample (file, 11)))
        << "between two file samples the output is interpolated";
}

TEST (WaveLooper, BackwardsLoopStartsAtTheFileEndThenWrapsIntoTheRegion)
{
    const auto file = TestSignals::ramp (1, 4001);
    Looper looper (file);
    // A negative rate starts at the end of the file, here sample 4000, and not at either loop
    // bound.
    looper->setRate (-1.0);
    looper->setLoopStart (0.25);
    looper->setLoopEnd (0.5);
    looper->play();
    const auto output = looper.render (10);
    EXPECT_EQ (output.getSample (0, 0), fileSample (file, 4000));
    // Sample 3999 lies past the region's end (2000): it wraps back by whole
    // loop lengths (1001 samples, 1000 to 2000).
    EXPECT_EQ (output.getSample (0, 1), fileSample (file, 1997));
    // 3999 - 2 x 1001 = 1997 was the first sample inside the region; from there play simply steps
    // down by one.
    EXPECT_EQ (output.getSample (0, 2), fileSample (file, 1996));
}

TEST (WaveLooper, NearZeroRateIsSilentAndHoldsThePosition)
{
    const auto file = TestSignals::ramp (1, 5000);
    for (const double rate : { 0.0005, -0.0005, 0.0 })
    {
        Looper looper (file);
        looper->play();
        looper.render (100);
        // Set after 100 samples have played, so there is a position to hold that is not the start.
        looper->setRate (rate);
        const auto silent = looper.renderMore (1000);
        EXPECT_EQ (SignalMeasure::peakOfAllChannels (silent), 0.0) << rate;
        // Silence at a tiny rate is a pause in movement, not a stop.
        EXPECT_TRUE (looper->isPlaying());

        looper->setRate (1.0);
        const auto resumed = looper.renderMore (10);
        // At 0.0005 a moving position would drift by half a sample in 1000 and come back
        // interpolated, so exact equality shows that it was held still.
        EXPECT_EQ (resumed.getSample (0, 0), fileSample (file, 100)) << "resumes where it was, rate " << rate;
    }
}

TEST (WaveLooper, SinglePlayFromTheLoopStartRunsToTheFileEnd)
{
    const auto file = TestSignals::ramp (1, 2001);
    for (const int blockSize : OfflineRender::blockSizes())
    {
        Looper looper (file);
        looper->setLooping (false);
        // Samples 1000 and 1500 of 2001. A single play takes only its starting point from these
        // bounds and ignores the end.
        looper->setLoopStart (0.5);
        looper->setLoopEnd (0.75);
        looper->play();
        const auto output = looper.render (1500, 48000.0, blockSize);

        for (int i = 0; i <= 1000; ++i)
            ASSERT_EQ (output.getSample (0, i), fileSample (file, 1000 + i)) << "sample " << i << ", block " << blockSize;
        // The ramp is highest at its last sample, so the peak shows that the end was reached and
        // that nothing louder followed.
        EXPECT_EQ (SignalMeasure::peakOfAllChannels (output), fileSample (file, 2000)) << "nothing after the end sounds";
        // Samples 1000 to 2000 make 1001 output samples, the last of them at index 1000.
        EXPECT_EQ (SignalMeasure::lastAbove (output, 0, 0.0f), 1000);
        EXPECT_FALSE (looper->isPlaying());
        EXPECT_EQ (looper->getPlayheadFraction(), 1.0f);
    }
}

TEST (WaveLooper, FileAtAnotherRateKeepsItsPitch)
{
    const auto file = TestSignals::sine (1, 44100, 1000.0, 44100.0, 0.8f);
    for (const double deviceRate : OfflineRender::sampleRates())
    {
        Looper looper (file, 44100.0);
        looper->play();
        // Half a second is less than the one-second file, so no wrap disturbs the measured tone.
        const auto output = looper.render ((int) deviceRate / 2, deviceRate);
        EXPECT_NEAR (SignalMeasure::toneLevel (output, 0, 1000.0, deviceRate), 0.8, 0.01) << deviceRate;
        // Reading one file sample per device sample would shift the tone, to about 1088 Hz on a 48
        // kHz device. The extra 50 Hz keeps the measured frequency away from 1000 Hz when the
        // device also runs at 44.1 kHz.
        EXPECT_LT (SignalMeasure::toneLevel (output, 0, 1000.0 * deviceRate / 44100.0 + 50.0, deviceRate), 0.05) << deviceRate;
    }
}

TEST (WaveLooper, OutputDoesNotDependOnBlockSize)
{
    const auto file = TestSignals::noise (2, 30000, 0.7f);
    juce::AudioBuffer<float> reference;
    for (const int blockSize : OfflineRender::blockSizes())
    {
        Looper looper (file, 44100.0);
        // Together with the file rate this moves about -0.67 file samples per output sample, so
        // nearly every output is interpolated.
        looper->setRate (-0.73);
        looper->setLoopStart (0.6);
        // Reversed bounds and a start at the file end add the jump into the region, and 40000
        // samples are enough for a further wrap.
        looper->setLoopEnd (0.1);
        looper->play();
        const auto output = looper.render (40000, 48000.0, blockSize);
        // The first block size provides the reference and the others are compared with it; the
        // difference must be exactly 0, as a position that depended on the block size would show
        // up here.
        if (reference.getNumSamples() == 0)
            reference = output;
        EXPECT_EQ (SignalMeasure::maxDifference (output, reference), 0.0) << "block size " << blockSize;
    }
}

// Equal loop bounds make a loop shorter than one sample: playback then loops
// the whole file rather than running off its end and holding the last sample.
TEST (WaveLooper, LoopShorterThanOneSampleLoopsTheWholeFile)
{
    const auto file = TestSignals::ramp (1, 1001);
    for (const double rate : { 1.0, 1.5, -1.0 })
    {
        Looper looper (file);
        looper->setLoopStart (0.5);
        looper->setLoopEnd (0.5);
        looper->setRate (rate);
        looper->play();
        const auto output = looper.render (5000);

        int longestHold = 0, hold = 0;
        for (int i = 1; i < output.getNumSamples(); ++i)
        {
            // Counts how many samples in a row repeat the one before. Neighbouring ramp samples
            // differ, so a long run means that the position is stuck.
            hold = output.getSample (0, i) == output.getSample (0, i - 1) ? hold + 1 : 0;
            longestHold = std::max (longestHold, hold);
        }
        // One repeat is tolerated; holding the last sample would give thousands.
        EXPECT_LE (longestHold, 1) << "rate " << rate;
        // A ramp from 0 to 1 has an rms of about 0.577, so late in the render the level must still
        // be that of a sounding file.
        EXPECT_GT (SignalMeasure::rms (output, 0, 4000), 0.4) << "rate " << rate;
        EXPECT_GE (looper->getPlaybackPosition(), 0.0);
        // The position stays below the file length of 1001 even just after a step across the end.
        EXPECT_LT (looper->getPlaybackPosition(), 1001.0);
    }
}

TEST (WaveLooper, SettersClampAndIgnoreNonNumbers)
{
    ObjectSnapshot snapshot;
    WaveLooperProcessor looper (&snapshot);

    looper.setRate (3.0);
    EXPECT_EQ (looper.getRate(), 2.0);
    looper.setRate (-3.0);
    EXPECT_EQ (looper.getRate(), -2.0);
    looper.setRate (0.5);
    looper.setRate (notANumber);
    // Infinity is ignored like NaN, not clamped to 2.0 as a large finite rate would be.
    looper.setRate (infinity);
    EXPECT_EQ (looper.getRate(), 0.5);

    looper.setLoopStart (-0.2);
    EXPECT_EQ (looper.getLoopStart(), 0.0);
    looper.setLoopEnd (1.5);
    EXPECT_EQ (looper.getLoopEnd(), 1.0);
    looper.setLoopStart (0.3);
    looper.setLoopEnd (0.6);
    looper.setLoopStart (notANumber);
    looper.setLoopEnd (-infinity);
    // A value that is not finite leaves the stored bound alone, while finite ones outside 0 to 1
    // are clamped.
    EXPECT_EQ (looper.getLoopStart(), 0.3);
    EXPECT_EQ (looper.getLoopEnd(), 0.6);
}

TEST (WaveLooper, UnusableDeviceSettingsOrMissingAudioGiveSilence)
{
    const auto file = TestSignals::dc (1, 1000, 0.5f);
    struct Case
    {
        double rate;
        int blockSize;
    };
    for (const auto& c : { Case{ 0.0, 512 }, Case{ -48000.0, 512 }, Case{ notANumber, 512 }, Case{ 48000.0, 0 } })
    {
        Looper looper (file);
        // Playing is requested first, so the silence has to come from the unusable settings and
        // not from a looper that was never started.
        looper->play();
        looper->prepareToPlay (c.rate, c.blockSize);
        // renderMore is used because render would prepare the processor again.
        const auto output = looper.renderMore (600);
        EXPECT_EQ (SignalMeasure::peakOfAllChannels (output), 0.0) << c.rate << " Hz, block " << c.blockSize;
    }

    // A file with a broken rate plays at the device rate rather than freezing.
    Looper noRate (TestSignals::ramp (1, 1000), 0.0);
    noRate->play();
    const auto output = noRate.render (500);
    // One file sample per output sample: output 499 is file sample 499.
    EXPECT_EQ (output.getSample (0, 499), fileSample (TestSignals::ramp (1, 1000), 499));

    ObjectSnapshot snapshot;
    WaveLooperProcessor empty (&snapshot);
    empty.play();
    // Without audio, play does not start anything.
    EXPECT_FALSE (empty.isPlaying());
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (OfflineRender::renderProcessor (empty, 48000.0, 512, 1024)), 0.0);
}

TEST (WaveLooper, NewAudioStopsPlaybackAndRewinds)
{
    Looper looper (TestSignals::ramp (1, 1000));
    looper->play();
    looper.render (300);
    EXPECT_GT (looper->getPlayheadFraction(), 0.0f);

    // Replaces the audio while the looper is playing; the new file is a steady 0.25, so any
    // playback that went on would be heard.
    looper->setBuffer (TestSignals::dc (1, 500, 0.25f), 48000.0);
    EXPECT_FALSE (looper->isPlaying());
    EXPECT_EQ (looper->getPlayheadFraction(), 0.0f);
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (looper.renderMore (100)), 0.0);
}

TEST (WaveLooper, WaveformOverviewHas256PeaksCoveringTheFile)
{
    // Short file: each bin covers 0 or 1 samples; empty bins show 0.
    juce::AudioBuffer<float> file (2, 100);
    for (int i = 0; i < 100; ++i)
    {
        // The first channel rises from 0.01 to 1.0, so each filled bin has its own value; the
        // second holds one negative peak at sample 50, which must win as 1.0.
        file.setSample (0, i, (i + 1) / 100.0f);
        file.setSample (1, i, i == 50 ? -1.0f : 0.0f);
    }
    Looper looper (file);
    const auto& waveform = looper->getWaveform();
    ASSERT_EQ (waveform.size(), 256u);
    for (int bin = 0; bin < 256; ++bin)
    {
        // Whole-number division spreads 100 samples over 256 bins: bin 0 runs from 0 to 0 and is
        // empty, bin 2 runs from 0 to 1 and holds sample 0, and bin 130 holds sample 50.
        const int from = bin * 100 / 256, to = (bin + 1) * 100 / 256;
        const float expected = to > from ? (from == 50 ? 1.0f : (from + 1) / 100.0f) : 0.0f;
        EXPECT_EQ (waveform[(size_t) bin], expected) << "bin " << bin;
    }

    // Long file: the peak of each 256th, over both channels.
    auto longFile = TestSignals::sine (2, 25600, 100.0, 48000.0, 0.3f);
    // Each bin covers 100 samples, so 25500 is the first sample of bin 255; the peak is on the
    // second channel and negative.
    longFile.setSample (1, 25500, -0.9f);
    Looper longLooper (longFile);
    EXPECT_FLOAT_EQ (longLooper->getWaveform()[255], 0.9f);
    // Bin 10 covers samples 1000 to 1099. A 100 Hz sine that starts at 0 has a crest at sample
    // 1080, inside that range.
    EXPECT_NEAR (longLooper->getWaveform()[10], 0.3f, 0.01f);

    Looper silent (juce::AudioBuffer<float> (1, 0));
    // A buffer without samples still gives 256 bins, all 0, unlike a failed load, which leaves the
    // overview empty.
    EXPECT_EQ (silent->getWaveform(), std::vector<float> (256, 0.0f));
    EXPECT_FALSE (silent->hasAudio());
}

TEST (WaveLooper, DecodesAndPlaysARealRecording)
{
    const auto speechFile = TestSignals::recordedSpeechFile();
    double fileRate = 0.0;
    const auto decoded = TestSignals::readAudioFile (speechFile, &fileRate);
    ASSERT_GT (decoded.getNumSamples(), 0);

    ObjectSnapshot snapshot;
    WaveLooperProcessor looper (&snapshot);
    ASSERT_TRUE (looper.loadFile (speechFile));
    EXPECT_TRUE (looper.hasAudio());
    ASSERT_EQ (looper.getWaveform().size(), 256u);
    // The highest overview peak must equal the peak of the separately decoded recording, so no
    // part of the file may be left out.
    EXPECT_NEAR (*std::max_element (looper.getWaveform().begin(), looper.getWaveform().end()), SignalMeasure::peak (decoded, 0),
                 1.0e-6);

    looper.setLooping (false);
    looper.play();
    const int length = decoded.getNumSamples();
    // The device runs at the file's own rate, so nothing is resampled and samples can be compared
    // exactly. The extra 1000 samples show that a single play ends in silence.
    const auto output = OfflineRender::renderProcessor (looper, fileRate, 480, length + 1000);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (output.getSample (channel, i), decoded.getSample (0, i)) << "sample " << i;
    EXPECT_EQ (SignalMeasure::peak (output, 0, length), 0.0);
    EXPECT_FALSE (looper.isPlaying());

    TempFolder folder;
    const auto notAudio = folder / "notes.wav";
    // Text under a .wav name: the content decides, and the failed load also removes the recording
    // loaded before.
    ASSERT_TRUE (notAudio.replaceWithText ("this is not a sound"));
    EXPECT_FALSE (looper.loadFile (notAudio));
    EXPECT_FALSE (looper.hasAudio());
    EXPECT_TRUE (looper.getWaveform().empty());
}

TEST (WaveLooper, SteadyPlaybackAllocatesNothing)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();
    Looper looper (TestSignals::noise (2, 48000), 44100.0);
    looper->setLoopStart (0.2);
    looper->setLoopEnd (0.3);
    // At this rate a block moves back by about 611 file samples, so 200 blocks wrap the
    // 4800-sample region about 25 times.
    looper->setRate (-1.3);
    looper->prepareToPlay (48000.0, 512);
    looper->play();

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // One block is rendered before counting, so the start at the file end and the first jump into
    // the region stay out of the measurement.
    looper->processBlock (block, midi);

    AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
        looper->processBlock (block, midi);
    EXPECT_EQ (counter.getCount(), 0);
}
