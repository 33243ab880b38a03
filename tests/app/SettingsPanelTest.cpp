#include "app/SettingsPanel.h"
#include "support/TempFolder.h"

#include "audio/engine/OfflineAudioDevice.h"
#include "audio/plugins/PluginManager.h"
#include "audio/recording/AudioRecorder.h"
#include "model/SettingsKeys.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <deque>

// The settings panel against a real settings file, in both of its forms (the
// Preferences dialog's and the toolbar's Settings dialog's): the recording
// folder row, the plug-in search folders and the height rule under the device
// selector.
namespace
{
// A kind of audio device with the named outputs (none: a system without sound)
// and no default, so choosing the kind opens nothing until an output is chosen.
class NamedOutputsType final : public juce::AudioIODeviceType
{
public:
    // The list of outputs is fixed here, which is why scanning has nothing to do. An empty list
    // gives a kind that can be chosen but has no device to open.
    NamedOutputsType (const juce::String& kindName, juce::StringArray outputNames)
        : juce::AudioIODeviceType (kindName)
        , outputs (std::move (outputNames))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : outputs;
    }
    int getDefaultDeviceIndex (bool) const override { return -1; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // Matches by device name, which works because createDevice gives the device the name of
        // its output. No device, or a question about inputs, gives -1.
        return device == nullptr || asInput ? -1 : outputs.indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    // An output name outside the list gives null, so no device is opened. Otherwise the caller
    // takes ownership of the returned object.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (!outputs.contains (outputName))
            return nullptr;

        // An offline device stands in for sound hardware, so opening an output works on a machine
        // without any.
        struct Named final : OfflineAudioDevice
        {
            Named (const juce::String& deviceName, const juce::String& kind)
                : OfflineAudioDevice (48000.0, 512, 2)
            {
                // The inherited names are overwritten after the base is built. getIndexOfDevice
                // looks the device up by this name, so it must equal the output's name exactly.
                name = deviceName;
                typeName = kind;
            }
        };
        return new Named (outputName, getTypeName());
    }

private:
    juce::StringArray outputs;
};

// The first combo box inside the component that offers the item.
juce::ComboBox* comboBoxOffering (juce::Component& parent, const juce::String& item)
{
    for (auto* child : parent.getChildren())
    {
        // The child itself is tested before its own children are searched, so the search runs
        // depth first. The item text must match exactly.
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            for (int i = 0; i < box->getNumItems(); ++i)
                if (box->getItemText (i) == item)
                    return box;

        if (auto* found = comboBoxOffering (*child, item))
            return found;
    }

    return nullptr;
}

// Selects the item as a user would and returns false if no combo box offers it, so callers can
// stop the test there.
bool choose (juce::Component& parent, const juce::String& item)
{
    auto* box = comboBoxOffering (parent, item);

    if (box == nullptr)
        return false;

    for (int i = 0; i < box->getNumItems(); ++i)
        if (box->getItemText (i) == item)
            box->setSelectedId (box->getItemId (i), juce::sendNotificationSync);

    // Lets whatever the choice posted to the message queue run, so the caller can check the new
    // layout straight away.
    deliverPendingMessages();
    return true;
}

struct SettingsPanelTest : ::testing::Test
{
    SettingsPanelTest()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // With a delay of three seconds before automatic saving, a value that storedValue finds
        // right after a click was saved at once and did not wait for the timer.
        options.millisecondsBeforeSaving = 3000;
        settings = std::make_unique<juce::PropertiesFile> (settingsFile, options);
    }

    // The panel refers to the fixture's device manager, settings and plug-in manager, so it must
    // be destroyed before them; tests keep it in a local variable. The settings form gets no
    // plug-in manager.
    std::unique_ptr<SettingsPanel> makePanel (SettingsPanel::Form form = SettingsPanel::Form::preferences)
    {
        return std::make_unique<SettingsPanel> (form, deviceManager, settings.get(),
                                                form == SettingsPanel::Form::preferences ? &plugins : nullptr,
                                                [this] (const juce::String& title, auto onChosen)
                                                {
                                                    // No window opens. The title is kept for checking
                                                    // and the callback waits in the queue until answer()
                                                    // is called.
                                                    chooserTitles.add (title);
                                                    pending.push_back (std::move (onChosen));
                                                });
    }

    // Completes the oldest open chooser request. An empty File plays the part of a cancelled
    // chooser.
    void answer (const juce::File& chosen)
    {
        ASSERT_FALSE (pending.empty());
        // The callback is moved out and removed before it runs, so a further chooser request made
        // from inside it would join the queue cleanly.
        auto next = std::move (pending.front());
        pending.pop_front();
        next (chosen);
    }

    // What a fresh read of the settings file finds.
    juce::String storedValue (const char* key)
    {
        // Opens the file a second time instead of asking the fixture's settings object, which
        // would also return values not yet written to disk.
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile reread (settingsFile, options);
        // The marker keeps a missing key apart from a key stored with an empty value; the tests
        // below expect both cases.
        return reread.containsKey (key) ? reread.getValue (key) : juce::String ("<absent>");
    }

    // Declared first because settingsFile is built from it, and destroyed last, so the folder is
    // still there when the settings object is destroyed and may write its file.
    TempFolder temp;
    juce::File settingsFile = temp / "Oskra.settings";
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::AudioDeviceManager deviceManager;
    PluginManager plugins;
    juce::StringArray chooserTitles;
    std::deque<std::function<void (const juce::File&)>> pending;
};

