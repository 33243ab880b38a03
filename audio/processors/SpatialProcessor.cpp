#include "audio/processors/SpatialProcessor.h"

#include "model/ModelTypes.h"

#include <cmath>

namespace
{
// Z = 1 (or a fixed volume of 1) leaves a tenth of the level.
constexpr float depthAttenuation = 0.9f;

// Filter source 0 gives 200 Hz, 0.5 gives 2 kHz, 1 gives 20 kHz.
constexpr float cutoffRangeRatio = 100.0f;

void setTargetIfFinite (juce::LinearSmoothedValue<float>& smoother, float value) noexcept
{
    if (std::isfinite (value))
        smoother.setTargetValue (value);
}

// Stored files may hold values outside 0..1; each is clamped to what it can mean.
float panFor (float source) noexcept { return juce::jlimit (-1.0f, 1.0f, 2.0f * source - 1.0f); }

float depthGainFor (float source) noexcept { return 1.0f - depthAttenuation * juce::jlimit (0.0f, 1.0f, source); }

// The filter's damping: a Butterworth low-pass (resonance 1 / sqrt 2).
const float filterResonance = (float) (1.0 / std::sqrt (2.0));
} // namespace

SpatialProcessor::SpatialProcessor (const float* positionSource, const SpatialAxisRecord* axisRecord)
    : InternalProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , position (positionSource)
    , axes (axisRecord)
{
    for (auto* volume : { &leftVolume, &rightVolume })
        volume->reset (currentSampleRate, panRampSeconds);
    setFilterCutoff (1000.0f);
}

SpatialProcessor::~SpatialProcessor() = default;

void SpatialProcessor::setOutputModeSource (const std::atomic<int>* outputMode) noexcept { outputModeSource = outputMode; }

void SpatialProcessor::jumpToPosition (float x, float y, float z) noexcept
{
    if (std::isfinite (x))
        xSmoother.setCurrentAndTargetValue (x);
    if (std::isfinite (y))
        ySmoother.setCurrentAndTargetValue (y);
    if (std::isfinite (z))
        zSmoother.setCurrentAndTargetValue (z);

    // The pan and the depth gain follow the position with ramps of their own;
    // they start where the object stands too, so a new object at the far
    // right is never heard on the left while they settle.
    if (!prepared)
        return;

    const float px = xSmoother.getTargetValue(), py = ySmoother.getTargetValue(), pz = zSmoother.getTargetValue();
    const float panSource = chooseAxisSource (axes->panAxis, axes->pan, px, py, pz);
    const float volumeSource = chooseAxisSource (axes->volumeAxis, axes->volume, px, py, pz);

    if (std::isfinite (panSource))
    {
        setPan (panFor (panSource));
        leftVolume.setCurrentAndTargetValue (leftVolume.getTargetValue());
        rightVolume.setCurrentAndTargetValue (rightVolume.getTargetValue());
    }

    if (std::isfinite (volumeSource))
        depthGain.setCurrentAndTargetValue (depthGainFor (volumeSource));
}

float SpatialProcessor::chooseAxisSource (int axis, float fixedValue, float x, float y, float z) noexcept
{
    switch (axis)
    {
        case (int) Axis::X:
            return x;
        case (int) Axis::Y:
            return y;
        case (int) Axis::Z:
            return z;
        default:
            return fixedValue;
    }
}

const juce::String SpatialProcessor::getName() const { return "SpatialProcessor"; }

float SpatialProcessor::highestCutoff() const noexcept
{
    return (float) juce::jmin ((double) maximumCutoff, currentSampleRate * highestCutoffFraction);
}

void SpatialProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    prepared = isUsableDeviceSetting (sampleRate, maximumBlockSize);
    if (!prepared)
        return;

    currentSampleRate = sampleRate;
    for (auto* smoother : { &xSmoother, &ySmoother, &zSmoother, &depthGain })
        smoother->reset (sampleRate, rampSeconds);

    for (auto* volume : { &leftVolume, &rightVolume })
        volume->reset (sampleRate, panRampSeconds);

    std::fill (std::begin (filterState1), std::end (filterState1), 0.0f);
    std::fill (std::begin (filterState2), std::end (filterState2), 0.0f);
    cutoff = highestCutoff();
    setFilterCutoff (cutoff);
}

void SpatialProcessor::releaseResources()
{
    std::fill (std::begin (filterState1), std::end (filterState1), 0.0f);
    std::fill (std::begin (filterState2), std::end (filterState2), 0.0f);
    leftVolume.setCurrentAndTargetValue (leftVolume.getTargetValue());
    rightVolume.setCurrentAndTargetValue (rightVolume.getTargetValue());
}

