/*
 * Gives typed access to one space node of a value tree and turns raw tree callbacks into calls on
 * the Space's own listeners. Setters write straight into the shared tree and getters read from it,
 * so nothing is cached here and an undo is visible at once. Objects sit in a child list node that
 * is looked up again on each use. Because notification starts from the tree, a change made through
 * another handle to the same node is reported just like one made here.
 */
#include "model/Space.h"

#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

Space::Space (const juce::ValueTree& spaceNode)
    : tree (spaceNode)
{
    // JUCE keeps listeners per ValueTree handle, so the destructor has to unregister on this same
    // member.
    tree.addListener (this);
}

Space::~Space()
{
    tree.removeListener (this);
    listeners.clear();
}

juce::String Space::getName() const { return tree[TreeKeys::name].toString(); }

void Space::setName (const juce::String& newName, juce::UndoManager* undoManager)
{
    tree.setProperty (TreeKeys::name, newName, undoManager);
}

juce::Colour Space::getColour() const { return juce::Colour::fromString (tree[TreeKeys::colour].toString()); }

void Space::setColour (juce::Colour newColour, juce::UndoManager* undoManager)
{
    tree.setProperty (TreeKeys::colour, newColour.toString(), undoManager);
}

double Space::getDuration() const { return (double) tree[TreeKeys::duration]; }

void Space::setDuration (double newDuration, juce::UndoManager* undoManager)
{
    tree.setProperty (TreeKeys::duration, newDuration, undoManager);
}

juce::ValueTree Space::getObjectsTree() const { return tree.getChildWithName (TreeKeys::objects); }

int Space::getObjectCount() const { return getObjectsTree().getNumChildren(); }

juce::ValueTree Space::getObject (int index) const { return getObjectsTree().getChild (index); }

juce::ValueTree Space::findObjectByUuid (const juce::String& uuid) const
{
    for (const auto& object : getObjectsTree())
        if (object[TreeKeys::uuid].toString() == uuid)
            return object;

    return {};
}

void Space::addObject (const juce::ValueTree& object, int index, juce::UndoManager* undoManager)
{
    auto objects = getObjectsTree();

    if (objects.isValid() && object.isValid())
        objects.addChild (object, index, undoManager);
}

juce::ValueTree Space::addNewObject (juce::ValueTree object, const juce::String& transactionName, juce::UndoManager* undoManager)
{
    // Checked before the transaction begins, so a refused object leaves no empty undo step.
    if (!getObjectsTree().isValid() || !object.isValid())
        return {};

    // The point goes in without undo because the object is not in the Space yet; undoing the later
    // insertion removes the object with its point inside.
    if ((int) object[TreeKeys::type] == (int) ObjectType::Path && PathPoints::count (object) == 0)
        object.appendChild (PathPoints::create (0, object[TreeKeys::posX], object[TreeKeys::posY], object[TreeKeys::posZ]),
                            nullptr);

    if (undoManager != nullptr)
        undoManager->beginNewTransaction (transactionName);

    addObject (object, -1, undoManager);
    return object;
}

void Space::removeObject (int index, juce::UndoManager* undoManager) { getObjectsTree().removeChild (index, undoManager); }

void Space::removeObject (const juce::ValueTree& object, juce::UndoManager* undoManager)
{
    getObjectsTree().removeChild (object, undoManager);
}

int Space::removeObjects (const std::set<juce::String>& uuids, const juce::String& transactionName,
                          juce::UndoManager* undoManager)
{
    // Matches are collected first, since removing children during the loop would shift the list
    // being walked.
    auto objects = getObjectsTree();
    juce::Array<juce::ValueTree> doomed;
    for (const auto& child : objects)
        if (child.hasType (TreeKeys::spaceObject) && uuids.count (child[TreeKeys::uuid].toString()) != 0)
            doomed.add (child);
    if (doomed.isEmpty())
        return 0;

    if (undoManager != nullptr)
        undoManager->beginNewTransaction (transactionName);
    for (auto& object : doomed)
        objects.removeChild (object, undoManager);
    return doomed.size();
}

bool Space::isOwnObjectList (const juce::ValueTree& node) const
{
    // The tree listener also hears changes deeper in the subtree, so the parent check keeps nested
    // nodes of the same type from being reported.
    return node.hasType (TreeKeys::objects) && node.getParent() == tree;
}

void Space::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier&)
{
    if (changedTree == tree)
        listeners.call ([this] (Listener& l) { l.spaceChanged (*this); });
}

void Space::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (isOwnObjectList (parent) && child.hasType (TreeKeys::spaceObject))
        listeners.call ([this, &child] (Listener& l) { l.objectAdded (*this, child); });
}

// The child is already detached when this runs, so ownership is judged by the parent that JUCE
// passes in.
void Space::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (isOwnObjectList (parent) && child.hasType (TreeKeys::spaceObject))
        listeners.call ([this, &child] (Listener& l) { l.objectRemoved (*this, child); });
}
