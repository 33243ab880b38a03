#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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

    // A write that is killed (a crash, a power cut) leaves its temporary file
    // behind. Its name is "." + the target's name without its extension +
    // "_temp" + a random number in lower-case hexadecimal (+ a further number
    // when that name was taken) + the target's extension. True when the name
    // is such a name, for a target named `targetName` or, when that is empty,
    // for any target.
    static bool isTemporaryFileName (const juce::String& fileName, const juce::String& targetName = {});

    // The name of the target whose temporary file this is, or an empty string
    // when the name is not one a write gives its temporary file.
    static juce::String targetOfTemporaryFile (const juce::String& fileName);

    // Removes such leftovers directly in the folder, for the targets the
    // caller names as its own: ordinary files only, never a link or a folder,
    // whatever its name.
    static void removeLeftovers (const juce::File& folder,
                                 const std::function<bool (const juce::String& targetName)>& isOwnTarget);

private:
    AtomicFileWriter() = delete;
};
