/*
 * Feeds the same noise to DelayEffect and to ReferenceEcho, a plain model built on
 * juce::dsp::DelayLine, and reports the first sample at which the two differ. Each case lists
 * edits that change both sides at the same sample, and the render loop cuts its blocks so that an
 * edit falls between two of them. Both sides are prepared before the first edit, so even edits at
 * sample 0 start ramps.
 */
#include "audio/effects/DelayEffect.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>

// The echo must sound exactly as on JUCE's linear delay line: the reference
// below is that rendering (the line read at the delay time, which glides to a
// new value over 20 ms, then written with the input plus the fed-back echo,
// then input and echo mixed), and every
// output sample must be bit-identical across rates, block splits, delay-time
// and ramp changes, buffers of one or three channels, and a full trip round
// the line.
namespace
{
class ReferenceEcho
{
public:
    void prepare (double rate, int blockSize)
    {
        // The rate has to be stored before delayInSamples() is called below. The delay starts
        // settled at its value, and resetting feedback and mix likewise puts them at their targets
        // without a ramp.
        sampleRate = rate;
        line.prepare ({ rate, (juce::uint32) blockSize, 2 });
        delay.reset (rate, DelayEffect::rampSeconds);
        delay.setCurrentAndTargetValue (delayInSamples());
        feedback.reset (rate, DelayEffect::rampSeconds);
        mix.reset (rate, DelayEffect::rampSeconds);
    }

    void setDelayTime (float ms) { delayTime = ms; }
    void setFeedback (float value) { feedback.setTargetValue (juce::jlimit (0.0f, DelayEffect::maximumFeedback, value)); }
    void setMix (float value) { mix.setTargetValue (juce::jlimit (0.0f, 1.0f, value)); }
    // Empties the line only; ramps in progress carry on.
    void reset() { line.reset(); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        delay.setTargetValue (delayInSamples());

        const int channels = juce::jmin (buffer.getNumChannels(), 2);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The ramps advance once per sample frame, outside the channel loop, so both channels
            // use the same delay, feedback and mix.
            line.setDelay (delay.getNextValue());
            const float f = feedback.getNextValue();
            const float m = mix.getNextValue();
            for (int c = 0; c < channels; ++c)
            {
                const float x = buffer.getSample (c, i);
                // The echo has to be read first because it is part of what is written back: at
                // feedback 0.4 an echo of 0.5 puts x + 0.2 into the line.
                const float w = line.popSample (c);
                line.pushSample (c, x + f * w);
                // Rounding depends on the form of this sum. An equal formula such as x + m * (w -
                // x) can differ in the last bit and fail the exact comparison.
                buffer.setSample (c, i, (1.0f - m) * x + m * w);
            }
        }
    }

private:
    float delayInSamples() const
    {
        const double samples = (double) delayTime * 0.001 * sampleRate;
        // Since the echo is read before the line is written, a delay of 0 would read the slot
        // about to be overwritten, the oldest one, so the lower limit is 1. For example, 0.01 ms
        // at 96 kHz is 0.96 samples and becomes 1.
        return (float) juce::jlimit (1.0, (double) DelayEffect::maximumDelaySamples, samples);
    }

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line{ DelayEffect::maximumDelaySamples };
    juce::LinearSmoothedValue<float> delay, feedback{ 0.4f }, mix{ 0.3f };
    float delayTime = 300.0f;
    double sampleRate = 44100.0;
};

struct Edit
{
    int atSample;
    std::function<void (DelayEffect&, ReferenceEcho&)> apply;
};

Edit delayTime (int at, float ms)
{
    return { at, [ms] (DelayEffect& e, ReferenceEcho& r)
             {
                 e.setDelayTime (ms);
                 r.setDelayTime (ms);
             } };
}

Edit feedbackAndMix (int at, float f, float m)
{
    return { at, [f, m] (DelayEffect& e, ReferenceEcho& r)
             {
                 e.setFeedback (f);
                 r.setFeedback (f);
                 e.setMix (m);
                 r.setMix (m);
             } };
}

