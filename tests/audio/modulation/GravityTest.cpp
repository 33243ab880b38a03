/*
 * Checks the arithmetic by which a source pulls on a receiver inside a unit cube. Distance and
 * strength give a weight, the weight and the offset between the two give a pull that is added to a
 * position delta and to parameter offsets, and the delta then moves a position. The tests take
 * these stages one at a time with hand-computed numbers, so a failure points at one stage.
 */
#include "audio/modulation/Gravity.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (Gravity, WeightFallsOffWithSquaredDistanceAndScalesWithStrength)
{
    struct Case
    {
        const char* name;
        float source[3];
        float receiver[3];
        float strength;
        float expected;
    };

    // The expected weight is strength * exp (-6 * d * d). Half a cube apart gives d * d = 0.25 and
    // so exp (-1.5); opposite corners give 1 + 1 + 1 = 3 and so exp (-18).
    const Case cases[] = {
        { "same place, full strength", { 0.5f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f }, 1.0f, 1.0f },
        { "same place, weak source", { 0.5f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f }, 0.25f, 0.25f },
        { "half the cube apart", { 0.0f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f }, 1.0f, std::exp (-1.5f) },
        { "opposite corners", { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f }, 1.0f, std::exp (-18.0f) },
        { "no strength", { 0.5f, 0.5f, 0.5f }, { 0.4f, 0.5f, 0.5f }, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        float offset[3];
        EXPECT_NEAR (Gravity::weight (c.source, c.receiver, c.strength, offset), c.expected, 1.0e-6f) << c.name;

        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ (offset[a], c.source[a] - c.receiver[a]) << c.name;
    }

    // A source below the threshold pulls nothing; NaN never pulls.
    EXPECT_FALSE (Gravity::pulls (0.0005f));
    EXPECT_TRUE (Gravity::pulls (0.001f));
    EXPECT_FALSE (Gravity::pulls (std::nanf ("")));
}

TEST (Gravity, PullsOnlyWhatTheReceiverTakesAttractingOrRepelling)
{
    constexpr int numParameters = 18;
    const float offset[3] = { 0.2f, -0.1f, 0.4f };
    const float w = 0.5f;

    struct Case
    {
        const char* name;
        uint32_t receive;
        uint32_t invert;
        float delta[3];
        int parameter; // -1: none
        float parameterOffset;
    };

    // Bits 0 to 2 of receive stand for the axes and bit 3 + k for parameter k; the same bit in
    // invert flips the sign. Receiving 6 with invert 4 takes Y and Z and repels on Z: 0.5 * -0.1 =
    // -0.05 and -(0.5 * 0.4) = -0.2.
    const Case cases[] = {
        { "nothing received", 0u, 0u, { 0, 0, 0 }, -1, 0 },
        { "X attracts", 1u, 0u, { 0.1f, 0, 0 }, -1, 0 },
        { "X repels", 1u, 1u, { -0.1f, 0, 0 }, -1, 0 },
        { "all axes", 7u, 0u, { 0.1f, -0.05f, 0.2f }, -1, 0 },
        { "Z repels, Y attracts", 6u, 4u, { 0, -0.05f, -0.2f }, -1, 0 },
        { "first parameter", 1u << 3, 0u, { 0, 0, 0 }, 0, 0.5f },
        { "last parameter repels",
          1u << (3 + numParameters - 1),
          1u << (3 + numParameters - 1),
          { 0, 0, 0 },
          numParameters - 1,
          -0.5f },
        { "bit past the parameters", 1u << (3 + numParameters), 0u, { 0, 0, 0 }, -1, 0 },
    };

    for (const auto& c : cases)
    {
        float delta[3] = {};
        // One element more than numParameters, so that a write for the bit past the last parameter
        // lands here and is caught by the loop below.
        float parameters[numParameters + 1] = {};
        Gravity::addPull (c.receive, c.invert, w, offset, delta, parameters, numParameters);

        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR (delta[a], c.delta[a], 1.0e-6f) << c.name;

        for (int k = 0; k <= numParameters; ++k)
            EXPECT_FLOAT_EQ (parameters[k], k == c.parameter ? c.parameterOffset : 0.0f) << c.name << " parameter " << k;
    }

    EXPECT_FLOAT_EQ (Gravity::signedWeight (1, w), w);
    EXPECT_FLOAT_EQ (Gravity::signedWeight (-1, w), -w);
    EXPECT_FLOAT_EQ (Gravity::signedWeight (0, w), 0.0f);
}

TEST (Gravity, MovedPositionsStayInsideTheCube)
{
    float position[3] = { 0.9f, 0.1f, 0.5f };
    const float delta[3] = { 0.3f, -0.3f, 0.1f };
    Gravity::move (position, delta);
    // 0.9 + 0.3 = 1.2 is clamped to 1 and 0.1 - 0.3 = -0.2 to 0, while 0.6 lies inside and is
    // kept.
    EXPECT_FLOAT_EQ (position[0], 1.0f);
    EXPECT_FLOAT_EQ (position[1], 0.0f);
    EXPECT_FLOAT_EQ (position[2], 0.6f);

    // No pull leaves the position exactly where it was, even outside the cube.
    float outside[3] = { 1.5f, -0.2f, 0.3f };
    const float none[3] = {};
    Gravity::move (outside, none);
    EXPECT_FLOAT_EQ (outside[0], 1.5f);
    EXPECT_FLOAT_EQ (outside[1], -0.2f);
}
