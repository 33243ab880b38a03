#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Presents a WAV (RIFF or RF64) or AIFF file as only the chunks that carry
// its sound: the container's header, the format and the samples. Markers,
// cue lists, texts, instrument and broadcast chunks are not part of the
// sound, and the readers of those chunks trust whatever counts and sizes a
// file sets (a 4 KB file may claim a million cue points); they are left out.
//
// Every chunk met before the sound is checked against what the file holds:
// a chunk that claims more makes the file untrustworthy, and it is refused.
// A sound chunk that claims more (a file written to a pipe, whose length was
// never filled in) is read as far as the file goes.
class EssentialChunksStream : public juce::InputStream
{
public:
    // Where each byte of the presented stream comes from.
    struct Layout
    {
        struct Piece
        {
            juce::int64 start = 0; // in the presented stream
            juce::int64 length = 0;
            juce::int64 fileOffset = -1; // -1: from the rewritten header bytes
            size_t headerOffset = 0;
        };

        juce::MemoryBlock headerBytes;
        std::vector<Piece> pieces;
        juce::int64 totalLength = 0;
    };

    // The most chunks a file may have before its sound: far more than any
    // recording has, far fewer than a hostile file would need to stall the scan.
    static constexpr int maximumChunks = 65536;

    // Reads the file's chunk list. A layout when it is a WAV or AIFF file;
    // null with an empty reason when it is no such container (read it as it
    // is); null with a reason when its chunks cannot be trusted.
    static std::shared_ptr<const Layout> scan (const juce::File& file, juce::String& whyNot);

    EssentialChunksStream (const juce::File& file, std::shared_ptr<const Layout> layout);

    juce::int64 getTotalLength() override { return layout->totalLength; }
    bool isExhausted() override { return position >= layout->totalLength; }
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    std::shared_ptr<const Layout> layout;
    juce::FileInputStream file;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (EssentialChunksStream)
};
