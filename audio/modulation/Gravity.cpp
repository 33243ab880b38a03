/*
 * Works out a receiver's motion in steps: weight fills the offset that addPull scales and sums,
 * and move applies the summed delta once.
 */
#include "audio/modulation/Gravity.h"

#include <algorithm>
#include <cmath>

float Gravity::weight (const float* sourcePosition, const float* receiverPosition, float strength, float* offset) noexcept
{
    for (int a = 0; a < 3; ++a)
        offset[a] = sourcePosition[a] - receiverPosition[a];

    const float squared = offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2];
    // At distance 0.5, squared is 0.25 and the weight is exp(-1.5), about 0.22, times the
    // strength.
    return std::exp (-6.0f * squared) * strength;
}

void Gravity::addPull (uint32_t receiveMask, uint32_t invertMask, float w, const float* offset, float* positionDelta,
                       float* parameterOffsets, int numParameters) noexcept
{
    // Each round clears the lowest set bit; the loop test also keeps 0 from __builtin_ctz, whose
    // result would be undefined.
    for (uint32_t bits = receiveMask; bits != 0; bits &= bits - 1)
    {
        const int b = __builtin_ctz (bits);
        const float signedWeight = ((invertMask >> b) & 1u) != 0 ? -w : w;

        if (b < 3)
            positionDelta[b] += offset[b] * signedWeight;
        else if (b - 3 < numParameters)
            parameterOffsets[b - 3] += signedWeight;
    }
}

void Gravity::move (float* position, const float* delta) noexcept
{
    // Without this exit the clamp would shift a position that lies outside the cube.
    if (delta[0] == 0.0f && delta[1] == 0.0f && delta[2] == 0.0f)
        return;

    for (int a = 0; a < 3; ++a)
        position[a] = std::clamp (position[a] + delta[a], 0.0f, 1.0f);
}
