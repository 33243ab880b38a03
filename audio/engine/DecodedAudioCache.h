#pragma once

#include "audio/processors/AudioFileDecoder.h"
#include "audio/processors/SpaceObjectProcessor.h"

#include <map>

// Decodes each sound file once for all the objects that play it: the engines
// share one read-only buffer, which goes when the last engine holding it is
// destroyed (on the message thread, like every engine). Grain clouds share a
// one-channel mix of the file, kept apart from the file as decoded. A file
// changed on disk since it was decoded is decoded again.
//
// Message thread only.
class DecodedAudioCache
{
public:
    struct Result
    {
        SpaceObjectProcessor::SharedAudio audio; // null when the file could not be decoded
        double fileSampleRate = 0.0;
        juce::String error;
    };

    // The file as decoded, or mixed to one channel (mono).
    Result get (const juce::File& file, bool mono);

    // How many decoded buffers are alive (held by some engine).
    int getNumLiveBuffers() const;

private:
    struct Entry
    {
        std::weak_ptr<const juce::AudioBuffer<float>> audio;
        double fileSampleRate = 0.0;
    };

    static juce::String keyFor (const juce::File& file, bool mono);
    void forgetReleased();

    std::map<juce::String, Entry> entries;
    AudioFileDecoder decoder;
    size_t sizeAfterLastSweep = 0;
};
