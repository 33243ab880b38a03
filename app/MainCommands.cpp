/*
 * Turns a command id into work on the document, session, selection or canvas, and reports which
 * commands are available right now. Menus and command infos are both built from one State snapshot
 * taken by getState(), so greyed and ticked items agree wherever they appear. perform() is the
 * only route by which an id acts. It passes window-level work to the callbacks in Actions, and
 * copy, paste and select-all to the clipboard class. Grid visibility is kept here and pushed to
 * the canvas, while the other states are asked for afresh each time.
 */
#include "app/MainCommands.h"

#include "app/CommandIDs.h"
#include "app/HelpLinks.h"
#include "canvas/CanvasCommands.h"
#include "model/Composition.h"
#include "model/SelectionManager.h"
#include "model/SessionManager.h"
#include "model/TreeKeys.h"

namespace
{
// Calling an empty std::function throws std::bad_function_call, so an action that the window's
// owner left unset makes its command do nothing.
void run (const std::function<void()>& action)
{
    if (action)
        action();
}
} // namespace

MainCommands::MainCommands (Composition& compositionToUse, SessionManager& sessions, SelectionManager& selectionToUse,
                            CanvasCommands& canvasToUse, const juce::PropertiesFile* settingsToUse, Actions actionsToUse)
    : composition (compositionToUse)
    , sessionManager (sessions)
    , selection (selectionToUse)
    , canvas (canvasToUse)
    , settings (settingsToUse)
    , actions (std::move (actionsToUse))
{
}

CommandTable::State MainCommands::getState() const
{
    CommandTable::State state;
    // Without an undo manager, canUndo and canRedo keep the values State starts with.
    if (auto* undoManager = composition.getUndoManager())
    {
        state.canUndo = undoManager->canUndo();
        state.canRedo = undoManager->canRedo();
    }
    state.hasSelectedObjects = hasSelectedObjects();
    state.clipboardHasObjects = clipboard.hasObjects();
    // With no callback to ask, the inspector counts as shown, which is also how MainComponent
    // starts.
    state.inspectorVisible = actions.isInspectorVisible ? actions.isInspectorVisible() : true;
    state.gridVisible = gridVisible;
    return state;
}

void MainCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) const
{
    CommandTable::fillInfo (id, info, getState());
}

juce::PopupMenu MainCommands::getMenuForIndex (int menuIndex, juce::ApplicationCommandManager& commandManager) const
{
    return CommandTable::createMenu (menuIndex, commandManager, getState());
}

// True means the id is known, not that anything changed: undo without an undo manager, or delete
// with nothing selected, still returns true. Only an id that reaches the default branch returns
// false.
bool MainCommands::perform (juce::CommandID id)
{
    switch (id)
    {
        case CommandIDs::newSession:
            sessionManager.newSession ({});
            break;
        case CommandIDs::openSession:
            sessionManager.openSession ({});
            break;
        case CommandIDs::saveSession:
            sessionManager.saveSession ({});
            break;
        case CommandIDs::saveSessionAs:
            sessionManager.saveSessionAs ({});
            break;
        case CommandIDs::undo:
            if (auto* undoManager = composition.getUndoManager())
                undoManager->undo();
            break;
        case CommandIDs::redo:
            if (auto* undoManager = composition.getUndoManager())
                undoManager->redo();
            break;
        case CommandIDs::copy:
            // A typed key reaches here even while the menu item is greyed.
            if (hasSelectedObjects())
                copySelection();
            break;
        case CommandIDs::paste:
            pasteClipboard();
            break;
        case CommandIDs::deleteSelected:
            // A typed key reaches here even while the menu item is greyed.
            if (hasSelectedObjects())
                canvas.deleteSelectedObjects();
            break;
        case CommandIDs::selectAll:
            selectAll();
            break;
        case CommandIDs::zoomIn:
            canvas.zoomIn();
            break;
        case CommandIDs::zoomOut:
            canvas.zoomOut();
            break;
        case CommandIDs::fitToWindow:
            canvas.fitToWindow();
            break;
        case CommandIDs::toggleInspector:
            run (actions.toggleInspector);
            break;
        case CommandIDs::toggleGrid:
            toggleGrid();
            break;
        case CommandIDs::showAbout:
            run (actions.showAbout);
            break;
        case CommandIDs::showPreferences:
            run (actions.showPreferences);
            break;
        // These three entries share one address. It is read from the settings at each call, so a
        // changed setting takes effect without rebuilding the commands.
        case CommandIDs::showHelp:
        case CommandIDs::showGettingStarted:
        case CommandIDs::visitWebsite:
            openLink (HelpLinks::websiteAddress (settings));
            break;
        case CommandIDs::showKeyboardShortcuts:
            run (actions.showKeyboardShortcuts);
            break;
        case CommandIDs::reportBug:
            openLink (HelpLinks::supportMailLink (settings));
            break;
        case CommandIDs::quit:
            run (actions.quit);
            break;
        default:
            return false;
    }

    return true;
}

bool MainCommands::hasSelectedObjects() const
{
    // The selection keeps the uuids of objects that an undo or redo took away;
    // only those still in the current Space count. Usually the first one does.
    const auto space = composition.getCurrentSpace();
    // An invalid Space gives an invalid tree, in which no uuid can be found, so the loop below
    // ends in false without a separate check.
    const auto objects = space.isValid() ? space.getChildWithName (TreeKeys::objects) : juce::ValueTree();
    // One match is enough. With selected uuids A and B, where undo removed A but B remains, the
    // second lookup returns true; if both are gone, copy and delete are refused.
    for (const auto& uuid : selection.getSelectedUuids())
        if (objects.getChildWithProperty (TreeKeys::uuid, uuid).isValid())
            return true;
    return false;
}

void MainCommands::openLink (const juce::String& address) const
{
    // No address set: the Help entries do nothing rather than open an invented one.
    if (address.isNotEmpty() && actions.openLink)
        actions.openLink (address);
}

void MainCommands::copySelection() { clipboard.copySelection (composition, selection); }

void MainCommands::pasteClipboard() { clipboard.paste (composition, selection); }

void MainCommands::selectAll() { ObjectClipboard::selectAll (composition, selection); }

void MainCommands::toggleGrid()
{
    // The menu tick reads this flag and the canvas gets the same value. Hiding the grid on the
    // canvas directly would leave the tick wrong.
    gridVisible = !gridVisible;
    canvas.setGridVisible (gridVisible);
}
