/*
 * Draws Paths and finds what a press on them hits, with points taken in the order of
 * PathPoints::inOrder, so a point index means the same in both. Drawing works in screen pixels and
 * in layers: line, points, name, follower markers. Given a sprite cache, the line, the unselected
 * dots and the name go through it, while rings and markers are drawn directly after a flush.
 * Hit-testing works on the projected plane instead, before the camera is applied.
 */
#include "canvas/CanvasPathRenderer.h"

#include "canvas/CanvasRenderer.h"
#include "canvas/CanvasSpriteCache.h"
#include "model/PathPoints.h"
#include "model/SelectionManager.h"
#include "model/ShownName.h"
#include "model/TreeKeys.h"

#include <cmath>

std::vector<CanvasRenderer::Position> CanvasPathRenderer::pointsOf (const juce::ValueTree& path)
{
    std::vector<CanvasRenderer::Position> points;
    for (const auto& point : PathPoints::inOrder (path))
        points.push_back ({ (float) (double) point[TreeKeys::posX], (float) (double) point[TreeKeys::posY],
                            (float) (double) point[TreeKeys::posZ] });
    return points;
}

// Half the box's width is taken off x to centre it on the point. The casts drop the fraction: a
// first point at (100.7, 50.2) gives (70, 30). areaOf and drawPath both use this, so the area
// matches where the name lands.
juce::Point<float> CanvasPathRenderer::nameTopLeft (juce::Point<float> firstPoint)
{
    return { (float) (int) (firstPoint.x - 30.0f), (float) (int) (firstPoint.y - 20.0f) };
}

juce::Rectangle<int> CanvasPathRenderer::areaOf (const juce::Array<juce::Point<float>>& points)
{
    if (points.isEmpty())
        return {};

    const auto bounds = juce::Rectangle<float>::findAreaContainingPoints (points.begin(), points.size());

    // The line's mitred corners reach three widths past a point, less than the rings do.
    const auto name = nameTopLeft (points[0]).toInt();
    // The 64 x 20 box is the name's 60 x 16 with 2 pixels spare on each side. It is counted even
    // for a Path without a name.
    return bounds.getSmallestIntegerContainer().expanded (pointReach).getUnion ({ name.x - 2, name.y - 2, 64, 20 });
}

