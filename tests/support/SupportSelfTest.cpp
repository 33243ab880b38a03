#include "support/AllocationCounter.h"
#include "support/OfflineRender.h"
#include "support/SignalMeasure.h"
#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

// The measuring kit is what every sound test trusts, so it is checked against known signals.

TEST (TestKit, ToneLevelFindsTheAmplitudeOfASineAndIgnoresOthers)
{
    const auto signal = TestSignals::sine (1, 48000, 1000.0, 48000.0, 0.5f);
    EXPECT_NEAR (SignalMeasure::toneLevel (signal, 0, 1000.0, 48000.0), 0.5, 1.0e-3);
    EXPECT_LT (SignalMeasure::toneLevel (signal, 0, 3000.0, 48000.0), 1.0e-3);
    EXPECT_NEAR (SignalMeasure::rms (signal, 0), 0.5 / std::sqrt (2.0), 1.0e-3);
}

// The artefact measures see a step in a tone, and where it falls, and stay
// far below it on the clean tone.
TEST (TestKit, ArtefactMeasuresFindAStepInATone)
{
    const double rate = 48000.0;
    auto tone = TestSignals::sine (1, 48000, 440.0, rate, 0.5f);
    const double clean = SignalMeasure::artefactLevel (tone, 0, 4000.0, rate, 4800);
    EXPECT_LT (clean, -90.0);

    // A jump of a tenth of the tone's level at the start of every 512-sample block.
    for (int i = 512; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, tone.getSample (0, i) + 0.05f * (float) ((i / 512) % 2));

    EXPECT_GT (SignalMeasure::artefactLevel (tone, 0, 4000.0, rate, 4800), -40.0);

    // Its energy lies on the block boundaries, not on those of another block size.
    const double onBoundaries = SignalMeasure::blockBoundaryLevel (tone, 0, 4000.0, rate, 512, 16, 4800);
    EXPECT_GT (onBoundaries, -40.0);
    EXPECT_GT (onBoundaries, SignalMeasure::blockBoundaryLevel (tone, 0, 4000.0, rate, 500, 16, 4800) + 10.0);
}

TEST (TestKit, RenderingInBlocksKeepsSamplesInPlaceForEveryBlockSize)
{
    const auto input = TestSignals::ramp (2, 5000);
    for (int blockSize : OfflineRender::blockSizes())
    {
        const auto output = OfflineRender::renderInBlocks (2, 5000, blockSize, [] (juce::AudioBuffer<float>&, int) {}, &input);
        EXPECT_EQ (SignalMeasure::maxDifference (input, output), 0.0) << "block size " << blockSize;
    }
}

TEST (TestKit, OnsetsAreFoundAfterSilence)
{
    juce::AudioBuffer<float> buffer (1, 1000);
    buffer.clear();
    buffer.setSample (0, 100, 1.0f);
    buffer.setSample (0, 101, 1.0f);
    buffer.setSample (0, 600, -1.0f);
    EXPECT_EQ (SignalMeasure::onsets (buffer, 0, 0.5f, 10), (std::vector<int> { 100, 600 }));
}

TEST (TestKit, WavFilesRoundTripAndTheRecordedFileIsReadable)
{
    TempFolder folder;
    const auto written = TestSignals::ramp (2, 1000);
    ASSERT_TRUE (TestSignals::writeWav (folder / "ramp.wav", written, 44100.0));
    double rate = 0.0;
    const auto read = TestSignals::readAudioFile (folder / "ramp.wav", &rate);
    EXPECT_EQ (rate, 44100.0);
    EXPECT_EQ (SignalMeasure::maxDifference (written, read), 0.0);

    const auto speech = TestSignals::readAudioFile (TestSignals::recordedSpeechFile(), &rate);
    EXPECT_GT (speech.getNumSamples(), 10000);
    EXPECT_GT (SignalMeasure::peak (speech, 0), 0.1);
}

TEST (TestKit, AllocationCounterSeesHeapAllocationsOnThisThread)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();
    AllocationCounter counter;
    EXPECT_EQ (counter.getCount(), 0);
    juce::HeapBlock<float> block (1000);
    std::vector<int> owned (100);
    juce::String text ("long enough to need the heap, whatever the small-string rules are");
    EXPECT_EQ (counter.getCount(), 3);
    EXPECT_EQ (owned.size() + (size_t) text.length() > 0, block != nullptr);
}
