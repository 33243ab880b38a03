#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reads a whole audio file (WAV, AIFF, FLAC, Ogg Vorbis, MP3) into memory for a
// sound engine. Runs on the message thread, never under the engine's lock.
//
// A file is read whole or not at all: one that no format reads, that claims a
// length a 32-bit sample count cannot hold, more channels than any real file
// has, or whose buffer cannot be allocated, is unreadable, and the caller's
// sound stays as it was.
class AudioFileDecoder
{
public:
    AudioFileDecoder();

    // True when the file was read; buffer and fileRate then hold it.
    bool decode (const juce::File& file, juce::AudioBuffer<float>& buffer, double& fileRate);

    static constexpr int maximumChannels = 64;

private:
    juce::AudioFormatManager formats;

    JUCE_DECLARE_NON_COPYABLE (AudioFileDecoder)
};
