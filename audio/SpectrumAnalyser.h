#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// Turns the last 512 samples of one object's sound into 64 band levels between
// 0 and 1 for the canvas: eight bands per octave of bin number, rising at once
// and falling by a decay factor per update.
//
// The audio thread pushes samples and updates; the message thread copies the
// bands at any time without a lock (each band is published as an atomic, so a
// band never tears; bands of two neighbouring updates may mix, which a level
// display cannot show).
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 9;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBands = 64;

    SpectrumAnalyser();

    // Audio thread. A sample that is not a finite number is taken as silence,
    // so one bad block cannot freeze the display.
    void pushSample (float value) noexcept;

    // Audio thread: one transform of the latest 512 samples; decay 0.85 is
    // the engine's once per block.
    void update (float decay) noexcept;

    // Any thread.
    void getBands (float* destination) const noexcept;
    float getBand (int index) const noexcept;

private:
    juce::dsp::FFT fft;
    juce::dsp::WindowingFunction<float> window;
    std::array<float, fftSize> sampleRing{};
    std::array<float, fftSize * 2> transformBuffer{};
    int writeIndex = 0;
    std::array<std::atomic<float>, numBands> bands;
    std::array<float, numBands> heldLevels{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyser)
};
