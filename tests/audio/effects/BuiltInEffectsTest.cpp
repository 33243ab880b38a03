/*
 * Plays known signals offline through the delay, distortion, chorus and reverb effects and
 * compares the output with values worked out in advance. A test sets parameters and then calls
 * render, which prepares the effect and plays, or it prepares the effect itself and goes on with
 * continueRendering, which keeps the effect's state. That order matters: a value set before
 * preparing holds from the first sample, while one set afterwards ramps over 20 ms. Further tests
 * cover bad settings, odd channel counts, allocation and recovery from bad samples.
 */
#include "audio/effects/ChorusEffect.h"
#include "audio/effects/DelayEffect.h"
#include "audio/effects/DistortionEffect.h"
#include "audio/effects/ReverbEffect.h"

#include "support/AllocationCounter.h"
#include "support/NonFiniteValues.h"
#include "support/OfflineRender.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
juce::AudioBuffer<float> render (juce::AudioProcessor& effect, const juce::AudioBuffer<float>& input, double rate, int blockSize)
{
    // The effect is prepared in here, so anything that must carry over from earlier blocks, such
    // as a ramp in progress, needs continueRendering instead.
    return OfflineRender::renderProcessor (effect, rate, blockSize, input.getNumSamples(), input.getNumChannels(), &input);
}

// Renders an already prepared effect in blocks, without preparing it again.
juce::AudioBuffer<float> continueRendering (juce::AudioProcessor& effect, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::MidiBuffer midi;
    return OfflineRender::renderInBlocks (
        input.getNumChannels(), input.getNumSamples(), blockSize,
        [&] (juce::AudioBuffer<float>& block, int) { effect.processBlock (block, midi); }, &input);
}
} // namespace

TEST (DelayEffect, EchoesComeEvery300MsEachFeedbackTimesQuieter)
{
    for (double rate : OfflineRender::sampleRates())
    {
        for (int blockSize : { 64, 512, 1024 })
        {
            DelayEffect delay; // 300 ms, feedback 0.4, mix 0.3
            const int period = OfflineRender::samplesFor (0.3, rate);
            const auto output = render (delay, TestSignals::impulse (2, 4 * period + 10), rate, blockSize);

            for (int channel = 0; channel < 2; ++channel)
            {
                EXPECT_NEAR (output.getSample (channel, 0), 0.7f, 1.0e-6f);
                // With an impulse of 1 the dry part is 0.7 and the echoes are 0.3, 0.12, 0.048 and
                // 0.0192, so a threshold of 0.0001 finds each of them and would also show a stray
                // sample in between.
                const auto found = SignalMeasure::onsets (output, channel, 1.0e-4f);
                ASSERT_EQ (found, (std::vector<int>{ 0, period, 2 * period, 3 * period, 4 * period }))
                    << rate << " block " << blockSize;
                for (int k = 1; k <= 4; ++k)
                    EXPECT_NEAR (output.getSample (channel, k * period), 0.3 * std::pow (0.4, k - 1), 1.0e-5)
                        << "echo " << k << " at " << rate;
            }
        }
    }
}

TEST (DelayEffect, DelayTimeIsKeptBetweenOneSampleAndTheLineLength)
{
    struct Case
    {
        float milliseconds;
        int expectedDelay;
    };
    // At 48 kHz: 0 ms and below echo after one sample (never the line's
    // oldest slot, 4 s late); 5000 ms is held at the line's 4 s.
    for (const auto& c : { Case{ 0.0f, 1 }, Case{ -20.0f, 1 }, Case{ 10.0f, 480 }, Case{ 5000.0f, 192000 } })
    {
        DelayEffect delay;
        // Full mix without feedback leaves one echo at full level, so the first sample above 0.5
        // gives the delay in samples and a single onset shows that nothing repeats.
        delay.setMix (1.0f);
        delay.setFeedback (0.0f);
        delay.setDelayTime (c.milliseconds);
        const auto output = render (delay, TestSignals::impulse (2, 200000), 48000.0, 512);
        EXPECT_EQ (SignalMeasure::firstAbove (output, 0, 0.5f), c.expectedDelay) << c.milliseconds << " ms";
        EXPECT_EQ (SignalMeasure::onsets (output, 1, 0.5f).size(), 1u) << c.milliseconds << " ms";
    }
}

