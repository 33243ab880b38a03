#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The corner points of a Path object: its `pathPoint` children. A path is
// travelled and drawn in the order of the points' `pathPointIndex`; the
// inspector's point numbers, hit-testing and the selected point count points
// in child order. Documents may hold points whose indices skip numbers or
// repeat (older files numbered a new point with the point count, so removals
// could leave duplicates); every piece of code that orders points goes
// through inOrder, which orders such documents the same way everywhere.
class PathPoints
{
public:
    // The `pathPoint` children ordered by `pathPointIndex`; points with equal
    // indices keep their child order.
    static juce::Array<juce::ValueTree> inOrder (const juce::ValueTree& path);

    // One above the highest `pathPointIndex` of the path; 0 for a path without
    // points. A new point numbered so always comes last and never repeats an
    // index.
    static int nextIndex (const juce::ValueTree& path);

    // The number of `pathPoint` children (other children are not counted).
    static int count (const juce::ValueTree& path);

    // The n-th `pathPoint` child in child order; an invalid tree when there is
    // none.
    static juce::ValueTree getByChildOrder (const juce::ValueTree& path, int n);

    // A new point with the given index and position (stored as doubles), its
    // properties set without undo.
    static juce::ValueTree create (int index, double x, double y, double z);

    // Creates a point numbered with nextIndex and appends it to the path
    // through the undo manager. Returns the new point.
    static juce::ValueTree append (juce::ValueTree& path, double x, double y, double z, juce::UndoManager* undoManager);

    PathPoints() = delete;
};
