#pragma once

#include <juce_core/juce_core.h>

// Writes files so that a failure never destroys what was there before: the new
// content goes to a hidden temporary file beside the target, every step is
// checked (open, each write, flush to disk, the size on disk), and only then
// does the temporary file replace the target in one rename. On failure the
// target is untouched and the temporary file is removed.
class AtomicFileWriter
{
public:
    // Writes the text as UTF-8 without a byte-order mark, exactly as given.
    static juce::Result replaceWithText (const juce::File& target, const juce::String& text);

    // Copies the whole content of the source file to the target.
    static juce::Result copyFile (const juce::File& source, const juce::File& target);

private:
    AtomicFileWriter() = delete;
};
