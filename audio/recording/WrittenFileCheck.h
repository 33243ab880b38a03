#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A file written through a buffered juce::FileOutputStream can lose its last
// bytes without any call reporting it: when a full disk (or a file size limit)
// lets only part of the buffer through as the buffer is emptied for a seek or
// on closing, the stream neither fails nor sets its status. These checks
// compare what the stream accepted with what the file on disk holds.
class WrittenFileCheck
{
public:
    // Empties the stream's buffer to disk. True when the file then holds every
    // byte the stream accepted; call it with the stream at the end of the file.
    static bool everythingReachedDisk (juce::FileOutputStream& stream, const juce::File& file);

    // Writes the final header, closes the file (the writer owns `stream`) and
    // returns true only when the file holds everything written to it.
    static bool close (std::unique_ptr<juce::AudioFormatWriter>& writer, juce::FileOutputStream& stream, const juce::File& file);

private:
    WrittenFileCheck() = delete;
};
