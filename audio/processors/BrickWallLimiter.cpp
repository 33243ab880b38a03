#include "audio/processors/BrickWallLimiter.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
// A reduction smaller than this (a thousandth of a decibel, in nepers) is
// inaudible: the gain returns to exactly unity.
constexpr float smallestReduction = 0.001f / 8.685889f;
} // namespace

void BrickWallLimiter::prepare (double sampleRate) noexcept
{
    rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 0.0;
    updateDecay();
    reset();
}

void BrickWallLimiter::setCeiling (float decibels) noexcept
{
    if (std::isfinite (decibels))
        ceiling = std::pow (10.0f, juce::jmin (decibels, 0.0f) / 20.0f);
}

void BrickWallLimiter::setRelease (float milliseconds) noexcept
{
    if (std::isfinite (milliseconds) && milliseconds > 0.0f)
    {
        releaseMilliseconds = milliseconds;
        updateDecay();
    }
}

void BrickWallLimiter::updateDecay() noexcept
{
    decay = rate > 0.0 ? (float) std::exp (-1000.0 / (releaseMilliseconds * rate)) : 0.0f;
}

void BrickWallLimiter::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (rate <= 0.0 || numChannels <= 0 || numSamples <= 0)
        return;

    // Nothing to do while at unity and below the ceiling: the usual case.
    if (reduction == 0.0f)
    {
        float loudest = 0.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channels[c], numSamples);
            loudest = juce::jmax (loudest, -range.getStart(), range.getEnd());
        }

        if (loudest <= ceiling)
            return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        float peak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            peak = juce::jmax (peak, std::abs (channels[c][i]));

        // Release, then attack at once where the sample would pass the ceiling.
        reduction *= decay;
        if (reduction < smallestReduction)
            reduction = 0.0f;

        float gain = reduction > 0.0f ? std::exp (-reduction) : 1.0f;

        if (peak * gain > ceiling)
        {
            gain = ceiling / peak;
            reduction = std::log (peak / ceiling);
        }

        if (gain != 1.0f)
            for (int c = 0; c < numChannels; ++c)
                channels[c][i] *= gain;
    }
}
