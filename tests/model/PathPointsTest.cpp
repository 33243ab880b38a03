/*
 * Checks how the points of a path are numbered, ordered and looked up. Each point is a child node
 * whose stored index sets the travel order, while its place among the points sets the number that
 * getPathPoint, movePathPoint and removePathPoint take; the two can differ. Points are added
 * through SpaceObject or written straight into the tree, and both orders are then read back.
 */
#include "model/PathPoints.h"
#include "model/DefaultNodes.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Gives the stored indices unsorted and leaves out children of other types. A point without the
// property counts as 0, which is what a void var converts to.
std::vector<int> indicesInChildOrder (const juce::ValueTree& path)
{
    std::vector<int> indices;
    for (const auto& child : path)
        if (child.hasType (TreeKeys::pathPoint))
            indices.push_back ((int) child[TreeKeys::pathPointIndex]);
    return indices;
}

// The travel order, shown by each point's posX (set to a distinct marker).
std::vector<double> markersInTravelOrder (const juce::ValueTree& path)
{
    std::vector<double> markers;
    for (const auto& point : PathPoints::inOrder (path))
        markers.push_back ((double) point[TreeKeys::posX]);
    return markers;
}
} // namespace

TEST (PathPoints, ANewPointNeverRepeatsAnIndexAfterRemovals)
{
    juce::UndoManager undoManager;
    auto path = createDefaultSpaceObject ("Path", 3);
    // A ValueTree shares its node when copied, so what is done through object shows in path.
    SpaceObject object (path);

    object.appendPathPoint (0.1f, 0.5f, 0.5f, &undoManager);
    object.appendPathPoint (0.2f, 0.5f, 0.5f, &undoManager);
    object.appendPathPoint (0.3f, 0.5f, 0.5f, &undoManager);
    EXPECT_EQ (indicesInChildOrder (path), (std::vector<int>{ 0, 1, 2 }));

    // The argument is a place among the points, not a stored index. Indices 0 and 2 are left, and
    // the next is the highest plus one, 3; the number of points, 2, would repeat an index in use.
    object.removePathPoint (1, &undoManager);
    object.appendPathPoint (0.4f, 0.5f, 0.5f, &undoManager);
    EXPECT_EQ (indicesInChildOrder (path), (std::vector<int>{ 0, 2, 3 }));

    // Removing the last point frees its number for the next one; the order
    // along the path still matches the order the points were added in.
    object.removePathPoint (2, &undoManager);
    object.appendPathPoint (0.5f, 0.5f, 0.5f, &undoManager);
    EXPECT_EQ (indicesInChildOrder (path), (std::vector<int>{ 0, 2, 3 }));
    // Positions go in as float and are stored as double. Since (double) 0.1f is not 0.1, the
    // expected values are widened from float too.
    EXPECT_EQ (markersInTravelOrder (path), (std::vector<double>{ (double) 0.1f, (double) 0.3f, (double) 0.5f }));

    const auto newest = object.getPathPoint (2);
    const char* order[] = { "pathPointIndex", "posX", "posY", "posZ" };
    ASSERT_EQ (newest.getNumProperties(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (newest.getPropertyName (i).toString(), order[i]);
    EXPECT_TRUE (newest[TreeKeys::pathPointIndex].isInt());
    EXPECT_TRUE (newest[TreeKeys::posX].isDouble());

    // Undo takes the points away again.
    while (undoManager.canUndo())
        undoManager.undo();
    // The path itself was made outside the undo manager, so undoing the whole history leaves it in
    // place without points.
    EXPECT_EQ (object.getNumPathPoints(), 0);
}

TEST (PathPoints, StoredDocumentsWithRepeatedIndicesKeepOneOrderEverywhere)
{
    struct Case
    {
        const char* label;
        std::vector<int> storedIndices;  // in child order; posX of child i is i
        std::vector<double> travelOrder; // posX markers along the path
        int nextIndex;
    };

    // Equal indices keep child order: { 2, 0, 2, 1 } sorts to 0, 1, 2, 2, held by children 1, 3,
    // 0, 2. The value -99999 only tells the loop below to remove the index; that child then reads
    // as 0, ties with the last child and goes before it, giving 1, 2, 0.
    const Case cases[] = {
        { "empty", {}, {}, 0 },
        { "in order", { 0, 1, 2 }, { 0, 1, 2 }, 3 },
        { "repeated after a removal", { 0, 2, 2 }, { 0, 1, 2 }, 3 },
        { "repeats keep child order", { 2, 0, 2, 1 }, { 1, 3, 0, 2 }, 3 },
        { "gaps and reversed", { 5, 3, 9 }, { 1, 0, 2 }, 10 },
        { "missing index reads as 0", { 1, -99999, 0 }, { 1, 2, 0 }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto path = createDefaultSpaceObject ("Path", 3);
        // Other children are not points and must not count.
        path.appendChild (juce::ValueTree (TreeKeys::lfo), nullptr);

        for (size_t i = 0; i < c.storedIndices.size(); ++i)
        {
            auto point = PathPoints::create (c.storedIndices[i], (double) i, 0.5, 0.5);
            if (c.storedIndices[i] == -99999)
                point.removeProperty (TreeKeys::pathPointIndex, nullptr);
            path.appendChild (point, nullptr);
        }

        EXPECT_EQ (markersInTravelOrder (path), c.travelOrder);
        EXPECT_EQ (PathPoints::nextIndex (path), c.nextIndex);
        EXPECT_EQ (PathPoints::count (path), (int) c.storedIndices.size());

        // Child order (the inspector's point numbers) skips the other child.
        SpaceObject object (path);
        // The lfo was appended first, so point n is child n + 1 of the tree.
        for (int n = 0; n < (int) c.storedIndices.size(); ++n)
            EXPECT_EQ ((double) object.getPathPoint (n)[TreeKeys::posX], (double) n);
        // For the empty case this asks for point 0, which must be invalid as well.
        EXPECT_FALSE (object.getPathPoint ((int) c.storedIndices.size()).isValid());
        EXPECT_FALSE (object.getPathPoint (-1).isValid());
    }
}

TEST (PathPoints, MovingAndRemovingOutOfRangeDoNothing)
{
    auto path = createDefaultSpaceObject ("Path", 3);
    SpaceObject object (path);
    object.appendPathPoint (0.1f, 0.2f, 0.3f, nullptr);
    // Needs a deep copy: a plain copy would share the node and compare equal whatever the calls
    // below did.
    const auto before = path.createCopy();

    object.removePathPoint (1, nullptr);
    object.movePathPoint (5, 0.9f, 0.9f, 0.9f, nullptr);
    EXPECT_TRUE (path.isEquivalentTo (before));

    object.movePathPoint (0, 0.7f, 0.8f, 0.9f, nullptr);
    EXPECT_EQ ((float) (double) object.getPathPoint (0)[TreeKeys::posZ], 0.9f);
}

TEST (PathPoints, TheHighestStoredIndexDoesNotOverflow)
{
    auto path = createDefaultSpaceObject ("Path", 3);
    path.appendChild (PathPoints::create (std::numeric_limits<int>::max(), 0.5, 0.5, 0.5), nullptr);
    // One more than the highest int would overflow, so the index stays at the maximum. A point
    // given it repeats an index, and by the rule for equal indices follows the earlier one when
    // appended after it.
    EXPECT_EQ (PathPoints::nextIndex (path), std::numeric_limits<int>::max());
}
