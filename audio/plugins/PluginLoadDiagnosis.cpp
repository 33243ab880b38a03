/*
 * Finds out why a VST3 bundle gave no plug-in by checking from the outside in: the path, the
 * bundle folder, the library for this machine, and finally the library itself through the system
 * loader. The first check that fails supplies the reason. On other platforms and for other formats
 * the general reason is returned.
 */
#include "audio/plugins/PluginLoadDiagnosis.h"

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#include <sys/utsname.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
// Where a VST3 bundle keeps its library for this machine, relative to the bundle.
juce::String libraryPathInBundle (const juce::File& bundle)
{
    // On an x86_64 machine, Foo.vst3 gives Contents/x86_64-linux/Foo.so; that architecture is also
    // the fallback when uname fails.
    struct utsname machine;
    const juce::String architecture = uname (&machine) == 0 ? juce::String (machine.machine) : juce::String ("x86_64");
    return "Contents/" + architecture + "-linux/" + bundle.getFileNameWithoutExtension() + ".so";
}

// What loading the library shows: the system loader's complaint (without the
// path it repeats), a missing entry point, or nothing wrong at all.
juce::String whyLibraryOffersNothing (const juce::File& library)
{
    // Clears any older error, so that the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW resolves the library's symbols at once, so a missing function is reported here and
    // not at a later call. Loading also runs the library's static initialisers in this process.
    auto* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_LOCAL | RTLD_NOW);

    if (handle == nullptr)
    {
        const auto* text = dlerror();
        const juce::String message (text != nullptr ? text : "the system cannot load it");
        const auto prefix = library.getFullPathName() + ": ";
        return "its library cannot be loaded: " + (message.startsWith (prefix) ? message.substring (prefix.length()) : message);
    }

    // The lookup must come before dlclose, which ends the use of the handle.
    const bool hasEntryPoint = dlsym (handle, "GetPluginFactory") != nullptr;
    dlclose (handle);
    return hasEntryPoint ? "its library loads but offers no plug-in" : "its library has no VST3 entry point (GetPluginFactory)";
}

juce::String whyNoVst3In (const juce::File& bundle)
{
    if (!bundle.exists())
        return "it does not exist";

    if (!bundle.isDirectory())
        return "it is a file, not a VST3 bundle folder";

    const auto relative = libraryPathInBundle (bundle);
    const auto library = bundle.getChildFile (relative);

    if (!library.existsAsFile())
        return "its library " + relative + " is missing";

    return whyLibraryOffersNothing (library);
}
#endif
} // namespace

namespace PluginLoadDiagnosis
{
juce::String whyNoPluginIn (const juce::String& formatName, const juce::String& identifier)
{
#if JUCE_LINUX || JUCE_BSD
    // An identifier that is not an absolute path names no bundle to look into.
    if (formatName == "VST3" && juce::File::isAbsolutePath (identifier))
        return whyNoVst3In (juce::File (identifier));
#else
    juce::ignoreUnused (formatName, identifier);
#endif
    return noPluginReason;
}
} // namespace PluginLoadDiagnosis
