/*
 * Turns an object's position into pan, low-pass and depth gains, and renders the object's stereo
 * block through them. A block first passes through updateFromPosition, which sets the ramps'
 * targets; then, in stretches of up to 256 samples, fillGains writes the ramps out and a
 * SpatialRun applies them sample by sample. The run holds a copy of the filter state, which
 * beginRun takes from the members and endRun puts back. One, two or up to four objects can share
 * that path, and groups that cannot share a pass fall back to pairs or single blocks.
 */
#include "audio/processors/SpatialProcessor.h"

#include "audio/processors/SpatialFourLanes.h"

#include "model/ModelTypes.h"

#include <cmath>
#include <limits>

namespace
{
// Z = 1 (or a fixed volume of 1) leaves a tenth of the level.
constexpr float depthAttenuation = 0.9f;

// Filter source 0 gives 200 Hz, 0.5 gives 2 kHz, 1 gives 20 kHz.
constexpr float cutoffRangeRatio = 100.0f;

// A value that is not finite leaves the previous target in place; let through, it would enter the
// smoother's running value and from there the pan, cutoff and gain.
void setTargetIfFinite (juce::LinearSmoothedValue<float>& smoother, float value) noexcept
{
    if (std::isfinite (value))
        smoother.setTargetValue (value);
}

// Stored files may hold values outside 0..1; each is clamped to what it can mean.
float panFor (float source) noexcept { return juce::jlimit (-1.0f, 1.0f, 2.0f * source - 1.0f); }

// A source of 0.5 gives 1 - 0.9 * 0.5 = 0.55. Without the clamp a source above about 1.11 would
// turn the gain negative and invert the sound.
float depthGainFor (float source) noexcept { return 1.0f - depthAttenuation * juce::jlimit (0.0f, 1.0f, source); }

} // namespace

// Both pointers are kept, not what they point to, and are read in each rendered block without a
// null check, so the position and the axis record must outlive the processor.
SpatialProcessor::SpatialProcessor (const float* positionSource, const SpatialAxisRecord* axisRecord)
    : InternalProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , position (positionSource)
    , axes (axisRecord)
{
    for (auto* volume : { &leftVolume, &rightVolume })
        volume->reset (currentSampleRate, panRampSeconds);
    // A placeholder at the default 44.1 kHz: prepareToPlay works the coefficients out again for
    // the device's rate, and no sound is filtered before that.
    setFilterCutoff (1000.0f);
}

SpatialProcessor::~SpatialProcessor() = default;

void SpatialProcessor::setOutputModeSource (const std::atomic<int>* outputMode) noexcept { outputModeSource = outputMode; }

