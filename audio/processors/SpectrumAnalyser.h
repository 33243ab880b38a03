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
    // The same for numSamples samples in a row (only the last 512 can matter).
    void pushSamples (const float* samples, int numSamples) noexcept;

    // Audio thread: one transform of the latest 512 samples; decay 0.85 is
    // the engine's once per block.
    void update (float decay) noexcept;

    // Any thread.
    void getBands (float* destination) const noexcept;
    float getBand (int index) const noexcept;

    // Any thread: someone shows the bands. Only bands that are shown are
    // worth a transform per block; the canvas reads those of every object it
    // draws in every frame, so the objects out of sight cost nothing.
    void ask() const noexcept { asked.store (true, std::memory_order_relaxed); }

    // Audio thread, once per block of numSamples, before pushing it: whether
    // the bands were asked for within the last holdSamples samples, and so
    // are to be worked out in this block. When nobody has asked for that
    // long, the analyser forgets its sound and its bands read 0, so whoever
    // asks again sees no level from long ago while the bands catch up.
    bool isWanted (int numSamples, int holdSamples) noexcept;

private:
    struct Tables;
    static const Tables& sharedTables();

    // The spectrum of the 512 real samples comes from one 256-point complex
    // transform whose real values are the even samples and whose imaginary
    // values are the odd ones, split into the two halves' spectra and recombined.
    static constexpr int halfSize = fftSize / 2;

    // The working arrays of one update. Nothing in them outlives the update,
    // so every analyser on a thread shares one set, which stays in the cache
    // from one object to the next.
    struct Scratch
    {
        alignas (16) std::array<float, fftSize> windowed;
        alignas (16) std::array<float, halfSize> real, imaginary;
        alignas (16) std::array<float, halfSize> power;
    };

    static Scratch& scratch() noexcept;
    void transform (Scratch& work) const noexcept;

    void forget() noexcept;

    const Tables& tables;
    mutable std::atomic<bool> asked{ false };
    int samplesWanted = 0; // audio thread: how much longer the last ask holds
    bool forgotten = true;
    std::array<float, fftSize> sampleRing{};
    int writeIndex = 0;
    std::array<std::atomic<float>, numBands> bands;
    std::array<float, numBands> heldLevels{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyser)
};
