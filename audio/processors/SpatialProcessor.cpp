#include "audio/processors/SpatialProcessor.h"

#include "model/ModelTypes.h"

#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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
    for (auto* smoother : { &xSmoother, &ySmoother, &zSmoother })
        smoother->reset (sampleRate, rampSeconds);
    depthGain.reset (sampleRate, rampSeconds);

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

        for (int i = 0; i < count; ++i)
        {
            if (binaural)
                processors[i]->fillGains<false> (gains[i], chunk);
            else
                processors[i]->fillGains<true> (gains[i], chunk);
        }

        if (binaural)
            processFour<false> (runs, gainsOf, start, chunk);
        else
            processFour<true> (runs, gainsOf, start, chunk);
    }

    for (int i = 0; i < count; ++i)
        processors[i]->endRun (runs[i]);
}

template <bool panning>
void SpatialProcessor::processFour (Run* runs, const Gains* const* gains, int start, int count) noexcept
{
#if defined(__SSE2__)
    // Lanes: the left and right filters of runs 0 and 1 in one register,
    // those of runs 2 and 3 in the other. Samples go in and out four at a
    // time, turned from four channels' runs of samples into four instants of
    // every lane and back.
    struct Lanes
    {
        __m128 g, h, gPlusR2, state1, state2;
    };

    const auto lanesOf = [] (const Run& a, const Run& b)
    {
        return Lanes{ _mm_setr_ps (a.g, a.g, b.g, b.g), _mm_setr_ps (a.h, a.h, b.h, b.h),
                      _mm_setr_ps (a.gPlusR2, a.gPlusR2, b.gPlusR2, b.gPlusR2), _mm_setr_ps (a.l1, a.r1, b.l1, b.r1),
                      _mm_setr_ps (a.l2, a.r2, b.l2, b.r2) };
    };

    const auto stepLanes = [] (Lanes& lanes, __m128 in)
    {
        // As step: high = h * (in - s1 * (g + r2) - s2), band = high * g + s1, ...
        const __m128 high =
            _mm_mul_ps (lanes.h, _mm_sub_ps (_mm_sub_ps (in, _mm_mul_ps (lanes.state1, lanes.gPlusR2)), lanes.state2));
        const __m128 highG = _mm_mul_ps (high, lanes.g);
        const __m128 band = _mm_add_ps (highG, lanes.state1);
        lanes.state1 = _mm_add_ps (highG, band);
        const __m128 bandG = _mm_mul_ps (band, lanes.g);
        const __m128 low = _mm_add_ps (bandG, lanes.state2);
        lanes.state2 = _mm_add_ps (bandG, low);
        return low;
    };

    const auto storeStates = [] (const Lanes& lanes, Run& a, Run& b)
    {
        alignas (16) float s1[4], s2[4];
        _mm_store_ps (s1, lanes.state1);
        _mm_store_ps (s2, lanes.state2);
        a.l1 = s1[0];
        a.r1 = s1[1];
        b.l1 = s1[2];
        b.r1 = s1[3];
        a.l2 = s2[0];
        a.r2 = s2[1];
        b.l2 = s2[2];
        b.r2 = s2[3];
    };

    Lanes first = lanesOf (runs[0], runs[1]), second = lanesOf (runs[2], runs[3]);
    const int whole = count & ~3;

    // The four channels of a register's two runs, a stretch of four samples each.
    const auto load = [start] (const Run& a, const Gains& ga, const Run& b, const Gains& gb, int i, __m128* x)
    {
        x[0] = _mm_loadu_ps (a.left + start + i);
        x[1] = _mm_loadu_ps (a.right + start + i);
        x[2] = _mm_loadu_ps (b.left + start + i);
        x[3] = _mm_loadu_ps (b.right + start + i);

        if constexpr (panning)
        {
            x[0] = _mm_mul_ps (x[0], _mm_loadu_ps (ga.left + i));
            x[1] = _mm_mul_ps (x[1], _mm_loadu_ps (ga.right + i));
            x[2] = _mm_mul_ps (x[2], _mm_loadu_ps (gb.left + i));
            x[3] = _mm_mul_ps (x[3], _mm_loadu_ps (gb.right + i));
        }

        _MM_TRANSPOSE4_PS (x[0], x[1], x[2], x[3]);
    };

    const auto store = [start] (Run& a, const Gains& ga, Run& b, const Gains& gb, int i, __m128* y)
    {
        _MM_TRANSPOSE4_PS (y[0], y[1], y[2], y[3]);
        _mm_storeu_ps (a.left + start + i, _mm_mul_ps (y[0], _mm_loadu_ps (ga.depth + i)));
        _mm_storeu_ps (a.right + start + i, _mm_mul_ps (y[1], _mm_loadu_ps (ga.depth + i)));
        _mm_storeu_ps (b.left + start + i, _mm_mul_ps (y[2], _mm_loadu_ps (gb.depth + i)));
        _mm_storeu_ps (b.right + start + i, _mm_mul_ps (y[3], _mm_loadu_ps (gb.depth + i)));
    };

    for (int i = 0; i < whole; i += 4)
    {
        __m128 x[4], z[4];
        load (runs[0], *gains[0], runs[1], *gains[1], i, x);
        load (runs[2], *gains[2], runs[3], *gains[3], i, z);

        for (int t = 0; t < 4; ++t)
        {
            x[t] = stepLanes (first, x[t]);
            z[t] = stepLanes (second, z[t]);
        }

        store (runs[0], *gains[0], runs[1], *gains[1], i, x);
        store (runs[2], *gains[2], runs[3], *gains[3], i, z);
    }

    storeStates (first, runs[0], runs[1]);
    storeStates (second, runs[2], runs[3]);

    // The last few samples one at a time (a repeated run repeats them too).
    for (int i = whole; i < count; ++i)
        for (int r = 0; r < maximumGroup; ++r)
            if (r != 3 || gains[3] != gains[2])
                step<panning> (runs[r], *gains[r], start, i);

    if (gains[3] == gains[2])
        runs[3] = runs[2];
#else
    juce::ignoreUnused (runs, gains, start, count);
    jassertfalse;
#endif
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

        for (int i = 0; i < count; ++i)
        {
            step<panning> (a, firstGains, start, i);
            step<panning> (b, secondGains, start, i);
        }
    }

    firstRun = a;
    secondRun = b;
}