// A coordinate that is not finite leaves its own axis as it was, while the others still jump.
void SpatialProcessor::jumpToPosition (float x, float y, float z) noexcept
{
    if (std::isfinite (x))
        xSmoother.setCurrentAndTargetValue (x);
    if (std::isfinite (y))
        ySmoother.setCurrentAndTargetValue (y);
    if (std::isfinite (z))
        zSmoother.setCurrentAndTargetValue (z);

    // Makes the next fillFilterSteps start the cutoff at the new position, where it would
    // otherwise ramp there from the old one across the first step.
    cutoffPlaced = false;

    // The pan and the depth gain follow the position with ramps of their own;
    // they start where the object stands too, so a new object at the far
    // right is never heard on the left while they settle.
    if (!prepared)
        return;

    // Targets rather than current values: they are equal for an axis that has just jumped, and for
    // one that was skipped the target is where its ramp is heading.
    const float px = xSmoother.getTargetValue(), py = ySmoother.getTargetValue(), pz = zSmoother.getTargetValue();
    const float panSource = chooseAxisSource (axes->panAxis, axes->pan, px, py, pz);
    const float volumeSource = chooseAxisSource (axes->volumeAxis, axes->volume, px, py, pz);

    if (std::isfinite (panSource))
    {
        // setPan only sets the targets, so the two lines after it end the ramps at once by making
        // the current gains equal to them.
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

// At 48 kHz the fraction gives 21.6 kHz and the 20 kHz maximum holds; at 32 kHz it gives 14.4 kHz,
// which becomes the top.
float SpatialProcessor::highestCutoff() const noexcept
{
    return (float) juce::jmin ((double) maximumCutoff, currentSampleRate * highestCutoffFraction);
}

void SpatialProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // With an unusable setting the old rate, ramps and filter stay untouched, and processBlock
    // gives silence until a later call succeeds.
    prepared = isUsableDeviceSetting (sampleRate, maximumBlockSize);
    if (!prepared)
        return;

    currentSampleRate = sampleRate;
    // Resetting a smoother also ends its ramp at the target, so playback starts with the position
    // settled.
    for (auto* smoother : { &xSmoother, &ySmoother, &zSmoother })
        smoother->reset (sampleRate, rampSeconds);
    depthGain.reset (sampleRate, rampSeconds);

    for (auto* volume : { &leftVolume, &rightVolume })
        volume->reset (sampleRate, panRampSeconds);

    clearFilterState();
    cutoff = highestCutoff();
    // Not a number compares unequal to everything, itself included, so the first
    // setCutoffFromSource cannot take its early return.
    cutoffSource = std::numeric_limits<float>::quiet_NaN();
    cutoffPlaced = false;
    // Needs currentSampleRate and cutoff as set above, since the coefficients depend on their
    // ratio.
    setFilterCutoff (cutoff);
}

void SpatialProcessor::clearFilterState() noexcept
{
    std::fill (std::begin (filterState1), std::end (filterState1), 0.0f);
    std::fill (std::begin (filterState2), std::end (filterState2), 0.0f);
}

void SpatialProcessor::releaseResources()
{
    clearFilterState();
    // Ends any pan ramp still under way, so that the next playback does not open with the rest of
    // it.
    leftVolume.setCurrentAndTargetValue (leftVolume.getTargetValue());
    rightVolume.setCurrentAndTargetValue (rightVolume.getTargetValue());
}

void SpatialProcessor::setPan (float pan) noexcept
{
    // Centre gives unity on both sides; each side falls to 0 towards the other.
    const float normalisedPan = 0.5f * (juce::jlimit (-1.0f, 1.0f, pan) + 1.0f);
    // A pan of 0.5 is 0.75 normalised: the left gets min (0.5, 0.25) * 2 = 0.5 and the right min
    // (0.5, 0.75) * 2 = 1.
    leftVolume.setTargetValue (juce::jmin (0.5f, 1.0f - normalisedPan) * 2.0f);
    rightVolume.setTargetValue (juce::jmin (0.5f, normalisedPan) * 2.0f);
}

void SpatialProcessor::setFilterCutoff (float frequency) noexcept
{
    // The topology-preserving transform's prewarped gain and its feedback terms.
    filterG = static_cast<float> (std::tan (juce::MathConstants<double>::pi * frequency / currentSampleRate));
    const float r2 = SpatialRun::dampingTerm();
    // SpatialRun::step repeats this formula for h while g ramps, so the two must change together.
    filterH = static_cast<float> (1.0 / (1.0 + r2 * filterG + filterG * filterG));
    filterGPlusR2 = filterG + r2;
}

void SpatialProcessor::setCutoffFromSource (float filterSource) noexcept
{
    // Standing still is the usual case: nothing to work out.
    if (filterSource == cutoffSource)
        return;

    // Remembered before clamping, so a source resting outside 0..1 also takes the early return
    // next time.
    cutoffSource = filterSource;
    const float top = highestCutoff();
    // A source of 0.5 gives 200 * 100^0.5 = 2000 Hz. The inner minimum keeps the lower limit from
    // passing the upper one at sample rates below about 444 Hz, where top is under 200 Hz.
    const float newCutoff =
        juce::jlimit (juce::jmin (minimumCutoff, top), top, minimumCutoff * std::pow (cutoffRangeRatio, filterSource));
    if (newCutoff != cutoff)
    {
        cutoff = newCutoff;
        setFilterCutoff (cutoff);
    }
}

// Must run exactly once per block and before fillGains: it moves the position smoothers on by the
// whole block and sets the targets the gain ramps then head for.
void SpatialProcessor::updateFromPosition (int numSamples) noexcept
{
    // 1. The position, smoothed at block rate for the pan and the depth gain,
    //    which ramp on their own; the filter's axis is stepped through the
    //    block by the render, from where it stands now.
    setTargetIfFinite (xSmoother, position[0]);
    setTargetIfFinite (ySmoother, position[1]);
    setTargetIfFinite (zSmoother, position[2]);

    const int filterAxis = axes->filterAxis;
    filterFollowsAxis = juce::isPositiveAndBelow (filterAxis, 3);
    // Copied after the new targets are set but before the skips below, so the copy still stands at
    // the block's start and can be stepped through it.
    if (filterFollowsAxis)
        filterSourceSmoother = filterAxis == (int) Axis::X ? xSmoother : filterAxis == (int) Axis::Y ? ySmoother : zSmoother;

    // All three advance, bound or not, so an axis that is bound later is already where the object
    // stands. The values returned are those at the block's end.
    const float x = xSmoother.skip (numSamples);
    const float y = ySmoother.skip (numSamples);
    const float z = zSmoother.skip (numSamples);

    // 2. Each value from its axis or its fixed value, clamped to what it can
    //    mean. A value that is not a number keeps the previous setting.
    const float panSource = chooseAxisSource (axes->panAxis, axes->pan, x, y, z);
    const float volumeSource = chooseAxisSource (axes->volumeAxis, axes->volume, x, y, z);

    if (std::isfinite (panSource))
        setPan (panFor (panSource));

    if (std::isfinite (volumeSource))
        depthGain.setTargetValue (depthGainFor (volumeSource));
}

// Cuts the stretch into steps of 16 samples and gives each its starting coefficients and the slope
// of g. It moves the filter's smoother on, so it must run once per stretch, in order.
void SpatialProcessor::fillFilterSteps (Gains& gains, int count) noexcept
{
    if (!cutoffPlaced)
    {
        // On the first stretch this is the position at the block's start, as the copied smoother
        // has not been stepped yet.
        const float source = filterFollowsAxis ? filterSourceSmoother.getCurrentValue() : axes->filter;
        if (std::isfinite (source))
            setCutoffFromSource (source);

        cutoffPlaced = true;
    }

    for (int k = 0; k * filterStep < count; ++k)
    {
        // The last step may be short: a count of 40 gives steps of 16, 16 and 8.
        const int length = juce::jmin (filterStep, count - k * filterStep);
        // Read before setCutoffFromSource replaces them with the values for the step's end.
        const float g = filterG, h = filterH, gPlusR2 = filterGPlusR2;

        // The cutoff at the step's end: from the filter's axis where the
        // smoothed position will be then, or from the fixed value.
        if (filterFollowsAxis)
            setCutoffFromSource (filterSourceSmoother.skip (length));
        else if (std::isfinite (axes->filter))
            setCutoffFromSource (axes->filter);

        // step adds the slope before each sample, so the last sample of the step reaches the new
        // g. The next step starts from filterG itself, so rounding does not build up. With a still
        // cutoff the slope is exactly 0 and step skips its division.
        gains.filter[k] = { g, h, gPlusR2, (filterG - g) / (float) length };
    }
}

void SpatialProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    // Such a buffer is left as it came, and the ramps do not advance.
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
    if (isBinaural())
        processSamples<false> (left, right, numSamples);
    else
        processSamples<true> (left, right, numSamples);
}

