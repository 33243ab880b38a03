#pragma once

#include "app/KivrenLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

class PluginManager;

// The content of the Preferences dialog: the audio device selector (no
// inputs, one stereo output), the folder recordings go to, and the plug-in
// search folders. The toolbar's Settings dialog is the same panel without the
// search folders. Every change takes effect at once; nothing is applied on
// closing.
class SettingsPanel final
    : public juce::Component
    , private juce::ListBoxModel
{
public:
    // Asks the user for one existing folder; an empty File when cancelled.
    using FolderChooser = std::function<void (const juce::String& title, std::function<void (const juce::File&)>)>;

    enum class Form
    {
        preferences, // with the plug-in search folders
        settings     // the toolbar's: the device and the recording folder only
    };

    // settings may be null (the recording row then only shows the default);
    // pluginManager is where the search folders are stored (none for the
    // settings form); chooseFolder defaults to the native folder chooser.
    SettingsPanel (Form form, juce::AudioDeviceManager& deviceManager, juce::PropertiesFile* settings,
                   PluginManager* pluginManager, FolderChooser chooseFolder = {});
    ~SettingsPanel() override;

    void resized() override;
    // The device selector sets its own height whenever its content changes
    // (a device kind or output chosen); the rows below then follow it.
    void childBoundsChanged (juce::Component* child) override;

    // Opens the panel in its modal dialog ("Preferences" or "Settings"), which
    // deletes itself when closed.
    static void showDialog (Form form, juce::AudioDeviceManager& deviceManager, juce::PropertiesFile* settings,
                            PluginManager* pluginManager);

    // The folder recordings go to: "recordingDir", else "Oskra Recordings" in the documents folder.
    static juce::File recordingFolder (const juce::PropertiesFile* settings);

    void updateRecordingPathLabel();
    void savePluginSearchPaths();

    // What the user reaches (tests press these).
    juce::AudioDeviceSelectorComponent& getDeviceSelector() { return deviceSelector; }
    juce::Label& getRecordingPathLabel() { return recordingPathLabel; }
    juce::TextButton& getBrowseButton() { return browseButton; }
    juce::TextButton& getResetButton() { return resetButton; }
    juce::ListBox& getSearchPathList() { return searchPathList; }
    juce::TextButton& getAddPathButton() { return addPathButton; }
    juce::TextButton& getRemovePathButton() { return removePathButton; }
    const juce::StringArray& getSearchPaths() const { return searchPaths; }
    // The bottom edge of the device selector's lowest control, as last laid out.
    int getSelectorContentBottom() const;

    static constexpr int initialWidth = 500;
    static constexpr int initialHeight = 400;
    static constexpr int selectorHeight = 300;
    // The rows below the selector take this much: the recording row and the
    // search folders, or the recording row alone.
    static constexpr int preferencesHeightBelowSelector = 232;
    static constexpr int settingsHeightBelowSelector = 76;
    static constexpr const char* preferencesTitle = "Preferences";
    static constexpr const char* settingsTitle = "Settings";
    static constexpr const char* recordingTitle = "Recording Location";
    static constexpr const char* searchPathsTitle = "Plugin Search Paths";
    static constexpr const char* browseText = "Browse...";
    static constexpr const char* resetText = "Reset";
    static constexpr const char* addText = "Add...";
    static constexpr const char* removeText = "Remove";
    static constexpr const char* recordingChooserTitle = "Select Recording Folder";
    static constexpr const char* searchPathChooserTitle = "Select Plugin Search Directory";

private:
    // The panel's own darker scheme: its fields and list sit below the
    // device selector's.
    static constexpr juce::uint32 pathTextColour = 0xffd3d3d3;
    static constexpr juce::uint32 sunkenFieldBackground = KivrenLookAndFeel::sunkenBackground;
    static constexpr juce::uint32 listOutline = KivrenLookAndFeel::mutedGrey;
    static constexpr juce::uint32 evenRow = KivrenLookAndFeel::recessedBackground;
    static constexpr juce::uint32 oddRow = KivrenLookAndFeel::sunkenBackground;
    static constexpr int listRowHeight = 22;

    int getNumRows() override { return searchPaths.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;

    void browseForRecordingFolder();
    void resetRecordingFolder();
    void addSearchPath();
    void removeSelectedSearchPath();
    void chooseNativeFolder (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title,
                             std::function<void (const juce::File&)> onChosen);
    void searchPathsChanged();

    const Form form;
    juce::PropertiesFile* settings;
    PluginManager* pluginManager;
    FolderChooser chooseFolder;

    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label recordingTitleLabel, recordingPathLabel;
    juce::TextButton browseButton{ browseText }, resetButton{ resetText };
    std::unique_ptr<juce::FileChooser> recordingChooser;
    juce::Label searchPathsTitleLabel;
    juce::ListBox searchPathList{ "PluginPaths" };
    juce::TextButton addPathButton{ addText }, removePathButton{ removeText };
    juce::StringArray searchPaths;
    std::unique_ptr<juce::FileChooser> searchPathChooser;
    // Set while this panel lays itself out, during which the selector's own
    // size changes are expected.
    bool layingOut = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SettingsPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
