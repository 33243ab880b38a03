/*
 * Lets the user edit the recording folder and, in the preferences form, the plug-in search
 * folders, beneath an audio device selector. Button clicks go through a folder chooser that
 * answers later; each answer is stored first and the display refreshed after it. The list on
 * screen draws straight from searchPaths, which is filled once on construction and written back
 * whole after every edit. Layout starts from the selector's real content height, so a change in
 * the selector moves the rows and resizes the panel.
 */
#include "app/SettingsPanel.h"

#include "app/KivrenLookAndFeel.h"
#include "app/ProgramDialog.h"
#include "audio/plugins/PluginManager.h"
#include "audio/recording/AudioRecorder.h"

namespace
{
void styleTitle (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
}
} // namespace

SettingsPanel::SettingsPanel (Form panelForm, juce::AudioDeviceManager& deviceManager, juce::PropertiesFile* settingsFile,
                              PluginManager* plugins, FolderChooser chooser)
    : form (panelForm)
    , settings (settingsFile)
    , pluginManager (plugins)
    , chooseFolder (std::move (chooser))
    , deviceSelector (deviceManager, 0, 0, 2, 2, false, false, true, false)
{
    styleTitle (recordingTitleLabel, recordingTitle);
    recordingPathLabel.setColour (juce::Label::textColourId, juce::Colour (pathTextColour));
    recordingPathLabel.setColour (juce::Label::backgroundColourId, juce::Colour (sunkenFieldBackground));
    recordingPathLabel.setMinimumHorizontalScale (0.7f);
    styleTitle (searchPathsTitleLabel, searchPathsTitle);
    searchPathList.setModel (this);
    searchPathList.setRowHeight (listRowHeight);
    searchPathList.setColour (juce::ListBox::backgroundColourId, juce::Colour (sunkenFieldBackground));
    searchPathList.setColour (juce::ListBox::outlineColourId, juce::Colour (listOutline));
    searchPathList.setOutlineThickness (1);

    browseButton.onClick = [this] { browseForRecordingFolder(); };
    resetButton.onClick = [this] { resetRecordingFolder(); };
    addPathButton.onClick = [this] { addSearchPath(); };
    removePathButton.onClick = [this] { removeSelectedSearchPath(); };

    for (auto* child : std::initializer_list<juce::Component*>{ &deviceSelector, &recordingTitleLabel, &recordingPathLabel,
                                                                &browseButton, &resetButton })
        addAndMakeVisible (child);

    // The settings form still owns these four controls and gives them bounds, but they are never
    // added to it, so they stay off screen.
    if (form == Form::preferences)
        for (auto* child : std::initializer_list<juce::Component*>{ &searchPathsTitleLabel, &searchPathList, &addPathButton,
                                                                    &removePathButton })
            addAndMakeVisible (child);

    updateRecordingPathLabel();

    if (form == Form::preferences)
    {
        // The list shows a copy of the stored folders; later edits change the copy and then save
        // it. In the settings form the copy stays empty.
        const auto folders = PluginManager::getSearchPaths (settings);
        for (int i = 0; i < folders.getNumPaths(); ++i)
            searchPaths.add (folders[i].getFullPathName());
        searchPathList.updateContent();
    }

    // Comes last because it triggers resized, which reads the form and the selector's laid-out
    // controls.
    setSize (initialWidth, initialHeight);
}

// The panel is the list's model, so it detaches itself before its members are destroyed.
SettingsPanel::~SettingsPanel() { searchPathList.setModel (nullptr); }

juce::File SettingsPanel::recordingFolder (const juce::PropertiesFile* settingsFile)
{
    return AudioRecorder::recordingsFolderFor (settingsFile);
}

int SettingsPanel::getSelectorContentBottom() const
{
    auto bottom = 0;
    // Child positions are relative to the selector; adding its top turns them into panel
    // coordinates.
    for (auto* child : deviceSelector.getChildren())
        bottom = juce::jmax (bottom, deviceSelector.getY() + child->getBottom());

    return bottom;
}

void SettingsPanel::childBoundsChanged (juce::Component* child)
{
    // Without the flag, the selector's resize inside resized would start another layout from
    // within the first.
    if (child == &deviceSelector && !layingOut)
        resized();
}

void SettingsPanel::resized()
{
    // The setter restores the previous value on leaving, so the nested resized caused by setSize
    // below leaves the flag set until the outer call ends.
    const juce::ScopedValueSetter<bool> guard (layingOut, true);
    const auto w = getWidth();
    deviceSelector.setBounds (0, 0, w, selectorHeight);

    // Read only after the selector has its new width, since its controls are placed by that
    // resize. With a = 200, the recording row covers 238 to 264 and the settings form ends at 276.
    const auto a = getSelectorContentBottom();

    recordingTitleLabel.setBounds (8, a + 12, w - 16, 22);

    auto recordingRow = juce::Rectangle<int> (8, a + 38, juce::jmax (0, w - 16), 26);
    resetButton.setBounds (recordingRow.removeFromRight (60));
    recordingRow.removeFromRight (4);
    browseButton.setBounds (recordingRow.removeFromRight (80));
    recordingRow.removeFromRight (6);
    recordingPathLabel.setBounds (recordingRow);

    // With a = 200, the title covers 284 to 306, the list 310 to 388 and the buttons 396 to 424;
    // the preferences form ends at 432.
    searchPathsTitleLabel.setBounds (8, a + 84, w - 16, 22);
    searchPathList.setBounds (8, a + 110, w - 16, 78);

    // Taken from the right: at width 500 Remove covers 412 to 492 and Add 328 to 408.
    auto buttonRow = juce::Rectangle<int> (8, a + 196, juce::jmax (0, w - 16), 28);
    removePathButton.setBounds (buttonRow.removeFromRight (80));
    buttonRow.removeFromRight (4);
    addPathButton.setBounds (buttonRow.removeFromRight (80));

    // The panel, and with it the dialog, fits the selector's content as laid out now.
    const auto height = a + (form == Form::preferences ? preferencesHeightBelowSelector : settingsHeightBelowSelector);
    // The comparison ends the recursion: setSize calls resized again, which finds the height
    // already right.
    if (getHeight() != height)
        setSize (w, height);
}

void SettingsPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A ListBox may also ask for rows past the end to be painted, to fill its empty area.
    if (!juce::isPositiveAndBelow (row, searchPaths.size()))
        return;

    g.fillAll (juce::Colour (selected ? KivrenLookAndFeel::selectedRow : (row % 2 == 0 ? evenRow : oddRow)));
    g.setColour (juce::Colour (KivrenLookAndFeel::brightText));
    g.setFont (juce::Font (12.0f));
    // Leaves 6 pixels on either side; a path too long for the row ends in an ellipsis.
    g.drawText (searchPaths[row], 6, 0, width - 12, height, juce::Justification::centredLeft, true);
}

void SettingsPanel::updateRecordingPathLabel()
{
    const auto shown = recordingFolder (settings).getFullPathName();
    recordingPathLabel.setText (shown, juce::dontSendNotification);
    // The label may squeeze or shorten a long path, so the tooltip carries it in full.
    recordingPathLabel.setTooltip (shown);
}

// A chooser passed to the constructor takes precedence and leaves the holder untouched. Otherwise
// the holder keeps the native chooser alive after this returns; each caller passes its own, so one
// request does not replace the other's chooser.
void SettingsPanel::chooseNativeFolder (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title,
                                        std::function<void (const juce::File&)> onChosen)
{
    if (chooseFolder)
    {
        chooseFolder (title, std::move (onChosen));
        return;
    }

    holder = std::make_unique<juce::FileChooser> (title, juce::File(), juce::String(), true);
    holder->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                         [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                         { onChosen (chooser.getResult()); });
}

void SettingsPanel::browseForRecordingFolder()
{
    chooseNativeFolder (recordingChooser, recordingChooserTitle,
                        [safeThis = juce::WeakReference<SettingsPanel> (this)] (const juce::File& folder)
                        {
                            // The dialog may have closed before the answer came, and an empty File
                            // means the user cancelled; either way the stored folder stays.
                            if (safeThis == nullptr || folder == juce::File())
                                return;

                            if (safeThis->settings != nullptr)
                            {
                                safeThis->settings->setValue (AudioRecorder::recordingDirKey, folder.getFullPathName());
                                safeThis->settings->saveIfNeeded();
                            }
                            // Reads the folder back from the settings, so without a settings file
                            // the label keeps showing the default.
                            safeThis->updateRecordingPathLabel();
                        });
}

void SettingsPanel::resetRecordingFolder()
{
    if (settings != nullptr)
    {
        settings->removeValue (AudioRecorder::recordingDirKey);
        settings->saveIfNeeded();
    }
    updateRecordingPathLabel();
}

void SettingsPanel::addSearchPath()
{
    chooseNativeFolder (searchPathChooser, searchPathChooserTitle,
                        [safeThis = juce::WeakReference<SettingsPanel> (this)] (const juce::File& folder)
                        {
                            if (safeThis == nullptr || folder == juce::File())
                                return;

                            safeThis->searchPaths.add (folder.getFullPathName());
                            safeThis->searchPathsChanged();
                        });
}

void SettingsPanel::removeSelectedSearchPath()
{
    const auto row = searchPathList.getSelectedRow();
    // The selected row is -1 when nothing is selected, which this check rejects as well.
    if (!juce::isPositiveAndBelow (row, searchPaths.size()))
        return;

    searchPaths.remove (row);
    searchPathsChanged();
}

void SettingsPanel::searchPathsChanged()
{
    savePluginSearchPaths();
    // updateContent picks up the new row count; repaint redraws rows that kept their place but now
    // show another path, as when removing row 0 moves row 1 up.
    searchPathList.updateContent();
    searchPathList.repaint();
}

void SettingsPanel::savePluginSearchPaths()
{
    if (pluginManager == nullptr)
        return;

    // The stored list is rebuilt in the order shown and handed over whole, so removals need no
    // separate handling. Without a plug-in manager, edits last only as long as the panel.
    juce::FileSearchPath folders;
    for (const auto& path : searchPaths)
        folders.add (juce::File (path));

    pluginManager->setSearchPaths (folders, settings);
}

// The dialog owns the panel and this returns while it is still open, so the device manager,
// settings and plug-in manager, held by reference or plain pointer, must outlive the dialog.
void SettingsPanel::showDialog (Form form, juce::AudioDeviceManager& deviceManager, juce::PropertiesFile* settingsFile,
                                PluginManager* plugins)
{
    ProgramDialog::launch (form == Form::preferences ? preferencesTitle : settingsTitle,
                           std::make_unique<SettingsPanel> (form, deviceManager, settingsFile, plugins),
                           juce::Colour (KivrenLookAndFeel::panelBackground));
}
