#pragma once

#include "model/OrderedListenerList.h"

#include <juce_data_structures/juce_data_structures.h>

// Owns the document: the root `composition` tree, the undo manager every
// undoable edit goes through, and the index of the current Space (the one
// scene that is shown, heard and edited). Message thread only.
//
// The root tree object is never replaced: loading copies new content into it,
// so everyone holding the root or listening to it stays attached.
class Composition : private juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // A property of the root node changed.
        virtual void compositionChanged (Composition&) {}
        // The current Space index changed.
        virtual void activeSpaceChanged (Composition&, int /*newIndex*/) {}
        // `outputMode` changed (including by undo and redo).
        virtual void outputModeChanged (Composition&, int /*newMode*/) {}
    };

    // The undo manager may be nullptr; every edit is then made without undo.
    explicit Composition (juce::UndoManager* undoManager);
    ~Composition() override;

    juce::ValueTree& getTree() { return tree; }
    juce::UndoManager* getUndoManager() const { return undoManager; }

    juce::String getName() const;
    void setName (const juce::String& newName);
    double getTempo() const;
    void setTempo (double newTempo);
    double getSampleRate() const;
    void setSampleRate (double newSampleRate);

    // An OutputMode value; Stereo when absent.
    int getOutputMode() const;
    void setOutputMode (int newMode);

    // Whether LFOs restart when the transport starts; true when absent.
    bool getResetOnPlay() const;
    void setResetOnPlay (bool shouldReset);

    // The `kivren` node holding the Space nodes in order.
    juce::ValueTree getSpaceList() const;
    int getSpaceCount() const;
    // An invalid tree when the index is out of range.
    juce::ValueTree getSpace (int index) const;

    // Index -1, or any index past the end, appends.
    void insertSpace (const juce::ValueTree& space, int index);

    // Refused while only one Space is left. The current index is left alone:
    // a caller that removes the current Space, or one before it, moves it.
    void removeSpace (int index);

    // Ignores an index out of range or equal to the current one; otherwise
    // stores it and tells every listener.
    void setCurrentSpaceIndex (int index);
    int getCurrentSpaceIndex() const { return currentSpaceIndex; }
    // Tells every listener the current index again, for when another Space
    // has taken the place of the current one at the same index (the current
    // first Space was deleted): the listeners must follow the new Space.
    // Moves the index to the last Space first when the list has shrunk below it.
    void announceCurrentSpace();
    // An invalid tree when the current index has no Space.
    juce::ValueTree getCurrentSpace() const;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;

    juce::ValueTree tree;
    juce::UndoManager* undoManager = nullptr;
    int currentSpaceIndex = 0;
    OrderedListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Composition)
};