// A delay time moved by an oscillator, or edited, glides there over 20 ms:
// the echo bends in pitch while the time moves, and never jumps (a jump of
// the read position is a click in the echo).
TEST (DelayEffect, DelayTimeChangesGlideWithoutClicks)
{
    const double rate = 48000.0;
    const auto sweep = [] (double hertz, double centre, double swing)
    { return [=] (double t) { return (float) (centre + swing * std::sin (juce::MathConstants<double>::twoPi * hertz * t)); }; };
    const auto square = [] (double hertz, double low, double high)
    { return [=] (double t) { return (float) (std::fmod (t * hertz, 1.0) < 0.5 ? high : low); }; };
    const auto edit = [] (double from, double to) { return [=] (double t) { return (float) (t < 1.0 ? from : to); }; };

    struct Case
    {
        const char* name;
        std::function<float (double)> milliseconds; // the delay time at a moment
        int blockSize;
        bool measureTone; // a tone's echo is measured for clicks (not while it bends far)
    };
    const Case cases[] = {
        { "2 Hz sine, 300 +- 20 ms", sweep (2.0, 300.0, 20.0), 512, true },
        { "2 Hz sine, 300 +- 20 ms, short blocks", sweep (2.0, 300.0, 20.0), 100, true },
        { "5 Hz square, 290 / 310 ms", square (5.0, 290.0, 310.0), 512, true },
        { "one edit, 300 to 320 ms", edit (300.0, 320.0), 512, true },
        { "one edit, 300 to 1300 ms", edit (300.0, 1300.0), 333, false },
    };

    const auto renderWith = [&] (const Case& c, const juce::AudioBuffer<float>& input, float feedback)
    {
        DelayEffect delay;
        delay.setMix (1.0f); // the echoes alone
        delay.setFeedback (feedback);
        // Set before preparing, so the delay starts here without a glide. The calls in the block
        // callback then move it once per block, using the time of the block's first sample.
        delay.setDelayTime (c.milliseconds (0.0));
        delay.prepareToPlay (rate, c.blockSize);
        juce::MidiBuffer midi;
        return OfflineRender::renderInBlocks (
            2, input.getNumSamples(), c.blockSize,
            [&] (juce::AudioBuffer<float>& block, int start)
            {
                delay.setDelayTime (c.milliseconds (start / rate));
                delay.processBlock (block, midi);
            },
            &input);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int length = (int) (2.5 * rate);

        // 1. The read position. Echoing a straight line, each output sample
        //    tells exactly how far back it was read: it moves at most at the
        //    speed of a 20 ms glide over the largest change between blocks.
        const float unit = 1.0f / 131072.0f; // every sample of the line exact in a float
        // The unit is 2 to the power of -17 and the line has 120000 samples, fewer than 131072, so
        // its values stay below 1 and exact. Dividing an echoed sample by the unit gives back the
        // index it was read from.
        juce::AudioBuffer<float> line (2, length);
        for (int i = 0; i < length; ++i)
            for (int channel = 0; channel < 2; ++channel)
                line.setSample (channel, i, (float) i * unit);

        // Feedback stays at 0 because fed-back echoes would add to the line, and a sample would no
        // longer name one read position.
        const auto echoOfLine = renderWith (c, line, 0.0f);
        // For the square wave the largest step is 20 ms, or 960 samples. Spread over a 512-sample
        // block, which is shorter than the 960-sample glide, that allows 1.875 samples of change
        // per sample. The edit to 1300 ms in 333-sample blocks allows about 144.
        double largestChange = 0.0;
        for (int start = c.blockSize; start < length; start += c.blockSize)
            largestChange = std::max (
                largestChange, std::abs ((double) c.milliseconds (start / rate) - c.milliseconds ((start - c.blockSize) / rate)));
        // A glide restarted at each block from where the last one got to moves
        // at most at the largest change over the shorter of a block and a glide.
        const double fastest = largestChange * 0.001 * rate / std::min ((double) c.blockSize, DelayEffect::rampSeconds * rate);

        double fastestSeen = 0.0;
        // 0.4 s lies past the longest starting delay of 310 ms. After the edit to 1300 ms the read
        // position falls before the start of the line again; the echo is 0 there and the computed
        // delay grows by 1 per sample, still within the bound.
        const int firstEcho = (int) (0.4 * rate);
        for (int i = firstEcho + 1; i < length; ++i)
        {
            const double delayNow = i - echoOfLine.getSample (0, i) / unit;
            const double delayBefore = (i - 1) - echoOfLine.getSample (0, i - 1) / unit;
            fastestSeen = std::max (fastestSeen, std::abs (delayNow - delayBefore));
        }
        // The extra 0.05 covers float rounding in the interpolated echo: floats just below 1 are 2
        // to the power of -24 apart, which is 1/128 of a sample here.
        EXPECT_LE (fastestSeen, fastest + 0.05) << "samples of delay change in one sample";

        // 2. A tone's echoes, fed back, carry no click.
        if (c.measureTone)
        {
            const auto output = renderWith (c, TestSignals::sine (2, length, 110.0, rate, 0.5f), 0.4f);
            const int from = (int) (0.6 * rate); // from when the first echoes have come in
            // A silent output would pass the click check below, so the tone must first be shown to
            // sound.
            ASSERT_GT (SignalMeasure::rms (output, 0, from), 0.1);
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_LT (SignalMeasure::artefactLevel (output, channel, 4000.0, rate, from), -40.0);
        }
    }
}

