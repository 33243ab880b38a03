#pragma once

#include "audio/engine/RenderValues.h"

// Moves an object along its linked path, one audio block at a time. A speed
// of 1 covers the whole path in 10 seconds whatever its length; the points
// are spread evenly over the phase 0..1 (phase 0 is the first point, 1 the
// last), so long and short segments take the same time.
class PathFollower
{
public:
    struct State
    {
        double phase = 0.0;
        int direction = 1; // +1 forward, -1 backward
        bool following = false;
    };

    // Starts at the beginning, or at the end going backward for Reverse.
    static void start (State& state, int pathDirection) noexcept;

    // Advances the phase by one block and handles the ends: PingPong turns
    // around, a looping path wraps, any other path stops at its end. Values
    // that are not finite leave the phase where it is.
    static void step (State& state, int numSamples, double sampleRate, double speed, int pathDirection, bool looping) noexcept;

    // The point at phase t (clamped to 0..1). False for fewer than 2 points.
    static bool evaluate (const PathPointList& points, double t, float& x, float& y, float& z) noexcept;

    PathFollower() = delete;
};