// The toolbar's Settings dialog edits the recording folder exactly as Preferences does.
TEST_F (SettingsPanelTest, ResetAfterBrowseShowsTheDefaultFolderAgainAndForgetsTheChoice)
{
    const auto defaultFolder =
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Oskra Recordings").getFullPathName();
    const auto chosen = temp / "takes";
    chosen.createDirectory();

    // Each pass ends with a reset, so the second form starts again without a stored folder.
    for (const auto form : { SettingsPanel::Form::preferences, SettingsPanel::Form::settings })
    {
        SCOPED_TRACE (form == SettingsPanel::Form::preferences ? "Preferences" : "Settings");
        // The titles gather in the fixture across both forms, while the check below expects
        // exactly one.
        chooserTitles.clear();
        auto panel = makePanel (form);
        EXPECT_EQ (panel->getRecordingPathLabel().getText(), defaultFolder);
        EXPECT_EQ (panel->getRecordingPathLabel().getTooltip(), defaultFolder);

        // triggerClick only posts the click, so messages must be delivered before the chooser
        // request can be seen.
        panel->getBrowseButton().triggerClick();
        deliverPendingMessages();
        ASSERT_EQ (chooserTitles, juce::StringArray ({ "Select Recording Folder" }));

        // Cancelling changes nothing; choosing stores and shows the folder at once.
        answer ({});
        EXPECT_EQ (storedValue (AudioRecorder::recordingDirKey), "<absent>");
        EXPECT_EQ (panel->getRecordingPathLabel().getText(), defaultFolder);
        panel->getBrowseButton().triggerClick();
        deliverPendingMessages();
        answer (chosen);
        EXPECT_EQ (panel->getRecordingPathLabel().getText(), chosen.getFullPathName());
        EXPECT_EQ (panel->getRecordingPathLabel().getTooltip(), chosen.getFullPathName());
        EXPECT_EQ (storedValue (AudioRecorder::recordingDirKey), chosen.getFullPathName());

        panel->getResetButton().triggerClick();
        deliverPendingMessages();
        EXPECT_EQ (panel->getRecordingPathLabel().getText(), defaultFolder);
        // Reset removes the key instead of storing the default path.
        EXPECT_EQ (storedValue (AudioRecorder::recordingDirKey), "<absent>");
    }
}

