/*
 * Feeds the same outline to juce::EdgeTable and to OutlineRows and compares the callbacks they
 * make, one by one and in order. Recorder stands in for a renderer and writes each callback down
 * as a Call; byRenderer() and byRows() return the two lists. One test covers outlines of different
 * kinds, the other discs and rings over a range of sizes. Both reuse one OutlineRows, so anything
 * left from an earlier outline would show as a difference.
 */
#include "canvas/OutlineRows.h"

#include <gtest/gtest.h>

#include <vector>

// The canvas's kept pictures are worked out from what filling each outline
// does to each row; those calls must be exactly the software renderer's
// (juce::EdgeTable), or a kept picture would differ from the same shape
// drawn straight onto the canvas.
namespace
{
struct Call
{
    // kind is 0 for a pixel, 1 for a full pixel, 2 for a line and 3 for a full line. A full call
    // gets level 255 but keeps its own kind, so it never equals a partial call with level 255.
    int kind = 0, y = 0, x = 0, width = 0, level = 0;

    bool operator== (const Call& other) const
    {
        return kind == other.kind && y == other.y && x == other.x && width == other.width && level == other.level;
    }
};

struct Recorder
{
    std::vector<Call> calls;
    int y = 0;

    // Only remembers the row for the calls that follow. A row announced without any pixels leaves
    // no trace in the comparison.
    void setEdgeTableYPos (int newY) { y = newY; }
    void handleEdgeTablePixel (int x, int level) { calls.push_back ({ 0, y, x, 1, level }); }
    void handleEdgeTablePixelFull (int x) { calls.push_back ({ 1, y, x, 1, 255 }); }
    void handleEdgeTableLine (int x, int width, int level) { calls.push_back ({ 2, y, x, width, level }); }
    void handleEdgeTableLineFull (int x, int width) { calls.push_back ({ 3, y, x, width, 255 }); }
};

std::vector<Call> byRenderer (juce::Rectangle<int> area, const juce::Path& path)
{
    Recorder recorder;
    const juce::EdgeTable table (area, path, {});
    table.iterate (recorder);
    return recorder.calls;
}

std::vector<Call> byRows (OutlineRows& rows, juce::Rectangle<int> area, const juce::Path& path)
{
    Recorder recorder;
    rows.build (area, path);
    rows.iterate (recorder);
    return recorder.calls;
}

juce::Path ellipse (juce::Rectangle<float> area)
{
    juce::Path p;
    p.addEllipse (area);
    return p;
}

juce::Path ring (juce::Point<float> centre, float radius, float thickness)
{
    juce::Path p;
    p.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre).expanded (0.5f * thickness));
    p.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre).reduced (0.5f * thickness));
    // Even-odd filling makes the inner ellipse a hole; under the non-zero rule both ellipses wind
    // the same way and the ring would be a solid disc. Radius 30 and thickness 2 give ellipses 62
    // and 58 across.
    p.setUsingNonZeroWinding (false);
    return p;
}
} // namespace

