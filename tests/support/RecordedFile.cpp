/*
 * Loads a WAV file whole into memory for checking, and builds settings that name a recordings
 * folder. A file that cannot be opened or parsed returns early, before readable is set.
 */
#include "support/RecordedFile.h"

#include "audio/recording/AudioRecorder.h"

RecordedFile RecordedFile::read (const juce::File& file)
{
    RecordedFile result;
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();

    if (stream == nullptr)
        return result;

    // The reader takes over the stream, and the true makes the format delete it if no reader can
    // be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        return result;

    result.readable = true;
    result.sampleRate = reader->sampleRate;
    result.numChannels = (int) reader->numChannels;
    result.bitsPerSample = (int) reader->bitsPerSample;
    // At least one channel is allocated, even if the header claims none.
    result.samples.setSize (juce::jmax (1, result.numChannels), (int) reader->lengthInSamples);
    reader->read (&result.samples, 0, result.samples.getNumSamples(), 0, true, true);
    return result;
}

std::unique_ptr<juce::PropertiesFile> makeRecordingSettings (const juce::File& settingsFile, const juce::File& recordingsFolder)
{
    auto settings = std::make_unique<juce::PropertiesFile> (settingsFile, juce::PropertiesFile::Options());
    settings->setValue (AudioRecorder::recordingDirKey, recordingsFolder.getFullPathName());
    return settings;
}
