#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The 256-point peak overview of a sound that the canvas draws: bin i holds
// the largest magnitude over all channels of samples floor(i n / 256) up to
// floor((i + 1) n / 256). Bins that cover no sample (a sound shorter than 256
// samples) are 0. Built on the message thread when a sound is loaded.
namespace WaveformOverview
{
constexpr int resolution = 256;

std::vector<float> build (const juce::AudioBuffer<float>& sound, int numSamples);
} // namespace WaveformOverview
