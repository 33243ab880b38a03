/*
 * Exercises a path of timed x, y, z keyframes: evaluating it at a time, editing it, thinning it
 * out and storing it as a tree. Two small helpers build the keyframes, and most expected values
 * can be worked out by hand from them. Evaluation relies on keyframes being in time order, so
 * insertion, moving and loading are each checked for keeping that order.
 */
#include "model/AutomationPath.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

namespace
{
// The handles keep their defaults; a test that needs a bent curve sets them on a copy of the
// keyframe afterwards.
AutomationKeyframe keyframe (double time, float x, float y = 0.0f, float z = 0.0f, int curve = (int) KeyframeCurve::Linear)
{
    AutomationKeyframe k;
    k.time = time;
    k.x = x;
    k.y = y;
    k.z = z;
    k.curveType = curve;
    return k;
}

// x rises from 0 to 1, y falls from 1 to 0 and z goes from 0.2 to 0.6, so mixed-up axes would give
// wrong values.
AutomationPath twoKeyframes (int curve)
{
    AutomationPath path;
    path.insertKeyframe (keyframe (0.0, 0.0f, 1.0f, 0.2f, curve));
    path.insertKeyframe (keyframe (10.0, 1.0f, 0.0f, 0.6f, curve));
    return path;
}
} // namespace

