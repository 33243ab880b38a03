#include "audio/effects/ReverbEffect.h"

#include <cmath>

ReverbEffect::ReverbEffect()
{
    RoomReverb::Parameters parameters;
    parameters.roomSize = 0.6f;
    parameters.damping = 0.5f;
    parameters.wetLevel = 0.3f;
    parameters.dryLevel = 0.7f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);
}

ReverbEffect::~ReverbEffect() = default;

const juce::String ReverbEffect::getName() const { return "Reverb"; }

double ReverbEffect::getTailLengthSeconds() const { return 3.0; }

void ReverbEffect::prepareEffect (double sampleRate, int)
{
    reverb.setSampleRate (sampleRate);
    reverb.reset();
}

void ReverbEffect::releaseResources() { reverb.reset(); }

void ReverbEffect::setRoomSize (float value)
{
    if (!std::isfinite (value))
        return;
    auto parameters = reverb.getParameters();
    parameters.roomSize = juce::jlimit (0.0f, 1.0f, value);
    reverb.setParameters (parameters);
}

void ReverbEffect::setDamping (float value)
{
    if (!std::isfinite (value))
        return;
    auto parameters = reverb.getParameters();
    parameters.damping = juce::jlimit (0.0f, 1.0f, value);
    reverb.setParameters (parameters);
}

void ReverbEffect::setMix (float value)
{
    if (!std::isfinite (value))
        return;
    const float mix = juce::jlimit (0.0f, 1.0f, value);
    auto parameters = reverb.getParameters();
    parameters.wetLevel = mix;
    parameters.dryLevel = 1.0f - mix;
    reverb.setParameters (parameters);
}

void ReverbEffect::processEffect (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else if (buffer.getNumChannels() == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);
}
