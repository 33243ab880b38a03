/*
 * Drives MainCommands through a real juce::ApplicationCommandManager and checks what a user would
 * see or cause. A thin target forwards the manager's questions to the commands, so key mappings
 * and menus are read as the manager holds them. Effects end up in recorders: canvas calls in one
 * list, window actions in another, dialogs in a third. Tests either invoke through the manager,
 * which refuses a disabled command, or call perform directly, which skips that check. The commands
 * have to be registered before a key or a menu text is looked up, and the fixture's constructor
 * does that.
 */
#include "app/MainCommands.h"
#include "app/CommandIDs.h"
#include "canvas/CanvasCommands.h"
#include "support/SessionFixture.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/SelectionManager.h"
#include "model/SettingsKeys.h"
#include "model/TreeKeys.h"

// The main window's commands through the command manager, as menus and typed
// keys reach them: the table of ids, names and keys, the enabled and ticked
// states, what each command does, and the menus.
namespace
{
// Notes the calls in order and does nothing else, so a delete that reaches it leaves the object in
// the composition.
struct RecordingCanvas final : CanvasCommands
{
    void zoomIn() override { calls.add ("zoomIn"); }
    void zoomOut() override { calls.add ("zoomOut"); }
    void fitToWindow() override { calls.add ("fitToWindow"); }
    // The text carries the state handed over, so a test can tell which way the grid was switched
    // and not just that it was.
    void setGridVisible (bool visible) override { calls.add (visible ? "grid on" : "grid off"); }
    void deleteSelectedObjects() override { calls.add ("delete"); }

    juce::StringArray calls;
};

// A command target over MainCommands, as the main component is one.
struct Target final : juce::ApplicationCommandTarget
{
    explicit Target (MainCommands& c)
        : commands (c)
    {
    }

    // Ends the chain of targets here, so the manager has no further target to ask after this one.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.addArray (commands.getAllCommands()); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { commands.getCommandInfo (id, info); }
    bool perform (const InvocationInfo& info) override { return commands.perform (info.commandID); }

    // A reference, so commands sent through the manager share the clipboard and state of those
    // performed directly on the same object. The commands must outlive this target.
    MainCommands& commands;
};

struct MainCommandsTest : SessionFixture
{
    MainCommandsTest()
    {
        // Registering asks the target for its ids and infos and takes the default keys from them.
        // It runs in the constructor's body, when commands and target are fully built and can
        // answer.
        commandManager.registerAllCommandsForTarget (&target);
        commandManager.setFirstCommandTarget (&target);
    }

    // The manager holds a plain pointer to the target, so it is cleared while the target still
    // exists.
    ~MainCommandsTest() override { commandManager.setFirstCommandTarget (nullptr); }

    // The callbacks capture this and are made while the fixture's members are still being
    // initialised. The flag and the list they use are therefore declared before commands.
    MainCommands::Actions makeActions()
    {
        MainCommands::Actions a;
        a.toggleInspector = [this]
        {
            // Flips the same flag that isInspectorVisible reports, so the tick on Toggle Inspector
            // can follow a real change.
            inspectorVisible = !inspectorVisible;
            actions.add ("toggleInspector");
        };
        a.isInspectorVisible = [this] { return inspectorVisible; };
        a.showPreferences = [this] { actions.add ("preferences"); };
        a.showAbout = [this] { actions.add ("about"); };
        a.showKeyboardShortcuts = [this] { actions.add ("shortcuts"); };
        a.quit = [this] { actions.add ("quit"); };
        a.openLink = [this] (const juce::String& address) { actions.add ("open " + address); };
        return a;
    }

    // Asks afresh on each call, so the flags show the selection, clipboard and undo history of
    // that moment and not those at registration.
    juce::ApplicationCommandInfo infoFor (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        commands.getCommandInfo (id, info);
        return info;
    }

