#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The Settings dialog's content: the audio device selector and, below it, the
// folder recordings go to ("recordingDir" in the settings file; the default
// "Oskra Recordings" in the documents folder when absent) with "Browse..."
// and "Reset". Its height follows the selector's content.
class RecordingSettingsPanel : public juce::Component
{
public:
    // Without a device manager there is no selector; without settings the
    // default folder is shown and the buttons only refresh it.
    RecordingSettingsPanel (juce::AudioDeviceManager* deviceManager, juce::PropertiesFile* userSettings);
    ~RecordingSettingsPanel() override;

    void resized() override;

    // Shows the current recording folder.
    void updateRecordingPathLabel();
    juce::String getShownRecordingFolder() const { return recordingPathLabel.getText(); }

    // Asks for a folder and calls back with it (an empty File when cancelled).
    // The desktop's folder chooser unless replaced (tests).
    using FolderChooser = std::function<void (const juce::String& title, std::function<void (const juce::File&)>)>;
    FolderChooser chooseFolder;

    juce::Button& getBrowseButton() noexcept { return browseButton; }
    juce::Button& getResetButton() noexcept { return resetButton; }

    // The lowest bottom edge among the selector's controls (0 without one).
    int getSelectorContentBottom() const;

    static constexpr juce::uint32 dialogBackgroundColour = 0xff2d2d2d;
    static constexpr const char* recordingTitle = "Recording Location";
    static constexpr const char* chooserTitle = "Select Recording Folder";
    // The panel ends this far below the selector's lowest control.
    static constexpr int heightBelowSelector = 76;

protected:
    // The layout of the selector and the recording row; returns the selector's content bottom.
    int layOutRecordingRows();

    juce::PropertiesFile* const settings;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;
    juce::Label recordingTitleLabel;
    juce::Label recordingPathLabel;
    juce::TextButton browseButton{ "Browse..." };
    juce::TextButton resetButton{ "Reset" };
    std::unique_ptr<juce::FileChooser> recordingChooser;

private:
    void browse();
    void reset();

    JUCE_DECLARE_WEAK_REFERENCEABLE (RecordingSettingsPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingSettingsPanel)
};
