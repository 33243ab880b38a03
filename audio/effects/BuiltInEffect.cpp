#include "audio/effects/BuiltInEffect.h"

#include "model/BuiltInEffectTable.h"

#include <cmath>

BuiltInEffect::BuiltInEffect (EffectType effectType)
    : InternalProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , type (effectType)
{
}

BuiltInEffect::~BuiltInEffect() = default;

const juce::String BuiltInEffect::getName() const
{
    const auto* row = BuiltInEffectTable::find ((int) type);
    return row != nullptr ? row->name : "";
}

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

    // A delay line, a reverb tank or a chorus keeps what it hears: one sample
    // that is not a number would stay in its state and silence the mix for
    // good, so such samples enter as silence.
    // The test and the choice run on whole vectors of samples at a time.
    const int numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const float value = samples[i];
            samples[i] = std::isfinite (value) ? value : 0.0f;
        }
    }

    processEffect (buffer);
}
