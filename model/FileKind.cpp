/*
 * Answers what a path names by asking about the file its links lead to, through JUCE's own file
 * queries on Windows and through stat, with its device and inode numbers, elsewhere.
 */
#include "model/FileKind.h"

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

bool FileKind::isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

juce::File FileKind::followLinks (const juce::File& file)
{
    auto current = file;

    // The limit ends a cycle of links; the path returned after 40 hops may then still be a link.
    for (int hops = 0; hops < 40 && current.isSymbolicLink(); ++hops)
        current = current.getLinkedTarget();

    return current;
}

bool FileKind::isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == juce::File() || b == juce::File())
        return false;

#if JUCE_WINDOWS
    return a.exists() && followLinks (a) == followLinks (b);
#else
    struct stat first, second;
    // Inode numbers are unique only within a device, so both are compared; two hard links to one
    // file count as the same.
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

FileKind::Stamp FileKind::stampOf (const juce::File& file)
{
    Stamp stamp;

    if (file == juce::File())
        return stamp;

#if JUCE_WINDOWS
    if (file.exists())
    {
        stamp.exists = true;
        stamp.size = file.getSize();
        // Scaled to nanoseconds to keep the field's unit; device, inode and changedNs stay 0 in
        // this branch.
        stamp.modifiedNs = file.getLastModificationTime().toMilliseconds() * 1000000;
    }
#else
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        stamp.exists = true;
        stamp.device = (juce::int64) info.st_dev;
        stamp.inode = (juce::int64) info.st_ino;
        stamp.size = (juce::int64) info.st_size;
        stamp.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
        stamp.changedNs = (juce::int64) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
    }
#endif

    return stamp;
}

juce::String FileKind::Stamp::toString() const
{
    if (!exists)
        return "none";

    // The colons keep adjacent numbers apart: 1 and 23 give 1:23, not the 123 that 12 and 3 would
    // also give.
    return juce::String (device) + ":" + juce::String (inode) + ":" + juce::String (size) + ":" + juce::String (modifiedNs) + ":"
           + juce::String (changedNs);
}
