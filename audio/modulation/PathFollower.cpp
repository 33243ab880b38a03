/*
 * Keeps a phase between 0 and 1 for an object on a path and turns it into a point. start sets the
 * phase and direction, step moves them once per block, and evaluate interpolates between the two
 * neighbouring points. step does not test the following flag, but clears it when a path that
 * neither loops nor turns runs past its end.
 */
#include "audio/modulation/PathFollower.h"

#include "model/ModelTypes.h"

#include <cmath>
#include <juce_core/juce_core.h>

void PathFollower::start (State& state, int pathDirection) noexcept
{
    state.following = true;

    if (pathDirection == (int) PathDirection::Reverse)
    {
        state.phase = 1.0;
        state.direction = -1;
    }
    else
    {
        state.phase = 0.0;
        state.direction = 1;
    }
}

void PathFollower::step (State& state, int numSamples, double sampleRate, double speed, int pathDirection, bool looping) noexcept
{
    // For 480 samples at 48000 Hz and speed 1 this is 0.01 s * 0.1 = 0.001 of the path, so 1000
    // blocks cover it.
    const double delta = state.direction * (numSamples * speed / sampleRate * 0.1);

    // A speed from a bad value or a rate of 0 would throw the phase to
    // infinity, where no modulo brings it back.
    if (!std::isfinite (delta) || !std::isfinite (state.phase))
        return;

    state.phase += delta;
    const bool pingPong = pathDirection == (int) PathDirection::PingPong;

    if (state.phase > 1.0)
    {
        if (pingPong)
        {
            state.direction = -1;
            // Reflects the overshoot, so 1.2 becomes 0.8; the clamp catches a step so large that
            // the reflection itself leaves the range.
            state.phase = juce::jlimit (0.0, 1.0, 2.0 - state.phase);
        }
        else if (looping)
        {
            state.phase = std::fmod (state.phase, 1.0);
        }
        else
        {
            state.following = false;
            state.phase = 1.0;
        }
    }

    if (state.phase < 0.0)
    {
        if (pingPong)
        {
            state.phase = juce::jlimit (0.0, 1.0, -state.phase);
            state.direction = 1;
        }
        else if (looping)
        {
            // fmod keeps the sign: -0.25 stays -0.25, and adding 1 gives 0.75.
            state.phase = std::fmod (state.phase, 1.0) + 1.0;
        }
        else
        {
            state.phase = 0.0;
            state.following = false;
        }
    }
}

bool PathFollower::evaluate (const PathPointList& points, double t, float& x, float& y, float& z) noexcept
{
    const int count = points.count;

    if (count < 2)
        return false;

    t = std::isfinite (t) ? juce::jlimit (0.0, 1.0, t) : 0.0;
    const double s = t * (count - 1);
    // With 5 points, t = 0.6 gives s = 2.4, so i = 2 and f = 0.4. At t = 1, s is 4 but i is capped
    // at 3, which keeps i + 1 inside the list and makes f 1, the last point.
    const int i = juce::jmin ((int) std::floor (s), count - 2);
    const auto f = (float) (s - i);

    x = points.x[i] + (points.x[i + 1] - points.x[i]) * f;
    y = points.y[i] + (points.y[i + 1] - points.y[i]) * f;
    z = points.z[i] + (points.z[i + 1] - points.z[i]) * f;
    return true;
}
