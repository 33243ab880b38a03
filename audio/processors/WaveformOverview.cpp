/*
 * Reduces a sound to a fixed number of peaks by scanning each bin's samples in every channel.
 */
#include "audio/processors/WaveformOverview.h"

#include <cmath>

namespace WaveformOverview
{
std::vector<float> build (const juce::AudioBuffer<float>& sound, int numSamples)
{
    std::vector<float> peaks ((size_t) resolution, 0.0f);
    // Limits the count to the buffer's length; 64 bits keep bin * n from overflowing.
    const juce::int64 n = juce::jmin (numSamples, sound.getNumSamples());
    if (n <= 0)
        return peaks;

    for (int bin = 0; bin < resolution; ++bin)
    {
        // Neighbouring bins share a boundary: with n = 1000, bin 1 covers samples 3 to 6 and bin 2
        // starts at 7.
        const juce::int64 from = bin * n / resolution;
        const juce::int64 to = juce::jmin ((bin + 1) * n / resolution, n);
        float peak = 0.0f;
        for (int c = 0; c < sound.getNumChannels(); ++c)
        {
            const float* samples = sound.getReadPointer (c);
            for (juce::int64 i = from; i < to; ++i)
                peak = juce::jmax (peak, std::abs (samples[i]));
        }
        peaks[(size_t) bin] = peak;
    }
    return peaks;
}
} // namespace WaveformOverview
