#pragma once

#include "audio/effects/BuiltInEffect.h"
#include "model/BuiltInEffectTable.h"

// A stereo chorus (JUCE's) with a 7 ms centre delay and slight negative
// feedback. Rate, depth and mix go straight to the chorus, which smooths them.
class ChorusEffect : public BuiltInEffect
{
public:
    ChorusEffect();
    ~ChorusEffect() override;

    void releaseResources() override;
    void setParameter (const juce::Identifier& key, float value) override;

    // The chorus core accepts rates below 100 Hz and depths and mixes of 0..1;
    // values outside are clamped.
    void setRate (float hertz);
    void setDepth (float value);
    void setMix (float value);

    float getRate() const noexcept { return rate; }
    float getDepth() const noexcept { return depth; }
    float getMix() const noexcept { return mix; }

private:
    void prepareEffect (double sampleRate, int maximumBlockSize) override;
    void processEffect (juce::AudioBuffer<float>& buffer) override;

    static constexpr int numChannels = 2;

    juce::dsp::Chorus<float> chorus;
    // Holds a mono buffer's signal on both of the chorus's channels.
    juce::AudioBuffer<float> monoScratch;
    int preparedBlockSize = 0;
    float rate = BuiltInEffectTable::defaultOf (EffectType::Chorus, TreeKeys::chorusRate);
    float depth = BuiltInEffectTable::defaultOf (EffectType::Chorus, TreeKeys::chorusDepth);
    float mix = BuiltInEffectTable::defaultOf (EffectType::Chorus, TreeKeys::mix);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusEffect)
};
