/*
 * Builds the rows from the plug-in manager's known list and the search text, and turns the
 * selected row into a description for the callback. refreshList is the one place that fills
 * filteredPlugins and blacklistedFiles; it runs at construction, on each change of the search text
 * and when a scan ends. The list box then asks for rows, which are numbered through both arrays in
 * turn. Scan state goes through setScanning, which keeps the buttons, the progress row, the hint
 * and the layout in step.
 */
#include "inspector/effects/PluginBrowserDialog.h"

#include "app/KivrenLookAndFeel.h"

namespace
{
const juce::String scanText{ "Scan for Plugins" };
const juce::String scanningText{ "Scanning..." };
const juce::String nothingKnownText{ "No plug-ins known yet: press \"Scan for Plugins\"." };
// Ends in an open quotation mark; updateEmptyListHint adds the search text and the closing one.
const juce::String nothingMatchesText{ "No plug-in matches \"" };
const juce::String blacklistedText{ "blacklisted" };

// The filter must already be lower case, as refreshList makes it, because only the plug-in's own
// fields are lowered here. A hit in one field is enough: "rev" finds a plug-in whose category is
// "Reverb" whatever its name.
bool matches (const juce::PluginDescription& d, const juce::String& filter)
{
    return d.name.toLowerCase().contains (filter) || d.manufacturerName.toLowerCase().contains (filter)
           || d.category.toLowerCase().contains (filter);
}
} // namespace

PluginBrowserDialog::PluginBrowserDialog (PluginManager* manager, ChosenCallback callback)
    : pluginManager (manager)
    , onChosen (std::move (callback))
{
    searchBox.setTextToShowWhenEmpty ("Search plugins...", juce::Colour (KivrenLookAndFeel::secondaryText));
    searchBox.addListener (this);
    addAndMakeVisible (searchBox);

    listBox.setModel (this);
    listBox.setRowHeight (28);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (KivrenLookAndFeel::panelBackground));
    addAndMakeVisible (listBox);

    selectButton.onClick = [this] { confirmSelection(); };
    cancelButton.onClick = [this]
    {
        if (onChosen)
            onChosen (nullptr);
        closeWindow();
    };
    // Stopping only asks the manager to cancel. The dialog stays in its scanning state until
    // handleScanDone or scanFinished resets it.
    scanButton.onClick = [this] { startScan(); };
    stopButton.onClick = [this]
    {
        if (pluginManager != nullptr)
            pluginManager->cancelScan();
    };

    addAndMakeVisible (selectButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (scanButton);

    progressBar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (KivrenLookAndFeel::sunkenBackground));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (KivrenLookAndFeel::hintText));
    statusLabel.setFont (juce::Font (11.0f));
    // These stay hidden until setScanning shows them.
    addChildComponent (progressBar);
    addChildComponent (statusLabel);
    addChildComponent (stopButton);

    // Added after the list box, so it is drawn on top of it; letting mouse clicks through keeps
    // the list underneath usable.
    emptyListHint.setColour (juce::Label::textColourId, juce::Colour (KivrenLookAndFeel::hintText));
    emptyListHint.setJustificationType (juce::Justification::centredTop);
    emptyListHint.setInterceptsMouseClicks (false, false);
    addChildComponent (emptyListHint);

    if (pluginManager != nullptr)
        pluginManager->addListener (this);

    refreshList();
    setSize (500, 450);
}

PluginBrowserDialog::~PluginBrowserDialog()
{
    // The manager is not owned here and holds a plain listener pointer, which must be gone before
    // this object is.
    if (pluginManager != nullptr)
        pluginManager->removeListener (this);
    // The row arrays are declared after the list box and so are destroyed before it; without a
    // model the list can't ask for rows that no longer exist.
    listBox.setModel (nullptr);
}

void PluginBrowserDialog::paint (juce::Graphics& g) { g.fillAll (juce::Colour (KivrenLookAndFeel::panelBackground)); }

