#pragma once

#include <juce_core/juce_core.h>

// A free-running low-frequency oscillator for one modulated parameter. The
// engine copies the user's settings in through the setters (message thread,
// under the engine lock) and advances it once per audio block; it is not tied
// to the transport.
//
// Every setter keeps its previous value when given something that is not a
// finite number, so a bad stored value can never stall or poison the audio
// thread.
class LFO
{
public:
    static constexpr float minimumRate = 1.0f / 60.0f;
    static constexpr float maximumRate = 20.0f;

    LFO();

    void setRate (float cyclesPerSecond); // kept within 1/60..20 Hz
    void setDepth (float newDepth);       // kept within 0..1
    void setShape (int newShape);         // an LfoShape; unknown shapes give 0
    void setPhase (float phaseOffset);    // start offset within the cycle, 0..1
    void setOffset (float newOffset);     // bias, -1..1
    void setSlew (float seconds);         // smoothing of sample-and-hold steps, 0 or more
    void setEnabled (bool shouldBeEnabled);

    // Restarts the cycle. A rate of 0 or below (or not finite) leaves the
    // oscillator still: advance then returns 0 until a usable rate is set.
    void setSampleRate (double newSampleRate);

    // Restarts the cycle and forgets the held and smoothed values.
    void reset();

    // Gives a sample-and-hold oscillator a repeatable sequence (each oscillator
    // draws from its own generator).
    void setRandomSeed (juce::int64 seed);

    // Moves the cycle on by one block and returns the scaled output. A block of
    // 0 or fewer samples, or a disabled or unprepared oscillator, returns 0 and
    // leaves the stored output unchanged.
    float advance (int numSamples);

    // The waveform at phase p; for sample-and-hold, draws a new value when the
    // last advance wrapped the cycle.
    float evaluateShape (float p);

    float getRate() const noexcept { return rate; }
    float getDepth() const noexcept { return depth; }
    int getShape() const noexcept { return shape; }
    float getPhase() const noexcept { return phaseOffset; }
    float getOffset() const noexcept { return offset; }
    float getSlew() const noexcept { return slew; }
    bool isEnabled() const noexcept { return enabled; }

    // The last waveform value (after slew, before depth and offset) and the
    // last scaled output.
    float getCurrentValue() const noexcept { return currentValue; }
    float getOutput() const noexcept { return output; }

private:
    float drawHeldValue();

    float rate = 1.0f;
    float depth = 0.5f;
    int shape = 0;
    float phaseOffset = 0.0f;
    float offset = 0.0f;
    float slew = 0.0f;
    bool enabled = true;
    float currentValue = 0.0f;
    float output = 0.0f;
    double sampleRate = 44100.0;
    double cyclePosition = 0.0;
    float heldValue = 0.0f;
    bool wrapped = false;
    bool restarted = true;
    float slewState = 0.0f;
    juce::Random random;

    JUCE_LEAK_DETECTOR (LFO)
};
