#include "audio/processors/MasterProcessor.h"

#include <cmath>

namespace
{
constexpr int stereo = 2;
// How much sound the limiter's detector hears before the first sound after a start.
constexpr double warmUpSeconds = 0.01;
} // namespace

MasterProcessor::MasterProcessor()
    : InternalProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

MasterProcessor::~MasterProcessor() = default;

const juce::String MasterProcessor::getName() const { return "MasterProcessor"; }

void MasterProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepared = isUsableDeviceSetting (sampleRate, maximumBlockSize);
    if (!prepared)
        return;

    limiter.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) stereo });
    limiter.setThreshold (thresholdDecibels);
    limiter.setRelease (releaseMilliseconds);
    warmUpBuffer.setSize (stereo, maximumBlockSize);
    preparedRate = sampleRate;
    atRest = true;
    warmUpSamplesLeft = 0;
}

void MasterProcessor::releaseResources()
{
    if (prepared)
        limiter.reset();

    atRest = true;
    warmUpSamplesLeft = 0;
}

void MasterProcessor::warmUpOn (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const int length = juce::jmin (numSamples, warmUpBuffer.getNumSamples());
    const int passes = (int) std::ceil (warmUpSeconds * preparedRate / length);

    for (int pass = 0; pass < passes; ++pass)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            warmUpBuffer.copyFrom (channel, 0, buffer, channel, 0, length);

        juce::dsp::AudioBlock<float> block (warmUpBuffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) length);
        limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

void MasterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    // The limiter is set up for the stereo mix; further channels are not part of it.
    const int numChannels = juce::jmin (buffer.getNumChannels(), stereo);
    if (numSamples == 0 || numChannels == 0)
        return;

    if (!prepared)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.clear (channel, 0, numSamples);
        return;
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            if (!std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    if (atRest)
    {
        for (int channel = 0; channel < numChannels && atRest; ++channel)
            atRest = buffer.findMinMax (channel, 0, numSamples) == juce::Range<float>();

        if (!atRest)
            warmUpSamplesLeft = (int) std::ceil (warmUpSeconds * preparedRate);
    }

    if (warmUpSamplesLeft > 0)
    {
        warmUpOn (buffer, numChannels, numSamples);
        warmUpSamplesLeft -= numSamples;
    }

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
}
