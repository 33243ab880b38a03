/*
 * Applies the effect's parameter keys to the reverb it owns and runs each audio block through it
 * in place. Every setter drops a value that is not finite, clamps the rest, and hands back a full
 * copy of the current parameters with only its own fields changed. Preparing sizes the delay lines
 * for the sample rate, so it comes before processing at that rate.
 */
#include "audio/effects/ReverbEffect.h"

#include "model/BuiltInEffectTable.h"

#include <cmath>

ReverbEffect::ReverbEffect()
    : BuiltInEffect (EffectType::Reverb)
{
    const float mix = BuiltInEffectTable::defaultOf (EffectType::Reverb, TreeKeys::mix);
    RoomReverb::Parameters parameters;
    parameters.roomSize = BuiltInEffectTable::defaultOf (EffectType::Reverb, TreeKeys::roomSize);
    parameters.damping = BuiltInEffectTable::defaultOf (EffectType::Reverb, TreeKeys::damping);
    parameters.wetLevel = mix;
    parameters.dryLevel = 1.0f - mix;
    // With width 1 the second wet gain is 0, so neither channel's reverb is mixed into the other.
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);
}

ReverbEffect::~ReverbEffect() = default;

double ReverbEffect::getTailLengthSeconds() const { return 3.0; }

void ReverbEffect::prepareEffect (double sampleRate, int)
{
    reverb.setSampleRate (sampleRate);
    reverb.reset();
}

void ReverbEffect::releaseResources() { reverb.reset(); }

void ReverbEffect::setParameter (const juce::Identifier& key, float value)
{
    if (key == TreeKeys::roomSize)
        setRoomSize (value);
    else if (key == TreeKeys::damping)
        setDamping (value);
    else if (key == TreeKeys::mix)
        setMix (value);
}

void ReverbEffect::setRoomSize (float value)
{
    // jlimit would let a NaN through, and it would then circulate in the comb feedback until a
    // reset.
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
    // A mix of 0.25 gives wet 0.25 and dry 0.75.
    parameters.wetLevel = mix;
    parameters.dryLevel = 1.0f - mix;
    reverb.setParameters (parameters);
}

void ReverbEffect::processEffect (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    // Channels beyond the second stay as they are.
    if (buffer.getNumChannels() >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else if (buffer.getNumChannels() == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);
}