TEST (DelayEffect, FullFeedbackAndMixOutputsOnlyEchoes)
{
    // At full mix nothing of the dry impulse is left at sample 0. The first echo, 480 samples
    // later, has full level, and the second has passed the feedback once.
    DelayEffect delay;
    delay.setFeedback (0.95f);
    delay.setMix (1.0f);
    delay.setDelayTime (10.0f);
    const auto output = render (delay, TestSignals::impulse (2, 48000), 48000.0, 256);
    EXPECT_EQ (output.getSample (0, 0), 0.0f);
    EXPECT_NEAR (output.getSample (0, 480), 1.0f, 1.0e-6f);
    EXPECT_NEAR (output.getSample (0, 960), 0.95f, 1.0e-6f);
}

TEST (BuiltInEffects, ParameterRampsTake20Ms)
{
    // A step of the mix from 0 to 1 on a steady input moves the output in a
    // straight line over 20 ms and then holds.
    const double rate = 48000.0;
    // 960 samples are 20 ms at 48 kHz. The sample at index n has already taken n + 1 steps, so the
    // ramp ends at index 959, not 960.
    const int ramp = 960;
    const auto input = TestSignals::dc (2, 3000, 0.5f);

    DistortionEffect distortion;
    distortion.setDrive (0.0f);
    distortion.setMix (0.0f);
    // Preparing between the two setMix calls settles the mix at 0, so the second call starts a
    // ramp. Preparing again, as render does, would end that ramp at once.
    distortion.prepareToPlay (rate, 512);
    distortion.setMix (1.0f);
    const auto shaped = continueRendering (distortion, input, 512);
    const float wet = std::tanh (0.5f);
    // Index 479 is step 480 of 960, where the mix is 0.5 and the output lies halfway between 0.5
    // and tanh (0.5), at about 0.481.
    EXPECT_NEAR (shaped.getSample (0, ramp / 2 - 1), 0.5f + 0.5f * (wet - 0.5f), 1.0e-4f);
    // One step before the end the output is still about 0.00004 above its final value, so a ramp
    // that finishes early fails here.
    EXPECT_GT (shaped.getSample (0, ramp - 2) - wet, 1.0e-6f);
    EXPECT_NEAR (shaped.getSample (0, ramp - 1), wet, 1.0e-6f);
    EXPECT_NEAR (shaped.getSample (1, 2999), wet, 1.0e-6f);

    DelayEffect delay;
    delay.setDelayTime (1.0f); // 48 samples
    delay.setFeedback (0.0f);
    delay.setMix (0.0f);
    delay.prepareToPlay (rate, 512);
    delay.setMix (1.0f);
    // Sample 47 is step 48, with the mix at 48 / 960 = 0.05. The delayed signal is still silent
    // there, so the output is 0.5 * 0.95 = 0.475.
    const auto echoed = continueRendering (delay, input, 512);
    // After the first 48 samples the delayed input equals the input, so the
    // output stays 0.5 and only the first 48 samples show the ramp.
    EXPECT_NEAR (echoed.getSample (0, 47), 0.5f * (1.0f - 48.0f / ramp), 1.0e-5f);
    EXPECT_FLOAT_EQ (echoed.getSample (0, 2000), 0.5f);
}

