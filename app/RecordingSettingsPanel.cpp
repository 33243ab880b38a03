/*
 * Builds the device selector and the recording folder row, and keeps the panel's height fitted to
 * the selector. The two buttons change one key in the settings file, save it and then refresh the
 * label, which is read back from the settings and not from the user's choice. Layout runs through
 * resized, which places the rows under the selector's lowest control and then corrects the panel's
 * own height.
 */
#include "app/RecordingSettingsPanel.h"

#include "audio/recording/AudioRecorder.h"

RecordingSettingsPanel::RecordingSettingsPanel (juce::AudioDeviceManager* deviceManager, juce::PropertiesFile* userSettings)
    : settings (userSettings)
{
    // No inputs, exactly two outputs shown as a stereo pair, no MIDI lists, and the advanced
    // options in view.
    if (deviceManager != nullptr)
        deviceSelector =
            std::make_unique<juce::AudioDeviceSelectorComponent> (*deviceManager, 0, 0, 2, 2, false, false, true, false);

    recordingTitleLabel.setText (recordingTitle, juce::dontSendNotification);
    recordingTitleLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    recordingTitleLabel.setColour (juce::Label::textColourId, juce::Colours::white);

    recordingPathLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
    recordingPathLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff1a1a1a));
    recordingPathLabel.setMinimumHorizontalScale (0.7f);

    // launchAsync returns at once, so the chooser is held in a member; a local one would be
    // destroyed before the user answers.
    chooseFolder = [this] (const juce::String& title, std::function<void (const juce::File&)> onChosen)
    {
        recordingChooser = std::make_unique<juce::FileChooser> (title, juce::File(), juce::String(), true);
        recordingChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                       [onChosen] (const juce::FileChooser& chooser) { onChosen (chooser.getResult()); });
    };

    browseButton.onClick = [this] { browse(); };
    resetButton.onClick = [this] { reset(); };

    if (deviceSelector != nullptr)
        addAndMakeVisible (*deviceSelector);
    for (auto* child :
         std::initializer_list<juce::Component*>{ &recordingTitleLabel, &recordingPathLabel, &browseButton, &resetButton })
        addAndMakeVisible (child);

    updateRecordingPathLabel();
    setSize (500, 400);
}

RecordingSettingsPanel::~RecordingSettingsPanel() = default;

void RecordingSettingsPanel::updateRecordingPathLabel()
{
    const auto folder = AudioRecorder::recordingsFolderFor (settings).getFullPathName();
    recordingPathLabel.setText (folder, juce::dontSendNotification);
    recordingPathLabel.setTooltip (folder);
}

// The selector sits at the panel's top left corner, so its children's bottoms are panel
// coordinates too.
int RecordingSettingsPanel::getSelectorContentBottom() const
{
    int bottom = 0;
    if (deviceSelector != nullptr)
        for (auto* child : deviceSelector->getChildren())
            bottom = juce::jmax (bottom, child->getBottom());
    return bottom;
}

int RecordingSettingsPanel::layOutRecordingRows()
{
    const int width = getWidth();
    if (deviceSelector != nullptr)
        deviceSelector->setBounds (0, 0, width, 300);

    const int a = getSelectorContentBottom();
    recordingTitleLabel.setBounds (8, a + 12, juce::jmax (0, width - 16), 22);

    // At width 500 the row spans 8 to 492: Reset takes 432 to 492, Browse 348 to 428, and the path
    // gets the remaining 8 to 342.
    juce::Rectangle<int> row (8, a + 38, juce::jmax (0, width - 16), 26);
    resetButton.setBounds (row.removeFromRight (60));
    row.removeFromRight (4);
    browseButton.setBounds (row.removeFromRight (80));
    row.removeFromRight (6);
    recordingPathLabel.setBounds (row);
    return a;
}

void RecordingSettingsPanel::resized()
{
    const int a = layOutRecordingRows();
    // setSize calls resized again; the nested pass ends here once the height matches.
    if (getHeight() != a + heightBelowSelector)
        setSize (getWidth(), a + heightBelowSelector);
}

void RecordingSettingsPanel::browse()
{
    // The chooser is a public member and may be empty; calling an empty std::function throws.
    if (!chooseFolder)
        return;

    // The answer can arrive after the panel is gone, hence the weak reference.
    juce::WeakReference<RecordingSettingsPanel> weakThis (this);
    chooseFolder (chooserTitle,
                  [weakThis] (const juce::File& folder)
                  {
                      if (weakThis == nullptr || folder == juce::File())
                          return;

                      if (auto* settingsFile = weakThis->settings)
                      {
                          settingsFile->setValue (AudioRecorder::recordingDirKey, folder.getFullPathName());
                          settingsFile->saveIfNeeded();
                      }
                      weakThis->updateRecordingPathLabel();
                  });
}

void RecordingSettingsPanel::reset()
{
    if (settings != nullptr)
    {
        // Removing the key, instead of storing the default path, lets the recorder's own default
        // apply.
        settings->removeValue (AudioRecorder::recordingDirKey);
        settings->saveIfNeeded();
    }
    updateRecordingPathLabel();
}
