#pragma once

#include "audio/effects/BuiltInEffect.h"
#include "audio/effects/LinearRamp.h"
#include "model/BuiltInEffectTable.h"

// A tanh wave shaper: drive 0 shapes with tanh(x), drive 1 with tanh(21 x),
// with no level compensation; the mix blends the shaped signal with the
// input. Drive and mix ramp over 20 ms. The shaper is FastTanh, within 1e-7
// of tanh, at a fraction of the library function's cost.
class DistortionEffect : public BuiltInEffect
{
public:
    DistortionEffect();
    ~DistortionEffect() override;

    void releaseResources() override;
    void setParameter (const juce::Identifier& key, float value) override;

    void setDrive (float value); // clamped to 0..1
    void setMix (float value);   // clamped to 0..1

    float getDrive() const noexcept { return drive.getTargetValue(); }
    float getMix() const noexcept { return mix.getTargetValue(); }

private:
    void prepareEffect (double sampleRate, int maximumBlockSize) override;
    void processEffect (juce::AudioBuffer<float>& buffer) override;

    LinearRamp drive{ BuiltInEffectTable::defaultOf (EffectType::Distortion, TreeKeys::drive) };
    LinearRamp mix{ BuiltInEffectTable::defaultOf (EffectType::Distortion, TreeKeys::mix) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DistortionEffect)
};
