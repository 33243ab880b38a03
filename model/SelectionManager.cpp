/*
 * Holds the selection as an ordered set of uuids beside one point number, and tells listeners
 * about changes. The methods finish changing both before they call notify, because listeners run
 * inside that call and read the new state back. The rubber band is kept apart: its corners are
 * only remembered here, and selecting what it covers is left to the caller.
 */
#include "model/SelectionManager.h"

SelectionManager::~SelectionManager()
{
    listeners.clear();
    selected.clear();
}

void SelectionManager::notify()
{
    listeners.call ([] (Listener& l) { l.selectionChanged(); });
}

void SelectionManager::selectOnly (const juce::String& uuid)
{
    selected.clear();
    selected.insert (uuid);
    selectedPathPoint = -1;
    notify();
}

void SelectionManager::toggle (const juce::String& uuid)
{
    // erase returns how many it removed, so 0 means the object was not selected and is to be
    // added.
    if (selected.erase (uuid) == 0)
        selected.insert (uuid);

    selectedPathPoint = -1;
    notify();
}

void SelectionManager::deselect (const juce::String& uuid)
{
    if (selected.erase (uuid) > 0)
        notify();
}

void SelectionManager::deselectAll (const juce::StringArray& uuids)
{
    const auto primaryBefore = getPrimary();
    bool removed = false;

    // The erase stands before the ||, as the other order would skip it once one object had been
    // removed.
    for (const auto& uuid : uuids)
        removed = selected.erase (uuid) > 0 || removed;

    if (!removed)
        return;

    // A point number means nothing on another Path.
    if (getPrimary() != primaryBefore)
        selectedPathPoint = -1;
    notify();
}

void SelectionManager::addAll (const juce::StringArray& uuids)
{
    bool added = false;

    for (const auto& uuid : uuids)
        added = selected.insert (uuid).second || added;

    if (added)
        notify();
}

void SelectionManager::setSelection (const juce::StringArray& uuids)
{
    selected.clear();
    // The set drops repeated uuids.
    selected.insert (uuids.begin(), uuids.end());
    selectedPathPoint = -1;
    notify();
}

void SelectionManager::clear()
{
    if (selected.empty() && selectedPathPoint == -1)
        return;

    selected.clear();
    selectedPathPoint = -1;
    notify();
}

bool SelectionManager::isSelected (const juce::String& uuid) const { return selected.count (uuid) > 0; }

// The set is sorted, so its first element is the smallest: with "b" selected, adding "a" makes "a"
// the primary.
juce::String SelectionManager::getPrimary() const { return selected.empty() ? juce::String() : *selected.begin(); }

void SelectionManager::setSelectedPathPoint (int index)
{
    selectedPathPoint = index;
    notify();
}

void SelectionManager::clearSelectedPathPoint()
{
    if (selectedPathPoint == -1)
        return;

    selectedPathPoint = -1;
    notify();
}

void SelectionManager::beginRubberBand (juce::Point<float> start)
{
    rubberBandActive = true;
    // Both corners start equal, so the rectangle is empty until the first update.
    rubberBandStart = rubberBandEnd = start;
}

void SelectionManager::updateRubberBand (juce::Point<float> end) { rubberBandEnd = end; }

void SelectionManager::endRubberBand() { rubberBandActive = false; }

juce::Rectangle<float> SelectionManager::getRubberBandRect() const
{
    // Sorting the corners keeps width and height from going negative when the drag runs up or
    // left.
    return juce::Rectangle<float>::leftTopRightBottom (
        juce::jmin (rubberBandStart.x, rubberBandEnd.x), juce::jmin (rubberBandStart.y, rubberBandEnd.y),
        juce::jmax (rubberBandStart.x, rubberBandEnd.x), juce::jmax (rubberBandStart.y, rubberBandEnd.y));
}

void SelectionManager::addListener (Listener* listener) { listeners.add (listener); }

void SelectionManager::removeListener (Listener* listener) { listeners.remove (listener); }
