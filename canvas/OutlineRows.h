#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What filling an outline does to each row of an area, worked out as the
// software renderer's edge table works it out (the same crossings, levels and
// calls), but with each row's crossings kept apart: a tall outline whose top
// and bottom rows are crossed many times (a large circle) costs what its
// crossings cost, where a table of equal rows would be copied whole each time
// one row outgrows them. One object is used by one thread at a time and keeps
// its memory for the next outline.
class OutlineRows
{
public:
    // Works out the rows of `path` (its own winding rule, no transform) within `area`.
    void build (juce::Rectangle<int> area, const juce::Path& path);

    // Calls `callback` as juce::EdgeTable (area, path, {}).iterate (callback)
    // would: setEdgeTableYPos for each row drawn, then the row's pixel and
    // line calls from left to right.
    template <typename Callback>
    void iterate (Callback& callback) const
    {
        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
            iterateRow (y, callback);
    }

    // The calls of one row (of the area given to build()), as iterate() makes them.
    template <typename Callback>
    void iterateRow (int y, Callback& callback) const
    {
        const auto index = (size_t) (y - bounds.getY());
        const auto* line = crossings.data() + rowStart[index];
        auto numPoints = rowCount[index];

        if (--numPoints <= 0)
            return;

        auto x = line->x;
        int levelAccumulator = 0;
        callback.setEdgeTableYPos (y);

        while (--numPoints >= 0)
        {
            const auto level = line->level;
            ++line;
            const auto endX = line->x;
            const auto endOfRun = endX / scale;

            if (endOfRun == x / scale)
            {
                // Within one pixel: kept for the next one.
                levelAccumulator += (endX - x) * level;
            }
            else
            {
                levelAccumulator += (0x100 - (x & 0xff)) * level;
                levelAccumulator /= scale;
                x /= scale;

                if (levelAccumulator > 0)
                {
                    if (levelAccumulator >= 255)
                        callback.handleEdgeTablePixelFull (x);
                    else
                        callback.handleEdgeTablePixel (x, levelAccumulator);
                }

                if (level > 0)
                {
                    const auto numPix = endOfRun - ++x;
                    if (numPix > 0)
                        callback.handleEdgeTableLine (x, numPix, level);
                }

                levelAccumulator = (endX & 0xff) * level;
            }

            x = endX;
        }

        levelAccumulator /= scale;

        if (levelAccumulator > 0)
        {
            x /= scale;
            if (levelAccumulator >= 255)
                callback.handleEdgeTablePixelFull (x);
            else
                callback.handleEdgeTablePixel (x, levelAccumulator);
        }
    }

    // The area given to the last build().
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }

private:
    static constexpr int scale = 256;

    // Where the outline crosses a row, in 256ths of a pixel, with the change
    // of winding there; after sorting, the level from there on.
    struct Crossing
    {
        int x = 0, level = 0;
    };

    struct RowCrossing
    {
        int row = 0;
        Crossing crossing;
    };

    juce::Rectangle<int> bounds;
    std::vector<RowCrossing> added;
    std::vector<Crossing> crossings;
    std::vector<int> rowStart, rowCount;
};
