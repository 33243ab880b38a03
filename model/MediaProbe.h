#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Judges files named by outside input (a session from anywhere) by what they
// hold, not by their names: a ".bwf" take or a link without an extension is
// audio when a decoder reads it, and a private key named "take.wav" is not.
// Only ordinary files are opened; a pipe or a device is refused at once, as
// opening one may wait for ever.
class MediaProbe
{
public:
    // Opens a reader for the file with the given formats: first the formats
    // that claim its extension, then every format that recognises its header
    // (MP3, whose frames have no reliable signature, only by extension).
    // A WAV or AIFF file is read without its metadata chunks (see
    // EssentialChunksStream). Null with a reason when no format reads it, or
    // when its header describes sound the engine cannot play (see
    // describeHeaderProblem).
    static std::unique_ptr<juce::AudioFormatReader> openAudio (juce::AudioFormatManager& formats, const juce::File& file,
                                                               juce::String& whyNot);

    // True when the file is audio that the engine can decode; otherwise
    // false, and whyNot (when given) says why.
    static bool isReadableAudio (const juce::File& file);
    static bool isReadableAudio (const juce::File& file, juce::String& whyNot);

    // Why the engine cannot play what a reader's header claims (no channels
    // or more than maximumChannels, no usable sample rate, a sample size the
    // uncompressed formats' readers would turn into silence), as the header
    // says it; empty when it can.
    static juce::String describeHeaderProblem (const juce::AudioFormatReader& reader);

    static constexpr int maximumChannels = 64;

    // True when the file is an image that the program can decode.
    static bool isReadableImage (const juce::File& file);

private:
    MediaProbe() = delete;
};