void CanvasPathRenderer::drawPath (juce::Graphics& g, const juce::ValueTree& path, juce::Colour colour, bool selected,
                                   int selectedPoint, const juce::Array<juce::Point<float>>& screen,
                                   const std::vector<float>& followerPhases, CanvasSpriteCache* sprites)
{
    const auto n = screen.size();

    if (n >= 2)
    {
        const auto lineColour = colour.withAlpha (selected ? 0.7f : 0.4f);
        const auto width = selected ? 2.5f : 2.0f;
        // Drawn from the first point, wherever that is put.
        const auto strokeLine = [&] (auto& target, juce::Point<float> start)
        {
            juce::Path line;
            line.startNewSubPath (start);
            // Works from offsets to the first point, so the same shape can be painted at whatever
            // start the cache asks for.
            for (int i = 1; i < n; ++i)
                line.lineTo (start + (screen[i] - screen[0]));

            target.setColour (lineColour);
            target.strokePath (line, juce::PathStrokeType (width));
        };

        if (sprites == nullptr)
        {
            strokeLine (g, screen[0]);
        }
        else
        {
            // The line's shape, to a quarter pixel, and the area it covers with
            // room for its mitred corners.
            juce::uint64 shape = 14695981039346656037ull;
            // The bounds begin at zero because the first point's own offset is zero.
            float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
            for (int i = 1; i < n; ++i)
            {
                const auto offset = screen[i] - screen[0];
                // The offsets are mixed in one after another, so their order counts as well as
                // their values. Going through 32 bits keeps a negative value from filling the
                // upper half with ones.
                for (const auto quarters :
                     { CanvasSpriteCache::quarterPixels (offset.x), CanvasSpriteCache::quarterPixels (offset.y) })
                    shape = (shape ^ (juce::uint64) (juce::uint32) quarters) * 1099511628211ull;
                left = juce::jmin (left, offset.x);
                right = juce::jmax (right, offset.x);
                top = juce::jmin (top, offset.y);
                bottom = juce::jmax (bottom, offset.y);
            }

            // Gives 10 pixels for the selected width of 2.5 and 8 for the width of 2.
            const auto reach = (int) std::ceil (3.0f * width) + 2;
            const auto extent = juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom)
                                    .getSmallestIntegerContainer()
                                    .expanded (reach);
            // The key has to carry all that changes the line's look, or a stale sprite would be
            // shown. The selected flag stands for the width, and the position stays out so that a
            // moved line can reuse its sprite.
            sprites->draw (g, { CanvasSpriteCache::pathLineSprite, lineColour.getARGB(), n, selected ? 1 : 0, 0, {}, shape },
                           screen[0], extent, strokeLine);
        }
    }

    for (int i = 0; i < n; ++i)
    {
        const auto p = screen[i];

        if (!selected)
        {
            const auto dotColour = colour.withAlpha (0.9f);
            const auto paintDot = [dotColour] (auto& target, juce::Point<float> at)
            {
                target.setColour (dotColour);
                target.fillEllipse (CanvasRenderer::circle (at, 4.0f));
            };

            // Unselected dots share one size, so the colour alone tells their sprites apart.
            if (sprites != nullptr)
                sprites->draw (g, { CanvasSpriteCache::pointSprite, dotColour.getARGB() }, p,
                               CanvasSpriteCache::squareAround (4.0f), paintDot);
            else
                paintDot (g, p);
        }
        else if (i == selectedPoint)
        {
            // The ring is drawn straight to the context, so waiting sprites such as the line have
            // to land first or they would cover it.
            if (sprites != nullptr)
                sprites->flush();
            g.setColour (pointRingColour.withAlpha (0.9f));
            g.drawEllipse (CanvasRenderer::circle (p, 11.0f), 2.0f);
            g.setColour (colour);
            g.fillEllipse (CanvasRenderer::circle (p, 8.0f));
        }
        else
        {
            if (sprites != nullptr)
                sprites->flush();
            g.setColour (pointRingColour.withAlpha (0.3f));
            g.drawEllipse (CanvasRenderer::circle (p, 7.0f), 1.5f);
            g.setColour (colour.withAlpha (0.7f));
            g.fillEllipse (CanvasRenderer::circle (p, 5.0f));
        }
    }

    const auto name = ShownName::of (path[TreeKeys::name].toString());
    // Without points there is no place to hang the name.
    if (n >= 1 && name.isNotEmpty())
    {
        // Above the first point, in a box placed at whole pixels.
        const auto labelColour = colour.withAlpha (0.8f);
        const auto topLeft = nameTopLeft (screen[0]);
        const auto paintLabel = [&] (juce::Graphics& target, juce::Point<float> at)
        {
            target.setColour (labelColour);
            target.setFont (juce::Font (11.0f));
            target.drawText (name, juce::Rectangle<float> (at.x, at.y, 60.0f, 16.0f), juce::Justification::centred, true);
        };

        // The text is part of the key, so a renamed Path gets a new sprite.
        if (sprites != nullptr)
            sprites->draw (g, { CanvasSpriteCache::pathNameSprite, labelColour.getARGB(), 0, 0, 0, name }, topLeft,
                           { -2, -2, 64, 20 }, paintLabel);
        else
            paintLabel (g, topLeft);
    }

    // Markers need a segment to lie on; with fewer than two points the index n - 2 below would be
    // negative.
    if (n < 2 || followerPhases.empty())
        return;

    if (sprites != nullptr)
        sprites->flush();

    for (const auto phase : followerPhases)
    {
        // NaN would pass through the limits below, and converting it to int is undefined.
        if (!std::isfinite (phase))
            continue;

        // The phase is shared out by segment count, not by length. With 5 points a phase of 0.6
        // gives f = 2.4, so k = 2 and t = 0.4: the marker is 40 percent of the way from the third
        // point to the fourth.
        const auto f = juce::jlimit (0.0f, 1.0f, phase) * (float) (n - 1);
        // At phase 1, f equals n - 1; the cap keeps k on the last segment with t = 1, so k + 1
        // stays in range.
        const auto k = juce::jmin ((int) f, n - 2);
        const auto t = f - (float) k;
        const auto marker = screen[k] + (screen[k + 1] - screen[k]) * t;

        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.fillEllipse (CanvasRenderer::circle (marker, 5.0f));
    }
}

