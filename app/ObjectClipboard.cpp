/*
 * Copies selected objects into a detached tree and pastes altered duplicates of them into
 * whichever Space is current at that moment. Pasting never changes the stored nodes, so one copy
 * can be pasted repeatedly. Each duplicate is finished before it joins the Space, so tree
 * listeners see it complete and undo records only the insertion.
 */
#include "app/ObjectClipboard.h"

#include "model/Composition.h"
#include "model/SelectionManager.h"
#include "model/TreeKeys.h"

const juce::Identifier ObjectClipboard::clipboardType{ "clipboard" };

namespace
{
juce::ValueTree objectListOfCurrentSpace (const Composition& composition)
{
    // The returned tree is a handle to the Space's own list, so appending to it edits the
    // composition. No Space and no list both give an invalid tree.
    const auto space = composition.getCurrentSpace();
    return space.isValid() ? space.getChildWithName (TreeKeys::objects) : juce::ValueTree();
}

// Positions are handled as the 32-bit floats the engine uses, so a paste lands
// exactly where the engine will place it. A position that is not a finite
// number counts as 0.
double movedPosition (const juce::var& stored)
{
    auto position = static_cast<float> (static_cast<double> (stored));
    if (!std::isfinite (position))
        position = 0.0f;

    // A stored 0.5 becomes about 0.53, 0.99 stops at 1, and infinity, counted as 0, gives 0.03.
    return static_cast<double> (juce::jlimit (0.0f, 1.0f, position + ObjectClipboard::pasteOffset));
}
} // namespace

void ObjectClipboard::copySelection (const Composition& composition, const SelectionManager& selection)
{
    const auto& selected = selection.getSelectedUuids();
    if (selected.empty())
        return;

    const auto objects = objectListOfCurrentSpace (composition);
    if (!objects.isValid())
        return;

    // Replaced only after both checks. Uuids not found in this Space are skipped, so the result
    // can be valid yet empty, which hasObjects reports as false.
    contents = juce::ValueTree (clipboardType);

    for (const auto& uuid : selected)
    {
        const auto object = objects.getChildWithProperty (TreeKeys::uuid, uuid);
        if (object.isValid())
            contents.appendChild (object.createCopy(), nullptr);
    }
}

juce::ValueTree ObjectClipboard::makePastedCopy (const juce::ValueTree& source)
{
    auto copy = source.createCopy();
    // The source's uuid may still be in use in the Space, and lookups by uuid need one match.
    copy.setProperty (TreeKeys::uuid, juce::Uuid().toString(), nullptr);
    copy.setProperty (TreeKeys::posX, movedPosition (copy[TreeKeys::posX]), nullptr);
    copy.setProperty (TreeKeys::posY, movedPosition (copy[TreeKeys::posY]), nullptr);

    // A Path is drawn through its points: they move with it, or the copy
    // would lie on its original.
    for (auto point : copy)
    {
        if (!point.hasType (TreeKeys::pathPoint))
            continue;
        point.setProperty (TreeKeys::posX, movedPosition (point[TreeKeys::posX]), nullptr);
        point.setProperty (TreeKeys::posY, movedPosition (point[TreeKeys::posY]), nullptr);
    }

    // "Bass" becomes "Bass copy", and copying that again keeps "Bass copy".
    const auto name = copy[TreeKeys::name].toString();
    if (!name.endsWith (copySuffix))
        copy.setProperty (TreeKeys::name, name + copySuffix, nullptr);

    return copy;
}

void ObjectClipboard::paste (Composition& composition, SelectionManager& selection)
{
    if (!hasObjects())
        return;

    auto objects = objectListOfCurrentSpace (composition);
    if (!objects.isValid())
        return;

    selection.clear();

    // A new transaction keeps the paste apart from earlier edits; without an undo manager the
    // objects are still added, unrecorded.
    auto* undoManager = composition.getUndoManager();
    if (undoManager != nullptr)
        undoManager->beginNewTransaction (pasteTransactionName);

    for (const auto& source : contents)
    {
        auto copy = makePastedCopy (source);
        objects.appendChild (copy, undoManager);
        selection.selectOnly (copy[TreeKeys::uuid].toString());
    }
}

void ObjectClipboard::selectAll (const Composition& composition, SelectionManager& selection)
{
    const auto objects = objectListOfCurrentSpace (composition);
    if (!objects.isValid())
        return;

    // Children of other types are skipped; if none match, an empty selection is set.
    juce::StringArray uuids;
    for (const auto& child : objects)
        if (child.hasType (TreeKeys::spaceObject))
            uuids.add (child[TreeKeys::uuid].toString());

    selection.setSelection (uuids);
}