TEST_F (SettingsPanelTest, SearchFoldersAreAddedRemovedAndStoredDownToAnEmptyPath)
{
    auto panel = makePanel();
    const auto first = temp / "vst-a";
    const auto second = temp / "vst-b";
    first.createDirectory();
    second.createDirectory();

    // Each click is answered before the next one, so the queue holds one request at a time and the
    // folders are added in this order.
    for (const auto& folder : { first, second })
    {
        panel->getAddPathButton().triggerClick();
        deliverPendingMessages();
        answer (folder);
    }
    EXPECT_EQ (chooserTitles[0], "Select Plugin Search Directory");
    // The same two folders must show up in the list on screen, in the settings and in the running
    // plug-in manager.
    EXPECT_EQ (panel->getSearchPathList().getModel()->getNumRows(), 2);
    EXPECT_EQ (PluginManager::getSearchPaths (settings.get()).getNumPaths(), 2);
    EXPECT_EQ (plugins.getCurrentSearchPaths().getNumPaths(), 2);

    // Remove with nothing selected does nothing.
    panel->getRemovePathButton().triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (panel->getSearchPaths().size(), 2);

    // Row 0 is the first folder added, so only the second remains, stored as a plain path.
    panel->getSearchPathList().selectRow (0);
    panel->getRemovePathButton().triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (panel->getSearchPaths(), juce::StringArray ({ second.getFullPathName() }));
    EXPECT_EQ (storedValue (SettingsKeys::pluginSearchPaths), second.getFullPathName());

    panel->getSearchPathList().selectRow (0);
    panel->getRemovePathButton().triggerClick();
    deliverPendingMessages();
    EXPECT_TRUE (panel->getSearchPaths().isEmpty());
    // An emptied list keeps its key with an empty value; a removed key would read as "<absent>".
    EXPECT_EQ (storedValue (SettingsKeys::pluginSearchPaths), "");

    // A new panel reads back what was stored.
    auto reopened = makePanel();
    EXPECT_TRUE (reopened->getSearchPaths().isEmpty());
}

TEST_F (SettingsPanelTest, ThePanelIsAsTallAsTheSelectorsLowestControlPlusTheRowsBelow)
{
    auto panel = makePanel();
    const auto a = panel->getSelectorContentBottom();
    ASSERT_GT (a, 0);
    // The lowest buttons start 196 below the selector's content and are 28 high, ending at 224; 8
    // more pixels of margin make 232.
    EXPECT_EQ (panel->getHeight(), a + 232);

    // One height far too large and one far too small: the panel must replace both with its own,
    // while the width of 500 stays.
    for (const auto requested : { 900, 120 })
    {
        panel->setSize (500, requested);
        EXPECT_EQ (panel->getHeight(), panel->getSelectorContentBottom() + 232);
        const auto bottom = panel->getSelectorContentBottom();
        EXPECT_EQ (panel->getRecordingPathLabel().getY(), bottom + 38);
        EXPECT_EQ (panel->getSearchPathList().getY(), bottom + 110);
        // The right edges line up 8 pixels inside the width: 412 + 80 and 432 + 60 both give 492.
        // Add ends at 408, 4 pixels before Remove.
        EXPECT_EQ (panel->getRemovePathButton().getBounds(), juce::Rectangle<int> (412, bottom + 196, 80, 28));
        EXPECT_EQ (panel->getAddPathButton().getBounds(), juce::Rectangle<int> (328, bottom + 196, 80, 28));
        EXPECT_EQ (panel->getResetButton().getBounds(), juce::Rectangle<int> (432, bottom + 38, 60, 26));
    }
}

// The device selector grows when a device kind and an output are chosen in it
// (sample rate, buffer size, channel rows appear); the rows below must move
// down with it at once, not only when the dialog is opened again.
TEST_F (SettingsPanelTest, TheRowsBelowFollowTheSelectorWhenItGrowsOrShrinks)
{
    // Both kinds are registered before the panel is built. JUCE's selector shows its box for the
    // kind only when there is more than one to choose from.
    deviceManager.addAudioDeviceType (std::make_unique<NamedOutputsType> ("No Sound", juce::StringArray()));
    deviceManager.addAudioDeviceType (std::make_unique<NamedOutputsType> ("Test Outputs", juce::StringArray ("Speakers")));
    // Starting with the kind that has no outputs gives the selector its short form, the base for
    // measuring growth.
    deviceManager.setCurrentAudioDeviceType ("No Sound", true);
    ASSERT_EQ (deviceManager.getCurrentAudioDevice(), nullptr);

    auto panel = makePanel();
    const auto startBottom = panel->getSelectorContentBottom();

    // Reads the selector's bottom anew at each step and returns it, so that one call both checks
    // the rows and supplies the value for comparing heights.
    const auto expectRowsBelowTheSelector = [&] (const char* step)
    {
        const auto bottom = panel->getSelectorContentBottom();
        EXPECT_EQ (panel->getRecordingPathLabel().getY(), bottom + 38) << step;
        EXPECT_EQ (panel->getResetButton().getBounds().toString(), juce::Rectangle<int> (432, bottom + 38, 60, 26).toString())
            << step;
        EXPECT_EQ (panel->getSearchPathList().getY(), bottom + 110) << step;
        EXPECT_EQ (panel->getRemovePathButton().getBounds().toString(),
                   juce::Rectangle<int> (412, bottom + 196, 80, 28).toString())
            << step;
        EXPECT_EQ (panel->getHeight(), bottom + 232) << step;
        return bottom;
    };

    // The kind alone opens no device, as it reports no default output; the next choice does.
    ASSERT_TRUE (choose (panel->getDeviceSelector(), "Test Outputs"));
    expectRowsBelowTheSelector ("the kind chosen");

    ASSERT_TRUE (choose (panel->getDeviceSelector(), "Speakers"));
    ASSERT_NE (deviceManager.getCurrentAudioDevice(), nullptr);
    const auto grownBottom = expectRowsBelowTheSelector ("an output chosen");
    EXPECT_GT (grownBottom, startBottom + 50); // the selector did grow

    ASSERT_TRUE (choose (panel->getDeviceSelector(), "No Sound"));
    ASSERT_EQ (deviceManager.getCurrentAudioDevice(), nullptr);
    // Closing the device takes its rows away again, so the panel must also shrink, not only grow.
    EXPECT_LT (expectRowsBelowTheSelector ("back to no sound"), grownBottom);
}

