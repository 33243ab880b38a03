#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Signals and small audio files made in code for tests.
namespace TestSignals
{
juce::AudioBuffer<float> dc (int numChannels, int numSamples, float value = 1.0f);
juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int position = 0, float value = 1.0f);
// A ramp from 0 up to (numSamples - 1) / numSamples: every sample differs, so
// misplaced or repeated samples show.
juce::AudioBuffer<float> ramp (int numChannels, int numSamples);
juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, double sampleRate, float amplitude = 1.0f);
juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude = 1.0f, juce::int64 seed = 1);

// Writes the buffer as a WAV file (bit depth 16, 24 or 32 float) and returns whether it worked.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample = 32);

// Writes a 16-bit FLAC file of silence: a few kilobytes on disk that decode
// to as much memory as the length asks for.
bool writeSilentFlac (const juce::File& file, int numChannels, double seconds, double sampleRate);

// Reads a whole audio file; an empty buffer when it cannot be read.
juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRate = nullptr);

// A real recording shipped by a Debian package (alsa-utils): a spoken "front centre", 48 kHz mono 16-bit.
juce::File recordedSpeechFile();
} // namespace TestSignals
