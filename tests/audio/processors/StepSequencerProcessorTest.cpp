/*
 * Runs the step sequencer offline and reads its clock and voices from the rendered audio. The
 * sample is mostly a constant, so the output is the sum of the voice envelopes, and onset
 * positions, lengths and heights can be worked out by hand. Settings are made first, then play
 * prepares, starts and renders; keepPlaying goes on from there without a restart. At 48 kHz and
 * 120 BPM a step lasts 6000 samples, and the first trigger comes on a later step than 0 because
 * the clock advances before it triggers.
 */
#include "audio/processors/StepSequencerProcessor.h"
#include "model/ModelTypes.h"

#include "support/AllocationCounter.h"
#include "support/OfflineRender.h"
#include "support/SignalMeasure.h"
#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
// The constant value of the sample, so an envelope at full gain reads 0.5 in the output.
constexpr float level = 0.5f;

// A sequencer holding a steady sample (every frame 0.5), so its output is the
// sum of its voices' envelopes times 0.5.
std::unique_ptr<StepSequencerProcessor> steadySequencer (double sampleRate, int frames = 400000)
{
    // The default 400000 frames outlast the longest envelopes used with it, about 96000 frames at
    // 48 kHz, so a voice ends by its decay and not by the end of the sample.
    auto sequencer = std::make_unique<StepSequencerProcessor> (nullptr);
    sequencer->setSample (TestSignals::dc (1, frames, level), sampleRate);
    return sequencer;
}

juce::AudioBuffer<float> play (StepSequencerProcessor& sequencer, double sampleRate, int numSamples, int blockSize = 512)
{
    // Preparing comes before starting. With numSamples 0 this only prepares and starts, which
    // leaves the first sample for the caller to render.
    sequencer.prepareToPlay (sampleRate, blockSize);
    sequencer.start();
    juce::MidiBuffer midi;
    return OfflineRender::renderInBlocks (2, numSamples, blockSize,
                                          [&] (juce::AudioBuffer<float>& block, int) { sequencer.processBlock (block, midi); });
}

juce::AudioBuffer<float> keepPlaying (StepSequencerProcessor& sequencer, int numSamples, int blockSize = 512)
{
    // Neither prepares nor starts, so the clock count, the current step and sounding voices carry
    // over from the last render.
    juce::MidiBuffer midi;
    return OfflineRender::renderInBlocks (2, numSamples, blockSize,
                                          [&] (juce::AudioBuffer<float>& block, int) { sequencer.processBlock (block, midi); });
}

// The steps the clock walks: renders one step period at a time and reads the current step.
std::vector<int> walk (StepSequencerProcessor& sequencer, int stepLength, int periods)
{
    std::vector<int> steps;
    // The step changes on the first sample of a period: at 6000 samples a step, samples 0 to 5999
    // belong to step 0 and sample 6000 moves on. Each later render therefore begins with exactly
    // one advance.
    keepPlaying (sequencer, stepLength, stepLength); // the first period stays on step 0
    for (int p = 0; p < periods; ++p)
    {
        keepPlaying (sequencer, stepLength, stepLength);
        steps.push_back (sequencer.getCurrentStep());
    }
    return steps;
}

// Gain of a voice of the given age, all in samples: a straight rise from 0 to 1, then a straight
// fall to 0. With 48 and 96000, age 24 gives 0.5, age 48 gives 1.0, and age 96048 or later gives
// 0.
double envelope (double age, double attackLength, double decayLength)
{
    if (age < attackLength)
        return age / attackLength;
    return decayLength > age - attackLength ? 1.0 - (age - attackLength) / decayLength : 0.0;
}
} // namespace

