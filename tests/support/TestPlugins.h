#pragma once

#include <juce_core/juce_core.h>

// The VST3 plug-ins built for the tests (tests/plugins): copies of one plug-in
// whose bundle name chooses its behaviour.
//   "Gain"   stereo gain with the parameters "gain" (0..2), "invert" and "mute" and a stored state
//   "Mono"   the same gain with one input and one output
//   "Crash"  crashes while it is being loaded
//   "Hang"   hangs for minutes while it is being loaded
//   "Flood"  writes megabytes to its standard output and error while loading, then works as "Gain"
// Any copy crashes while a file named "crash-on-load" lies in its bundle's Contents folder.
namespace TestPlugins
{
// False in builds that leave them out (the thread-sanitizer build).
bool available();

// The built bundle of that kind, e.g. ".../OskraTestGain.vst3".
juce::File bundle (const juce::String& kind);

// Links the bundle of that kind into the folder under its own name; returns the link.
juce::File linkInto (const juce::File& folder, const juce::String& kind);

// Makes a bundle of another name in the folder that behaves as a stereo gain;
// returns the bundle folder. (Its library is a link to the built one.)
juce::File makeRenamedGain (const juce::File& folder, const juce::String& name);

// Makes a bundle "<name>.vst3" in the folder whose library holds these bytes
// (random bytes, a text, a library that is no plug-in), or that has no library
// when null; returns the bundle folder. Needs no built plug-in.
juce::File makeBundleHolding (const juce::File& folder, const juce::String& name, const juce::MemoryBlock* library);

// Puts the crash marker into a bundle, or takes it away.
void setCrashesOnLoad (const juce::File& bundleFolder, bool crashes);
} // namespace TestPlugins

// Tests that load the test plug-ins start with this: they skip where none were built.
#define OSKRA_SKIP_WITHOUT_TEST_PLUGINS()                                                                                        \
    if (!TestPlugins::available())                                                                                               \
    GTEST_SKIP() << "The test plug-ins are not built in this configuration"