TEST (BuiltInEffects, ZeroMixPassesTheInputBitExact)
{
    const auto input = TestSignals::noise (2, 6000, 0.8f);

    DistortionEffect distortion;
    distortion.setMix (0.0f);
    distortion.setDrive (1.0f);
    EXPECT_EQ (SignalMeasure::maxDifference (render (distortion, input, 48000.0, 333), input), 0.0);

    ChorusEffect chorus;
    chorus.setMix (0.0f);
    EXPECT_EQ (SignalMeasure::maxDifference (render (chorus, input, 48000.0, 333), input), 0.0);
}

TEST (BuiltInEffects, DistortionShapesWithTanhOfTheDrive)
{
    struct Case
    {
        float drive, input, expected;
    };
    // The drive sets a gain of 1 + 20 * drive ahead of the tanh: drive 1 gives 21 and turns 0.1
    // into 2.1, drive 0.5 gives 11 and turns -0.2 into -2.2.
    for (const auto& c :
         { Case{ 0.0f, 0.5f, std::tanh (0.5f) }, Case{ 1.0f, 0.1f, std::tanh (2.1f) }, Case{ 0.5f, -0.2f, std::tanh (-2.2f) } })
    {
        DistortionEffect distortion;
        distortion.setMix (1.0f);
        distortion.setDrive (c.drive);
        const auto output = render (distortion, TestSignals::dc (2, 100, c.input), 44100.0, 64);
        EXPECT_NEAR (output.getSample (0, 99), c.expected, 1.0e-6f) << c.drive;
        EXPECT_NEAR (output.getSample (1, 0), c.expected, 1.0e-6f) << c.drive;
    }
}

