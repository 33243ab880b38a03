/*
 * Turns a direction and distance into four gains that share one distance falloff.
 */
#include "audio/processors/AmbisonicEncoder.h"

#include <cmath>
#include <juce_core/juce_core.h>

std::array<float, 4> AmbisonicEncoder::gains (float azimuth, float elevation, float distance) noexcept
{
    constexpr float pi = 3.1415927f;
    const auto clamp01 = [] (float v) { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.5f; };

    // Azimuth 0.25 gives pi/4; with elevation 0.5 and distance 0.2 the gains are about 0.5, 0.35,
    // 0, 0.35.
    const float az = (0.5f - clamp01 (azimuth)) * pi;
    const float el = (clamp01 (elevation) - 0.5f) * pi;
    const float g = 1.0f / (5.0f * clamp01 (distance) + 1.0f);
    return { g, std::sin (az) * std::cos (el) * g, std::sin (el) * g, std::cos (az) * std::cos (el) * g };
}
