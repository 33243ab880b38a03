#include "audio/modulation/LFO.h"

#include "model/ModelTypes.h"

#include <cmath>

namespace
{
// Sample-and-hold steps shorter than this are not smoothed.
constexpr float minimumSlewSeconds = 0.0001f;
} // namespace

LFO::LFO() = default;

void LFO::setRate (float cyclesPerSecond)
{
    if (std::isfinite (cyclesPerSecond))
        rate = juce::jlimit (minimumRate, maximumRate, cyclesPerSecond);
}

void LFO::setDepth (float newDepth)
{
    if (std::isfinite (newDepth))
        depth = juce::jlimit (0.0f, 1.0f, newDepth);
}

void LFO::setShape (int newShape) { shape = newShape; }

void LFO::setPhase (float newPhaseOffset)
{
    if (std::isfinite (newPhaseOffset))
        phaseOffset = juce::jlimit (0.0f, 1.0f, newPhaseOffset);
}

void LFO::setOffset (float newOffset)
{
    if (std::isfinite (newOffset))
        offset = juce::jlimit (-1.0f, 1.0f, newOffset);
}

void LFO::setSlew (float seconds)
{
    if (std::isfinite (seconds))
        slew = juce::jmax (seconds, 0.0f);
}

void LFO::setEnabled (bool shouldBeEnabled) { enabled = shouldBeEnabled; }

void LFO::setSampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;
    cyclePosition = 0.0;
    restarted = true;
}

void LFO::reset()
{
    cyclePosition = 0.0;
    restarted = true;
    heldValue = 0.0f;
    slewState = 0.0f;
    currentValue = 0.0f;
    output = 0.0f;
}

void LFO::setRandomSeed (juce::int64 seed) { random.setSeed (seed); }

float LFO::drawHeldValue()
{
    heldValue = 2.0f * random.nextFloat() - 1.0f;
    return heldValue;
}

float LFO::evaluateShape (float p)
{
    switch (shape)
    {
        case (int) LfoShape::Sine:
            return std::sin (p * juce::MathConstants<float>::twoPi);
        case (int) LfoShape::Triangle:
            if (p < 0.25f)
                return 4.0f * p;
            if (p < 0.75f)
                return 1.0f - 4.0f * (p - 0.25f);
            return 4.0f * (p - 0.75f) - 1.0f;
        case (int) LfoShape::Saw:
            return 2.0f * p - 1.0f;
        case (int) LfoShape::Square:
            return p < 0.5f ? 1.0f : -1.0f;
        case (int) LfoShape::SampleAndHold:
            return wrapped ? drawHeldValue() : heldValue;
        default:
            return 0.0f;
    }
}

float LFO::advance (int numSamples)
{
    // 1. Nothing to do: a disabled oscillator, an empty block, or no usable
    //    sample rate (a step of rate / 0 would be endless).
    if (!enabled || numSamples <= 0 || !std::isfinite (sampleRate) || sampleRate <= 0.0)
        return 0.0f;

    const double step = (double) rate * numSamples / sampleRate;
    if (!std::isfinite (step))
        return 0.0f;

    // 2. Move the cycle on. The first block after a restart counts as a wrap so
    //    that sample-and-hold starts with a fresh value. (A cycle that merely
    //    lands on exactly 0 is not a restart: it must not draw twice.)
    double after = cyclePosition + step;
    wrapped = after >= 1.0 || restarted;
    restarted = false;
    after -= std::floor (after);
    cyclePosition = after;

    // 3. The waveform at the offset phase.
    const auto p = (float) std::fmod ((double) phaseOffset + cyclePosition, 1.0);
    float value = evaluateShape (p);

    // 4. Sample-and-hold steps are smoothed once per block, with the block as the time step.
    if (shape == (int) LfoShape::SampleAndHold)
    {
        if (slew > minimumSlewSeconds)
        {
            const float k = std::exp (-(float) (numSamples / sampleRate) / slew);
            value = slewState + (1.0f - k) * (value - slewState);
        }
        slewState = value;
    }

    // 5. The offset shifts the waveform toward one end without leaving -1..1;
    //    depth then scales it.
    currentValue = value;
    output = ((1.0f - std::abs (offset) / 2.0f) * value + offset / 2.0f) * depth;
    return output;
}
