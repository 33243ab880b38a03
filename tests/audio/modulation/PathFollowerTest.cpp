/*
 * Checks how a phase, 0 at the start of a path and 1 at its end, is started, stepped and turned
 * into a point. start sets phase and direction from the mode, step advances them by the elapsed
 * time, and evaluate interpolates between the points at a given phase. The state is a plain value
 * owned by the test, so each case begins from its own.
 */
#include "audio/modulation/PathFollower.h"

#include "model/ModelTypes.h"

#include <gtest/gtest.h>

namespace
{
constexpr double followerRate = 48000.0;
// 0.1 s at 48000 Hz, so speed 1 covers a tenth of the path per second.
constexpr int hundredthOfAPath = 4800; // samples that move speed 1 by 0.01
} // namespace

TEST (PathFollower, StepsTurnsWrapsAndStops)
{
    struct Case
    {
        const char* name;
        double phase;
        int direction;
        double speed;
        int mode;
        bool looping;
        double expectedPhase;
        int expectedDirection;
        bool expectedFollowing;
    };

    const int forward = (int) PathDirection::Forward, reverse = (int) PathDirection::Reverse,
              pingPong = (int) PathDirection::PingPong;

    // A step past an end is carried over when the path goes on: 0.995 + 0.01 = 1.005 wraps to
    // 0.005 when looping and folds back to 0.995 with direction -1 in ping-pong. Otherwise the
    // phase rests on the end and following becomes false.
    const Case cases[] = {
        { "forward", 0.5, 1, 1.0, forward, false, 0.51, 1, true },
        { "double speed", 0.5, 1, 2.0, forward, false, 0.52, 1, true },
        { "backward", 0.5, -1, 1.0, reverse, false, 0.49, -1, true },
        { "end of a one-way path", 0.995, 1, 1.0, forward, false, 1.0, 1, false },
        { "start of a reversed path", 0.005, -1, 1.0, reverse, false, 0.0, -1, false },
        { "looping forward wraps", 0.995, 1, 1.0, forward, true, 0.005, 1, true },
        { "looping backward wraps", 0.005, -1, 1.0, reverse, true, 0.995, -1, true },
        { "ping-pong turns at the end", 0.995, 1, 1.0, pingPong, false, 0.995, -1, true },
        { "ping-pong turns at the start", 0.005, -1, 1.0, pingPong, false, 0.005, 1, true },
        { "a speed that is not a number holds", 0.5, 1, std::numeric_limits<double>::quiet_NaN(), forward, false, 0.5, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PathFollower::State state{ c.phase, c.direction, true };
        PathFollower::step (state, hundredthOfAPath, followerRate, c.speed, c.mode, c.looping);
        EXPECT_NEAR (state.phase, c.expectedPhase, 1.0e-9);
        EXPECT_EQ (state.direction, c.expectedDirection);
        EXPECT_EQ (state.following, c.expectedFollowing);
    }
}

TEST (PathFollower, StartsAtTheEndForReverseAndAtTheStartOtherwise)
{
    // Mode 7 is outside the three named directions and starts like forward.
    for (const int mode : { (int) PathDirection::Forward, (int) PathDirection::Reverse, (int) PathDirection::PingPong, 7 })
    {
        PathFollower::State state{ 0.4, 1, false };
        PathFollower::start (state, mode);
        EXPECT_TRUE (state.following);
        EXPECT_EQ (state.phase, mode == (int) PathDirection::Reverse ? 1.0 : 0.0);
        EXPECT_EQ (state.direction, mode == (int) PathDirection::Reverse ? -1 : 1);
    }
}

// Segments share the phase evenly whatever their lengths.
TEST (PathFollower, EvaluatesPointsSpreadEvenlyOverThePhase)
{
    PathPointList points;
    const float xs[] = { 0.0f, 1.0f, 1.0f }, ys[] = { 0.0f, 0.0f, 0.1f };

    for (int i = 0; i < 3; ++i)
        points.add (xs[i], ys[i], 0.25f);

    struct Case
    {
        double t;
        float x, y;
    };

    // Three points make two segments, each taking half of the phase, so 0.75 is halfway along the
    // short second one, at y = 0.05. Phases outside 0..1 give the nearest end point.
    for (const auto& c : { Case{ 0.0, 0.0f, 0.0f }, Case{ 0.25, 0.5f, 0.0f }, Case{ 0.75, 1.0f, 0.05f }, Case{ 1.0, 1.0f, 0.1f },
                           Case{ -3.0, 0.0f, 0.0f }, Case{ 7.0, 1.0f, 0.1f } })
    {
        float x = -1, y = -1, z = -1;
        ASSERT_TRUE (PathFollower::evaluate (points, c.t, x, y, z));
        EXPECT_NEAR (x, c.x, 1.0e-6f) << c.t;
        EXPECT_NEAR (y, c.y, 1.0e-6f) << c.t;
        EXPECT_EQ (z, 0.25f);
    }

    // A single point leaves no segment to interpolate, so evaluate reports failure.
    points.count = 1;
    float x = 0, y = 0, z = 0;
    EXPECT_FALSE (PathFollower::evaluate (points, 0.5, x, y, z));
}
