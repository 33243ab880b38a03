#include "support/TempFolder.h"

TempFolder::TempFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("oskra-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    // Tests may leave read-only folders behind to provoke failures; make them removable first.
    // Links are left alone: what they point to lies outside the folder.
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
    {
        if (!entry.getFile().isSymbolicLink())
            entry.getFile().setReadOnly (false, false);
    }
    folder.setReadOnly (false, false);
    folder.deleteRecursively();
}
