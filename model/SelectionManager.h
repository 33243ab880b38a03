#pragma once

#include <juce_graphics/juce_graphics.h>

#include <set>

// What the user has selected in the current Space: a set of object uuids, at
// most one path point of the primary object, and the rubber band being
// dragged on the canvas. It refers to objects only by uuid and never looks
// into the document; callers clear it when the Space changes, a session is
// loaded or objects are deleted, and SelectionPruner drops the objects that
// leave the current Space any other way (an undo, a redo). Message thread only.
class SelectionManager
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // Called synchronously after the selection changed; ask the manager
        // for the new state.
        virtual void selectionChanged() {}
    };

    // Ordered by text, so the primary object is the smallest uuid, whatever
    // the order of selection.
    using UuidSet = std::set<juce::String>;

    SelectionManager() = default;
    ~SelectionManager();

    // Selects exactly this object. Always notifies.
    void selectOnly (const juce::String& uuid);
    // Adds or removes the object. Always notifies.
    void toggle (const juce::String& uuid);
    // Removes the object; notifies only when it was selected.
    void deselect (const juce::String& uuid);
    // Removes every one of these objects; notifies once, only when one of them
    // was selected. The selected path point stays while the primary object does.
    void deselectAll (const juce::StringArray& uuids);
    // Adds every object; notifies only when one of them was not yet selected.
    void addAll (const juce::StringArray& uuids);
    // Selects exactly these objects. Always notifies, even when nothing changed.
    void setSelection (const juce::StringArray& uuids);
    // Selects nothing; notifies only when something (an object or a point) was
    // selected.
    void clear();

    bool isSelected (const juce::String& uuid) const;
    // The smallest selected uuid; empty when nothing is selected.
    juce::String getPrimary() const;
    const UuidSet& getSelectedUuids() const { return selected; }

    // The selected path point of the primary object, by child order among its
    // points; -1 for none.
    int getSelectedPathPoint() const { return selectedPathPoint; }
    // Always notifies, even when the index is unchanged.
    void setSelectedPathPoint (int index);
    // Notifies only when a point was selected.
    void clearSelectedPathPoint();

    // The rubber band never notifies.
    void beginRubberBand (juce::Point<float> start);
    void updateRubberBand (juce::Point<float> end);
    void endRubberBand();
    bool isRubberBandActive() const { return rubberBandActive; }
    juce::Rectangle<float> getRubberBandRect() const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    void notify();

    UuidSet selected;
    int selectedPathPoint = -1;
    bool rubberBandActive = false;
    juce::Point<float> rubberBandStart, rubberBandEnd;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionManager)
};
