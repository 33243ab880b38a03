#pragma once

#include <juce_core/juce_core.h>

// Questions about what a path names, for code that reads files it was told
// about by outside input (a session file from anywhere).
class FileKind
{
public:
    // True only for an ordinary file, after following symbolic links: false for
    // folders, devices, pipes and sockets, which may block a reader forever or
    // never end.
    static bool isRegularFile (const juce::File& file);

    // True when both paths lead (through links) to one existing file.
    static bool isSameFile (const juce::File& a, const juce::File& b);

    // The file at the end of a chain of symbolic links (the file itself when it
    // is not a link). Gives up after a few dozen links, as the system does.
    static juce::File followLinks (const juce::File& file);

private:
    FileKind() = delete;
};
