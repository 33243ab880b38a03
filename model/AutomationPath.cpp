/*
 * Keeps keyframes in time order and interpolates, thins and stores them. insertKeyframe and
 * keyframesFromTree establish the order that evaluate and findSegment rely on, so any other change
 * to the list must preserve it. simplify compares positions alone and leaves time out of account.
 */
#include "model/AutomationPath.h"

#include "model/TreeKeys.h"

#include <algorithm>
#include <cmath>

void AutomationPath::insertKeyframe (const AutomationKeyframe& keyframe)
{
    // The new keyframe goes before the first one that is not earlier, so among equal times it
    // comes first: adding 2.0 to 1.0, 2.0, 3.0 puts it at index 1.
    auto position =
        std::find_if (keyframes.begin(), keyframes.end(), [&] (const AutomationKeyframe& k) { return k.time >= keyframe.time; });
    keyframes.insert (position, keyframe);
}

void AutomationPath::addKeyframe (double time, float x, float y, float z)
{
    AutomationKeyframe keyframe;
    keyframe.time = time;
    keyframe.x = x;
    keyframe.y = y;
    keyframe.z = z;
    insertKeyframe (keyframe);
}

void AutomationPath::removeKeyframe (int index)
{
    if (index >= 0 && index < getNumKeyframes())
        keyframes.erase (keyframes.begin() + index);
}

void AutomationPath::moveKeyframe (int index, const AutomationKeyframe& keyframe)
{
    if (index < 0 || index >= getNumKeyframes())
        return;

    // Taken out and inserted again instead of overwritten, because a new time may give it another
    // index.
    keyframes.erase (keyframes.begin() + index);
    insertKeyframe (keyframe);
}

AutomationKeyframe AutomationPath::evaluate (double time) const
{
    AutomationKeyframe result;
    result.time = time;

    if (keyframes.empty())
        return result;

    // Up to the first keyframe and from the last one on, that keyframe is returned whole, with its
    // own time instead of the one asked for.
    if (time <= keyframes.front().time)
        return keyframes.front();

    if (time >= keyframes.back().time)
        return keyframes.back();

    // A finite time that gets here lies strictly between the first and last keyframes, so there
    // are at least two and i + 1 exists.
    const auto i = findSegment (time);
    const auto& a = keyframes[(size_t) i];
    const auto& b = keyframes[(size_t) i + 1];
    const auto span = b.time - a.time;
    const auto f = span > 0.0 ? (float) ((time - a.time) / span) : 0.0f;

    // The segment's earlier keyframe decides the curve. With zero handles, as for z, the Bezier
    // eases in and out: from 0 to 1, f = 0.25 gives about 0.156.
    if (a.curveType == (int) KeyframeCurve::Bezier)
    {
        result.x = bezierValue (a.x, b.x, a.outHandleX, b.inHandleX, f);
        result.y = bezierValue (a.y, b.y, a.outHandleY, b.inHandleY, f);
        result.z = bezierValue (a.z, b.z, 0.0f, 0.0f, f);
    }
    else
    {
        result.x = a.x + (b.x - a.x) * f;
        result.y = a.y + (b.y - a.y) * f;
        result.z = a.z + (b.z - a.z) * f;
    }

    return result;
}

double AutomationPath::getStartTime() const { return keyframes.empty() ? 0.0 : keyframes.front().time; }

double AutomationPath::getEndTime() const { return keyframes.empty() ? 0.0 : keyframes.back().time; }

int AutomationPath::findSegment (double time) const
{
    const auto count = getNumKeyframes();

    // With fewer than two keyframes there is no segment; 0 keeps callers in range.
    if (count < 2)
        return 0;

    // The end of a segment belongs to the next one, which skips segments of no length: with times
    // 0, 1, 1, 2, time 1 gives index 2.
    for (int i = 0; i < count - 1; ++i)
        if (keyframes[(size_t) i].time <= time && time < keyframes[(size_t) i + 1].time)
            return i;

    // Reached by a time before the first keyframe as well as by one at or after the last.
    return count - 2;
}

float AutomationPath::bezierValue (float a, float b, float outHandle, float inHandle, float t)
{
    const auto u = 1.0f - t;
    // Handles are offsets from their own end value, not absolute positions.
    return u * u * u * a + 3.0f * u * u * t * (a + outHandle) + 3.0f * u * t * t * (b + inHandle) + t * t * t * b;
}

