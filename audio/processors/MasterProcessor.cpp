/*
 * Cleans and limits the stereo mix in place. The constructor fixes the ceiling and release,
 * prepareToPlay supplies the sample rate and decides whether blocks are limited or silenced, and
 * processBlock then works on at most two channels, leaving further ones untouched.
 */
#include "audio/processors/MasterProcessor.h"

#include <cmath>

namespace
{
constexpr int stereo = 2;
} // namespace

MasterProcessor::MasterProcessor()
    : InternalProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    limiter.setCeiling (thresholdDecibels);
    limiter.setRelease (releaseMilliseconds);
}

MasterProcessor::~MasterProcessor() = default;

const juce::String MasterProcessor::getName() const { return "MasterProcessor"; }

void MasterProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // An unusable setting also clears the flag of an earlier good call, so blocks fall silent
    // instead of being limited at the old rate.
    prepared = isUsableDeviceSetting (sampleRate, maximumBlockSize);
    if (prepared)
        limiter.prepare (sampleRate);
}

void MasterProcessor::releaseResources() { limiter.reset(); }

void MasterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    // The limiter is set up for the stereo mix; further channels are not part of it.
    const int numChannels = juce::jmin (buffer.getNumChannels(), stereo);
    if (numSamples == 0 || numChannels == 0)
        return;

    if (!prepared)
    {
        // The buffer still holds the incoming mix, so returning without clearing it would send
        // that mix out unlimited.
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.clear (channel, 0, numSamples);
        return;
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // Runs over both channels before the limiter sees either.
        float* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            if (!std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    limiter.process (buffer.getArrayOfWritePointers(), numChannels, numSamples);
}
