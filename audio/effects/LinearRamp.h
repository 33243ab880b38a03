#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

// A value that moves to a new target in equal steps over a fixed number of
// samples, step for step the same values as juce::LinearSmoothedValue<float>,
// but able to write a whole run of its values at once: the ramp is walked in
// registers instead of through the object once per sample.
//
// Real-time safe; one thread at a time.
class LinearRamp
{
public:
    explicit LinearRamp (float initialValue) noexcept
        : current (initialValue)
        , target (initialValue)
    {
    }

    // The ramp length for a rate, in whole samples; the value jumps to its target.
    void reset (double sampleRate, double rampSeconds) noexcept
    {
        stepsToTarget = (int) std::floor (rampSeconds * sampleRate);
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    void setTargetValue (float value) noexcept
    {
        if (value == target)
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (value);
            return;
        }

        target = value;
        countdown = stepsToTarget;
        step = (target - current) / (float) countdown;
    }

    float getTargetValue() const noexcept { return target; }
    float getCurrentValue() const noexcept { return current; }
    bool isSmoothing() const noexcept { return countdown > 0; }

    // The next count values, as count calls of getNextValue would give them.
    void fill (float* destination, int count) noexcept
    {
        float value = current;
        int remaining = countdown;
        int i = 0;

        for (; i < count && remaining > 0; ++i)
        {
            --remaining;
            value = remaining > 0 ? value + step : target;
            destination[i] = value;
        }

        std::fill (destination + i, destination + count, target);
        current = value;
        countdown = remaining;
    }

private:
    float current, target, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};