bool SpatialProcessor::isBinaural() const noexcept
{
    return outputModeSource != nullptr && outputModeSource->load() == (int) OutputMode::Binaural;
}

SpatialProcessor::Run SpatialProcessor::beginRun (float* left, float* right) const noexcept
{
    return { left, right, filterG, filterH, filterGPlusR2, filterState1[0], filterState2[0], filterState1[1], filterState2[1] };
}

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
}

template <bool panning>
inline void SpatialProcessor::step (Run& run, const Gains& gains, int offset, int i) noexcept
{
    float inL = run.left[offset + i];
    float inR = run.right[offset + i];

    if constexpr (panning)
    {
        inL *= gains.left[i];
        inR *= gains.right[i];
    }

    // The state-variable low-pass, both channels side by side.
    const float g = run.g, h = run.h;
    const float highL = h * (inL - run.l1 * run.gPlusR2 - run.l2);
    const float highR = h * (inR - run.r1 * run.gPlusR2 - run.r2);
    const float bandL = highL * g + run.l1;
    const float bandR = highR * g + run.r1;
    run.l1 = highL * g + bandL;
    run.r1 = highR * g + bandR;
    const float lowL = bandL * g + run.l2;
    const float lowR = bandR * g + run.r2;
    run.l2 = bandL * g + lowL;
    run.r2 = bandR * g + lowR;

    run.left[offset + i] = lowL * gains.depth[i];
    run.right[offset + i] = lowR * gains.depth[i];
}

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

    for (int start = 0; start < numSamples; start += gainChunk)
    {
        const int count = juce::jmin (gainChunk, numSamples - start);
        fillGains<panning> (gains, count);

        for (int i = 0; i < count; ++i)
            step<panning> (run, gains, start, i);
    }

    endRun (run);
}
