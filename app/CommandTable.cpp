/*
 * Keeps the commands in one constant table and derives the command manager's data and the menus
 * from it. find, a linear search by id, serves both fillInfo and createMenu. The State passed in
 * decides the enabled and ticked flags, so nothing about the window is stored here. The
 * arrangement of the menus is separate, in menuLayout: a new command needs a row in the table, and
 * its id in the layout too if a menu is to show it.
 */
#include "app/CommandTable.h"

#include "app/CommandIDs.h"

namespace
{
constexpr int cmd = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
// Zero is free to mark a separator because the command ids start at 0x100001.
constexpr juce::CommandID separator = 0;

// Each id has one row, since find returns the first match. The category does not place a command
// in a menu: Preferences and Quit are "App" here but sit in the File menu, and About sits in the
// Help menu. Letter keys are written in lower case even with shift, as in 's' with cmd | shift for
// Save Session As.
const std::vector<CommandTable::Entry> table{
    { CommandIDs::newSession, "New Session", "Create a new empty session", "File", 'n', cmd },
    { CommandIDs::openSession, "Open Session...", "Open an existing session", "File", 'o', cmd },
    { CommandIDs::saveSession, "Save Session", "Save the current session", "File", 's', cmd },
    { CommandIDs::saveSessionAs, "Save Session As...", "Save the current session to a new location", "File", 's', cmd | shift },
    { CommandIDs::undo, "Undo", "Undo the last action", "Edit", 'z', cmd },
    { CommandIDs::redo, "Redo", "Redo the last undone action", "Edit", 'z', cmd | shift },
    { CommandIDs::copy, "Copy", "Copy selected objects", "Edit", 'c', cmd },
    { CommandIDs::paste, "Paste", "Paste copied objects", "Edit", 'v', cmd },
    { CommandIDs::deleteSelected, "Delete", "Delete selected objects", "Edit", juce::KeyPress::backspaceKey, 0 },
    { CommandIDs::selectAll, "Select All", "Select all objects in the current space", "Edit", 'a', cmd },
    { CommandIDs::zoomIn, "Zoom In", "Zoom into the canvas", "View", '=', cmd },
    { CommandIDs::zoomOut, "Zoom Out", "Zoom out of the canvas", "View", '-', cmd },
    { CommandIDs::fitToWindow, "Fit to Window", "Fit the canvas to the window", "View", '0', cmd },
    { CommandIDs::toggleInspector, "Toggle Inspector", "Show or hide the inspector panel", "View", 'i', cmd },
    { CommandIDs::toggleGrid, "Toggle Grid", "Show or hide the canvas grid", "View", 'g', cmd },
    { CommandIDs::showAbout, "About Oskra", "Show information about Oskra", "App", 0, 0 },
    { CommandIDs::showPreferences, "Preferences...", "Open application preferences", "App", ',', cmd },
    { CommandIDs::showHelp, "Oskra Help", "Open the Oskra documentation", "Help", 0, 0 },
    { CommandIDs::showGettingStarted, "Getting Started", "Open the getting started guide", "Help", 0, 0 },
    { CommandIDs::showKeyboardShortcuts, "Keyboard Shortcuts", "Show keyboard shortcuts reference", "Help", 0, 0 },
    { CommandIDs::reportBug, "Report a Bug...", "Report a bug or issue", "Help", 0, 0 },
    { CommandIDs::visitWebsite, "Visit Website", "Open the Oskra website", "Help", 0, 0 },
    { CommandIDs::quit, "Quit", "Quit Oskra", "App", 'q', cmd },
};
} // namespace

const std::vector<CommandTable::Entry>& CommandTable::entries() { return table; }

// The pointer leads into the constant table, so the caller must not free it. An unknown id, the
// separator's 0 included, gives null.
const CommandTable::Entry* CommandTable::find (juce::CommandID id)
{
    for (const auto& entry : table)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

juce::Array<juce::CommandID> CommandTable::allCommandIds()
{
    juce::Array<juce::CommandID> ids;
    for (const auto& entry : table)
        ids.add (entry.id);

    return ids;
}

bool CommandTable::fillInfo (juce::CommandID id, juce::ApplicationCommandInfo& info, const State& state)
{
    const auto* entry = find (id);
    if (entry == nullptr)
        return false;

    // Flags of 0 mean enabled and unticked. setInfo overwrites the flags, so it has to run before
    // the switch adjusts them.
    info.setInfo (entry->name, entry->description, entry->category, 0);
    if (entry->keyCode != 0)
        info.addDefaultKeypress (entry->keyCode, juce::ModifierKeys (entry->modifiers));

    // Commands without a case, such as Save Session and Select All, stay enabled. With nothing
    // selected but objects on the clipboard, Copy and Delete are disabled while Paste is enabled.
    switch (id)
    {
        case CommandIDs::undo:
            info.setActive (state.canUndo);
            break;
        case CommandIDs::redo:
            info.setActive (state.canRedo);
            break;
        case CommandIDs::copy:
        case CommandIDs::deleteSelected:
            info.setActive (state.hasSelectedObjects);
            break;
        case CommandIDs::paste:
            info.setActive (state.clipboardHasObjects);
            break;
        case CommandIDs::toggleInspector:
            info.setTicked (state.inspectorVisible);
            break;
        case CommandIDs::toggleGrid:
            info.setTicked (state.gridVisible);
            break;
        default:
            break;
    }

    return true;
}

// A title's position is the index that menuLayout switches on, so the two must change together.
juce::StringArray CommandTable::menuBarNames() { return { "File", "Edit", "View", "Help" }; }

std::vector<juce::CommandID> CommandTable::menuLayout (int menuIndex)
{
    using namespace CommandIDs;

    switch (menuIndex)
    {
        case 0:
            return {
                newSession, openSession, separator, saveSession, saveSessionAs, separator, showPreferences, separator, quit
            };
        case 1:
            return { undo, redo, separator, copy, paste, separator, deleteSelected, selectAll };
        case 2:
            return { zoomIn, zoomOut, fitToWindow, separator, toggleInspector, toggleGrid };
        case 3:
            return { showHelp,     showGettingStarted, separator, showKeyboardShortcuts, separator, reportBug,
                     visitWebsite, separator,          showAbout };
        // Any index outside 0 to 3, a negative one included, gives no ids, and createMenu then
        // returns an empty menu.
        default:
            return {};
    }
}

juce::PopupMenu CommandTable::createMenu (int menuIndex, juce::ApplicationCommandManager& commandManager, const State& state)
{
    juce::PopupMenu menu;

    for (auto id : menuLayout (menuIndex))
    {
        if (id == separator)
        {
            menu.addSeparator();
        }
        else if (id == CommandIDs::toggleInspector || id == CommandIDs::toggleGrid)
        {
            // Both toggles have a row in the table, so find does not give null here; the rows must
            // stay for as long as the layout lists these ids.
            juce::PopupMenu::Item item (find (id)->name);
            item.itemID = id;
            // With the manager set, JUCE runs the chosen item as a command, just as it does for
            // the entries made by addCommandItem.
            item.commandManager = &commandManager;
            item.isEnabled = true;
            item.isTicked = id == CommandIDs::toggleInspector ? state.inspectorVisible : state.gridVisible;
            menu.addItem (std::move (item));
        }
        else
        {
            // JUCE looks up the name and flags through the manager and adds nothing for an id it
            // does not know, so the commands must be registered before the menu is built.
            menu.addCommandItem (&commandManager, id);
        }
    }

    return menu;
}