TEST (StepSequencerProcessor, DefaultPatternSoundsEveryFourthStepOfASixteenthNoteClock)
{
    struct Case
    {
        double rate;
        int stepLength; // a sixteenth note at 120 BPM
    };
    // At 44.1 kHz a sixteenth is 5512.5 samples; the clock uses 5512 for every step, so the half
    // samples are dropped and not carried over.
    for (const auto& c : { Case{ 44100.0, 5512 }, Case{ 48000.0, 6000 }, Case{ 96000.0, 12000 } })
    {
        // A block size of 1 puts each trigger at the start of a block, while 333 and 512 make
        // triggers fall inside blocks; the onsets must not move.
        for (int blockSize : { 1, 333, 512 })
        {
            auto sequencer = steadySequencer (c.rate);
            // Seventeen periods include the trigger at 16 steps and stop before the one at 20.
            const auto output = play (*sequencer, c.rate, 17 * c.stepLength, blockSize);

            // Steps 0 and 4 are on; the clock advances before it triggers, so the
            // first envelope starts on step 4, then step 0, 4, 0... Each envelope
            // starts at gain 0, so the first sound is one sample later.
            const std::vector<int> expected{ 4 * c.stepLength + 1, 8 * c.stepLength + 1, 12 * c.stepLength + 1,
                                             16 * c.stepLength + 1 };
            EXPECT_EQ (SignalMeasure::onsets (output, 0, 0.0f, 100), expected) << c.rate << " block " << blockSize;
            EXPECT_EQ (SignalMeasure::channelDifference (output), 0.0);
        }
    }
}

TEST (StepSequencerProcessor, AttackAndDecayShapeEachVoice)
{
    struct Case
    {
        double attack, decay;
    };
    const double rate = 48000.0;
    const int trigger = 4 * 6000;
    for (const auto& c : { Case{ 0.01, 0.1 }, Case{ 0.05, 0.2 }, Case{ 0.001, 0.001 }, Case{ 0.2, 0.03 } })
    {
        auto sequencer = steadySequencer (rate);
        sequencer->setAttack (c.attack);
        sequencer->setDecay (c.decay);
        // The next trigger would come at sample 48000, just past the end, so a single voice is
        // heard. The longest envelope here, 0.05 s plus 0.2 s, takes 12000 samples and fits.
        const auto output = play (*sequencer, rate, trigger + 24000);

        const int attackLength = (int) std::lround (c.attack * rate);
        const int decayLength = (int) std::lround (c.decay * rate);
        EXPECT_EQ (output.getSample (0, trigger), 0.0f);
        EXPECT_NEAR (output.getSample (0, trigger + attackLength / 2), 0.5 * level, 1.0e-3) << c.attack;
        EXPECT_NEAR (output.getSample (0, trigger + attackLength), level, 1.0e-6) << c.attack;
        EXPECT_NEAR (output.getSample (1, trigger + attackLength + decayLength / 2), 0.5 * level, 1.0e-3) << c.decay;
        // The gain reaches 0 at attack plus decay, so the last sound is one sample earlier: 24000
        // + 480 + 4800 - 1 = 29279 for the first case.
        EXPECT_EQ (SignalMeasure::lastAbove (output, 0, 0.0f), trigger + attackLength + decayLength - 1) << c.decay;
    }
}

TEST (StepSequencerProcessor, LoopModesWalkTheSteps)
{
    const int stepLength = 6000;
    auto sequencer = steadySequencer (48000.0);
    sequencer->setLoopMode ((int) SequencerLoopMode::PingPong);
    play (*sequencer, 48000.0, 0);
    // The end steps 7 and 0 are played once at each turn, not twice.
    EXPECT_EQ (walk (*sequencer, stepLength, 22),
               (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 6 }));

    sequencer->setLoopMode ((int) SequencerLoopMode::Forward);
    sequencer->setNumSteps (3);
    // Starting again returns the clock to step 0, so each expected list begins with the step that
    // follows 0.
    sequencer->start();
    EXPECT_EQ (walk (*sequencer, stepLength, 7), (std::vector<int>{ 1, 2, 0, 1, 2, 0, 1 }));

    sequencer->setLoopMode ((int) SequencerLoopMode::Random);
    sequencer->setNumSteps (5);
    sequencer->start();
    const auto randomSteps = walk (*sequencer, stepLength, 200);
    const std::set<int> visited (randomSteps.begin(), randomSteps.end());
    // Only the set of steps is compared, since their order is random. If the draw is even, a given
    // step is missed in all 200 periods with a chance of 0.8^200, about 4e-20.
    EXPECT_EQ (visited, (std::set<int>{ 0, 1, 2, 3, 4 }));

    // An unknown mode repeats the current step.
    sequencer->setLoopMode (9);
    sequencer->start();
    EXPECT_EQ (walk (*sequencer, stepLength, 3), (std::vector<int>{ 0, 0, 0 }));
}