void SpatialProcessor::processPair (SpatialProcessor& first, juce::AudioBuffer<float>& firstBuffer, SpatialProcessor& second,
                                    juce::AudioBuffer<float>& secondBuffer) noexcept
{
    const int numSamples = firstBuffer.getNumSamples();
    const bool binaural = first.isBinaural();

    // The same object twice must go one after the other: two runs would start from the same filter
    // state, and the second endRun would overwrite the first one's.
    if (!first.prepared || !second.prepared || &first == &second || firstBuffer.getNumChannels() < 2
        || secondBuffer.getNumChannels() < 2 || numSamples == 0 || secondBuffer.getNumSamples() != numSamples
        || second.isBinaural() != binaural)
    {
        juce::MidiBuffer noMidi;
        first.processBlock (firstBuffer, noMidi);
        second.processBlock (secondBuffer, noMidi);
        return;
    }

    first.updateFromPosition (numSamples);
    second.updateFromPosition (numSamples);

    auto a = first.beginRun (firstBuffer.getWritePointer (0), firstBuffer.getWritePointer (1));
    auto b = second.beginRun (secondBuffer.getWritePointer (0), secondBuffer.getWritePointer (1));

    if (binaural)
        processTogether<false> (first, a, second, b, numSamples);
    else
        processTogether<true> (first, a, second, b, numSamples);

    first.endRun (a);
    second.endRun (b);
}

