#pragma once

#include "audio/plugins/PluginManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Lets the user pick one effect plug-in from the plug-ins the program knows:
// every known plug-in that is not an instrument, filtered by a search text and
// sorted by name, then the files that failed to scan, greyed and marked
// "blacklisted" with the reason they failed (choosing one reports it; the
// caller refuses to load it). It
// can start and stop the plug-in manager's out-of-process scan and shows its
// progress. The choice goes back through a callback; shown as the owned content
// of a dialog window.
class PluginBrowserDialog final
    : public juce::Component
    , public juce::ListBoxModel
    , public juce::TextEditor::Listener
    , public PluginManager::Listener
{
public:
    // Called once with the chosen description (valid only during the call), or with null.
    using ChosenCallback = std::function<void (const juce::PluginDescription*)>;

    PluginBrowserDialog (PluginManager* pluginManager, ChosenCallback onChosen);
    ~PluginBrowserDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::String getTooltipForRow (int row) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void textEditorTextChanged (juce::TextEditor&) override;

    void scanProgressChanged (const juce::String& currentPluginName, float progress) override;
    void scanFinished() override;

    void refreshList();
    void confirmSelection();
    void startScan();
    void setScanning (bool scanning);

    // What the list shows, in row order: the plug-ins, then the blacklisted files.
    const juce::Array<juce::PluginDescription>& getFilteredPlugins() const noexcept { return filteredPlugins; }
    const juce::StringArray& getBlacklistedFiles() const noexcept { return blacklistedFiles; }
    bool isScanInProgress() const noexcept { return isScanning; }
    // The text at the right of a row: maker and format of a plug-in, or
    // "blacklisted" and the reason for a file that failed to scan.
    juce::String getRowDetails (int row) const;

    // The controls, for tests and the window that holds the dialog.
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    juce::ListBox& getListBox() noexcept { return listBox; }
    juce::Button& getSelectButton() noexcept { return selectButton; }
    juce::Button& getCancelButton() noexcept { return cancelButton; }
    juce::Button& getScanButton() noexcept { return scanButton; }
    juce::Button& getStopButton() noexcept { return stopButton; }
    juce::Component& getProgressBar() noexcept { return progressBar; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    // Shown over an empty list (when no scan runs): how to fill it, or that the search found nothing.
    juce::Label& getEmptyListHint() noexcept { return emptyListHint; }

    // A description standing for a file that failed to scan: its name is the
    // file's name, its identifier the file.
    static juce::PluginDescription describeBlacklisted (const juce::String& file);

private:
    void handleScanDone();
    void closeWindow();
    void updateEmptyListHint();

    PluginManager* pluginManager = nullptr;
    ChosenCallback onChosen;
    juce::TextEditor searchBox;
    juce::ListBox listBox;
    juce::TextButton selectButton{ "Select" };
    juce::TextButton cancelButton{ "Cancel" };
    juce::TextButton scanButton{ "Scan for Plugins" };
    double progress = 0.0;
    juce::ProgressBar progressBar{ progress };
    juce::Label statusLabel;
    juce::TextButton stopButton{ "Stop" };
    juce::Label emptyListHint;
    bool isScanning = false;
    juce::Array<juce::PluginDescription> filteredPlugins;
    juce::StringArray blacklistedFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBrowserDialog)
};
