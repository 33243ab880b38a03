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
} // namespace

SpatialProcessor::SpatialProcessor (const float* positionSource, const SpatialAxisRecord* axisRecord)
    : InternalProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , position (positionSource)
    , axes (axisRecord)
{
    panner.setRule (juce::dsp::PannerRule::balanced);
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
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
        panner.setPan (panFor (panSource));
        panner.reset();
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

    const juce::dsp::ProcessSpec processSetup{ sampleRate, (juce::uint32) maximumBlockSize, 2 };
    panner.prepare (processSetup);
    filter.prepare (processSetup);
    cutoff = highestCutoff();
    filter.setCutoffFrequency (cutoff);
}

void SpatialProcessor::releaseResources()
{
    filter.reset();
    panner.reset();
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
        panner.setPan (panFor (panSource));

    if (std::isfinite (filterSource))
    {
        const float top = highestCutoff();
        const float newCutoff =
            juce::jlimit (juce::jmin (minimumCutoff, top), top, minimumCutoff * std::pow (cutoffRangeRatio, filterSource));
        if (newCutoff != cutoff)
        {
            cutoff = newCutoff;
            filter.setCutoffFrequency (cutoff);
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

    const bool binaural = outputModeSource != nullptr && outputModeSource->load() == (int) OutputMode::Binaural;
    if (!binaural)
    {
        float* channels[] = { left, right };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) numSamples);
        panner.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = filter.processSample (0, left[i]);
        right[i] = filter.processSample (1, right[i]);
    }
    filter.snapToZero();

    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = depthGain.getNextValue();
        left[i] *= gain;
        right[i] *= gain;
    }
}

