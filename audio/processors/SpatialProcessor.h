#pragma once

#include "audio/effects/LinearRamp.h"
#include "audio/processors/InternalProcessor.h"
#include "audio/processors/SpatialRun.h"
#include "model/ObjectSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <limits>

// The per-object spatialiser between the sound engine and the effects chain.
// From the object's position it derives a stereo pan, a low-pass cutoff and a
// depth gain, each from the axis the object binds it to or from a fixed value:
// with the default bindings X pans from hard left to hard right, Y opens the
// low-pass from 200 Hz to 20 kHz, and Z attenuates from unity to 0.1. In
// binaural output the pan is skipped, since the object is then encoded into
// ambisonics by the engine.
//
// Threads: only the audio thread renders. The position (three floats X, Y, Z)
// and the axis record belong to the audio thread: the engine writes its own
// copies of them before each block, and this processor reads them plainly. The
// output mode is an atomic that the message thread may switch at any time.
class SpatialProcessor : public InternalProcessor
{
public:
    static constexpr double rampSeconds = 0.02;
    static constexpr float minimumCutoff = 200.0f;
    static constexpr float maximumCutoff = 20000.0f;
    // The filter turns unstable as its cutoff nears half the sample rate, so
    // at low device rates the top of the range is lowered to this fraction.
    static constexpr double highestCutoffFraction = 0.45;

    SpatialProcessor (const float* positionSource, const SpatialAxisRecord* axisRecord);
    ~SpatialProcessor() override;

    // Null, or any value other than Binaural, means stereo output.
    void setOutputModeSource (const std::atomic<int>* outputMode) noexcept;

    // Sets the smoothed position straight to a point, with no ramp: for a
    // processor set built while the device is already running. Once prepared,
    // the pan and depth gain start there as well.
    void jumpToPosition (float x, float y, float z) noexcept;

    // Forgets the sound the filter has heard, so that the next block starts
    // from silence, as after preparing: for a new play of the transport,
    // which must not begin with what was heard before the stop.
    void clearFilterState() noexcept;

    // The value an axis binding selects: 0 X, 1 Y, 2 Z, anything else the fixed value.
    static float chooseAxisSource (int axis, float fixedValue, float x, float y, float z) noexcept;

    // Read-outs of the last block, for tests and meters.
    float getCutoffFrequency() const noexcept { return cutoff; }
    float getDepthGain() const noexcept { return depthGain.getCurrentValue(); }

    // Renders two objects' blocks together, each exactly as processBlock
    // would: the filters of the two objects are independent, so running them
    // side by side lets the processor overlap them. Falls back to one after
    // the other when the two cannot share a pass.
    static void processPair (SpatialProcessor& first, juce::AudioBuffer<float>& firstBuffer, SpatialProcessor& second,
                             juce::AudioBuffer<float>& secondBuffer) noexcept;

    // The same for up to maximumGroup objects: from three on, their eight
    // filters (two channels each) run in the lanes of two vector registers,
    // each lane with the same float operations in the same order as one
    // object alone, so every sample comes out the same.
    static constexpr int maximumGroup = 4;
    static void processGroup (SpatialProcessor* const* processors, juce::AudioBuffer<float>* const* buffers, int count) noexcept;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using InternalProcessor::processBlock;

private:
    void updateFromPosition (int numSamples) noexcept;
    float highestCutoff() const noexcept;
    void setPan (float pan) noexcept;
    void setFilterCutoff (float frequency) noexcept;
    using Run = SpatialRun;
    using Gains = SpatialRun::Gains;
    static constexpr int gainChunk = SpatialRun::gainChunk;
    static constexpr int filterStep = SpatialRun::filterStep;

    bool isBinaural() const noexcept;
    void setCutoffFromSource (float filterSource) noexcept;
    void fillFilterSteps (Gains& gains, int count) noexcept;
    Run beginRun (float* left, float* right) const noexcept;
    template <bool panning>
    void fillGains (Gains& gains, int count) noexcept;
    void endRun (Run& run) noexcept;
    template <bool panning>
    void processSamples (float* left, float* right, int numSamples) noexcept;
    template <bool panning>
    static void processTogether (SpatialProcessor& first, Run& a, SpatialProcessor& second, Run& b, int numSamples) noexcept;
    // Whether these can share one pass (prepared, distinct, stereo, the same
    // length and output mode).
    static bool canShareAPass (SpatialProcessor* const* processors, juce::AudioBuffer<float>* const* buffers, int count) noexcept;

    const float* position;
    const SpatialAxisRecord* axes;
    const std::atomic<int>* outputModeSource = nullptr;
    juce::LinearSmoothedValue<float> xSmoother{ 0.0f }, ySmoother{ 0.5f }, zSmoother{ 0.5f };
    // While the filter follows an axis: that axis's smoother as it stood at
    // the start of the block, stepped through the block as it is rendered.
    juce::LinearSmoothedValue<float> filterSourceSmoother{ 0.5f };
    bool filterFollowsAxis = false;
    // Until the filter has run since it was prepared or its position was set,
    // its cutoff starts the block where the position stands instead of
    // ramping there from where it was.
    bool cutoffPlaced = false;
    // The filter source the cutoff was last worked out from (not a number
    // until the first time).
    float cutoffSource = std::numeric_limits<float>::quiet_NaN();
    // The balanced pan law of juce::dsp::Panner (each side's gain ramping
    // over 50 ms) and the low-pass of juce::dsp::StateVariableTPTFilter
    // (SpatialRun), computed here with the same float operations in the same
    // order, so that pan, filter and depth gain run in one pass over the block
    // with the filter state kept in registers.
    static constexpr double panRampSeconds = 0.05;
    LinearRamp leftVolume{ 1.0f }, rightVolume{ 1.0f };
    float filterG = 0.0f, filterH = 0.0f, filterGPlusR2 = 0.0f;
    float filterState1[2]{}, filterState2[2]{};
    LinearRamp depthGain{ 1.0f };

    bool prepared = false;
    double currentSampleRate = 44100.0;
    float cutoff = maximumCutoff;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpatialProcessor)
};
