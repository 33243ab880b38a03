/*
 * Answers removed tree children and Space switches with a deferred check, which looks up each
 * selected uuid among the current Space's objects and deselects the ones not found in a single
 * call.
 */
#include "model/SelectionPruner.h"

#include "model/TreeKeys.h"

SelectionPruner::SelectionPruner (Composition& compositionToUse, SelectionManager& selectionToUse)
    : composition (compositionToUse)
    , selection (selectionToUse)
{
    composition.getTree().addListener (this);
    composition.addListener (this);
}

SelectionPruner::~SelectionPruner()
{
    cancelPendingUpdate();
    composition.removeListener (this);
    composition.getTree().removeListener (this);
}

void SelectionPruner::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    if (!selection.getSelectedUuids().empty())
        triggerAsyncUpdate();
}

void SelectionPruner::activeSpaceChanged (Composition&, int)
{
    if (!selection.getSelectedUuids().empty())
        triggerAsyncUpdate();
}

void SelectionPruner::handleAsyncUpdate() { pruneNow(); }

void SelectionPruner::pruneNow()
{
    cancelPendingUpdate();
    // Without an objects child every lookup fails, and the whole selection goes.
    const auto objects = composition.getCurrentSpace().getChildWithName (TreeKeys::objects);

    // Collected first, since deselectAll erases from the very set this loop walks.
    juce::StringArray gone;
    for (const auto& uuid : selection.getSelectedUuids())
    {
        const auto object = objects.getChildWithProperty (TreeKeys::uuid, uuid);
        if (!object.isValid() || !object.hasType (TreeKeys::spaceObject))
            gone.add (uuid);
    }
    selection.deselectAll (gone);
}