TEST (BuiltInEffects, SettersClampAndIgnoreValuesThatAreNotFinite)
{
    // Finite values are held at the nearest limit, while NaN and infinity leave the last good
    // value in place. A check after a bad value therefore expects the value set before it, or the
    // default.
    DelayEffect delay;
    delay.setFeedback (1.5f);
    delay.setMix (-1.0f);
    EXPECT_EQ (delay.getFeedback(), 0.95f);
    EXPECT_EQ (delay.getMix(), 0.0f);
    delay.setDelayTime (notANumber);
    delay.setFeedback (infinity);
    delay.setMix (notANumber);
    EXPECT_EQ (delay.getDelayTime(), 300.0f);
    EXPECT_EQ (delay.getFeedback(), 0.95f);
    EXPECT_EQ (delay.getMix(), 0.0f);

    ReverbEffect reverb;
    reverb.setRoomSize (2.0f);
    reverb.setDamping (-1.0f);
    reverb.setMix (0.25f);
    reverb.setMix (notANumber);
    // Clamping -infinity would give 0; the 1 expected below shows that the call is dropped.
    reverb.setRoomSize (-infinity);
    EXPECT_EQ (reverb.getParameters().roomSize, 1.0f);
    EXPECT_EQ (reverb.getParameters().damping, 0.0f);
    EXPECT_EQ (reverb.getParameters().wetLevel, 0.25f);
    EXPECT_EQ (reverb.getParameters().dryLevel, 0.75f);

    // The chorus core accepts rates below 100 Hz and depths up to 1 only.
    ChorusEffect chorus;
    chorus.setRate (500.0f);
    chorus.setDepth (3.0f);
    EXPECT_LT (chorus.getRate(), 100.0f);
    EXPECT_EQ (chorus.getDepth(), 1.0f);
    chorus.setRate (-2.0f);
    chorus.setDepth (notANumber);
    chorus.setMix (infinity);
    EXPECT_EQ (chorus.getRate(), 0.0f);
    EXPECT_EQ (chorus.getDepth(), 1.0f);
    EXPECT_EQ (chorus.getMix(), 0.5f);
    EXPECT_TRUE (SignalMeasure::allFinite (render (chorus, TestSignals::noise (2, 4000), 48000.0, 512)));

    DistortionEffect distortion;
    distortion.setDrive (7.0f);
    distortion.setMix (notANumber);
    EXPECT_EQ (distortion.getDrive(), 1.0f);
    EXPECT_EQ (distortion.getMix(), 0.5f);
}

TEST (BuiltInEffects, ReverbRingsOnAndHandlesMonoAndExtraChannels)
{
    // The impulse sits at sample 0, so samples 12000 to 23999 hold nothing but the reverb's tail.
    ReverbEffect reverb;
    auto input = TestSignals::impulse (3, 48000);
    const auto output = render (reverb, input, 48000.0, 512);
    EXPECT_GT (SignalMeasure::rms (output, 0, 12000, 12000), 1.0e-4);
    EXPECT_GT (SignalMeasure::rms (output, 1, 12000, 12000), 1.0e-4);
    EXPECT_EQ (SignalMeasure::peak (output, 2, 1), 0.0) << "channels beyond the stereo pair are left alone";
    EXPECT_EQ (output.getSample (2, 0), 1.0f);

    ReverbEffect monoReverb;
    const auto mono = render (monoReverb, TestSignals::impulse (1, 24000), 48000.0, 512);
    EXPECT_GT (SignalMeasure::rms (mono, 0, 6000, 6000), 1.0e-4);
    EXPECT_TRUE (SignalMeasure::allFinite (mono));
}

TEST (BuiltInEffects, ChorusSoundsTheSameWhenTheDeviceDeliversLongerBlocks)
{
    const auto input = TestSignals::noise (2, 5000, 0.5f);
    // Both instances are prepared for 64 samples, yet one is then given blocks of 1024. Equal
    // output bit for bit means that the modulation does not depend on how the samples are split
    // into blocks.
    ChorusEffect small, large;
    const auto expected = render (small, input, 48000.0, 64);

    large.prepareToPlay (48000.0, 64);
    const auto output = continueRendering (large, input, 1024);
    EXPECT_EQ (SignalMeasure::maxDifference (expected, output), 0.0);
    EXPECT_GT (SignalMeasure::maxDifference (input, output), 0.01);

    ChorusEffect monoChorus;
    const auto mono = render (monoChorus, TestSignals::noise (1, 2000), 48000.0, 512);
    EXPECT_TRUE (SignalMeasure::allFinite (mono));
}