TEST (StepSequencerProcessor, OneStepPingPongTriggersEveryPeriod)
{
    auto sequencer = steadySequencer (48000.0);
    sequencer->setLoopMode ((int) SequencerLoopMode::PingPong);
    // With a single step there is no neighbour to turn towards, so the clock must stay on step 0
    // and still trigger at each period.
    sequencer->setNumSteps (1);
    sequencer->setPattern ({ true });
    // A short decay lets each voice end before the next trigger, so every trigger shows as its own
    // onset.
    sequencer->setDecay (0.05);
    const auto output = play (*sequencer, 48000.0, 4 * 6000 + 10);
    EXPECT_EQ (SignalMeasure::onsets (output, 0, 0.0f, 100), (std::vector<int>{ 6001, 12001, 18001, 24001 }));
    EXPECT_EQ (sequencer->getCurrentStep(), 0);
}

TEST (StepSequencerProcessor, StepPitchOctaveAndFileRateSetTheSpeed)
{
    // A 12000-frame sample played from a step on frame 24000; the voice ends
    // when it reaches the last frame, so its length shows its speed.
    struct Case
    {
        double pitch;
        int octave;
        double fileRate;
        double speed;
    };
    const double deviceRate = 48000.0;
    // Octave 4 leaves the pitch alone and each octave doubles or halves the speed. The last case
    // gives 0.0 as its speed, which has it worked out below.
    for (const auto& c : { Case{ 0.0, 4, 48000.0, 1.0 }, Case{ 12.0, 4, 48000.0, 2.0 }, Case{ 12.0, 5, 48000.0, 4.0 },
                           Case{ -12.0, 4, 48000.0, 0.5 }, Case{ 0.0, 4, 24000.0, 0.5 }, Case{ 7.0, 3, 44100.0, 0.0 } })
    {
        auto sequencer = std::make_unique<StepSequencerProcessor> (nullptr);
        sequencer->setSample (TestSignals::dc (2, 12000, level), c.fileRate);
        sequencer->setTempo (30.0); // 24000-sample steps
        // The step count comes first because a pattern is cut to the current number of steps.
        sequencer->setNumSteps (2);
        sequencer->setPattern ({ false, true });
        sequencer->setStepPitches ({ 0.0, c.pitch });
        sequencer->setOctaveTranspose (c.octave);
        sequencer->setAttack (0.001);
        // With the longest decay the envelope outlives the slowest voice, about 24000 samples, so
        // only the end of the sample stops it.
        sequencer->setDecay (2.0);
        const auto output = play (*sequencer, deviceRate, 70000);

        // Octave 3 takes 12 semitones off the pitch: 2^((7 - 12) / 12) x 44100 / 48000 is about
        // 0.688, so the voice lasts about 17434 samples.
        const double speed = c.speed > 0.0 ? c.speed : std::pow (2.0, (c.pitch - 12.0) / 12.0) * c.fileRate / deviceRate;
        const int expectedLength = (int) std::ceil (11999.0 / speed);
        const int length = SignalMeasure::lastAbove (output, 0, 0.0f) - 24000 + 1;
        EXPECT_NEAR (length, expectedLength, 1) << "pitch " << c.pitch << " octave " << c.octave << " file " << c.fileRate;
    }
}