// The toolbar's form ends 76 px below the selector's lowest control, with
// the recording row at the same place as in Preferences and no search folders.
TEST_F (SettingsPanelTest, TheSettingsFormLeavesOutTheSearchFoldersAndEndsBelowTheRecordingRow)
{
    deviceManager.addAudioDeviceType (std::make_unique<NamedOutputsType> ("No Sound", juce::StringArray()));
    deviceManager.addAudioDeviceType (std::make_unique<NamedOutputsType> ("Test Outputs", juce::StringArray ("Speakers")));
    deviceManager.setCurrentAudioDeviceType ("No Sound", true);

    const auto stored = temp / "vst";
    // A search folder is stored before the panel is built, so the empty list checked below shows
    // that this form does not load it, not that there was nothing to load.
    plugins.setSearchPaths (juce::FileSearchPath (stored.getFullPathName()), settings.get());
    auto panel = makePanel (SettingsPanel::Form::settings);
    EXPECT_TRUE (panel->getBrowseButton().isVisible());
    EXPECT_TRUE (panel->getResetButton().isVisible());
    // The controls still exist and can be reached through their getters in this form; they are
    // only hidden.
    for (auto* leftOut : std::initializer_list<juce::Component*>{ &panel->getSearchPathList(), &panel->getAddPathButton(),
                                                                  &panel->getRemovePathButton() })
        EXPECT_FALSE (leftOut->isVisible());
    EXPECT_TRUE (panel->getSearchPaths().isEmpty());

    const auto expectRecordingRowAtTheBottom = [&] (const char* step)
    {
        const auto bottom = panel->getSelectorContentBottom();
        EXPECT_GT (bottom, 0) << step;
        // The recording row starts 38 below the selector's content and is 26 high, ending at 64,
        // which leaves 12 pixels to the panel's edge at 76.
        EXPECT_EQ (panel->getHeight(), bottom + 76) << step;
        EXPECT_EQ (panel->getResetButton().getBounds(), juce::Rectangle<int> (432, bottom + 38, 60, 26)) << step;
        EXPECT_EQ (panel->getBrowseButton().getBounds(), juce::Rectangle<int> (348, bottom + 38, 80, 26)) << step;
        // The row from left to right: the label spans 8 to 342, Browse 348 to 428 and Reset 432 to
        // 492.
        EXPECT_EQ (panel->getRecordingPathLabel().getBounds(), juce::Rectangle<int> (8, bottom + 38, 334, 26)) << step;
        return bottom;
    };

    const auto startBottom = expectRecordingRowAtTheBottom ("as built");
    for (const auto requested : { 900, 120 })
    {
        panel->setSize (500, requested);
        expectRecordingRowAtTheBottom ("resized");
    }

    // The rows follow the selector when it grows, as in Preferences.
    ASSERT_TRUE (choose (panel->getDeviceSelector(), "Test Outputs"));
    ASSERT_TRUE (choose (panel->getDeviceSelector(), "Speakers"));
    // The sample rate and buffer rows of an open device must add more than 50 pixels; a smaller
    // change would not show that the selector really grew.
    EXPECT_GT (expectRecordingRowAtTheBottom ("an output chosen"), startBottom + 50);
}
} // namespace
