#pragma once

// A peak limiter with no look-ahead and no make-up gain: a sample that would
// go above the ceiling is turned down at once to exactly the ceiling, and the
// gain comes back to unity with the release time as its time constant (the
// reduction in decibels falls to about a third in that time). Sound that
// stays below the ceiling passes untouched, sample for sample. The channels
// share one gain, so the stereo image stays where it was.
//
// Real-time safe (no allocation, no locks); one thread at a time.
class BrickWallLimiter
{
public:
    // A rate that is not positive leaves the limiter passing sound unchanged.
    void prepare (double sampleRate) noexcept;
    void setCeiling (float decibels) noexcept;
    void setRelease (float milliseconds) noexcept;

    // Back to unity gain at once.
    void reset() noexcept { reduction = 0.0f; }

    // In place. The samples must be finite numbers.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    float getCeilingGain() const noexcept { return ceiling; }

private:
    void updateDecay() noexcept;

    double rate = 0.0;
    float ceiling = 1.0f;
    float releaseMilliseconds = 100.0f;
    // The reduction is kept in nepers (the gain is exp (-reduction)) and
    // multiplied by this once per sample while it releases.
    float decay = 0.0f;
    float reduction = 0.0f;
};
