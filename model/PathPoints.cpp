/*
 * Reads and extends the points among a path's children, skipping children of other types. A
 * point's place comes from its stored index, not from where it sits in the tree: inOrder sorts by
 * that index, and append draws the next one from nextIndex.
 */
#include "model/PathPoints.h"

#include "model/TreeKeys.h"

#include <algorithm>
#include <limits>
#include <vector>

juce::Array<juce::ValueTree> PathPoints::inOrder (const juce::ValueTree& path)
{
    std::vector<juce::ValueTree> points;

    for (const auto& child : path)
        if (child.hasType (TreeKeys::pathPoint))
            points.push_back (child);

    // Stability keeps points with equal indices in child order; a missing index reads as 0.
    std::stable_sort (points.begin(), points.end(),
                      [] (const juce::ValueTree& a, const juce::ValueTree& b)
                      { return (int) a[TreeKeys::pathPointIndex] < (int) b[TreeKeys::pathPointIndex]; });

    juce::Array<juce::ValueTree> result;
    result.ensureStorageAllocated ((int) points.size());

    for (auto& point : points)
        result.add (point);

    return result;
}

int PathPoints::nextIndex (const juce::ValueTree& path)
{
    // Starting at 0 makes an empty path begin there and ignores negative indices. Gaps are not
    // filled: 0 and 7 give 8.
    int next = 0;

    for (const auto& child : path)
        if (child.hasType (TreeKeys::pathPoint))
        {
            // A stored index at the top of the int range must not overflow.
            const auto above = (juce::int64) (int) child[TreeKeys::pathPointIndex] + 1;
            next = (int) std::max<juce::int64> (next, std::min<juce::int64> (above, std::numeric_limits<int>::max()));
        }

    return next;
}

int PathPoints::count (const juce::ValueTree& path)
{
    int n = 0;

    for (const auto& child : path)
        if (child.hasType (TreeKeys::pathPoint))
            ++n;

    return n;
}

juce::ValueTree PathPoints::getByChildOrder (const juce::ValueTree& path, int n)
{
    if (n < 0)
        return {};

    // The countdown runs only on points: with children point, other, point, n = 1 returns the
    // third child. This is tree order, which may differ from inOrder.
    for (const auto& child : path)
        if (child.hasType (TreeKeys::pathPoint) && n-- == 0)
            return child;

    return {};
}

juce::ValueTree PathPoints::create (int index, double x, double y, double z)
{
    juce::ValueTree point (TreeKeys::pathPoint);
    // No undo is needed while the point is detached; append records its insertion whole.
    point.setProperty (TreeKeys::pathPointIndex, index, nullptr);
    point.setProperty (TreeKeys::posX, x, nullptr);
    point.setProperty (TreeKeys::posY, y, nullptr);
    point.setProperty (TreeKeys::posZ, z, nullptr);
    return point;
}

juce::ValueTree PathPoints::append (juce::ValueTree& path, double x, double y, double z, juce::UndoManager* undoManager)
{
    auto point = create (nextIndex (path), x, y, z);
    path.appendChild (point, undoManager);
    return point;
}
