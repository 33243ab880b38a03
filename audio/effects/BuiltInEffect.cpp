#include "audio/effects/BuiltInEffect.h"

BuiltInEffect::BuiltInEffect()
    : InternalProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

BuiltInEffect::~BuiltInEffect() = default;

void BuiltInEffect::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepared = false;
    if (!isUsableDeviceSetting (sampleRate, maximumBlockSize))
        return;

    prepareEffect (sampleRate, maximumBlockSize);
    prepared = true;
}

void BuiltInEffect::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (!prepared)
    {
        buffer.clear();
        return;
    }

    processEffect (buffer);
}
