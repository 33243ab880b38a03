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

    // What tells one state of a file's content from another: which file the
    // path leads to, its size and the times of its last write and last
    // change, to the nanosecond. A file rewritten within the same second to
    // the same size, or replaced by another one, gets another stamp.
    struct Stamp
    {
        bool exists = false;
        juce::int64 device = 0, inode = 0, size = 0, modifiedNs = 0, changedNs = 0;

        bool operator== (const Stamp& other) const noexcept
        {
            return exists == other.exists && device == other.device && inode == other.inode && size == other.size
                   && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
        }
        bool operator!= (const Stamp& other) const noexcept { return !operator== (other); }

        juce::String toString() const;
    };

    // The stamp of the file a path leads to (after links); exists is false
    // when there is none.
    static Stamp stampOf (const juce::File& file);

private:
    FileKind() = delete;
};