TEST (StepSequencerProcessor, NinthOverlappingVoiceReplacesTheOldest)
{
    // Every step on, 100-sample steps, 2 s decays: voices pile up. From the
    // ninth trigger on, the output is the sum of the eight newest voices.
    const double rate = 48000.0;
    auto sequencer = steadySequencer (rate);
    // 48000 x 60 / 7200 / 4 gives 100 samples a step.
    sequencer->setTempo (7200.0);
    sequencer->setNumSteps (16);
    sequencer->setPattern (std::vector<bool> (16, true));
    sequencer->setAttack (0.001);
    sequencer->setDecay (2.0);
    const auto output = play (*sequencer, rate, 2000, 64);

    auto expectedAt = [] (int t)
    {
        double sum = 0.0;
        const int newest = t / 100;
        // The first trigger is at sample 100, so voice k starts at 100 k. At 850 voices 1 to 8
        // sound; at 950 the range is 2 to 9, as the ninth has taken the place of the first.
        for (int k = juce::jmax (1, newest - 7); k <= newest; ++k)
            sum += envelope (t - 100 * k, 48.0, 96000.0);
        return sum * level;
    };
    for (int t : { 850, 899, 901, 950, 1234, 1999 })
        EXPECT_NEAR (output.getSample (0, t), expectedAt (t), 1.0e-4) << "sample " << t;

    // Without stealing the oldest, the drop at the ninth trigger would be missing.
    EXPECT_LT (output.getSample (0, 901), output.getSample (0, 899) - 0.4f);
}

TEST (StepSequencerProcessor, ClockKeepsTimeWhenTheTempoChanges)
{
    auto sequencer = steadySequencer (48000.0);
    play (*sequencer, 48000.0, 5000, 5000);
    ASSERT_EQ (sequencer->getCurrentStep(), 0);

    // A faster tempo makes the step shorter than the count already reached:
    // the clock moves on at once instead of stalling.
    sequencer->setTempo (240.0);
    // 5000 samples have passed and a step now lasts 3000, so the very next sample advances the
    // clock.
    keepPlaying (*sequencer, 1, 1);
    EXPECT_EQ (sequencer->getCurrentStep(), 1);
    // With the sample before it this makes the full 3000 samples of step 1; the excess of the old
    // count was not carried into the new step.
    keepPlaying (*sequencer, 2999, 2999);
    EXPECT_EQ (sequencer->getCurrentStep(), 1);
    keepPlaying (*sequencer, 1, 1);
    EXPECT_EQ (sequencer->getCurrentStep(), 2);

    // A tempo of 0 or below holds the clock; a tempo that is not a number is ignored.
    for (double held : { 0.0, -60.0 })
    {
        sequencer->setTempo (held);
        const auto output = keepPlaying (*sequencer, 48000);
        EXPECT_EQ (sequencer->getCurrentStep(), 2) << held;
        EXPECT_TRUE (SignalMeasure::allFinite (output));
    }
    sequencer->setTempo (std::numeric_limits<double>::quiet_NaN());
    sequencer->setTempo (std::numeric_limits<double>::infinity());
    // The held tempo is stored as given, not raised to 0, and the two unusable values leave it
    // alone.
    EXPECT_EQ (sequencer->getTempo(), -60.0);

    sequencer->setTempo (120.0);
    // Held time must not count. If it did, the clock would advance on the first sample and again
    // on the 6001st, ending on step 4.
    keepPlaying (*sequencer, 6001);
    EXPECT_EQ (sequencer->getCurrentStep(), 3);
}