// Needs a count of at least 1, since the first entry sets the length and mode the others must
// match.
bool SpatialProcessor::canShareAPass (SpatialProcessor* const* processors, juce::AudioBuffer<float>* const* buffers,
                                      int count) noexcept
{
    const int numSamples = buffers[0]->getNumSamples();
    const bool binaural = processors[0]->isBinaural();

    for (int i = 0; i < count; ++i)
    {
        if (!processors[i]->prepared || buffers[i]->getNumChannels() < 2 || buffers[i]->getNumSamples() != numSamples
            || processors[i]->isBinaural() != binaural)
            return false;

        // Compares each pair once. A shared processor would have its ramps advanced twice per
        // stretch, and a shared buffer would be written by two runs at once.
        for (int j = 0; j < i; ++j)
            if (processors[j] == processors[i] || buffers[j] == buffers[i])
                return false;
    }

    return numSamples > 0;
}

void SpatialProcessor::processGroup (SpatialProcessor* const* processors, juce::AudioBuffer<float>* const* buffers,
                                     int count) noexcept
{
    if (count <= 0)
        return;

    if (count == 1)
    {
        juce::MidiBuffer noMidi;
        processors[0]->processBlock (*buffers[0], noMidi);
        return;
    }

#if defined(__SSE2__)
    const bool sharesAPass = count >= 3 && count <= maximumGroup && canShareAPass (processors, buffers, count);
#else
    const bool sharesAPass = false;
#endif

    if (!sharesAPass)
    {
        // A count of 5 gives the pairs (0, 1) and (2, 3), then object 4 alone through the
        // single-object branch above.
        for (int i = 0; i < count; i += 2)
        {
            if (i + 1 < count)
                processPair (*processors[i], *buffers[i], *processors[i + 1], *buffers[i + 1]);
            else
                processGroup (processors + i, buffers + i, 1);
        }

        return;
    }

    const int numSamples = buffers[0]->getNumSamples();
    const bool binaural = processors[0]->isBinaural();
    Run runs[maximumGroup];
    // Held on the stack, about 3.3 kB each, so rendering needs no allocation for them.
    Gains gains[maximumGroup];
    const Gains* gainsOf[maximumGroup];

    for (int i = 0; i < count; ++i)
    {
        processors[i]->updateFromPosition (numSamples);
        runs[i] = processors[i]->beginRun (buffers[i]->getWritePointer (0), buffers[i]->getWritePointer (1));
        gainsOf[i] = &gains[i];
    }

    // Three objects: the third fills the fourth lanes as well.
    for (int i = count; i < maximumGroup; ++i)
    {
        runs[i] = runs[count - 1];
        gainsOf[i] = gainsOf[count - 1];
    }

    for (int start = 0; start < numSamples; start += gainChunk)
    {
        const int chunk = juce::jmin (gainChunk, numSamples - start);

        // Goes to count, not maximumGroup: filling for the repeated run as well would advance the
        // third object's ramps twice.
        for (int i = 0; i < count; ++i)
        {
            if (binaural)
                processors[i]->fillGains<false> (gains[i], chunk);
            else
                processors[i]->fillGains<true> (gains[i], chunk);
        }

        if (binaural)
            SpatialFourLanes::process<false> (runs, gainsOf, start, chunk);
        else
            SpatialFourLanes::process<true> (runs, gainsOf, start, chunk);
    }

    // The repeated fourth run is dropped, as its state equals the third's.
    for (int i = 0; i < count; ++i)
        processors[i]->endRun (runs[i]);
}