    // The flag marks the disabled state, so enabled means that it is absent. Flags start at 0, so
    // an id whose info is left untouched would read as enabled.
    bool isEnabled (juce::CommandID id) { return (infoFor (id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }
    bool isTicked (juce::CommandID id) { return (infoFor (id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }

    // Adds a wave looper in a transaction of its own, so undo does not merge it with earlier
    // edits. The returned tree is a handle to the node now in the composition, so its uuid can be
    // used to select it.
    juce::ValueTree addObject (const juce::String& name)
    {
        auto object = createDefaultSpaceObject (name, (int) ObjectType::WaveLooper);
        undoManager.beginNewTransaction();
        composition.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (object, &undoManager);
        return object;
    }

    int objectCount() { return composition.getCurrentSpace().getChildWithName (TreeKeys::objects).getNumChildren(); }

    // What a menu shows: item texts with their key texts, "-" for a separator,
    // "[x]" for a tick and "(off)" for a greyed item.
    juce::StringArray describeMenu (int index)
    {
        juce::StringArray lines;
        auto menu = commands.getMenuForIndex (index, commandManager);
        // The iterator starts in front of the first item, so next has to succeed before getItem
        // may be called.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
            {
                lines.add ("-");
                continue;
            }
            auto line = item.text;
            // The menu draws the key text of the item's command from the manager's mappings.
            if (item.commandManager != nullptr)
            {
                // For an item tied to a command manager, the item id is the command id, which is
                // why it can be looked up in the mappings.
                const auto keys = item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand (item.itemID);
                // Only the first key is shown. A command without a key, such as About Oskra, stays
                // as its bare name.
                if (!keys.isEmpty())
                    line << " | " << keys[0].getTextDescription();
            }
            // The marks follow the key text, the tick before the greyed state. A visible grid
            // gives "Toggle Grid | ctrl + G [x]", and an empty undo history gives "Undo | ctrl + Z
            // (off)".
            if (item.isTicked)
                line << " [x]";
            if (!item.isEnabled)
                line << " (off)";
            lines.add (line);
        }
        return lines;
    }

    bool inspectorVisible = true;
    juce::StringArray actions;
    SelectionManager selection;
    RecordingCanvas canvas;
    // Takes the selection and the canvas by name, so both are declared above it; target below in
    // turn refers to this object. Keep this order when adding members.
    MainCommands commands{ composition, *sessions, selection, canvas, settings.get(), makeActions() };
    Target target{ commands };
    juce::ApplicationCommandManager commandManager;
};

TEST_F (MainCommandsTest, EveryCommandHasItsIdNameDescriptionCategoryAndKeyInTableOrder)
{
    constexpr int cmd = juce::ModifierKeys::commandModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    struct Row
    {
        int id;
        const char* name;
        const char* description;
        const char* category;
        int key;
        int modifiers;
    };
    // The ids are written as plain numbers, so a renumbered command fails here even if its
    // constant was changed along with it. A key of 0 means that the command has no default key.
    const Row expected[] = {
        { 0x100001, "New Session", "Create a new empty session", "File", 'N', cmd },
        { 0x100002, "Open Session...", "Open an existing session", "File", 'O', cmd },
        { 0x100003, "Save Session", "Save the current session", "File", 'S', cmd },
        { 0x100004, "Save Session As...", "Save the current session to a new location", "File", 'S', cmd | shift },
        { 0x100010, "Undo", "Undo the last action", "Edit", 'Z', cmd },
        { 0x100011, "Redo", "Redo the last undone action", "Edit", 'Z', cmd | shift },
        { 0x100012, "Copy", "Copy selected objects", "Edit", 'C', cmd },
        { 0x100013, "Paste", "Paste copied objects", "Edit", 'V', cmd },
        { 0x100014, "Delete", "Delete selected objects", "Edit", juce::KeyPress::backspaceKey, 0 },
        { 0x100015, "Select All", "Select all objects in the current space", "Edit", 'A', cmd },
        { 0x100020, "Zoom In", "Zoom into the canvas", "View", '=', cmd },
        { 0x100021, "Zoom Out", "Zoom out of the canvas", "View", '-', cmd },
        { 0x100022, "Fit to Window", "Fit the canvas to the window", "View", '0', cmd },
        { 0x100023, "Toggle Inspector", "Show or hide the inspector panel", "View", 'I', cmd },
        { 0x100024, "Toggle Grid", "Show or hide the canvas grid", "View", 'G', cmd },
        { 0x100030, "About Oskra", "Show information about Oskra", "App", 0, 0 },
        { 0x100031, "Preferences...", "Open application preferences", "App", ',', cmd },
        { 0x100040, "Oskra Help", "Open the Oskra documentation", "Help", 0, 0 },
        { 0x100041, "Getting Started", "Open the getting started guide", "Help", 0, 0 },
        { 0x100042, "Keyboard Shortcuts", "Show keyboard shortcuts reference", "Help", 0, 0 },
        { 0x100043, "Report a Bug...", "Report a bug or issue", "Help", 0, 0 },
        { 0x100044, "Visit Website", "Open the Oskra website", "Help", 0, 0 },
        { 0x100050, "Quit", "Quit Oskra", "App", 'Q', cmd },
    };

    const auto ids = commands.getAllCommands();
    // Has to stop the test on a mismatch, because the loop counts over ids but reads expected with
    // the same index.
    ASSERT_EQ (ids.size(), (int) std::size (expected));

    for (int i = 0; i < ids.size(); ++i)
    {
        const auto& row = expected[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (ids[i], row.id);
        const auto info = infoFor (row.id);
        EXPECT_EQ (info.shortName, row.name);
        EXPECT_EQ (info.description, row.description);
        EXPECT_EQ (info.categoryName, row.category);

        // The key a user types reaches the command through the manager's mappings.
        const auto keys = commandManager.getKeyMappings()->getKeyPressesAssignedToCommand (row.id);
        if (row.key == 0)
        {
            // The command must have no key at all, and the key checks below would not apply to it.
            EXPECT_TRUE (keys.isEmpty());
            continue;
        }
        ASSERT_EQ (keys.size(), 1);
        EXPECT_EQ (keys[0], juce::KeyPress (row.key, juce::ModifierKeys (row.modifiers), 0));
        // The reverse lookup notices a key claimed twice, since one key press can lead to only one
        // of the two commands. Save Session and Save Session As share the S key and are told apart
        // by shift alone.
        EXPECT_EQ (commandManager.getKeyMappings()->findCommandForKeyPress (
                       juce::KeyPress (row.key, juce::ModifierKeys (row.modifiers), 0)),
                   row.id);
    }

    // An id outside the table: its info stays unnamed and perform returns false, which reports the
    // command as not handled.
    juce::ApplicationCommandInfo untouched (0x100099);
    commands.getCommandInfo (0x100099, untouched);
    EXPECT_TRUE (untouched.shortName.isEmpty());
    EXPECT_FALSE (commands.perform (0x100099));
}

TEST_F (MainCommandsTest, EditCommandsAreEnabledOnlyWhenTheyCanAct)
{
    const auto object = addObject ("Kick");
    // Adding the object was itself an undoable step. Without clearing it, Undo would be enabled
    // from the start.
    undoManager.clearUndoHistory();

    EXPECT_FALSE (isEnabled (CommandIDs::undo));
    EXPECT_FALSE (isEnabled (CommandIDs::redo));
    EXPECT_FALSE (isEnabled (CommandIDs::copy));
    EXPECT_FALSE (isEnabled (CommandIDs::deleteSelected));
    // Paste depends on the clipboard and not on the selection: it stays off below when an object
    // is selected and turns on only after Copy.
    EXPECT_FALSE (isEnabled (CommandIDs::paste));
    EXPECT_TRUE (isEnabled (CommandIDs::selectAll));

    // A selected path point alone is not a selected object.
    selection.setSelectedPathPoint (0);
    EXPECT_FALSE (isEnabled (CommandIDs::copy));

    selection.selectOnly (object[TreeKeys::uuid].toString());
    EXPECT_TRUE (isEnabled (CommandIDs::copy));
    EXPECT_TRUE (isEnabled (CommandIDs::deleteSelected));
    EXPECT_FALSE (isEnabled (CommandIDs::paste));

    // Passing false runs the command before the call returns, so the next line can check its
    // effect. The manager would refuse it if Copy were still disabled.
    ASSERT_TRUE (commandManager.invokeDirectly (CommandIDs::copy, false));
    EXPECT_TRUE (isEnabled (CommandIDs::paste));
    ASSERT_TRUE (commandManager.invokeDirectly (CommandIDs::paste, false));
    EXPECT_EQ (objectCount(), 2);

    EXPECT_TRUE (isEnabled (CommandIDs::undo));
    commandManager.invokeDirectly (CommandIDs::undo, false);
    EXPECT_EQ (objectCount(), 1);
    // One undo took the paste back and left nothing else to undo, so neither selecting nor copying
    // added a step to the history.
    EXPECT_FALSE (isEnabled (CommandIDs::undo));
    EXPECT_TRUE (isEnabled (CommandIDs::redo));
    commandManager.invokeDirectly (CommandIDs::redo, false);
    EXPECT_EQ (objectCount(), 2);
}

TEST_F (MainCommandsTest, TypedCommandsThatCannotActChangeNothing)
{
    addObject ("Kick");
    // A deep copy is needed, because a plain ValueTree would be another handle to the same data
    // and would match whatever happened.
    const auto before = composition.getTree().createCopy();

    // The Delete key with nothing selected, Copy with nothing selected, Paste before any copy.
    commands.perform (CommandIDs::deleteSelected);
    commands.perform (CommandIDs::copy);
    commands.perform (CommandIDs::paste);

    // Delete is stopped before it reaches the canvas, so the canvas is not even asked to delete
    // nothing.
    EXPECT_TRUE (canvas.calls.isEmpty());
    EXPECT_FALSE (commands.getClipboard().hasObjects());
    EXPECT_TRUE (composition.getTree().isEquivalentTo (before));
}

// Undo of a paste takes away the selected copy: nothing shows as selected, so
// Copy and Delete are greyed, and a typed Copy keeps what was copied before.
TEST_F (MainCommandsTest, ObjectsTakenAwayByUndoNoLongerCountAsSelected)
{
    const auto object = addObject ("Kick");
    selection.selectOnly (object[TreeKeys::uuid].toString());
    commands.perform (CommandIDs::copy);
    commands.perform (CommandIDs::paste);
    ASSERT_EQ (objectCount(), 2);
    // One uuid and not two: the pasted copy has replaced the original in the selection and was not
    // added to it.
    ASSERT_EQ (selection.getSelectedUuids().size(), 1u);

    commands.perform (CommandIDs::undo);
    ASSERT_EQ (objectCount(), 1);
    // The original Kick is still in the space, so Copy would be enabled if the selection still
    // pointed to it. What remains selected is the uuid of the copy that undo removed.
    EXPECT_FALSE (isEnabled (CommandIDs::copy));
    EXPECT_FALSE (isEnabled (CommandIDs::deleteSelected));

    commands.perform (CommandIDs::copy);
    commands.perform (CommandIDs::deleteSelected);
    EXPECT_TRUE (canvas.calls.isEmpty());
    ASSERT_TRUE (isEnabled (CommandIDs::paste)) << "the typed Copy emptied the clipboard";
    commands.perform (CommandIDs::paste);
    // The clipboard still holds the one object from the first Copy, so pasting brings the count
    // from one back to two.
    EXPECT_EQ (objectCount(), 2);
}

TEST_F (MainCommandsTest, CommandsReachTheCanvasTheSessionAndTheWindow)
{
    const auto object = addObject ("Kick");
    // Delete needs a selected object to get through to the canvas; the zoom commands do not.
    selection.selectOnly (object[TreeKeys::uuid].toString());

    for (auto id : { CommandIDs::zoomIn, CommandIDs::zoomOut, CommandIDs::fitToWindow, CommandIDs::deleteSelected })
        EXPECT_TRUE (commands.perform (id));
    // The list matches the order of the loop, one call per command, so a command that called the
    // canvas twice would fail too.
    EXPECT_EQ (canvas.calls, juce::StringArray ({ "zoomIn", "zoomOut", "fitToWindow", "delete" }));

    for (auto id : { CommandIDs::toggleInspector, CommandIDs::showPreferences, CommandIDs::showAbout,
                     CommandIDs::showKeyboardShortcuts, CommandIDs::quit })
        EXPECT_TRUE (commands.perform (id));
    EXPECT_EQ (actions, juce::StringArray ({ "toggleInspector", "preferences", "about", "shortcuts", "quit" }));
    // The inspector starts visible and was toggled once, so the tick is gone.
    EXPECT_FALSE (isTicked (CommandIDs::toggleInspector));

    // Save on a never-saved session asks where, as Save As does.
    commands.perform (CommandIDs::saveSession);
    commands.perform (CommandIDs::saveSessionAs);
    // Stops here if a dialog is missing, since the lines below read both entries by index.
    ASSERT_EQ (dialogs->shown.size(), 2);
    EXPECT_TRUE (dialogs->shown[0].startsWith ("save ") && dialogs->shown[1].startsWith ("save "));

    // One cancel for each of the two save choosers, so that neither is pending when New Session is
    // performed.
    dialogs->cancelChooser();
    dialogs->cancelChooser();
    commands.perform (CommandIDs::newSession);
    // Index 2 follows the two save entries. The added object has not been saved, and New Session
    // asks first. If no dialog had been shown, the index would give an empty string and the
    // comparison would fail.
    EXPECT_EQ (dialogs->shown[2], "question");
}

TEST_F (MainCommandsTest, ToggleGridFlipsTheCanvasGridAndTheTickTwiceBackToShown)
{
    // The grid counts as shown without any setting made here, so the first toggle has to send
    // "grid off".
    EXPECT_TRUE (isTicked (CommandIDs::toggleGrid));
    commands.perform (CommandIDs::toggleGrid);
    EXPECT_FALSE (isTicked (CommandIDs::toggleGrid));
    commands.perform (CommandIDs::toggleGrid);
    EXPECT_TRUE (isTicked (CommandIDs::toggleGrid));
    // The canvas is told the new state on each toggle, and the ticks checked above agree with it
    // after both.
    EXPECT_EQ (canvas.calls, juce::StringArray ({ "grid off", "grid on" }));
}

TEST_F (MainCommandsTest, HelpEntriesOpenOnlyTheConfiguredAddresses)
{
    const juce::CommandID webEntries[] = { CommandIDs::showHelp, CommandIDs::showGettingStarted, CommandIDs::visitWebsite };

    // No built-in address: nothing opens.
    for (auto id : webEntries)
        EXPECT_TRUE (commands.perform (id));
    commands.perform (CommandIDs::reportBug);
    EXPECT_TRUE (actions.isEmpty());

    // A hostile value is refused just like a missing one.
    settings->setValue (SettingsKeys::productWebsite, "https://oskra.example/$(touch /tmp/x)");
    settings->setValue (SettingsKeys::supportAddress, "a@b.example?body=`id`");
    commands.perform (CommandIDs::visitWebsite);
    commands.perform (CommandIDs::reportBug);
    // Still empty after both rounds, so the list checked at the end holds only what the accepted
    // values opened.
    EXPECT_TRUE (actions.isEmpty());

    // The same commands object is used throughout, so the addresses are read when a command runs
    // and not once at construction.
    settings->setValue (SettingsKeys::productWebsite, "https://oskra.example/docs");
    settings->setValue (SettingsKeys::supportAddress, "support@oskra.example");
    for (auto id : webEntries)
        commands.perform (id);
    commands.perform (CommandIDs::reportBug);
    // The three web entries share the one website setting. The support address is stored bare, and
    // Report a Bug puts "mailto:" in front of it.
    EXPECT_EQ (actions, juce::StringArray ({ "open https://oskra.example/docs", "open https://oskra.example/docs",
                                             "open https://oskra.example/docs", "open mailto:support@oskra.example" }));
}

TEST_F (MainCommandsTest, MenusListTheirItemsKeysAndSeparatorsInOrder)
{
    // The position of a name in this list is the index that getMenuForIndex takes, 0 for File up
    // to 3 for Help.
    EXPECT_EQ (commands.getMenuBarNames(), juce::StringArray ({ "File", "Edit", "View", "Help" }));

    const juce::StringArray file{ "New Session | ctrl + N",
                                  "Open Session... | ctrl + O",
                                  "-",
                                  "Save Session | ctrl + S",
                                  "Save Session As... | ctrl + shift + S",
                                  "-",
                                  "Preferences... | ctrl + ,",
                                  "-",
                                  "Quit | ctrl + Q" };
    // Nothing has been added, selected or copied yet, so every entry but Select All is greyed.
    const juce::StringArray edit{ "Undo | ctrl + Z (off)",    "Redo | ctrl + shift + Z (off)", "-",
                                  "Copy | ctrl + C (off)",    "Paste | ctrl + V (off)",        "-",
                                  "Delete | backspace (off)", "Select All | ctrl + A" };
    const juce::StringArray view{
        "Zoom In | ctrl + =",        "Zoom Out | ctrl + -", "Fit to Window | ctrl + 0", "-", "Toggle Inspector | ctrl + I [x]",
        "Toggle Grid | ctrl + G [x]"
    };
    // These commands have no keys, so their lines carry no key text.
    const juce::StringArray help{ "Oskra Help",      "Getting Started", "-", "Keyboard Shortcuts", "-",
                                  "Report a Bug...", "Visit Website",   "-", "About Oskra" };

    EXPECT_EQ (describeMenu (0), file);
    EXPECT_EQ (describeMenu (1), edit);
    EXPECT_EQ (describeMenu (2), view);
    EXPECT_EQ (describeMenu (3), help);
    // An index past the last menu gives an empty menu.
    EXPECT_TRUE (describeMenu (4).isEmpty());

    // The toggles' ticks follow the flags at the moment the menu is built.
    commands.perform (CommandIDs::toggleInspector);
    commands.perform (CommandIDs::toggleGrid);
    // The separator counts as an entry: three zoom items at 0 to 2 and the separator at 3 put the
    // toggles at 4 and 5.
    EXPECT_EQ (describeMenu (2)[4], "Toggle Inspector | ctrl + I");
    EXPECT_EQ (describeMenu (2)[5], "Toggle Grid | ctrl + G");
}
} // namespace
