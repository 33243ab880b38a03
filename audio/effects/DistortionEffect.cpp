#include "audio/effects/DistortionEffect.h"

#include <cmath>

DistortionEffect::DistortionEffect() = default;

DistortionEffect::~DistortionEffect() = default;

const juce::String DistortionEffect::getName() const { return "Distortion"; }

void DistortionEffect::prepareEffect (double sampleRate, int)
{
    drive.reset (sampleRate, rampSeconds);
    mix.reset (sampleRate, rampSeconds);
}

void DistortionEffect::releaseResources() {}

void DistortionEffect::setDrive (float value)
{
    if (std::isfinite (value))
        drive.setTargetValue (juce::jlimit (0.0f, 1.0f, value));
}

void DistortionEffect::setMix (float value)
{
    if (std::isfinite (value))
        mix.setTargetValue (juce::jlimit (0.0f, 1.0f, value));
}

void DistortionEffect::processEffect (juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    auto* const* data = buffer.getArrayOfWritePointers();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float d = drive.getNextValue();
        const float m = mix.getNextValue();
        const float gain = 1.0f + 20.0f * d;
        for (int c = 0; c < channels; ++c)
        {
            const float x = data[c][i];
            data[c][i] = std::tanh (x * gain) * m + (1.0f - m) * x;
        }
    }
}
