#include "audio/effects/DelayEffect.h"

#include <cmath>

DelayEffect::DelayEffect() = default;

DelayEffect::~DelayEffect() = default;

const juce::String DelayEffect::getName() const { return "Delay"; }

double DelayEffect::getTailLengthSeconds() const { return 2.0; }

void DelayEffect::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    prepared = false;
    if (!isUsableDeviceSetting (newSampleRate, maximumBlockSize))
        return;

    sampleRate = newSampleRate;
    delayLine.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
    delayLine.setDelay (delayInSamples());
    feedback.reset (sampleRate, rampSeconds);
    mix.reset (sampleRate, rampSeconds);
    prepared = true;
}

void DelayEffect::releaseResources() { delayLine.reset(); }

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

void DelayEffect::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (!prepared)
    {
        buffer.clear();
        return;
    }

    delayLine.setDelay (delayInSamples());

    const int channels = juce::jmin (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();
    auto* const* data = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const float f = feedback.getNextValue();
        const float m = mix.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            const float x = data[c][i];
            const float w = delayLine.popSample (c);
            delayLine.pushSample (c, x + f * w);
            data[c][i] = (1.0f - m) * x + m * w;
        }
    }
}