TEST (BuiltInEffects, UnusableDeviceSettingsLeaveTheEffectSilent)
{
    DelayEffect delay;
    ReverbEffect reverb;
    ChorusEffect chorus;
    DistortionEffect distortion;
    juce::AudioProcessor* effects[] = { &delay, &reverb, &chorus, &distortion };

    struct Case
    {
        double rate;
        int blockSize;
    };
    for (auto* effect : effects)
        for (const auto& c :
             { Case{ 0.0, 512 }, Case{ 48000.0, 0 }, Case{ -1.0, 512 }, Case{ std::numeric_limits<double>::quiet_NaN(), 512 } })
        {
            // The same instance goes through the four cases and is never prepared with usable
            // values. The buffer goes in at 0.5, so a peak of 0 shows that processing cleared it
            // rather than passing it on dry.
            effect->prepareToPlay (c.rate, c.blockSize);
            auto buffer = TestSignals::dc (2, 256, 0.5f);
            juce::MidiBuffer midi;
            effect->processBlock (buffer, midi);
            EXPECT_EQ (SignalMeasure::peakOfAllChannels (buffer), 0.0) << effect->getName() << " at " << c.rate;
        }
}

TEST (BuiltInEffects, ProcessingDoesNotAllocate)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();
    DelayEffect delay;
    ReverbEffect reverb;
    ChorusEffect chorus;
    DistortionEffect distortion;
    juce::AudioProcessor* effects[] = { &delay, &reverb, &chorus, &distortion };

    auto buffer = TestSignals::noise (2, 512);
    juce::MidiBuffer midi;
    for (auto* effect : effects)
    {
        effect->prepareToPlay (48000.0, 512);
        // This runs on each pass but matters for the delay's own. The glide lasts 960 samples and
        // the two blocks together have 612, so it cannot end while allocations are counted.
        delay.setDelayTime (450.0f); // the delay glides to it through both blocks
        // Counting starts after preparation, which may allocate; only the two processBlock calls
        // and the buffer view between them are counted.
        AllocationCounter counter;
        effect->processBlock (buffer, midi);
        juce::AudioBuffer<float> shorter (buffer.getArrayOfWritePointers(), 2, 100);
        effect->processBlock (shorter, midi);
        EXPECT_EQ (counter.getCount(), 0) << effect->getName();
    }
}

// A delay line, a reverb or a chorus remembers what it heard: a sample that is
// not a number must not stay in it and silence everything that follows.
TEST (BuiltInEffects, ASampleThatIsNotANumberDoesNotSilenceWhatFollows)
{
    struct Case
    {
        const char* name;
        // A factory rather than an instance, so each bad value meets a freshly made effect with no
        // state from the run before.
        std::function<std::unique_ptr<juce::AudioProcessor>()> make;
    };

    const Case cases[] = {
        { "delay", [] { return std::make_unique<DelayEffect>(); } },
        { "reverb", [] { return std::make_unique<ReverbEffect>(); } },
        { "chorus", [] { return std::make_unique<ChorusEffect>(); } },
        { "distortion", [] { return std::make_unique<DistortionEffect>(); } },
    };

    for (const auto& c : cases)
        for (const float bad : { notANumber, infinity, -infinity })
        {
            SCOPED_TRACE (juce::String (c.name) + " " + juce::String (bad));
            auto effect = c.make();
            effect->prepareToPlay (48000.0, 512);
            juce::MidiBuffer midi;

            auto poisoned = TestSignals::sine (2, 512, 440.0, 48000.0, 0.5f);
            poisoned.setSample (0, 100, bad);
            poisoned.setSample (1, 100, bad);
            effect->processBlock (poisoned, midi);

            // Carries on without preparing again, which could clear the effect's memory and let
            // the test pass for the wrong reason.
            const auto after = continueRendering (*effect, TestSignals::sine (2, 48000, 440.0, 48000.0, 0.5f), 512);
            EXPECT_TRUE (SignalMeasure::allFinite (poisoned));
            EXPECT_TRUE (SignalMeasure::allFinite (after));
            // The window starts half a second in, after the delay's 300 ms echo of the bad sample
            // would have come back.
            EXPECT_GT (SignalMeasure::rms (after, 0, 24000), 0.05);
            EXPECT_GT (SignalMeasure::rms (after, 1, 24000), 0.05);
        }
}