TEST (StepSequencerProcessor, SettersKeepValuesInRange)
{
    StepSequencerProcessor sequencer (nullptr);
    sequencer.setNumSteps (20);
    EXPECT_EQ (sequencer.getNumSteps(), 16);
    EXPECT_EQ (sequencer.getPattern().size(), 16u);
    // Growing keeps the existing steps and adds silent ones, while the list of pitches keeps its 8
    // entries.
    EXPECT_TRUE (sequencer.getPattern()[4]);
    EXPECT_FALSE (sequencer.getPattern()[12]);
    EXPECT_EQ (sequencer.getStepPitches().size(), 8u);
    sequencer.setNumSteps (0);
    EXPECT_EQ (sequencer.getNumSteps(), 1);

    sequencer.setNumSteps (4);
    sequencer.setPattern ({ true, false, true, true, true, true });
    EXPECT_EQ (sequencer.getPattern(), (std::vector<bool>{ true, false, true, true }));
    sequencer.setStepPitches ({ 3.0, std::numeric_limits<double>::quiet_NaN() });
    // A short list is filled up with 0, and an entry that is not a number also becomes 0.
    EXPECT_EQ (sequencer.getStepPitches(), (std::vector<double>{ 3.0, 0.0, 0.0, 0.0 }));

    sequencer.setAttack (0.0);
    sequencer.setDecay (5.0);
    EXPECT_EQ (sequencer.getAttack(), 0.001);
    EXPECT_EQ (sequencer.getDecay(), 2.0);
    sequencer.setAttack (std::numeric_limits<double>::quiet_NaN());
    // A NaN keeps the earlier value instead of being forced to a limit.
    EXPECT_EQ (sequencer.getAttack(), 0.001);
    sequencer.setSampleStart (-0.2);
    sequencer.setSampleEnd (1.5);
    EXPECT_EQ (sequencer.getSampleStart(), 0.0);
    EXPECT_EQ (sequencer.getSampleEnd(), 1.0);
    sequencer.setOctaveTranspose (5);
    EXPECT_EQ (sequencer.getTranspose(), 12);
    sequencer.setOctaveTranspose (4);
    EXPECT_EQ (sequencer.getTranspose(), 0);
}

TEST (StepSequencerProcessor, SampleRegionIsOrderedAndAnEmptyRegionIsSilent)
{
    // A ramp sample: each frame's value tells where the voice reads.
    const int frames = 10000;
    auto sequencer = std::make_unique<StepSequencerProcessor> (nullptr);
    sequencer->setSample (TestSignals::ramp (1, frames), 48000.0);
    // Start lies after end on purpose; the voice must still read forwards from the lower point to
    // the higher one.
    sequencer->setSampleStart (0.8);
    sequencer->setSampleEnd (0.2);
    sequencer->setAttack (0.001);
    sequencer->setDecay (2.0);
    const auto output = play (*sequencer, 48000.0, 6000 * 6);

    const int trigger = 4 * 6000;
    const int firstFrame = (int) ((frames - 1) * 0.2);
    const int endFrame = (int) ((frames - 1) * 0.8);
    // By sample 100 the 48-sample attack is over and the 2 s decay has hardly begun, so the output
    // is close to the frame's own value.
    EXPECT_NEAR (output.getSample (0, trigger + 100), (float) (firstFrame + 100) / frames, 1.0e-4);
    // The region runs from frame 1999 up to, but not including, frame 7999: 6000 frames, the last
    // one heard at sample 29999.
    EXPECT_EQ (SignalMeasure::lastAbove (output, 0, 0.0f), trigger + (endFrame - firstFrame) - 1);

    sequencer->setSampleEnd (0.8);
    // Nine periods pass the triggers at 24000 and 48000, so the silence is not just a lack of
    // triggers.
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (play (*sequencer, 48000.0, 6000 * 9)), 0.0);
}

TEST (StepSequencerProcessor, SilentUntilPreparedPlayingAndLoaded)
{
    auto sequencer = steadySequencer (48000.0);
    for (auto bad : { std::pair<double, int>{ 0.0, 512 }, { 48000.0, 0 }, { -1.0, 64 } })
    {
        sequencer->prepareToPlay (bad.first, bad.second);
        sequencer->start();
        // 30000 samples would reach the first trigger at 24000, so a sequencer that accepted these
        // settings would be heard.
        EXPECT_EQ (SignalMeasure::peakOfAllChannels (keepPlaying (*sequencer, 30000)), 0.0);
    }

    // Playing, then stopped: cut at once.
    play (*sequencer, 48000.0, 24100);
    // The render before this ended 100 samples into the voice of step 4, so there is a sound to
    // cut.
    sequencer->stop();
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (keepPlaying (*sequencer, 100)), 0.0);

    // A new sample stops playback until started again.
    play (*sequencer, 48000.0, 100);
    sequencer->setSample (TestSignals::dc (1, 1000), 48000.0);
    EXPECT_FALSE (sequencer->isPlaying());
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (keepPlaying (*sequencer, 30000)), 0.0);

    // Without a sample the clock runs but nothing sounds.
    StepSequencerProcessor empty (nullptr);
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (play (empty, 48000.0, 30000)), 0.0);
    // The step changes at 6000, 12000, 18000 and 24000; the change at 30000 is just out of reach.
    EXPECT_EQ (empty.getCurrentStep(), 4);
}

