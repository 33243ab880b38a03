/*
 * Finds the built test bundles and makes variants of them in a caller's folder. The paths come
 * from a build-time definition; without it, available() is false and bundle() returns an empty
 * file, so linkInto and makeRenamedGain need available() to be true first. makeBundleHolding
 * depends on no built bundle.
 */
#include "support/TestPlugins.h"

namespace TestPlugins
{
namespace
{
juce::File libraryOf (const juce::File& bundleFolder)
{
    // The library's name follows the bundle folder's, so "Foo.vst3" gives
    // "Foo.vst3/Contents/x86_64-linux/Foo.so".
    return bundleFolder.getChildFile ("Contents")
        .getChildFile ("x86_64-linux")
        .getChildFile (bundleFolder.getFileNameWithoutExtension() + ".so");
}
} // namespace

bool available()
{
#ifdef OSKRA_TEST_PLUGIN_DIR
    return true;
#else
    return false;
#endif
}

juce::File bundle (const juce::String& kind)
{
#ifdef OSKRA_TEST_PLUGIN_DIR
    return juce::File (OSKRA_TEST_PLUGIN_DIR).getChildFile ("OskraTest" + kind + ".vst3");
#else
    juce::ignoreUnused (kind);
    return {};
#endif
}

juce::File linkInto (const juce::File& folder, const juce::String& kind)
{
    const auto source = bundle (kind);
    const auto link = folder.getChildFile (source.getFileName());
    folder.createDirectory();
    source.createSymbolicLink (link, true);
    return link;
}

juce::File makeRenamedGain (const juce::File& folder, const juce::String& name)
{
    const auto bundleFolder = folder.getChildFile (name + ".vst3");
    const auto library = libraryOf (bundleFolder);
    library.getParentDirectory().createDirectory();
    // Only the library is linked, under the new name, so the bundle has a Contents folder of its
    // own.
    libraryOf (bundle ("Gain")).createSymbolicLink (library, true);
    return bundleFolder;
}

juce::File makeBundleHolding (const juce::File& folder, const juce::String& name, const juce::MemoryBlock* library)
{
    const auto bundleFolder = folder.getChildFile (name + ".vst3");
    const auto file = libraryOf (bundleFolder);
    file.getParentDirectory().createDirectory();

    if (library != nullptr)
        file.replaceWithData (library->getData(), library->getSize());

    return bundleFolder;
}

void setCrashesOnLoad (const juce::File& bundleFolder, bool crashes)
{
    // In a bundle from linkInto this path leads through the link, so the marker lands in the
    // shared built bundle until it is taken away.
    const auto marker = bundleFolder.getChildFile ("Contents").getChildFile ("crash-on-load");
    if (crashes)
        marker.create();
    else
        marker.deleteFile();
}
} // namespace TestPlugins
