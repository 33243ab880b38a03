#include "audio/recording/WrittenFileCheck.h"

bool WrittenFileCheck::everythingReachedDisk (juce::FileOutputStream& stream, const juce::File& file)
{
    const auto accepted = stream.getPosition();
    stream.flush();
    return stream.getStatus().wasOk() && file.getSize() >= accepted;
}

bool WrittenFileCheck::close (std::unique_ptr<juce::AudioFormatWriter>& writer, juce::FileOutputStream& stream,
                              const juce::File& file)
{
    if (writer == nullptr)
        return false;

    // The header and every sample go to disk while the stream can still be asked.
    const auto complete = writer->flush() && everythingReachedDisk (stream, file);
    const auto size = stream.getPosition();

    // Rewrites the same header in place and closes the file.
    writer.reset();

    return complete && file.getSize() >= size;
}
