#pragma once

#include "support/FakePluginInstance.h"

#include <atomic>

// A plug-in format with one kind of plug-in, for hosting tests: a stereo
// FakePluginInstance whose state is its parameter values. Register it with a
// format manager and add description() to a known-plug-in list.
class FakePluginFormat : public juce::AudioPluginFormat
{
public:
    static constexpr const char* formatName = "Fake";

    // The one plug-in this format offers.
    static juce::PluginDescription description();

    // Instances alive right now, and the last one created.
    static std::atomic<int> liveInstances;
    static std::atomic<FakePluginInstance*> lastCreated;
    // How long each instance takes to write its state (a slow plug-in).
    static std::atomic<int> stateWriteMilliseconds;

    juce::String getName() const override { return formatName; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& fileOrIdentifier) override;
    bool fileMightContainThisPluginType (const juce::String& fileOrIdentifier) override;
    juce::String getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier) override;
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }

private:
    void createPluginInstance (const juce::PluginDescription& description, double initialSampleRate, int initialBufferSize,
                               PluginCreationCallback callback) override;
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }
};
