#pragma once

#include "app/CommandTable.h"
#include "app/ObjectClipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CanvasCommands;
class Composition;
class SelectionManager;
class SessionManager;

// What every main-window command does, whether it is chosen from the menu bar
// or typed: the command target's answers (ids, infos with their enabled and
// ticked states, perform) and the menus, over the document, the session, the
// selection, the canvas and the clipboard. The main component is the command
// target and menu bar model and hands these calls over.
class MainCommands
{
public:
    // The window-level actions, given by whoever shows the window (tests record them).
    struct Actions
    {
        std::function<void()> toggleInspector;
        std::function<bool()> isInspectorVisible;
        std::function<void()> showPreferences;
        std::function<void()> showAbout;
        std::function<void()> showKeyboardShortcuts;
        std::function<void()> quit;
        // Opens a checked web or mail address.
        std::function<void (const juce::String&)> openLink;
    };

    // The settings file (may be null) holds the Help addresses.
    MainCommands (Composition& composition, SessionManager& sessionManager, SelectionManager& selection, CanvasCommands& canvas,
                  const juce::PropertiesFile* settings, Actions actions);

    juce::Array<juce::CommandID> getAllCommands() const { return CommandTable::allCommandIds(); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) const;
    // False for an id that is not one of the main window's commands.
    bool perform (juce::CommandID id);

    juce::StringArray getMenuBarNames() const { return CommandTable::menuBarNames(); }
    juce::PopupMenu getMenuForIndex (int menuIndex, juce::ApplicationCommandManager& commandManager) const;

    CommandTable::State getState() const;
    bool isGridVisible() const { return gridVisible; }
    ObjectClipboard& getClipboard() { return clipboard; }

    void copySelection();
    void pasteClipboard();
    void selectAll();
    void toggleGrid();

private:
    // At least one selected uuid names an object of the current Space.
    bool hasSelectedObjects() const;
    void openLink (const juce::String& address) const;

    Composition& composition;
    SessionManager& sessionManager;
    SelectionManager& selection;
    CanvasCommands& canvas;
    const juce::PropertiesFile* settings;
    Actions actions;
    ObjectClipboard clipboard;
    bool gridVisible = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainCommands)
};
