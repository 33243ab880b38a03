/*
 * Reads and writes the document's root properties and its list of Spaces through one tree. Setters
 * only write to the tree; listeners are told from the tree's own change callback, so an undo or
 * redo reaches them the same way as a direct edit. The current Space index is a plain member
 * outside the tree: undo does not restore it, and the methods that change it call the listeners
 * themselves.
 */
#include "model/Composition.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

Composition::Composition (juce::UndoManager* undoManagerToUse)
    : tree (createDefaultComposition())
    , undoManager (undoManagerToUse)
{
    // Attached after the default content is built, so building it raises no callbacks.
    tree.addListener (this);
}

Composition::~Composition()
{
    tree.removeListener (this);
    listeners.clear();
}

juce::String Composition::getName() const { return tree[TreeKeys::name].toString(); }

void Composition::setName (const juce::String& newName) { tree.setProperty (TreeKeys::name, newName, undoManager); }

double Composition::getTempo() const { return (double) tree[TreeKeys::tempo]; }

void Composition::setTempo (double newTempo) { tree.setProperty (TreeKeys::tempo, newTempo, undoManager); }

double Composition::getSampleRate() const { return (double) tree[TreeKeys::sampleRate]; }

void Composition::setSampleRate (double newSampleRate) { tree.setProperty (TreeKeys::sampleRate, newSampleRate, undoManager); }

int Composition::getOutputMode() const { return (int) tree.getProperty (TreeKeys::outputMode, (int) OutputMode::Stereo); }

void Composition::setOutputMode (int newMode) { tree.setProperty (TreeKeys::outputMode, newMode, undoManager); }

bool Composition::getResetOnPlay() const { return (bool) tree.getProperty (TreeKeys::resetOnPlay, true); }

void Composition::setResetOnPlay (bool shouldReset) { tree.setProperty (TreeKeys::resetOnPlay, shouldReset, undoManager); }

juce::ValueTree Composition::getSpaceList() const { return tree.getChildWithName (TreeKeys::kivren); }

int Composition::getSpaceCount() const { return getSpaceList().getNumChildren(); }

juce::ValueTree Composition::getSpace (int index) const { return getSpaceList().getChild (index); }

void Composition::insertSpace (const juce::ValueTree& space, int index)
{
    auto spaceList = getSpaceList();

    if (spaceList.isValid() && space.isValid())
        spaceList.addChild (space, index, undoManager);
}

void Composition::removeSpace (int index)
{
    auto spaceList = getSpaceList();

    // Also covers a root without a Space list, since an invalid tree has no children.
    if (spaceList.getNumChildren() < 2)
        return;

    spaceList.removeChild (index, undoManager);
}

void Composition::setCurrentSpaceIndex (int index)
{
    if (index < 0 || index >= getSpaceCount() || index == currentSpaceIndex)
        return;

    // Stored before the calls, so a listener that asks for getCurrentSpace() already gets the new
    // Space.
    currentSpaceIndex = index;
    listeners.call ([this, index] (Listener& l) { l.activeSpaceChanged (*this, index); });
}

void Composition::announceCurrentSpace()
{
    const auto count = getSpaceCount();

    if (count == 0)
        return;

    // With index 2 and two Spaces left, this gives 1. An empty list has returned above, as its
    // upper limit would be -1, below the lower one.
    currentSpaceIndex = juce::jlimit (0, count - 1, currentSpaceIndex);
    const auto index = currentSpaceIndex;
    listeners.call ([this, index] (Listener& l) { l.activeSpaceChanged (*this, index); });
}

juce::ValueTree Composition::getCurrentSpace() const { return getSpace (currentSpaceIndex); }

void Composition::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    // A tree listener also hears changes in child nodes; those of Spaces and their objects stop
    // here.
    if (changedTree != tree)
        return;

    if (property == TreeKeys::outputMode)
    {
        const auto mode = getOutputMode();
        // Listeners hear an output mode change twice: first this specific call, then the general
        // one below.
        listeners.call ([this, mode] (Listener& l) { l.outputModeChanged (*this, mode); });
    }

    listeners.call ([this] (Listener& l) { l.compositionChanged (*this); });
}
