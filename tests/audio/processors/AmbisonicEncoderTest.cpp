/*
 * Checks the encoder's four gains, in the order W, Y, Z, X, against a table of directions and
 * distances.
 */
#include "audio/processors/AmbisonicEncoder.h"

#include <gtest/gtest.h>

TEST (AmbisonicEncoder, DirectionAndDistanceGiveTheFirstOrderGains)
{
    struct Case
    {
        const char* name;
        float azimuth, elevation, distance;
        float w, y, z, x;
    };

    // An azimuth of 0.5 is ahead, 0 left and 1 right; an elevation of 0.5 is level. Distance
    // scales all gains alike, from 1 at 0 down to 1/6 at 1, so 4 gives 1/6 too.
    const Case cases[] = {
        { "ahead, close", 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f },
        { "ahead, far", 0.5f, 0.5f, 1.0f, 1.0f / 6.0f, 0.0f, 0.0f, 1.0f / 6.0f },
        { "left", 0.0f, 0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { "right", 1.0f, 0.5f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f },
        { "above", 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { "beyond the range is clamped", 0.5f, 0.5f, 4.0f, 1.0f / 6.0f, 0.0f, 0.0f, 1.0f / 6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto g = AmbisonicEncoder::gains (c.azimuth, c.elevation, c.distance);
        EXPECT_NEAR (g[0], c.w, 1.0e-6f);
        EXPECT_NEAR (g[1], c.y, 1.0e-6f);
        EXPECT_NEAR (g[2], c.z, 1.0e-6f);
        EXPECT_NEAR (g[3], c.x, 1.0e-6f);
    }
}
