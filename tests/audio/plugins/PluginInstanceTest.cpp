/*
 * Takes real VST3 plug-ins through the manager: a bundle is scanned, looked up, instantiated, fed
 * a tone and measured. The fixture supplies these steps, from scanOne through instantiate to
 * process, with a new manager and settings file for each test. Both tests then store the state of
 * an instance whose parameters were changed and load it into a second one, which must sound the
 * same.
 */
#include "audio/plugins/PluginManager.h"
#include "model/ApplicationInfo.h"
#include "model/UserSettings.h"

#include "support/DesktopSession.h"
#include "support/SignalMeasure.h"
#include "support/TempFolder.h"
#include "support/TestPlugins.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

// What the audio engine does with the manager: scanned descriptions are found
// again and instantiated through the manager's format manager, then they
// process audio and keep their state.
namespace
{
constexpr double instanceRate = 48000.0;
constexpr int pluginBlockSize = 512;

class PluginInstance : public ::testing::Test
{
protected:
    // Scans just this bundle (through a link in a temporary folder) and returns its description.
    std::unique_ptr<juce::PluginDescription> scanOne (const juce::File& bundle)
    {
        const auto folder = temp / "plugins";
        folder.createDirectory();
        bundle.createSymbolicLink (folder.getChildFile (bundle.getFileName()), true);

        PluginScanThread::Options options;
        options.scannerExecutable = DesktopSession::applicationExecutable();
        // Turned off so that plug-ins installed on the machine do not add to the list, which has
        // to end up with one entry.
        options.searchDefaultLocations = false;
        manager.setScanOptions (options);
        manager.setSearchPaths (juce::FileSearchPath (folder.getFullPathName()), &settings);

        // The scan reports back while messages are being dispatched, so the loop below runs the
        // message queue in slices of 10 ms until the callback has fired or 60 s have passed.
        bool done = false;
        manager.startScan ([&done] { done = true; });
        const auto deadline = juce::Time::getMillisecondCounter() + 60000u;
        while (!done && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        const auto types = manager.getKnownPluginList().getTypes();
        // A scan that found nothing, or more than one type, yields null. Otherwise the description
        // is fetched by its identifier string, so the manager's lookup is exercised as well.
        if (types.size() != 1)
            return nullptr;
        return manager.findDescription (types.getReference (0).createIdentifierString());
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate (const juce::PluginDescription& description)
    {
        // A failed load is recorded below without stopping the test, and the null instance is
        // passed on for the caller to assert on.
        juce::String error;
        auto instance = manager.getFormatManager().createPluginInstance (description, instanceRate, pluginBlockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        if (instance != nullptr)
            instance->prepareToPlay (instanceRate, pluginBlockSize);
        return instance;
    }

    static juce::AudioBuffer<float> process (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input)
    {
        // A JUCE processor works in place, so the buffer needs room for the larger of the input
        // and output counts. Input channels are repeated in turn, which lets a mono tone feed a
        // stereo plug-in.
        const int channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, input.getNumSamples());
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input, c % input.getNumChannels(), 0, input.getNumSamples());

        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += pluginBlockSize)
        {
            // Refers to a slice of the buffer without copying, so the output replaces the input
            // there. No slice is longer than the size given to prepareToPlay: 4800 samples make
            // nine blocks of 512 and one of 192.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, start,
                                            juce::jmin (pluginBlockSize, buffer.getNumSamples() - start));
            instance.processBlock (block, midi);
        }
        return buffer;
    }

    // Returns the first parameter whose name, cut to 100 characters, matches, or null. The
    // parameter belongs to the instance and must not outlive it.
    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return nullptr;
    }

    // The order of these members matters: the settings file lies in the folder and the manager is
    // given a pointer to the settings. Destruction runs in reverse, so the manager goes first and
    // the folder last.
    TempFolder temp;
    juce::PropertiesFile settings{ temp / "Oskra.settings", UserSettings::makeOptions (ApplicationInfo::name) };
    PluginManager manager;
};

TEST_F (PluginInstance, AScannedGainPlaysAtItsSettingAndRestoresItsState)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    const auto description = scanOne (TestPlugins::bundle ("Gain"));
    ASSERT_NE (description, nullptr);

    auto instance = instantiate (*description);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

    auto* gain = parameterNamed (*instance, "Gain");
    auto* invert = parameterNamed (*instance, "Invert");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (invert, nullptr);
    gain->setValueNotifyingHost (0.25f); // 0..2, so a gain of 0.5
    invert->setValueNotifyingHost (1.0f);

    const auto input = TestSignals::sine (2, 4800, 440.0, instanceRate, 0.5f);
    const auto output = process (*instance, input);
    // The level below is blind to the sign, so one sample is compared as well to show the
    // inversion.
    EXPECT_NEAR (output.getSample (0, 100), -0.5f * input.getSample (0, 100), 1.0e-6f);
    EXPECT_NEAR (SignalMeasure::rms (output, 0), 0.5 * SignalMeasure::rms (input, 0), 1.0e-4);

    juce::MemoryBlock state;
    instance->getStateInformation (state);

    // A fresh instance given the stored state plays the same.
    auto restored = instantiate (*description);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (parameterNamed (*restored, "Gain")->getValue(), 0.25f, 1.0e-6f);
    const auto again = process (*restored, input);
    EXPECT_NEAR (SignalMeasure::maxDifference (again, output), 0.0, 1.0e-6);
}

TEST_F (PluginInstance, ADebianPluginProcessesAndRestoresItsState)
{
    const auto description = scanOne (juce::File ("/usr/lib/vst3/ZamEQ2.vst3"));
    ASSERT_NE (description, nullptr);
    const auto input = TestSignals::sine (1, 48000, 440.0, instanceRate, 0.25f);
    // Measures the second half of the one-second tone, leaving out the start, where filters are
    // still settling.
    const auto steadyLevel = [] (const juce::AudioBuffer<float>& b) { return SignalMeasure::rms (b, 0, 24000, 24000); };

    auto original = instantiate (*description);
    ASSERT_NE (original, nullptr);
    const auto atDefaults = process (*original, input);
    EXPECT_TRUE (SignalMeasure::allFinite (atDefaults));
    EXPECT_NEAR (steadyLevel (atDefaults), steadyLevel (input), 0.05 * steadyLevel (input)) << "a flat EQ passes the tone";

    auto* masterGain = parameterNamed (*original, "Master Gain");
    ASSERT_NE (masterGain, nullptr);
    masterGain->setValueNotifyingHost (0.9f);
    const auto boosted = process (*original, input);
    // The change has to show clearly in the level; otherwise a restored instance left at its
    // defaults could pass the comparison at the end.
    ASSERT_GT (steadyLevel (boosted), 1.5 * steadyLevel (atDefaults));

    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // A fresh instance given the stored state sounds like the one that stored it.
    auto restored = instantiate (*description);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (parameterNamed (*restored, "Master Gain")->getValue(), 0.9f, 1.0e-3f);
    // The first instance had already processed a tone and this one starts from rest, so steady
    // levels are compared, within 1 %, and not samples.
    const auto replayed = process (*restored, input);
    EXPECT_NEAR (steadyLevel (replayed), steadyLevel (boosted), 0.01 * steadyLevel (boosted));
}
} // namespace
