#include "app/SpaceListEditor.h"

#include "model/DefaultNodes.h"
#include "model/TreeKeys.h"

#include <map>

namespace
{
const juce::String copySuffix{ " (Copy)" };
const juce::String duplicateTransaction{ "Duplicate Space" };
const juce::String deleteTransaction{ "Delete Space" };
const juce::String renameTransaction{ "Rename Space" };

using UuidMap = std::map<juce::String, juce::String>;

juce::String freshUuid() { return juce::Uuid().toString(); }

void renewSlotUuids (juce::ValueTree fxChain, UuidMap& renamed)
{
    for (auto effect : fxChain)
    {
        if (!effect.hasType (TreeKeys::effect))
            continue;

        const auto fresh = freshUuid();
        const auto old = effect[TreeKeys::fxSlotUuid].toString();

        if (old.isNotEmpty())
            renamed[old] = fresh;

        effect.setProperty (TreeKeys::fxSlotUuid, fresh, nullptr);
    }
}

// A target names an object parameter ("gain") or an effect slot's parameter
// ("<slot uuid>:<parameter id>"); only the slot part can point into the copy.
juce::String remapTarget (const juce::String& target, const UuidMap& renamed)
{
    if (!target.containsChar (':'))
        return target;

    const auto slot = target.upToFirstOccurrenceOf (":", false, false);
    const auto found = renamed.find (slot);
    return found == renamed.end() ? target : found->second + target.fromFirstOccurrenceOf (":", true, false);
}

void remapReferences (juce::ValueTree node, const UuidMap& renamed)
{
    if (node.hasProperty (TreeKeys::linkedPathUUID))
    {
        const auto found = renamed.find (node[TreeKeys::linkedPathUUID].toString());

        if (found != renamed.end())
            node.setProperty (TreeKeys::linkedPathUUID, found->second, nullptr);
    }

    for (const auto& key : { TreeKeys::lfoTarget, TreeKeys::bindParam })
        if (node.hasProperty (key))
            node.setProperty (key, remapTarget (node[key].toString(), renamed), nullptr);

    for (auto child : node)
        remapReferences (child, renamed);
}

// Gives the copy's objects and effect slots uuids of their own and points the
// copy's links (followed paths, modulation and axis targets) at them, so that
// nothing in the copy still refers to the Space it came from.
void renewIdentities (juce::ValueTree copy)
{
    UuidMap renamed;

    for (auto object : copy.getChildWithName (TreeKeys::objects))
    {
        if (!object.hasType (TreeKeys::spaceObject))
            continue;

        const auto fresh = freshUuid();
        const auto old = object[TreeKeys::uuid].toString();

        if (old.isNotEmpty())
            renamed[old] = fresh;

        object.setProperty (TreeKeys::uuid, fresh, nullptr);
        renewSlotUuids (object.getChildWithName (TreeKeys::fxChain), renamed);
    }

    renewSlotUuids (copy.getChildWithName (TreeKeys::fxChain), renamed);
    remapReferences (copy, renamed);
}
} // namespace

SpaceListEditor::SpaceListEditor (Composition& compositionToUse)
    : composition (compositionToUse)
    , root (compositionToUse.getTree())
{
    root.addListener (this);
    composition.addListener (this);
    announcedSpace = composition.getCurrentSpace();
}

SpaceListEditor::~SpaceListEditor()
{
    root.removeListener (this);
    composition.removeListener (this);
}

//==============================================================================
int SpaceListEditor::addSpace()
{
    const auto n = composition.getSpaceCount();
    auto space = createDefaultSpace (DefaultNodes::nameForNewSpace (n), juce::Colour (DefaultNodes::spaceColourArgb));

    // An unnamed step of its own, so that undo takes back the new Space alone.
    if (auto* undo = composition.getUndoManager())
        undo->beginNewTransaction();

    composition.insertSpace (space, -1);
    return n;
}

bool SpaceListEditor::duplicateSpace (int spaceIndex)
{
    const auto original = composition.getSpace (spaceIndex);

    if (!original.isValid())
        return false;

    auto copy = original.createCopy();
    copy.setProperty (TreeKeys::name, original[TreeKeys::name].toString() + copySuffix, nullptr);
    renewIdentities (copy);

    if (auto* undo = composition.getUndoManager())
        undo->beginNewTransaction (duplicateTransaction);

    composition.insertSpace (copy, -1);
    return true;
}

bool SpaceListEditor::canDeleteSpace (int spaceIndex) const
{
    const auto count = composition.getSpaceCount();
    return count >= 2 && spaceIndex >= 0 && spaceIndex < count;
}

void SpaceListEditor::deleteSpace (int spaceIndex)
{
    if (!canDeleteSpace (spaceIndex))
        return;

    if (auto* undo = composition.getUndoManager())
        undo->beginNewTransaction (deleteTransaction);

    const auto current = composition.getCurrentSpaceIndex();
    composition.removeSpace (spaceIndex);

    if (spaceIndex == current && current == 0)
        composition.announceCurrentSpace(); // its successor now sits at index 0
    else if (spaceIndex <= current)
        composition.setCurrentSpaceIndex (current - 1);
}

void SpaceListEditor::renameSpace (int spaceIndex, const juce::String& newName)
{
    if (newName.isNotEmpty() && spaceIndex < composition.getSpaceCount())
    {
        if (auto* undo = composition.getUndoManager())
            undo->beginNewTransaction (renameTransaction);

        composition.getSpace (spaceIndex).setProperty (TreeKeys::name, newName, composition.getUndoManager());
    }
}

//==============================================================================
bool SpaceListEditor::isSpaceListEvent (const juce::ValueTree& parent) const
{
    return parent.hasType (TreeKeys::kivren) || parent == root;
}

void SpaceListEditor::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (isSpaceListEvent (parent))
        spaceListChanged();
}

void SpaceListEditor::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (isSpaceListEvent (parent))
        spaceListChanged();
}

void SpaceListEditor::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (isSpaceListEvent (parent))
        spaceListChanged();
}

void SpaceListEditor::spaceListChanged()
{
    if (auto* undo = composition.getUndoManager(); undo != nullptr && undo->isPerformingUndoRedo())
        listChangedByUndo = true;

    if (onSpaceListChanged)
        onSpaceListChanged();
}

void SpaceListEditor::activeSpaceChanged (Composition&, int) { announcedSpace = composition.getCurrentSpace(); }

void SpaceListEditor::followCurrentSpace()
{
    const auto count = composition.getSpaceCount();

    // An undo or redo of adding or deleting a Space can shift the current
    // Space to another index or take it away. Follow it to its new index;
    // when it is gone, the nearest Space left becomes current and everyone
    // is told, so the engine never stays on a Space that is not in the list.
    const auto currentMoved = listChangedByUndo && composition.getCurrentSpace() != announcedSpace;
    listChangedByUndo = false;

    if (count > 0 && (currentMoved || composition.getCurrentSpaceIndex() >= count))
    {
        const auto index = composition.getSpaceList().indexOf (announcedSpace);

        if (index >= 0 && index != composition.getCurrentSpaceIndex())
            composition.setCurrentSpaceIndex (index);
        else
            composition.announceCurrentSpace();
    }
}