void PluginBrowserDialog::resized()
{
    auto r = getLocalBounds().reduced (10);
    auto top = r.removeFromTop (28);
    // At the initial width of 500 the row is 480 wide: 340 for the search box, a gap of 6 and 134
    // for the scan button.
    searchBox.setBounds (top.removeFromLeft (r.getWidth() - 140));
    top.removeFromLeft (6);
    scanButton.setBounds (top);
    r.removeFromTop (6);

    // The progress row and the status line take 46 pixels from the list, and only while a scan
    // runs, so setScanning has to lay the dialog out again.
    if (isScanning)
    {
        auto progressRow = r.removeFromTop (24);
        stopButton.setBounds (progressRow.removeFromRight (60));
        progressRow.removeFromRight (6);
        progressBar.setBounds (progressRow);
        r.removeFromTop (2);
        statusLabel.setBounds (r.removeFromTop (16));
        r.removeFromTop (4);
    }

    auto buttons = r.removeFromBottom (32);
    cancelButton.setBounds (buttons.removeFromRight (80));
    buttons.removeFromRight (6);
    selectButton.setBounds (buttons.removeFromRight (80));
    listBox.setBounds (r);
    emptyListHint.setBounds (r.reduced (20, 0).withTrimmedTop (20).withHeight (60));
}

// The two arrays form one run of rows: with 10 plug-ins and 3 blacklisted files there are 13 rows,
// and row 11 is blacklistedFiles[1]. Painting, details, tooltips and confirmSelection all rely on
// this order.
int PluginBrowserDialog::getNumRows() { return filteredPlugins.size() + blacklistedFiles.size(); }

void PluginBrowserDialog::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // A list box also paints the empty space below its last row, with row numbers that have no
    // entry.
    if (!juce::isPositiveAndBelow (row, getNumRows()))
        return;

    if (rowIsSelected)
        g.fillAll (juce::Colour (KivrenLookAndFeel::selectedRow));
    else
        g.fillAll (juce::Colour (row % 2 != 0 ? KivrenLookAndFeel::panelBackground : KivrenLookAndFeel::fieldBackground));

    const bool blacklisted = row >= filteredPlugins.size();
    const auto d =
        blacklisted ? describeBlacklisted (blacklistedFiles[row - filteredPlugins.size()]) : filteredPlugins.getReference (row);

    // A failed file's reason is long: its name gives it room.
    const int split = blacklisted ? width / 3 : width / 2;
    g.setColour (juce::Colour (blacklisted ? KivrenLookAndFeel::dimText : KivrenLookAndFeel::brightText));
    g.setFont (juce::Font (14.0f));
    // The name ends at split and the details begin there, so they can't overlap. In a row 480
    // wide, split is 240 for a plug-in and 160 for a blacklisted file.
    g.drawText (d.name, 8, 0, split - 8, height, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (KivrenLookAndFeel::hintText));
    g.setFont (juce::Font (12.0f));
    g.drawText (getRowDetails (row), split, 0, width - split - 8, height, juce::Justification::centredRight, true);
}

// A row outside both arrays gives an empty text. A blacklisted file without a recorded reason, or
// without a manager to ask, shows the bare word.
juce::String PluginBrowserDialog::getRowDetails (int row) const
{
    if (juce::isPositiveAndBelow (row, filteredPlugins.size()))
    {
        const auto& d = filteredPlugins.getReference (row);
        return d.manufacturerName + "  |  " + d.pluginFormatName;
    }

    if (!juce::isPositiveAndBelow (row - filteredPlugins.size(), blacklistedFiles.size()))
        return {};

    const auto reason = pluginManager != nullptr
                            ? pluginManager->getFailureReason (blacklistedFiles[row - filteredPlugins.size()])
                            : juce::String();
    return reason.isEmpty() ? juce::String (blacklistedText) : blacklistedText + ": " + reason;
}

juce::String PluginBrowserDialog::getTooltipForRow (int row)
{
    // The whole reason, where the row has to cut it short.
    return row >= filteredPlugins.size() ? getRowDetails (row) : juce::String();
}

void PluginBrowserDialog::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (row < getNumRows())
    {
        // confirmSelection takes its row from the list box, not from an argument, so the row must
        // be selected first.
        listBox.selectRow (row);
        confirmSelection();
    }
}

void PluginBrowserDialog::selectedRowsChanged (int) { selectButton.setEnabled (listBox.getSelectedRow() >= 0); }

void PluginBrowserDialog::textEditorTextChanged (juce::TextEditor&) { refreshList(); }

void PluginBrowserDialog::scanProgressChanged (const juce::String& currentPluginName, float newProgress)
{
    // The progress bar holds a reference to this member and polls it on its own timer, so storing
    // the value is enough to move it.
    progress = newProgress;
    statusLabel.setText (currentPluginName, juce::dontSendNotification);
}

// Does the same as handleScanDone, the callback given to startScan. Both may run for one scan, in
// either order: the second merely rebuilds the same list.
void PluginBrowserDialog::scanFinished()
{
    setScanning (false);
    refreshList();
}

