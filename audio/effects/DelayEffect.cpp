#include "audio/effects/DelayEffect.h"

#include <algorithm>
#include <cmath>

DelayEffect::DelayEffect()
    : BuiltInEffect (EffectType::Delay)
{
}

DelayEffect::~DelayEffect() = default;

double DelayEffect::getTailLengthSeconds() const { return 2.0; }

void DelayEffect::setParameter (const juce::Identifier& key, float value)
{
    if (key == TreeKeys::delayTime)
        setDelayTime (value);
    else if (key == TreeKeys::feedback)
        setFeedback (value);
    else if (key == TreeKeys::mix)
        setMix (value);
}

void DelayEffect::prepareEffect (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    for (auto& line : lines)
        line.assign ((size_t) lineLength, 0.0f);
    writeIndex.fill (0);
    delay.setCurrentAndTargetValue (delayInSamples());
    delay.reset (sampleRate, rampSeconds);
    feedback.reset (sampleRate, rampSeconds);
    mix.reset (sampleRate, rampSeconds);
}

void DelayEffect::releaseResources()
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex.fill (0);
}

float DelayEffect::delayInSamples() const noexcept
{
    // The line is read before the new sample is written, so a delay of 0 would
    // read its oldest slot (a 4 s echo): one sample is the shortest delay.
    const double samples = (double) delayTime * 0.001 * sampleRate;
    return (float) juce::jlimit (1.0, (double) maximumDelaySamples, samples);
}

void DelayEffect::setDelayTime (float milliseconds)
{
    if (std::isfinite (milliseconds))
        delayTime = milliseconds;
}

void DelayEffect::setFeedback (float value)
{
    if (std::isfinite (value))
        feedback.setTargetValue (juce::jlimit (0.0f, maximumFeedback, value));
}

void DelayEffect::setMix (float value)
{
    if (std::isfinite (value))
        mix.setTargetValue (juce::jlimit (0.0f, 1.0f, value));
}

void DelayEffect::processEffect (juce::AudioBuffer<float>& buffer)
{
    delay.setTargetValue (delayInSamples());

    const int channels = juce::jmin (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    auto* const* data = buffer.getArrayOfWritePointers();

    float feedbacks[chunkSize], mixes[chunkSize], delays[chunkSize], fractions[chunkSize];
    int wholeDelays[chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int count = juce::jmin (chunkSize, numSamples - start);

        feedback.fill (feedbacks, count);
        mix.fill (mixes, count);

        if (delay.isSmoothing())
        {
            // Each sample's delay, split once for all channels. The delay is
            // at least one sample, so truncation is the floor.
            delay.fill (delays, count);

            for (int i = 0; i < count; ++i)
            {
                wholeDelays[i] = (int) delays[i];
                fractions[i] = delays[i] - (float) wholeDelays[i];
            }

            for (int c = 0; c < channels; ++c)
                processGlidingChannel (c, data[c] + start, count, wholeDelays, fractions, feedbacks, mixes);

            continue;
        }

        const float steady = delay.getTargetValue();
        const int wholeDelay = (int) std::floor (steady);
        const float fraction = steady - (float) wholeDelay;

        for (int c = 0; c < channels; ++c)
            processChannel (c, data[c] + start, count, wholeDelay, fraction, feedbacks, mixes);
    }
}

void DelayEffect::processGlidingChannel (int channel, float* samples, int numSamples, const int* wholeDelays,
                                         const float* fractions, const float* feedbacks, const float* mixes) noexcept
{
    float* line = lines[(size_t) channel].data();
    int write = writeIndex[(size_t) channel];

    for (int i = 0; i < numSamples; ++i)
    {
        // The echo blends the samples d and d + 1 back; d is at least one
        // sample, so both were written before this one.
        int newer = write - wholeDelays[i];
        newer += newer < 0 ? lineLength : 0;
        const int older = newer == 0 ? lineLength - 1 : newer - 1;

        const float echo = line[newer] + fractions[i] * (line[older] - line[newer]);
        const float in = samples[i];
        line[write] = in + feedbacks[i] * echo;
        samples[i] = (1.0f - mixes[i]) * in + mixes[i] * echo;

        if (++write == lineLength)
            write = 0;
    }

    writeIndex[(size_t) channel] = write;
}

void DelayEffect::processChannel (int channel, float* samples, int numSamples, int wholeDelay, float fraction,
                                  const float* feedbacks, const float* mixes) noexcept
{
    float* line = lines[(size_t) channel].data();
    int write = writeIndex[(size_t) channel];

    for (int i = 0; i < numSamples;)
    {
        // The sample wholeDelay back, and the one before it.
        const int newer = write >= wholeDelay ? write - wholeDelay : write - wholeDelay + lineLength;
        const int older = newer == 0 ? lineLength - 1 : newer - 1;

        // A run that wraps no index and reads only samples from before it
        // (the delay is at least one sample), so it can go in one sweep.
        const int run = std::min ({ numSamples - i, wholeDelay, lineLength - write, lineLength - newer, lineLength - older });
        const float* x1 = line + newer;
        const float* x2 = line + older;
        float* y = line + write;
        float* io = samples + i;
        const float* f = feedbacks + i;
        const float* m = mixes + i;

        for (int k = 0; k < run; ++k)
        {
            const float echo = x1[k] + fraction * (x2[k] - x1[k]);
            const float in = io[k];
            y[k] = in + f[k] * echo;
            io[k] = (1.0f - m[k]) * in + m[k] * echo;
        }

        i += run;
        write += run;
        if (write == lineLength)
            write = 0;
    }

    writeIndex[(size_t) channel] = write;
}
