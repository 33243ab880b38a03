/*
 * Provides a plug-in format with a single stereo plug-in that lives in memory, so tests can scan,
 * create, save and restore one without a plug-in file. The plug-in is recognised by a fixed
 * identifier string. Static atomics shared by all instances let a test count the living ones,
 * reach the latest and slow down saving.
 */
#include "support/FakePluginFormat.h"

std::atomic<int> FakePluginFormat::liveInstances{ 0 };
std::atomic<FakePluginInstance*> FakePluginFormat::lastCreated{ nullptr };
std::atomic<int> FakePluginFormat::stateWriteMilliseconds{ 0 };

namespace
{
constexpr const char* identifier = "fake-gain";

// Saves and restores its parameter values as its state.
class StatefulFakePlugin : public FakePluginInstance
{
public:
    StatefulFakePlugin()
        : FakePluginInstance (2, 2, true)
    {
        ++FakePluginFormat::liveInstances;
    }

    // Clears lastCreated only if it still points here, so destroying an older instance keeps the
    // pointer to a newer one. The local copy is needed because a failed exchange overwrites it.
    ~StatefulFakePlugin() override
    {
        FakePluginInstance* self = this;
        FakePluginFormat::lastCreated.compare_exchange_strong (self, nullptr);
        --FakePluginFormat::liveInstances;
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d = FakePluginFormat::description(); }

    // The state is four bytes per parameter, in parameter order, with no header. The optional
    // pause comes before anything is written.
    void getStateInformation (juce::MemoryBlock& destination) override
    {
        if (const int pause = FakePluginFormat::stateWriteMilliseconds.load(); pause > 0)
            juce::Thread::sleep (pause);

        juce::MemoryOutputStream stream (destination, false);

        for (auto* parameter : getParameters())
            stream.writeFloat (parameter->getValue());
    }

    // The restore is noted even when the data is short. Parameters beyond its end keep their
    // values: 10 bytes restore two.
    void setStateInformation (const void* data, int size) override
    {
        noteStateRestored();
        juce::MemoryInputStream stream (data, (size_t) size, false);

        for (auto* parameter : getParameters())
            if (stream.getNumBytesRemaining() >= 4)
                parameter->setValue (stream.readFloat());
    }
};
} // namespace

juce::PluginDescription FakePluginFormat::description()
{
    juce::PluginDescription d;
    d.name = "Fake Gain";
    d.pluginFormatName = formatName;
    d.fileOrIdentifier = identifier;
    d.uniqueId = 1234;
    d.deprecatedUid = 1234;
    d.numInputChannels = 2;
    d.numOutputChannels = 2;
    return d;
}

void FakePluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                            const juce::String& fileOrIdentifier)
{
    if (fileOrIdentifier == identifier)
        results.add (new juce::PluginDescription (description()));
}

bool FakePluginFormat::fileMightContainThisPluginType (const juce::String& fileOrIdentifier)
{
    return fileOrIdentifier == identifier;
}

juce::String FakePluginFormat::getNameOfPluginFromIdentifier (const juce::String&) { return "Fake Gain"; }

// The callback runs before this returns, on failure too, and takes ownership of the instance.
// lastCreated is set first, so the callback can already use it.
void FakePluginFormat::createPluginInstance (const juce::PluginDescription& d, double, int, PluginCreationCallback callback)
{
    if (d.fileOrIdentifier != identifier)
    {
        callback (nullptr, "unknown plug-in");
        return;
    }

    auto instance = std::make_unique<StatefulFakePlugin>();
    lastCreated = instance.get();
    callback (std::move (instance), {});
}