TEST (StepSequencerProcessor, WaveformOverviewAndPlayheadFollowTheSample)
{
    auto sequencer = std::make_unique<StepSequencerProcessor> (nullptr);
    auto sound = TestSignals::dc (2, 1000, 0.25f);
    // Placed on the last frame of the second channel and negative, so the overview must take
    // absolute values, look at both channels and reach the end.
    sound.setSample (1, 999, -0.9f);
    sequencer->setSample (std::move (sound), 48000.0);
    EXPECT_EQ (sound.getNumSamples(), 0) << "the sample's storage is taken over";
    ASSERT_EQ (sequencer->getWaveform().size(), 256u);
    EXPECT_FLOAT_EQ (sequencer->getWaveform()[0], 0.25f);
    EXPECT_FLOAT_EQ (sequencer->getWaveform()[255], 0.9f);

    sequencer->setDecay (2.0);
    play (*sequencer, 48000.0, 24000 + 500);
    // The voice started at sample 24000 and is 500 frames in; the fraction is taken of the last
    // frame index, 999.
    EXPECT_NEAR (sequencer->getPlayheadFraction(), 500.0f / 999.0f, 2.0e-3f);
}

TEST (StepSequencerProcessor, RenderingDoesNotAllocate)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();
    auto sequencer = steadySequencer (48000.0);
    sequencer->setTempo (7200.0);
    sequencer->setLoopMode ((int) SequencerLoopMode::Random);
    // With every step on and 100 samples a step, the 20 blocks hold about 102 triggers, so
    // starting voices is measured as well as mixing them.
    sequencer->setPattern (std::vector<bool> (8, true));
    sequencer->prepareToPlay (48000.0, 512);
    sequencer->start();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    AllocationCounter counter;
    for (int block = 0; block < 20; ++block)
        sequencer->processBlock (buffer, midi);
    EXPECT_EQ (counter.getCount(), 0);
    // Guards against a zero count that comes merely from rendering silence.
    EXPECT_GT (SignalMeasure::peakOfAllChannels (buffer), 0.0);
}

TEST (StepSequencerProcessor, LoadsItsSampleFromAFile)
{
    TempFolder folder;
    const auto file = folder / "hit.wav";
    ASSERT_TRUE (TestSignals::writeWav (file, TestSignals::dc (2, 4800, 0.5f), 24000.0, 16));

    StepSequencerProcessor sequencer (nullptr);
    ASSERT_TRUE (sequencer.loadFile (file));
    EXPECT_TRUE (sequencer.hasSample());
    EXPECT_NEAR (sequencer.getWaveform()[100], 0.5f, 1.0e-3f);
    sequencer.setAttack (0.001);
    sequencer.setDecay (2.0);
    // Recorded at 24 kHz: on a 48 kHz device the 4800 frames last 9600 samples.
    const auto output = play (sequencer, 48000.0, 40000);
    EXPECT_NEAR (SignalMeasure::lastAbove (output, 0, 0.0f) - 24000, 9598, 2);

    EXPECT_FALSE (sequencer.loadFile (folder / "missing.wav"));
    // A failed load drops the sample loaded before it, and its overview with it.
    EXPECT_FALSE (sequencer.hasSample());
    EXPECT_TRUE (sequencer.getWaveform().empty());
}
