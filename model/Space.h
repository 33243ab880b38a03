#pragma once

#include "model/OrderedListenerList.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <set>

// Typed access to one `space` node with its own listeners. The program mostly
// works on Space nodes as plain trees through Composition; this wrapper is for
// code that wants to be told about objects arriving and leaving.
class Space : private juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // A property of the Space node itself changed.
        virtual void spaceChanged (Space&) {}
        // A `spaceObject` was added directly under the Space's `objects` node.
        virtual void objectAdded (Space&, const juce::ValueTree& /*object*/) {}
        // A `spaceObject` was removed from the Space's `objects` node.
        virtual void objectRemoved (Space&, const juce::ValueTree& /*object*/) {}
    };

    explicit Space (const juce::ValueTree& spaceNode);
    ~Space() override;

    const juce::ValueTree& getTree() const { return tree; }

    juce::String getName() const;
    void setName (const juce::String& newName, juce::UndoManager* undoManager);
    juce::Colour getColour() const;
    void setColour (juce::Colour newColour, juce::UndoManager* undoManager);
    double getDuration() const;
    void setDuration (double newDuration, juce::UndoManager* undoManager);

    juce::ValueTree getObjectsTree() const;
    int getObjectCount() const;
    // An invalid tree when the index is out of range.
    juce::ValueTree getObject (int index) const;
    // The first object with that uuid, or an invalid tree.
    juce::ValueTree findObjectByUuid (const juce::String& uuid) const;

    // Index -1, or any index past the end, appends.
    void addObject (const juce::ValueTree& object, int index, juce::UndoManager* undoManager);
    // Appends a newly built object as one undo step of its own, named
    // transactionName. A Path without points gets its first point at the
    // object's place in the same step, so one Undo takes both away and a Path
    // is never left without a point to draw. Returns the added object; an
    // invalid tree, and no step, when the Space has no object list.
    juce::ValueTree addNewObject (juce::ValueTree object, const juce::String& transactionName, juce::UndoManager* undoManager);
    // The undo step of an object added from the toolbar or the canvas menu.
    static constexpr const char* addObjectTransaction = "Add Object";
    void removeObject (int index, juce::UndoManager* undoManager);
    void removeObject (const juce::ValueTree& object, juce::UndoManager* undoManager);
    // Removes the Space's objects with these uuids as one undo step named
    // transactionName (uuids of no object here are passed over) and returns
    // how many went; none gone, no step.
    int removeObjects (const std::set<juce::String>& uuids, const juce::String& transactionName, juce::UndoManager* undoManager);
    // The undo step of the objects deleted with the Delete key or the Edit menu.
    static constexpr const char* deleteObjectsTransaction = "Delete Objects";

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    bool isOwnObjectList (const juce::ValueTree& node) const;

    juce::ValueTree tree;
    OrderedListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Space)
};
