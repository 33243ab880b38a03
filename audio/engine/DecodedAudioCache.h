#pragma once

#include "audio/processors/AudioFileDecoder.h"
#include "audio/processors/SpaceObjectProcessor.h"
#include "model/FileKind.h"

#include <atomic>
#include <map>
#include <mutex>

// Decodes each sound file once for all the objects that play it: the engines
// share one read-only buffer, which goes when the last engine holding it is
// destroyed (on the message thread, like every engine). Grain clouds share a
// one-channel mix of the file, kept apart from the file as decoded. A file
// changed on disk since it was decoded is decoded again.
//
// All the decoded sound alive at once stays within one memory budget: a file
// whose samples would not fit in what is left of it is refused with a reason,
// however small it is on disk (a compressed minute of silence may decode to
// a gigabyte, and a session may play many copies of it under other names).
//
// Any thread: the files are decoded one at a time (so each is measured
// against what the ones before it left of the budget), and looking up or
// counting what is alive never waits for a decode. A buffer is let go on
// whichever thread drops it last, never the audio thread: the engines that
// hold them are destroyed on the message thread.
class DecodedAudioCache
{
public:
    // The budget a new cache starts with: an eighth of the machine's memory,
    // or of the memory this process may use when that is lower.
    static juce::int64 defaultBudget();

    void setBudget (juce::int64 bytes) noexcept { budget = bytes; }
    juce::int64 getBudget() const noexcept { return budget.load(); }
    // The memory held by the decoded sound that is alive.
    juce::int64 getLiveBytes() const;

    struct Result
    {
        SpaceObjectProcessor::SharedAudio audio; // null when the file could not be decoded
        double fileSampleRate = 0.0;
        juce::String error;
        FileKind::Stamp stamp; // of the file as it was read
    };

    // The file as decoded, or mixed to one channel (mono). progress follows
    // a decode and may stop it (see AudioFileDecoder).
    Result get (const juce::File& file, bool mono, const AudioFileDecoder::Progress& progress = {});

    // How many decoded buffers are alive (held by some engine).
    int getNumLiveBuffers() const;

private:
    struct Entry
    {
        std::weak_ptr<const juce::AudioBuffer<float>> audio;
        double fileSampleRate = 0.0;
        juce::int64 bytes = 0;
    };

    static juce::String keyFor (const juce::File& file, const FileKind::Stamp& stamp, bool mono);
    Result decodeOrShare (const juce::File& file, const FileKind::Stamp& stamp, bool mono,
                          const AudioFileDecoder::Progress& progress);
    Result findAlive (const juce::String& key) const;
    void remember (const juce::String& key, const Result& result, juce::int64 bytes);
    void forgetReleased();

    // Held for a whole decode; the decoder is used under it only.
    std::mutex decoding;
    AudioFileDecoder decoder;
    // Held only to look up, add or count entries.
    mutable std::mutex entriesLock;
    std::map<juce::String, Entry> entries;
    size_t sizeAfterLastSweep = 0;
    std::atomic<juce::int64> budget{ defaultBudget() };
};