TEST (AutomationPath, EvaluatesAtBetweenAndOutsideItsKeyframes)
{
    struct Case
    {
        int curve;
        double time;
        // Differs from the requested time outside the path, where the result carries the time of
        // the nearest end keyframe.
        double expectedTime;
        // For the Bezier row at 2.5 s, f = 0.25 gives x = 3 * 0.75 * 0.0625 + 0.015625 = 0.15625;
        // y is 1 minus that, and z is 0.2 + 0.4 * 0.15625 = 0.2625.
        float x, y, z;
    };

    // The cubic with zero handles at f = 0.25 from 0 to 1 is 0.15625.
    const Case cases[] = {
        { (int) KeyframeCurve::Linear, -1.0, 0.0, 0.0f, 1.0f, 0.2f },  // before the start: the first keyframe whole
        { (int) KeyframeCurve::Linear, 0.0, 0.0, 0.0f, 1.0f, 0.2f },   // on the first keyframe
        { (int) KeyframeCurve::Linear, 2.5, 2.5, 0.25f, 0.75f, 0.3f }, // a quarter of the way
        { (int) KeyframeCurve::Linear, 10.0, 10.0, 1.0f, 0.0f, 0.6f }, // on the last keyframe
        { (int) KeyframeCurve::Linear, 42.0, 10.0, 1.0f, 0.0f, 0.6f }, // after the end: the last keyframe whole
        { (int) KeyframeCurve::Bezier, 2.5, 2.5, 0.15625f, 0.84375f, 0.2f + 0.4f * 0.15625f },
        { (int) KeyframeCurve::Bezier, 5.0, 5.0, 0.5f, 0.5f, 0.4f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("curve " + std::to_string (c.curve) + " at " + std::to_string (c.time));
        const auto path = twoKeyframes (c.curve);
        const auto result = path.evaluate (c.time);
        EXPECT_DOUBLE_EQ (result.time, c.expectedTime);
        EXPECT_NEAR (result.x, c.x, 1.0e-5f);
        EXPECT_NEAR (result.y, c.y, 1.0e-5f);
        EXPECT_NEAR (result.z, c.z, 1.0e-5f);
    }
}

TEST (AutomationPath, HandlesBendABezierSegmentAndAnEmptyPathSitsInTheMiddle)
{
    auto path = twoKeyframes ((int) KeyframeCurve::Bezier);
    // This is a copy, so the changed handle takes effect only once moveKeyframe puts it back. Its
    // time is unchanged and so it stays at index 0.
    auto first = path.getKeyframes()[0];
    first.outHandleX = 1.0f;
    path.moveKeyframe (0, first);

    // With the leaving control point pulled up to 1 the curve runs above the straight cubic.
    EXPECT_NEAR (path.evaluate (2.5).x, AutomationPath::bezierValue (0.0f, 1.0f, 1.0f, 0.0f, 0.25f), 1.0e-6f);
    // Handles are offsets from their keyframe: control points 0, 1, 1, 1 give 1 - 0.75^3 = 0.578
    // at f = 0.25, well above 0.256.
    EXPECT_GT (path.evaluate (2.5).x, 0.15625f + 0.1f);

    // An empty path still answers: it returns the requested time with 0.5 on each axis.
    const auto empty = AutomationPath().evaluate (3.0);
    EXPECT_DOUBLE_EQ (empty.time, 3.0);
    EXPECT_FLOAT_EQ (empty.x, 0.5f);
    EXPECT_FLOAT_EQ (empty.y, 0.5f);
    EXPECT_FLOAT_EQ (empty.z, 0.5f);
}

TEST (AutomationPath, KeepsKeyframesInTimeOrderAndFindsSegments)
{
    AutomationPath path;
    path.addKeyframe (5.0, 0.5f, 0.0f, 0.0f);
    path.addKeyframe (1.0, 0.1f, 0.0f, 0.0f);
    path.insertKeyframe (keyframe (5.0, 0.9f)); // equal time goes before the existing one

    ASSERT_EQ (path.getNumKeyframes(), 3);
    EXPECT_DOUBLE_EQ (path.getKeyframes()[0].time, 1.0);
    EXPECT_FLOAT_EQ (path.getKeyframes()[1].x, 0.9f);
    EXPECT_FLOAT_EQ (path.getKeyframes()[2].x, 0.5f);
    EXPECT_DOUBLE_EQ (path.getStartTime(), 1.0);
    EXPECT_DOUBLE_EQ (path.getEndTime(), 5.0);

    // Moving can change the index: the times 1, 5, 5 become 5, 5, 9, and the moved keyframe ends
    // up last.
    path.moveKeyframe (0, keyframe (9.0, 0.3f));
    EXPECT_DOUBLE_EQ (path.getKeyframes().back().time, 9.0);

    path.removeKeyframe (7); // out of range: nothing
    EXPECT_EQ (path.getNumKeyframes(), 3);

    // Segments: [5, 5), [5, 9); a time past the end falls in the last one.
    EXPECT_EQ (path.findSegment (6.0), 1);
    EXPECT_EQ (path.findSegment (100.0), 1);

    AutomationPath single;
    single.addKeyframe (2.0, 0.7f, 0.0f, 0.0f);
    // With fewer than two keyframes there is no segment, yet the answer is 0. Check the keyframe
    // count before using the index to reach a pair.
    EXPECT_EQ (AutomationPath().findSegment (1.0), 0);
    EXPECT_EQ (single.findSegment (1.0), 0);
    EXPECT_FLOAT_EQ (single.evaluate (9.0).x, 0.7f);
}

TEST (AutomationPath, SimplifyDropsOnlyKeyframesTheLineDoesNotNeed)
{
    AutomationPath straight;
    straight.insertKeyframe (keyframe (0.0, 0.0f, 0.0f));
    straight.insertKeyframe (keyframe (1.0, 0.5f, 0.5f));
    straight.insertKeyframe (keyframe (2.0, 1.0f, 1.0f, 0.0f, (int) KeyframeCurve::Bezier));
    // The middle keyframe lies exactly on the line between its neighbours, so it goes. The ends
    // stay, and the last one keeps its own curve type.
    straight.simplify (0.01f);
    ASSERT_EQ (straight.getNumKeyframes(), 2);
    EXPECT_EQ (straight.getKeyframes()[1].curveType, (int) KeyframeCurve::Bezier);

    AutomationPath bent;
    bent.insertKeyframe (keyframe (0.0, 0.0f, 0.0f));
    bent.insertKeyframe (keyframe (1.0, 0.5f, 0.8f));
    bent.insertKeyframe (keyframe (2.0, 0.6f, 0.8f));
    bent.insertKeyframe (keyframe (3.0, 1.0f, 0.0f));
    // The two middle keyframes lie about 0.8 away from the line between the ends, far beyond 0.05,
    // so all four are needed.
    bent.simplify (0.05f);
    EXPECT_EQ (bent.getNumKeyframes(), 4);
    // A tolerance of 1 exceeds that 0.8, so just the ends are left.
    bent.simplify (1.0f);
    EXPECT_EQ (bent.getNumKeyframes(), 2);
}

TEST (AutomationPath, TreeFormKeepsCurvesLosesHandlesAndReadsStoredDisorderInTimeOrder)
{
    auto path = twoKeyframes ((int) KeyframeCurve::Bezier);
    auto first = path.getKeyframes()[0];
    first.outHandleX = 0.4f;
    path.moveKeyframe (0, first);

    const auto tree = path.toTree();
    ASSERT_TRUE (tree.hasType (TreeKeys::automationPath));
    ASSERT_EQ (tree.getNumChildren(), 2);

    AutomationPath back;
    back.fromTree (tree);
    ASSERT_EQ (back.getNumKeyframes(), 2);
    EXPECT_EQ (back.getKeyframes()[0].curveType, (int) KeyframeCurve::Bezier);
    // The handle was 0.4 before storing; after loading it is back at 0, so a reloaded Bezier
    // segment has its plain shape.
    EXPECT_FLOAT_EQ (back.getKeyframes()[0].outHandleX, 0.0f);
    EXPECT_FLOAT_EQ (back.getKeyframes()[1].z, 0.6f);

    // A stored path whose keyframes are out of time order, with a stray child.
    auto stored = tree.createCopy();
    // The stored order is now 20 s, then 10 s. The change is made on a deep copy, because a
    // ValueTree assigned directly would share its node with the original.
    stored.getChild (0).setProperty (TreeKeys::time, 20.0, nullptr);
    stored.appendChild (juce::ValueTree ("somethingElse"), nullptr);
    back.fromTree (stored);
    // Loading replaces the two keyframes read earlier, and the stray child adds none.
    ASSERT_EQ (back.getNumKeyframes(), 2);
    EXPECT_DOUBLE_EQ (back.getStartTime(), 10.0);
    EXPECT_DOUBLE_EQ (back.getEndTime(), 20.0);
    EXPECT_NEAR (back.evaluate (15.0).x, 0.5f, 1.0e-5f); // from 1 at 10 s to 0 at 20 s
}
