#include "audio/processors/MasterProcessor.h"

#include <cmath>

namespace
{
constexpr int stereo = 2;
}

MasterProcessor::MasterProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

MasterProcessor::~MasterProcessor() = default;

const juce::String MasterProcessor::getName() const { return "MasterProcessor"; }

void MasterProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepared = std::isfinite (sampleRate) && sampleRate > 0.0 && maximumBlockSize > 0;
    if (!prepared)
        return;

    limiter.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) stereo });
    limiter.setThreshold (thresholdDecibels);
    limiter.setRelease (releaseMilliseconds);
}

void MasterProcessor::releaseResources()
{
    if (prepared)
        limiter.reset();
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

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

double MasterProcessor::getTailLengthSeconds() const { return 0.0; }

bool MasterProcessor::acceptsMidi() const { return false; }

bool MasterProcessor::producesMidi() const { return false; }

bool MasterProcessor::hasEditor() const { return false; }

juce::AudioProcessorEditor* MasterProcessor::createEditor() { return nullptr; }

int MasterProcessor::getNumPrograms() { return 1; }

int MasterProcessor::getCurrentProgram() { return 0; }

void MasterProcessor::setCurrentProgram (int) {}

const juce::String MasterProcessor::getProgramName (int) { return {}; }

void MasterProcessor::changeProgramName (int, const juce::String&) {}

void MasterProcessor::getStateInformation (juce::MemoryBlock&) {}

void MasterProcessor::setStateInformation (const void*, int) {}