void SpatialProcessor::setPan (float pan) noexcept
{
    // Centre gives unity on both sides; each side falls to 0 towards the other.
    const float normalisedPan = 0.5f * (juce::jlimit (-1.0f, 1.0f, pan) + 1.0f);
    leftVolume.setTargetValue (juce::jmin (0.5f, 1.0f - normalisedPan) * 2.0f);
    rightVolume.setTargetValue (juce::jmin (0.5f, normalisedPan) * 2.0f);
}

void SpatialProcessor::setFilterCutoff (float frequency) noexcept
{
    // The topology-preserving transform's prewarped gain and its feedback terms.
    filterG = static_cast<float> (std::tan (juce::MathConstants<double>::pi * frequency / currentSampleRate));
    const float r2 = static_cast<float> (1.0 / filterResonance);
    filterH = static_cast<float> (1.0 / (1.0 + r2 * filterG + filterG * filterG));
    filterGPlusR2 = filterG + r2;
}

void SpatialProcessor::updateFromPosition (int numSamples) noexcept
{
    // 1. The position, smoothed at block rate.
    setTargetIfFinite (xSmoother, position[0]);
    setTargetIfFinite (ySmoother, position[1]);
    setTargetIfFinite (zSmoother, position[2]);
    const float x = xSmoother.skip (numSamples);
    const float y = ySmoother.skip (numSamples);
    const float z = zSmoother.skip (numSamples);

    // 2. Each value from its axis or its fixed value, clamped to what it can
    //    mean. A value that is not a number keeps the previous setting.
    const float panSource = chooseAxisSource (axes->panAxis, axes->pan, x, y, z);
    const float filterSource = chooseAxisSource (axes->filterAxis, axes->filter, x, y, z);
    const float volumeSource = chooseAxisSource (axes->volumeAxis, axes->volume, x, y, z);

    if (std::isfinite (panSource))
        setPan (panFor (panSource));

    if (std::isfinite (filterSource))
    {
        const float top = highestCutoff();
        const float newCutoff =
            juce::jlimit (juce::jmin (minimumCutoff, top), top, minimumCutoff * std::pow (cutoffRangeRatio, filterSource));
        if (newCutoff != cutoff)
        {
            cutoff = newCutoff;
            setFilterCutoff (cutoff);
        }
    }

    if (std::isfinite (volumeSource))
        depthGain.setTargetValue (depthGainFor (volumeSource));
}

void SpatialProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples == 0)
        return;

    // Only the first two channels carry the object's stereo sound.
    if (!prepared)
    {
        buffer.clear (0, 0, numSamples);
        buffer.clear (1, 0, numSamples);
        return;
    }

    updateFromPosition (numSamples);

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    // In binaural output the engine encodes the object from its position, so
    // the pan does not apply.
    const bool binaural = outputModeSource != nullptr && outputModeSource->load() == (int) OutputMode::Binaural;
    if (binaural)
        processSamples<false> (left, right, numSamples);
    else
        processSamples<true> (left, right, numSamples);
}

template <bool panning>
void SpatialProcessor::processSamples (float* left, float* right, int numSamples) noexcept
{
    // A side's gain that is not ramping is its target for the whole block.
    const bool leftRamps = panning && leftVolume.isSmoothing();
    const bool rightRamps = panning && rightVolume.isSmoothing();
    const float leftFixed = leftVolume.getTargetValue();
    const float rightFixed = rightVolume.getTargetValue();

    const float g = filterG, h = filterH, gPlusR2 = filterGPlusR2;
    float l1 = filterState1[0], l2 = filterState2[0];
    float r1 = filterState1[1], r2 = filterState2[1];

    for (int i = 0; i < numSamples; ++i)
    {
        float inL = left[i];
        float inR = right[i];

        if constexpr (panning)
        {
            inL *= leftRamps ? leftVolume.getNextValue() : leftFixed;
            inR *= rightRamps ? rightVolume.getNextValue() : rightFixed;
        }

        // The state-variable low-pass, both channels side by side.
        const float highL = h * (inL - l1 * gPlusR2 - l2);
        const float highR = h * (inR - r1 * gPlusR2 - r2);
        const float bandL = highL * g + l1;
        const float bandR = highR * g + r1;
        l1 = highL * g + bandL;
        r1 = highR * g + bandR;
        const float lowL = bandL * g + l2;
        const float lowR = bandR * g + r2;
        l2 = bandL * g + lowL;
        r2 = bandR * g + lowR;

        const float gain = depthGain.getNextValue();
        left[i] = lowL * gain;
        right[i] = lowR * gain;
    }

    // Tiny filter states are rounded to zero once per block.
    for (auto* state : { &l1, &l2, &r1, &r2 })
        juce::dsp::util::snapToZero (*state);

    filterState1[0] = l1;
    filterState2[0] = l2;
    filterState1[1] = r1;
    filterState2[1] = r2;
}
