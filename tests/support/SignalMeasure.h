#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Measurements that tests make on rendered sound.
namespace SignalMeasure
{
// Root mean square of one channel over [start, start + length); length -1 means to the end.
double rms (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);

// Largest absolute sample of one channel over [start, start + length).
double peak (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);

// Index of the largest absolute sample of one channel over [start, start + length); -1 when the range is empty.
int peakPosition (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);
// Largest absolute sample over every channel.
double peakOfAllChannels (const juce::AudioBuffer<float>& buffer);

// Amplitude of one frequency (Goertzel): a full-scale sine at that frequency gives 1.
double toneLevel (const juce::AudioBuffer<float>& buffer, int channel, double frequency, double sampleRate,
                  int start = 0, int length = -1);

// Sample indices where |x| rises above the threshold after having been at or below it
// for at least minimumGap samples (the first sample above counts when the signal starts loud).
std::vector<int> onsets (const juce::AudioBuffer<float>& buffer, int channel, float threshold, int minimumGap = 1);

// First and last index where |x| > threshold; -1 when none.
int firstAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold, int start = 0);
int lastAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold);

// Largest absolute difference between two channels of one buffer.
double channelDifference (const juce::AudioBuffer<float>& buffer, int channelA = 0, int channelB = 1);

// Largest absolute sample difference between two buffers of the same shape
// (compared over the shorter length); infinity when the channel counts differ.
double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// True when no sample of any channel is NaN or infinite.
bool allFinite (const juce::AudioBuffer<float>& buffer);

double toDecibels (double gain);

// Clicks, zipper noise and other artefacts on a sound whose own content lies
// below a frequency: the channel through a steep (eighth-order Butterworth)
// high-pass at that frequency, run over the whole buffer so that its own
// start-up has settled by the measured range.
std::vector<double> highPassed (const juce::AudioBuffer<float>& buffer, int channel, double cutoff, double sampleRate);

// The largest sample of the high-passed channel over [start, start + length),
// in dB against the largest sample of the channel itself there. A clean tone
// well below the cutoff measures near -100 dB; a step in a tone's level or
// phase shows as a spike at the step.
double artefactLevel (const juce::AudioBuffer<float>& buffer, int channel, double cutoff, double sampleRate, int start,
                      int length = -1);

// The high-passed channel's level within `width` samples after the start of
// each block of blockSize samples (counted from sample 0), over [start, start
// + length), in dB against the channel's own level there (both as RMS).
// Artefacts made once per block pile up there.
double blockBoundaryLevel (const juce::AudioBuffer<float>& buffer, int channel, double cutoff, double sampleRate, int blockSize,
                           int width, int start, int length = -1);
} // namespace SignalMeasure