juce::PluginDescription PluginBrowserDialog::describeBlacklisted (const juce::String& file)
{
    juce::PluginDescription d;
    d.fileOrIdentifier = file;
    // An absolute path such as /plugins/Echo.vst3 shows as "Echo". Some formats identify a plug-in
    // by a string that is no path; that is shown whole, since juce::File expects an absolute path.
    d.name = juce::File::isAbsolutePath (file) ? juce::File (file).getFileNameWithoutExtension() : file;
    return d;
}

void PluginBrowserDialog::refreshList()
{
    // Emptied before the manager is checked, so without one the list has no rows.
    filteredPlugins.clearQuick();
    blacklistedFiles.clearQuick();
    if (pluginManager != nullptr)
    {
        const auto filter = searchBox.getText().toLowerCase();
        for (const auto& d : pluginManager->getKnownPluginList().getTypes())
            if (!d.isInstrument && (filter.isEmpty() || matches (d, filter)))
                filteredPlugins.add (d);

        // Ignores case, so "echo" and "Echo" sort together rather than capitals first.
        struct ByName
        {
            static int compareElements (const juce::PluginDescription& a, const juce::PluginDescription& b)
            {
                return a.name.compareIgnoreCase (b.name);
            }
        } byName;
        filteredPlugins.sort (byName);

        // The search looks at the displayed name only, so a folder name in the path doesn't match.
        for (const auto& file : pluginManager->getKnownPluginList().getBlacklistedFiles())
            if (filter.isEmpty() || describeBlacklisted (file).name.toLowerCase().contains (filter))
                blacklistedFiles.add (file);
        // Natural order compares numbers by value: "Delay 2" comes before "Delay 10".
        blacklistedFiles.sortNatural();
    }
    // The list box caches its row count, so it must be told once both arrays are final. The
    // repaint covers rows whose content changed while the count did not.
    listBox.updateContent();
    listBox.repaint();
    updateEmptyListHint();
}

void PluginBrowserDialog::updateEmptyListHint()
{
    const auto search = searchBox.getText().trim();
    emptyListHint.setText (search.isEmpty() ? nothingKnownText : nothingMatchesText + search + "\".", juce::dontSendNotification);
    // Reads the row count and isScanning, so callers update those first.
    emptyListHint.setVisible (getNumRows() == 0 && !isScanning);
}

void PluginBrowserDialog::confirmSelection()
{
    const int row = listBox.getSelectedRow();
    if (onChosen)
    {
        if (juce::isPositiveAndBelow (row, filteredPlugins.size()))
        {
            // Points into filteredPlugins, which the next refreshList clears; the callback has to
            // copy what it wants to keep.
            onChosen (&filteredPlugins.getReference (row));
        }
        else if (juce::isPositiveAndBelow (row - filteredPlugins.size(), blacklistedFiles.size()))
        {
            // The description is built on the spot and lives only until the callback returns. It
            // carries the file as its identifier, from which the caller can recognise the entry.
            const auto d = describeBlacklisted (blacklistedFiles[row - filteredPlugins.size()]);
            onChosen (&d);
        }
        else
        {
            // With nothing selected the row is -1, which fails both range checks and is reported
            // like a cancel.
            onChosen (nullptr);
        }
    }
    closeWindow();
}

void PluginBrowserDialog::startScan()
{
    // Comes before the manager's startScan, so that a completion arriving during that call is not
    // overwritten by the scanning state.
    setScanning (true);
    if (pluginManager != nullptr)
    {
        // The dialog can be closed while the scan goes on. The safe pointer turns null when it is
        // deleted, and the late callback then does nothing.
        juce::Component::SafePointer<PluginBrowserDialog> safeThis (this);
        pluginManager->startScan (
            [safeThis]
            {
                if (safeThis != nullptr)
                    safeThis->handleScanDone();
            });
    }
}

void PluginBrowserDialog::handleScanDone()
{
    setScanning (false);
    refreshList();
}

void PluginBrowserDialog::setScanning (bool scanning)
{
    isScanning = scanning;
    scanButton.setEnabled (!scanning);
    scanButton.setButtonText (scanning ? scanningText : scanText);
    progressBar.setVisible (scanning);
    statusLabel.setVisible (scanning);
    stopButton.setVisible (scanning);
    if (scanning)
        progress = 0.0;
    // Needs the new isScanning, as the hint is hidden during a scan.
    updateEmptyListHint();
    // Called directly because the dialog's own size hasn't changed, so JUCE would not trigger a
    // new layout.
    resized();
}

void PluginBrowserDialog::closeWindow()
{
    // Does nothing when the dialog is not inside a DialogWindow.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}
