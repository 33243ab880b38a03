#pragma once

#include "model/MediaProbe.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <limits>

// Reads a whole audio file (WAV and BWF, AIFF, FLAC, Ogg Vorbis, MP3) into
// memory for a sound engine. Runs on the thread that decodes the engine's
// sounds (or the message thread), never under the engine's lock.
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

    // Told how much of the file has been read (0 to 1) between the pieces it
    // is read in; answers false to stop reading it.
    using Progress = std::function<bool (float shareRead)>;

    // True when the file was read; buffer and fileRate then hold it. A file
    // whose decoded samples would take more than memoryAllowance bytes is
    // refused before any of it is read. A read stopped by progress fails.
    bool decode (const juce::File& file, juce::AudioBuffer<float>& buffer, double& fileRate,
                 juce::int64 memoryAllowance = std::numeric_limits<juce::int64>::max(), const Progress& progress = {});

    // The memory a decoded file of this shape takes.
    static juce::int64 bytesFor (juce::int64 channels, juce::int64 frames)
    {
        return channels * frames * (juce::int64) sizeof (float);
    }

    // "12 MB": a memory size as the reasons give it, in whole megabytes.
    static juce::String describeBytes (juce::int64 bytes);

    // Why the last decode failed; empty after a successful one.
    const juce::String& getLastError() const { return lastError; }

    static constexpr int maximumChannels = MediaProbe::maximumChannels;
    // The decoded samples of one file, all channels together, at most.
    static constexpr juce::int64 maximumSamples = (juce::int64) 1 << 28;
    // A compressed file yields at most this many frames per byte it holds:
    // far above what even long silences compress to in practice.
    static constexpr juce::int64 maximumFramesPerCompressedByte = 1024;
    // Frames read between two reports of progress.
    static constexpr int framesPerPiece = 1 << 18;
    static constexpr const char* stoppedReason = "reading it was stopped";

private:
    bool fail (const juce::String& why);

    juce::AudioFormatManager formats;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (AudioFileDecoder)
};
