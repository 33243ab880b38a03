#include "audio/effects/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// The distortion's shaper: as close to tanh as std::tanh on floats is, never
// louder than full scale, odd, and true to the shape of quiet signals.
namespace
{
float floatAfter (float x, uint32_t steps)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits += steps;
    std::memcpy (&x, &bits, sizeof bits);
    return x;
}
} // namespace

TEST (FastTanh, StaysWithinATenthOfAMillionthOfTanh)
{
    // Every 61st float from 0 to 12 (the function is odd; it is tested on
    // both signs): about 18 million values, the step an odd number so that
    // every mantissa pattern comes up.
    double worst = 0.0, worstRelative = 0.0;
    float loudest = 0.0f;

    for (float x = 0.0f; x <= 12.0f; x = floatAfter (x, 61))
    {
        const double exact = std::tanh ((double) x);

        for (const float v : { x, -x })
        {
            const float shaped = FastTanh::of (v);
            const double error = std::abs ((double) shaped - std::copysign (exact, (double) v));
            worst = std::max (worst, error);
            loudest = std::max (loudest, std::abs (shaped));

            if (exact > 1.0e-30)
                worstRelative = std::max (worstRelative, error / exact);

            ASSERT_EQ (std::signbit (shaped), std::signbit (v)) << v;
        }
    }

    EXPECT_LT (worst, 1.0e-7);
    EXPECT_LT (worstRelative, 4.0e-7);
    EXPECT_LE (loudest, 1.0f);
}

TEST (FastTanh, EdgesOfTheRange)
{
    struct Case
    {
        float x, expected;
    };

    for (const auto& c : { Case{ 0.0f, 0.0f }, Case{ 1.0e-30f, 1.0e-30f }, Case{ -3.0e-5f, -3.0e-5f }, Case{ 9.0f, 1.0f },
                           Case{ 40.0f, 1.0f }, Case{ -1.0e30f, -1.0f }, Case{ std::numeric_limits<float>::infinity(), 1.0f },
                           Case{ -std::numeric_limits<float>::infinity(), -1.0f } })
        EXPECT_NEAR (FastTanh::of (c.x), c.expected, std::abs (c.expected) * 1.0e-6f) << c.x;

    EXPECT_TRUE (std::isnan (FastTanh::of (std::numeric_limits<float>::quiet_NaN())));
}
