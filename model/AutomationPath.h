#pragma once

#include "model/ModelTypes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// One point of an automation path: a position in the unit cube at a time, and
// the shape of the segment that leaves it.
struct AutomationKeyframe
{
    double time = 0.0;
    float x = 0.5f, y = 0.5f, z = 0.5f;
    // A KeyframeCurve value: Bezier for a cubic segment, anything else linear.
    int curveType = (int) KeyframeCurve::Linear;
    float outHandleX = 0.0f, outHandleY = 0.0f;
    float inHandleX = 0.0f, inHandleY = 0.0f;
};

// A position changing over time, given by keyframes in ascending time order
// with linear or cubic Bezier segments between them. Its tree form is an
// `automationPath` node with one `keyframe` child per keyframe (the Bezier
// handles are not stored). Message thread only.
class AutomationPath
{
public:
    AutomationPath() = default;

    // Inserted before the first keyframe whose time is not below its own.
    void insertKeyframe (const AutomationKeyframe& keyframe);
    void addKeyframe (double time, float x, float y, float z);
    void removeKeyframe (int index);
    // Replaces the keyframe at the index and puts the new one in time order.
    void moveKeyframe (int index, const AutomationKeyframe& keyframe);
    void clear() { keyframes.clear(); }

    const std::vector<AutomationKeyframe>& getKeyframes() const noexcept { return keyframes; }
    int getNumKeyframes() const noexcept { return (int) keyframes.size(); }

    // The position at a time: the first keyframe before the start, the last
    // after the end, (0.5, 0.5, 0.5) when empty. The result carries the time
    // asked for, except when it is a first or last keyframe returned whole.
    AutomationKeyframe evaluate (double time) const;

    double getStartTime() const;
    double getEndTime() const;

    // The segment the time falls in: the first i with time(i) <= t < time(i + 1);
    // the last segment when there is none, and 0 with fewer than two keyframes.
    int findSegment (double time) const;

    // Drops the keyframes that lie within epsilon of the line between the ones
    // kept around them (a Ramer-Douglas-Peucker reduction of the positions).
    void simplify (float epsilon);

    juce::ValueTree toTree() const;
    // Takes the tree's keyframes; keyframes stored out of time order are put
    // in order, so evaluation never sees a segment running backwards.
    void fromTree (const juce::ValueTree& tree);
    static std::vector<AutomationKeyframe> keyframesFromTree (const juce::ValueTree& tree);

    static float bezierValue (float a, float b, float outHandle, float inHandle, float t);
    static float distanceToSegment (const AutomationKeyframe& point, const AutomationKeyframe& segmentStart,
                                    const AutomationKeyframe& segmentEnd);

private:
    void simplifySegment (int start, int last, float epsilon, std::vector<AutomationKeyframe>& result) const;

    std::vector<AutomationKeyframe> keyframes;
};
