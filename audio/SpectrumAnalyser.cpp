#include "audio/SpectrumAnalyser.h"

#include <cmath>

namespace
{
// Scales a bin magnitude to a display level: a strong tone saturates its band.
constexpr float levelScale = 0.15f;

// The first bin shown by band b (and the first bin of band b + 1 as next):
// 256 ^ (b / 64), computed in float as the display has always done.
int bandEdge (int band) { return (int) std::pow (256.0f, (float) band / (float) SpectrumAnalyser::numBands); }
} // namespace

SpectrumAnalyser::SpectrumAnalyser()
    : fft (fftOrder)
    , window ((size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true, 0.0f)
{
    for (auto& band : bands)
        band.store (0.0f);
}

void SpectrumAnalyser::pushSample (float value) noexcept
{
    sampleRing[(size_t) writeIndex] = std::isfinite (value) ? value : 0.0f;
    writeIndex = (writeIndex + 1) % fftSize;
}

void SpectrumAnalyser::update (float decay) noexcept
{
    decay = std::isfinite (decay) ? juce::jlimit (0.0f, 1.0f, decay) : 0.0f;

    // 1. Oldest sample first, windowed, zero-padded for the real transform.
    for (int i = 0; i < fftSize; ++i)
        transformBuffer[(size_t) i] = sampleRing[(size_t) ((writeIndex + i) % fftSize)];
    window.multiplyWithWindowingTable (transformBuffer.data(), (size_t) fftSize);
    std::fill (transformBuffer.begin() + fftSize, transformBuffer.end(), 0.0f);

    // 2. Bin k: real part at 2k, imaginary part at 2k + 1.
    fft.performRealOnlyForwardTransform (transformBuffer.data(), false);

    // 3. The loudest bin of each band, rising at once and decaying slowly.
    constexpr int lastBin = fftSize / 2;
    for (int b = 0; b < numBands; ++b)
    {
        const int lo = juce::jlimit (1, lastBin - 1, bandEdge (b));
        const int next = bandEdge (b + 1);
        const int hi = next < lo + 1 ? lo + 1 : juce::jmin (next, lastBin);

        float peak = 0.0f;
        for (int bin = lo; bin < hi; ++bin)
        {
            const float re = transformBuffer[(size_t) (2 * bin)];
            const float im = transformBuffer[(size_t) (2 * bin + 1)];
            peak = juce::jmax (peak, std::sqrt (re * re + im * im));
        }

        const float level = juce::jlimit (0.0f, 1.0f, peak * levelScale);
        auto& held = heldLevels[(size_t) b];
        held = level > held ? level : (1.0f - decay) * level + decay * held;
        bands[(size_t) b].store (held, std::memory_order_relaxed);
    }
}

void SpectrumAnalyser::getBands (float* destination) const noexcept
{
    for (int b = 0; b < numBands; ++b)
        destination[b] = bands[(size_t) b].load (std::memory_order_relaxed);
}

float SpectrumAnalyser::getBand (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numBands) ? bands[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
}
