#pragma once

#include "audio/engine/EngineReadouts.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What the engine shows of a playing object, drawn over its body straight
// through the graphics context: a looper's waveform and playhead, a step
// sequencer's ring of steps, a grain cloud's grains, and the level ring.
class CanvasEngineViews
{
public:
    // The spectrum bands the level ring reads.
    static constexpr int numSpectrumBands = 64;
    // The level ring grows with the level; a louder level than this draws the
    // ring as at this level, so that it stays within the object's area.
    static constexpr float largestRingLevel = 2.0f;

    static void drawWaveLooperView (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                    const std::vector<float>& peaks, float playhead, bool playing, float regionStart,
                                    float regionEnd);

    static void drawStepSequencerView (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                       int numSteps, const std::vector<bool>* pattern, const std::vector<double>* pitches,
                                       int currentStep, bool playing);

    static void drawGrainCloudView (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                    const std::vector<EngineReadouts::GrainDisplayInfo>& grains, float position, float spread,
                                    bool playing);

    // Draws the ring when the level is high enough to show.
    static void drawLevelRing (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                               const float* bands);

    CanvasEngineViews() = delete;

private:
    // A point at an angle measured from the top, clockwise.
    static juce::Point<float> onCircle (juce::Point<float> centre, float distance, float angleFromTop);

    static constexpr float twoPi = juce::MathConstants<float>::twoPi;
    static constexpr float halfPi = juce::MathConstants<float>::halfPi;
};