TEST (OutlineRows, GivesTheRenderersCallsForEveryKindOfOutline)
{
    juce::Path star;
    star.addStar ({ 40.3f, 41.7f }, 7, 12.0f, 38.0f, 0.3f);

    juce::Path stroked;
    juce::Path line;
    line.startNewSubPath (3.2f, 70.1f);
    line.quadraticTo (40.0f, -10.0f, 77.7f, 60.4f);
    juce::PathStrokeType (2.5f).createStrokedPath (stroked, line);

    // Two overlapping squares wound the same way: a winding of 2 inside both.
    juce::Path overlapping;
    overlapping.addRectangle (10.25f, 10.5f, 40.0f, 30.0f);
    overlapping.addRectangle (30.75f, 20.125f, 40.0f, 30.0f);

    // A copy, so the first path keeps its non-zero rule. Here the overlap, x 30.75 to 50.25 and y
    // 20.125 to 40.5, is crossed twice and becomes a hole.
    juce::Path evenOdd = overlapping;
    evenOdd.setUsingNonZeroWinding (false);

    // Nearly level edges, many crossings on one row.
    juce::Path sliver;
    // The zigzag runs between y = 20.1 and y = 20.9, so its edges all lie inside row 20 before the
    // outline drops to (79, 60) and closes.
    sliver.startNewSubPath (0.0f, 20.0f);
    for (int i = 0; i < 60; ++i)
        sliver.lineTo ((float) i * 1.3f, 20.0f + ((i % 2) != 0 ? 0.9f : 0.1f));
    sliver.lineTo (79.0f, 60.0f);
    sliver.closeSubPath();

    const struct
    {
        const char* name;
        juce::Path path;
        juce::Rectangle<int> area;
    } cases[] = {
        { "a small disc", ellipse ({ 36.3f, 37.9f, 7.4f, 7.4f }), { 0, 0, 80, 80 } },
        { "a large disc, many crossings at its top", ellipse ({ 2.25f, 1.75f, 300.5f, 300.5f }), { 0, 0, 306, 306 } },
        { "a disc cut by the area", ellipse ({ -20.4f, 10.6f, 90.0f, 90.0f }), { 0, 0, 60, 60 } },
        { "an area not at the origin", ellipse ({ 20.4f, 30.6f, 50.0f, 40.0f }), { 15, 25, 70, 50 } },
        { "a ring, even-odd", ring ({ 50.0f, 50.0f }, 30.0f, 2.0f), { 0, 0, 100, 100 } },
        { "a star", star, { 0, 0, 80, 80 } },
        { "a stroked curve", stroked, { 0, 0, 80, 80 } },
        { "overlapping squares, non-zero", overlapping, { 0, 0, 80, 80 } },
        { "overlapping squares, even-odd", evenOdd, { 0, 0, 80, 80 } },
        { "a sliver of nearly level edges", sliver, { 0, 0, 80, 80 } },
        { "an outline outside the area", ellipse ({ 100.0f, 100.0f, 10.0f, 10.0f }), { 0, 0, 50, 50 } },
    };

    // One object reused, as a thread's working space is.
    OutlineRows rows;

    for (const auto& c : cases)
    {
        const auto expected = byRenderer (c.area, c.path);
        const auto actual = byRows (rows, c.area, c.path);
        // Equal counts in a failure message mean that a call differs in its content or order, not
        // that one is missing.
        EXPECT_TRUE (actual == expected) << c.name << ": " << actual.size() << " calls, the renderer's " << expected.size();
    }
}

TEST (OutlineRows, MatchesTheRendererForDiscsOfEveryQuarterPixelSize)
{
    OutlineRows rows;
    int differing = 0;

    // Steps of 7 quarters visit all four fractions in turn: 0.25, 2.0, 3.75, 5.5 and so on up to
    // 299.5.
    for (int quarters = 1; quarters <= 1200; quarters += 7)
    {
        const auto size = (float) quarters * 0.25f;
        // Leaves at least two pixels around the largest disc, whose radius is 0.8 * size. Small
        // rings are still cut: at size 0.25 half is 3, while the ring reaches 4.125 from the
        // centre.
        const auto half = (int) std::ceil (0.8f * size) + 2;
        const juce::Point<float> centre ((float) half, (float) half);
        const juce::Rectangle<int> area (0, 0, 2 * half, 2 * half);

        for (const auto& path :
             { ellipse (juce::Rectangle<float> (1.6f * size, 1.6f * size).withCentre (centre)),
               ellipse (juce::Rectangle<float> (size, size).withCentre (centre)), ring (centre, 0.5f * size + 3.0f, 2.0f) })
        {
            // Narrows the area to the outline plus a pixel on each side, so the area's origin
            // moves with the shape. Both sides must get the same reach, since it decides where the
            // calls are clipped.
            const auto reach = area.getIntersection (path.getBounds().getSmallestIntegerContainer().expanded (1));
            if (byRows (rows, reach, path) != byRenderer (reach, path))
                ++differing;
        }
    }

    EXPECT_EQ (differing, 0);
}
