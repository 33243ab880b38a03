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
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}