template <bool panning>
void SpatialProcessor::processTogether (SpatialProcessor& first, Run& firstRun, SpatialProcessor& second, Run& secondRun,
                                        int numSamples) noexcept
{
    // Local copies, so that the filter states stay in registers.
    Run a = firstRun, b = secondRun;
    Gains firstGains, secondGains;

    for (int start = 0; start < numSamples; start += gainChunk)
    {
        const int count = juce::jmin (gainChunk, numSamples - start);
        first.fillGains<panning> (firstGains, count);
        second.fillGains<panning> (secondGains, count);

        // Entry from / filterStep belongs to this step: from = 32 takes entry 2, for samples 32 to
        // 47.
        for (int from = 0; from < count; from += filterStep)
        {
            a.take (firstGains.filter[from / filterStep]);
            b.take (secondGains.filter[from / filterStep]);

            for (int i = from, to = juce::jmin (count, from + filterStep); i < to; ++i)
            {
                // Alternating sample by sample is allowed because neither run reads what the other
                // writes; each must still see its own samples in order.
                a.step<panning> (firstGains, start, i);
                b.step<panning> (secondGains, start, i);
            }
        }
    }

    // Hands the final filter states back to the caller, whose endRun stores them in the
    // processors.
    firstRun = a;
    secondRun = b;
}

bool SpatialProcessor::isBinaural() const noexcept
{
    return outputModeSource != nullptr && outputModeSource->load() == (int) OutputMode::Binaural;
}

SpatialProcessor::Run SpatialProcessor::beginRun (float* left, float* right) const noexcept
{
    // Follows the field order of SpatialRun: left's two states, then right's. The closing 0 is the
    // slope, which the first take replaces.
    return { left, right, filterG, filterH, filterGPlusR2, filterState1[0], filterState2[0], filterState1[1], filterState2[1],
             0.0f };
}

// Without panning, gains.left and gains.right stay unset, which step<false> never reads, and the
// pan ramps stand still until stereo output returns.
template <bool panning>
void SpatialProcessor::fillGains (Gains& gains, int count) noexcept
{
    // Each side's gain, ramping or not, as the pan law's smoothed gains give
    // it; then the depth gain.
    if constexpr (panning)
    {
        leftVolume.fill (gains.left, count);
        rightVolume.fill (gains.right, count);
    }

    depthGain.fill (gains.depth, count);
    fillFilterSteps (gains, count);
}

// Only the filter states go back; the coefficients need not, since fillFilterSteps has already
// left the members at the values for the block's end.
void SpatialProcessor::endRun (Run& run) noexcept
{
    // Tiny filter states are rounded to zero once per block.
    for (auto* state : { &run.l1, &run.l2, &run.r1, &run.r2 })
        juce::dsp::util::snapToZero (*state);

    filterState1[0] = run.l1;
    filterState2[0] = run.l2;
    filterState1[1] = run.r1;
    filterState2[1] = run.r2;
}

template <bool panning>
void SpatialProcessor::processSamples (float* left, float* right, int numSamples) noexcept
{
    auto run = beginRun (left, right);
    Gains gains;

    // A block of 600 samples runs as 256, 256 and 88; the run carries the filter state across the
    // joins.
    for (int start = 0; start < numSamples; start += gainChunk)
    {
        const int count = juce::jmin (gainChunk, numSamples - start);
        fillGains<panning> (gains, count);

        for (int from = 0; from < count; from += filterStep)
        {
            run.take (gains.filter[from / filterStep]);

            for (int i = from, to = juce::jmin (count, from + filterStep); i < to; ++i)
                run.step<panning> (gains, start, i);
        }
    }

    endRun (run);
}
