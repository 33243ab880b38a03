/*
 * Shapes each sample with a fast tanh and blends the result with the dry sample. setParameter
 * passes a value to the drive or mix setter, which only moves a ramp's target; processEffect then
 * reads both ramps a run at a time and applies them to every channel.
 */
#include "audio/effects/DistortionEffect.h"

#include "audio/effects/FastTanh.h"

#include <cmath>

DistortionEffect::DistortionEffect()
    : BuiltInEffect (EffectType::Distortion)
{
}

DistortionEffect::~DistortionEffect() = default;

void DistortionEffect::setParameter (const juce::Identifier& key, float value)
{
    if (key == TreeKeys::drive)
        setDrive (value);
    else if (key == TreeKeys::mix)
        setMix (value);
}

void DistortionEffect::prepareEffect (double sampleRate, int)
{
    drive.reset (sampleRate, rampSeconds);
    mix.reset (sampleRate, rampSeconds);
}

void DistortionEffect::releaseResources() {}

void DistortionEffect::setDrive (float value)
{
    // A NaN would pass through jlimit unchanged, so a non-finite value is dropped and the old
    // target stays.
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
    const int numSamples = buffer.getNumSamples();
    auto* const* data = buffer.getArrayOfWritePointers();

    // The ramps' values a run at a time, then each channel's run in one
    // loop that vectorises.
    constexpr int run = 64;
    float drives[run], mixes[run];

    for (int start = 0; start < numSamples; start += run)
    {
        const int length = juce::jmin (run, numSamples - start);
        // Filled once per run, ahead of the channel loop, so the ramps advance once per sample and
        // all channels share the same values.
        drive.fill (drives, length);
        mix.fill (mixes, length);

        for (int c = 0; c < channels; ++c)
        {
            float* samples = data[c] + start;

            for (int i = 0; i < length; ++i)
            {
                // Drive 0.5 gives a gain of 11; x = 0.1 at mix 0.5 then becomes 0.5 * tanh(1.1) +
                // 0.05, about 0.45.
                const float gain = 1.0f + 20.0f * drives[i];
                const float m = mixes[i];
                const float x = samples[i];
                samples[i] = FastTanh::of (x * gain) * m + (1.0f - m) * x;
            }
        }
    }
}