float AutomationPath::distanceToSegment (const AutomationKeyframe& p, const AutomationKeyframe& a, const AutomationKeyframe& b)
{
    const auto dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const auto lengthSquared = dx * dx + dy * dy + dz * dz;

    auto distanceTo = [&p] (float x, float y, float z)
    { return std::sqrt ((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) + (p.z - z) * (p.z - z)); };

    // Ends that coincide give no direction to project on, and the division below would be by
    // almost zero.
    if (lengthSquared < 1.0e-10f)
        return distanceTo (a.x, a.y, a.z);

    // Clamping measures a point beyond an end to that end: for a segment from x = 0 to x = 2, a
    // point at x = 3 gives 1.5, taken as 1.
    const auto u = juce::jlimit (0.0f, 1.0f, ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / lengthSquared);
    return distanceTo (a.x + u * dx, a.y + u * dy, a.z + u * dz);
}

void AutomationPath::simplify (float epsilon)
{
    if (keyframes.size() < 3)
        return;

    std::vector<AutomationKeyframe> result;
    // simplifySegment adds only keyframes strictly between the two ends, so the ends are added
    // here, around the call.
    result.push_back (keyframes.front());
    simplifySegment (0, getNumKeyframes() - 1, epsilon, result);
    result.push_back (keyframes.back());
    keyframes = std::move (result);
}

// This is the Ramer-Douglas-Peucker method: keep the keyframe farthest from the straight segment,
// then treat both sides the same way. It reads keyframes throughout, so simplify replaces the list
// only afterwards.
void AutomationPath::simplifySegment (int start, int last, float epsilon, std::vector<AutomationKeyframe>& result) const
{
    while (last - start > 1)
    {
        int farthest = -1;
        float largest = -1.0f;

        for (int i = start + 1; i < last; ++i)
        {
            const auto d = distanceToSegment (keyframes[(size_t) i], keyframes[(size_t) start], keyframes[(size_t) last]);

            if (d > largest)
            {
                largest = d;
                farthest = i;
            }
        }

        // Everything between the two ends is close enough to the segment and is dropped.
        if (largest <= epsilon)
            return;

        // The earlier side is finished before the farthest keyframe is added, and the loop then
        // takes the later side, which keeps the result in time order.
        simplifySegment (start, farthest, epsilon, result);
        result.push_back (keyframes[(size_t) farthest]);
        start = farthest;
    }
}

juce::ValueTree AutomationPath::toTree() const
{
    juce::ValueTree tree (TreeKeys::automationPath);

    for (const auto& k : keyframes)
    {
        juce::ValueTree child (TreeKeys::keyframe);
        // The null undo manager leaves these writes out of any undo history.
        child.setProperty (TreeKeys::time, k.time, nullptr);
        child.setProperty (TreeKeys::posX, (double) k.x, nullptr);
        child.setProperty (TreeKeys::posY, (double) k.y, nullptr);
        child.setProperty (TreeKeys::posZ, (double) k.z, nullptr);
        child.setProperty (TreeKeys::curveType, k.curveType, nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

void AutomationPath::fromTree (const juce::ValueTree& tree) { keyframes = keyframesFromTree (tree); }

std::vector<AutomationKeyframe> AutomationPath::keyframesFromTree (const juce::ValueTree& tree)
{
    std::vector<AutomationKeyframe> result;

    for (const auto& child : tree)
    {
        if (!child.hasType (TreeKeys::keyframe))
            continue;

        AutomationKeyframe k;
        // Missing properties get defaults: time 0, the middle value 0.5 for a coordinate, and a
        // linear curve.
        k.time = (double) child.getProperty (TreeKeys::time, 0.0);
        k.x = (float) (double) child.getProperty (TreeKeys::posX, 0.5);
        k.y = (float) (double) child.getProperty (TreeKeys::posY, 0.5);
        k.z = (float) (double) child.getProperty (TreeKeys::posZ, 0.5);
        k.curveType = (int) child.getProperty (TreeKeys::curveType, (int) KeyframeCurve::Linear);

        // A stored keyframe without a usable time cannot be placed on the path.
        if (!std::isfinite (k.time))
            continue;

        result.push_back (k);
    }

    // Kept in time order even when the stored children are not, so that no
    // segment runs backwards; keyframes of equal time keep their stored order.
    std::stable_sort (result.begin(), result.end(),
                      [] (const AutomationKeyframe& a, const AutomationKeyframe& b) { return a.time < b.time; });
    return result;
}
