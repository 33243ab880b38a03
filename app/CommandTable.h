#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The fixed facts of every main-window command (name, description, category,
// default key) and the rules that enable or tick it, in the order the command
// target lists them. The menus are built from the same table.
class CommandTable
{
public:
    struct Entry
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* category;
        // 0 when the command has no default key.
        int keyCode;
        int modifiers;
    };

    // What the enabled and ticked rules look at, taken when the command manager asks.
    struct State
    {
        bool canUndo = false;
        bool canRedo = false;
        // Objects only: a selected path point alone does not count.
        bool hasSelectedObjects = false;
        bool clipboardHasObjects = false;
        bool inspectorVisible = true;
        bool gridVisible = true;
    };

    static const std::vector<Entry>& entries();
    static const Entry* find (juce::CommandID id);
    static juce::Array<juce::CommandID> allCommandIds();

    // Fills name, description, category, default key and the enabled and ticked
    // flags. False, with the info untouched, for an id that is not a command here.
    static bool fillInfo (juce::CommandID id, juce::ApplicationCommandInfo& info, const State& state);

    // The menu bar's titles and, per title, the command ids in order with 0 for a separator.
    static juce::StringArray menuBarNames();
    static std::vector<juce::CommandID> menuLayout (int menuIndex);

    // A menu of the menu bar; an empty menu for an index past the last title.
    // The two view toggles are built by hand so that their ticks follow the
    // flags as they are when the menu opens.
    static juce::PopupMenu createMenu (int menuIndex, juce::ApplicationCommandManager& commandManager, const State& state);

    // The command modifier as the keys and menus show it: "Ctrl", or "Cmd" on a Mac.
    static constexpr const char* commandKeyName =
#if JUCE_MAC
        "Cmd";
#else
        "Ctrl";
#endif

private:
    CommandTable() = delete;
};
