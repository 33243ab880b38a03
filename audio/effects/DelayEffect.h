#pragma once

#include "audio/effects/BuiltInEffect.h"
#include "audio/effects/LinearRamp.h"
#include "model/BuiltInEffectTable.h"

#include <array>
#include <vector>

// A feedback echo: each echo comes back after the delay time, scaled by the
// feedback, and the mix blends the echoes with the input. Feedback and mix
// ramp over 20 ms. A new delay time is taken up at the next block and glides
// there over 20 ms as well: the read position moves smoothly, so the echo
// bends in pitch while the time changes instead of jumping (a click).
class DelayEffect : public BuiltInEffect
{
public:
    // The longest echo the line holds: 4 s at 48 kHz.
    static constexpr int maximumDelaySamples = 192000;
    static constexpr float maximumFeedback = 0.95f;

    DelayEffect();
    ~DelayEffect() override;

    double getTailLengthSeconds() const override;

    void releaseResources() override;
    void setParameter (const juce::Identifier& key, float value) override;

    // Milliseconds, stored as given. When rendering, the delay is kept between
    // one sample and the line's length.
    void setDelayTime (float milliseconds);
    void setFeedback (float value); // clamped to 0..0.95
    void setMix (float value);      // clamped to 0..1

    float getDelayTime() const noexcept { return delayTime; }
    float getFeedback() const noexcept { return feedback.getTargetValue(); }
    float getMix() const noexcept { return mix.getTargetValue(); }

private:
    void prepareEffect (double sampleRate, int maximumBlockSize) override;
    void processEffect (juce::AudioBuffer<float>& buffer) override;

    static constexpr int numChannels = 2;
    // Slots per channel: the longest delay plus the slot being written.
    static constexpr int lineLength = maximumDelaySamples + 1;
    // Feedback and mix values are worked out this many samples at a time.
    static constexpr int chunkSize = 256;

    float delayInSamples() const noexcept;
    void processChannel (int channel, float* samples, int numSamples, int wholeDelay, float fraction, const float* feedbacks,
                         const float* mixes) noexcept;
    // The same while the delay glides: a delay of its own for every sample.
    void processGlidingChannel (int channel, float* samples, int numSamples, const int* wholeDelays, const float* fractions,
                                const float* feedbacks, const float* mixes) noexcept;

    // Per channel, every input plus fed-back echo in time order: the sample
    // of time t sits at t modulo lineLength, and writeIndex is where the next
    // one goes. An echo of a fractional delay d blends the samples d and
    // d + 1 back, linearly.
    std::array<std::vector<float>, numChannels> lines;
    std::array<int, numChannels> writeIndex{};
    float delayTime = BuiltInEffectTable::defaultOf (EffectType::Delay, TreeKeys::delayTime);
    // The delay in samples that the echoes are read at, gliding to the delay time.
    LinearRamp delay{ 1.0f };
    LinearRamp feedback{ BuiltInEffectTable::defaultOf (EffectType::Delay, TreeKeys::feedback) };
    LinearRamp mix{ BuiltInEffectTable::defaultOf (EffectType::Delay, TreeKeys::mix) };
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayEffect)
};
