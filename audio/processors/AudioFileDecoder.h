#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reads a whole audio file (WAV and BWF, AIFF, FLAC, Ogg Vorbis, MP3) into
// memory for a sound engine. Runs on the message thread, never under the
// engine's lock.
//
// A file is judged by its content, and its header is not trusted: the length
// read is bounded by what the file can hold, a file that would not fit in
// the memory budget is refused, and samples that are not finite become
// silence. Only ordinary files are opened, so a pipe never blocks the load.
// A file that cannot be read leaves the caller's sound as it was, and
// getLastError says why.
class AudioFileDecoder
{
public:
    AudioFileDecoder();

    // True when the file was read; buffer and fileRate then hold it.
    bool decode (const juce::File& file, juce::AudioBuffer<float>& buffer, double& fileRate);

    // Why the last decode failed; empty after a successful one.
    const juce::String& getLastError() const { return lastError; }

    static constexpr int maximumChannels = 64;
    // The decoded samples of one file, all channels together, at most.
    static constexpr juce::int64 maximumSamples = (juce::int64) 1 << 28;
    // A compressed file yields at most this many frames per byte it holds:
    // far above what even long silences compress to in practice.
    static constexpr juce::int64 maximumFramesPerCompressedByte = 1024;

private:
    bool fail (const juce::String& why);

    juce::AudioFormatManager formats;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (AudioFileDecoder)
};