Edit cleared (int at)
{
    // The effect must drop its echoes on releaseResources() yet keep playing without being
    // prepared again, just as the reference does after its reset.
    return { at, [] (DelayEffect& e, ReferenceEcho& r)
             {
                 e.releaseResources();
                 r.reset();
             } };
}

struct Case
{
    const char* name;
    double rate;
    int blockSize;
    int numChannels;
    double seconds;
    // Must be sorted by position, since the render loop looks only at the next edit in the list.
    std::vector<Edit> edits;
};
} // namespace

TEST (DelayEffect, EchoesExactlyAsOnTheLineItReplaced)
{
    const std::vector<Case> cases = {
        { "defaults", 48000.0, 512, 2, 1.0, {} },
        { "one-sample blocks, short fractional delay",
          44100.0,
          1,
          2,
          0.2,
          { delayTime (0, 0.37f), feedbackAndMix (0, 0.9f, 0.6f) } },
        { "delay changes between odd blocks",
          96000.0,
          333,
          2,
          0.6,
          { delayTime (5000, 1.0f), delayTime (12000, 0.0f), delayTime (20000, 123.456f), delayTime (40000, 0.01f) } },
        { "ramps that cross blocks",
          48000.0,
          64,
          2,
          0.5,
          { feedbackAndMix (100, 0.95f, 1.0f), feedbackAndMix (700, 0.0f, 0.1f), feedbackAndMix (5000, 2.0f, -1.0f) } },
        { "the longest delay, round the whole line",
          48000.0,
          1024,
          2,
          4.6,
          { delayTime (0, 10000.0f), feedbackAndMix (0, 0.5f, 0.5f) } },
        { "one channel", 48000.0, 512, 1, 0.5, { delayTime (0, 2.0f) } },
        { "three channels", 22050.0, 100, 3, 0.5, { delayTime (0, 7.0f) } },
        { "cleared between blocks", 48000.0, 256, 2, 0.5, { delayTime (0, 5.0f), cleared (4096) } },
    };

    for (const auto& c : cases)
    {
        const int numSamples = (int) (c.rate * c.seconds);
        auto input = TestSignals::noise (c.numChannels, numSamples, 0.5f, 17);
        // A silent stretch lets the echoes run on their own.
        for (int ch = 0; ch < c.numChannels; ++ch)
            input.clear (ch, numSamples / 2, numSamples / 4);

        DelayEffect effect;
        ReferenceEcho reference;
        effect.prepareToPlay (c.rate, c.blockSize);
        reference.prepare (c.rate, c.blockSize);

        juce::AudioBuffer<float> expected (input), actual (input);
        size_t nextEdit = 0;
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples;)
        {
            // Edits take no samples, so start does not move here, and edits at the same position
            // are applied one after another before any audio.
            if (nextEdit < c.edits.size() && c.edits[nextEdit].atSample <= start)
            {
                c.edits[nextEdit++].apply (effect, reference);
                continue;
            }

            // The block stops at the next edit: with blocks of 64 and an edit at 100, the lengths
            // are 64, 36, then 64 again from 100.
            int length = juce::jmin (c.blockSize, numSamples - start);
            if (nextEdit < c.edits.size())
                length = juce::jmin (length, c.edits[nextEdit].atSample - start);

            juce::AudioBuffer<float> mine (actual.getArrayOfWritePointers(), c.numChannels, start, length);
            juce::AudioBuffer<float> theirs (expected.getArrayOfWritePointers(), c.numChannels, start, length);
            effect.processBlock (mine, midi);
            reference.process (theirs);
            start += length;
        }

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            int firstDifference = -1;
            for (int i = 0; i < numSamples && firstDifference < 0; ++i)
                if (expected.getSample (ch, i) != actual.getSample (ch, i))
                    firstDifference = i;
            EXPECT_EQ (firstDifference, -1) << c.name << ", channel " << ch;
        }
    }
}
