#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// A WAV file that a recording left on disk, with the format its header gives.
struct RecordedFile
{
    bool readable = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    juce::AudioBuffer<float> samples;

    int length() const noexcept { return samples.getNumSamples(); }

    // Reads the whole file; `readable` is false when JUCE cannot read it.
    static RecordedFile read (const juce::File& file);
};

// A settings file of its own in a folder, whose "recordingDir" names the
// folder takes are recorded into.
std::unique_ptr<juce::PropertiesFile> makeRecordingSettings (const juce::File& settingsFile, const juce::File& recordingsFolder);
