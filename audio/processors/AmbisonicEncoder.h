#pragma once

#include <array>

// First-order ambisonic gains (W, Y, Z, X) of a point source. Azimuth,
// elevation and distance are 0..1: azimuth 0.5 and elevation 0.5 point
// straight ahead, azimuth 0 a quarter turn to the left (+Y) and 1 to the
// right, elevation 1 straight up; the level falls from 1 at distance 0 to
// 1/6 at distance 1. Values outside 0..1 are clamped; values that are not
// finite count as 0.5.
class AmbisonicEncoder
{
public:
    static std::array<float, 4> gains (float azimuth, float elevation, float distance) noexcept;

    AmbisonicEncoder() = delete;
};