// Selected Paths' points get a pass of their own, so they can be grabbed even where another Path
// lies across them. Within a pass the first hit in tree order wins.
CanvasPathRenderer::PathHit CanvasPathRenderer::hitTestPaths (juce::Point<float> plane, const CanvasCamera&,
                                                              const juce::ValueTree& objects, CanvasViewMode view,
                                                              const SelectionManager& selection)
{
    const auto planePoints = [view] (const juce::ValueTree& path)
    {
        juce::Array<juce::Point<float>> result;
        for (const auto& point : PathPoints::inOrder (path))
            result.add (CanvasRenderer::project ({ (float) (double) point[TreeKeys::posX], (float) (double) point[TreeKeys::posY],
                                                   (float) (double) point[TreeKeys::posZ] },
                                                 view));
        return result;
    };

    // The squares of 10 and 8 plane units, compared with squared distances to avoid roots. A
    // distance of exactly 10 or 8 is a miss.
    constexpr float pointRadiusSquared = 100.0f;
    constexpr float lineDistanceSquared = 64.0f;

    for (const auto& child : objects)
    {
        if (!child.hasType (TreeKeys::spaceObject) || !CanvasRenderer::isPath (child))
            continue;

        const auto uuid = child[TreeKeys::uuid].toString();
        if (!selection.isSelected (uuid))
            continue;

        const auto points = planePoints (child);
        for (int i = 0; i < points.size(); ++i)
            if (CanvasRenderer::distanceSquared (plane, points[i]) < pointRadiusSquared)
                return { uuid, i };
    }

    for (const auto& child : objects)
    {
        if (!child.hasType (TreeKeys::spaceObject) || !CanvasRenderer::isPath (child))
            continue;

        const auto uuid = child[TreeKeys::uuid].toString();
        const auto points = planePoints (child);

        // The first pass has already tried a selected Path's points. A hit on an unselected Path's
        // point reports -1, so it counts as a hit on the whole Path.
        if (!selection.isSelected (uuid))
            for (const auto& point : points)
                if (CanvasRenderer::distanceSquared (plane, point) < pointRadiusSquared)
                    return { uuid, -1 };

        for (int i = 0; i + 1 < points.size(); ++i)
        {
            const auto a = points[i];
            const auto ab = points[i + 1] - a;
            const auto lengthSquared = ab.x * ab.x + ab.y * ab.y;
            // Finds the nearest place on the segment. From (0, 0) to (100, 0) with the press at
            // (30, 5), t is 0.3 and the squared distance 25, a hit. Two points in the same place
            // would divide by zero, so t is 0 and the first one is tested.
            auto t = lengthSquared > 0.0001f ? ((plane - a).x * ab.x + (plane - a).y * ab.y) / lengthSquared : 0.0f;
            // Without the limit, the line would be hit on its extension beyond either end.
            t = juce::jlimit (0.0f, 1.0f, t);

            if (CanvasRenderer::distanceSquared (plane, a + ab * t) < lineDistanceSquared)
                return { uuid, -1 };
        }
    }

    return {};
}
