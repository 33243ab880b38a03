#include "canvas/OutlineRows.h"

#include <algorithm>
#include <cstdlib>

void OutlineRows::build (juce::Rectangle<int> area, const juce::Path& path)
{
    bounds = area;
    added.clear();

    const auto height = juce::jmax (0, bounds.getHeight());
    const auto leftLimit = scale * bounds.getX();
    const auto topLimit = scale * bounds.getY();
    const auto rightLimit = scale * bounds.getRight();
    const auto heightLimit = scale * height;

    // The outline's straight pieces, each split where it crosses a row and,
    // where it runs nearly level, into shorter steps, as the renderer splits them.
    juce::PathFlatteningIterator iter (path, {});

    while (iter.next())
    {
        auto y1 = juce::roundToInt (iter.y1 * 256.0f);
        auto y2 = juce::roundToInt (iter.y2 * 256.0f);

        if (y1 == y2)
            continue;

        y1 -= topLimit;
        y2 -= topLimit;

        const auto startY = y1;
        int direction = -1;

        if (y1 > y2)
        {
            std::swap (y1, y2);
            direction = 1;
        }

        y1 = juce::jmax (y1, 0);
        y2 = juce::jmin (y2, heightLimit);

        if (y1 >= y2)
            continue;

        const double startX = 256.0f * iter.x1;
        const double multiplier = (iter.x2 - iter.x1) / (iter.y2 - iter.y1);
        const auto stepSize = juce::jlimit (1, 256, 256 / (1 + (int) std::abs (multiplier)));

        do
        {
            const auto step = juce::jmin (stepSize, y2 - y1, 256 - (y1 & 255));
            auto x = juce::roundToInt (startX + multiplier * ((y1 + (step >> 1)) - startY));

            if (x < leftLimit)
                x = leftLimit;
            else if (x >= rightLimit)
                x = rightLimit - 1;

            added.push_back ({ y1 / scale, { x, direction * step } });
            y1 += step;
        } while (y1 < y2);
    }

    // Grouped by row, each row's crossings in the order added.
    rowStart.assign ((size_t) height + 1, 0);
    for (const auto& point : added)
        ++rowStart[(size_t) point.row + 1];
    for (size_t y = 0; y < (size_t) height; ++y)
        rowStart[y + 1] += rowStart[y];

    crossings.resize (added.size());
    rowCount.assign ((size_t) height, 0);
    for (const auto& point : added)
        crossings[(size_t) (rowStart[(size_t) point.row] + rowCount[(size_t) point.row]++)] = point.crossing;

    // From changes of winding to levels, row by row: crossings at one place
    // merged, the winding rule applied, the last level 0.
    const auto nonZero = path.isUsingNonZeroWinding();

    for (size_t y = 0; y < (size_t) height; ++y)
    {
        const auto num = rowCount[y];
        if (num <= 0)
            continue;

        auto* items = crossings.data() + rowStart[y];
        auto* const itemsEnd = items + num;
        std::sort (items, itemsEnd, [] (const Crossing& a, const Crossing& b) { return a.x < b.x; });

        auto* src = items;
        auto* dest = items;
        int level = 0;

        while (src < itemsEnd)
        {
            level += src->level;
            const auto x = src->x;
            ++src;

            while (src < itemsEnd && src->x == x)
                level += (src++)->level;

            auto corrected = std::abs (level);

            if (corrected / scale)
            {
                if (nonZero)
                {
                    corrected = 255;
                }
                else
                {
                    corrected &= 511;
                    if (corrected / scale)
                        corrected = 511 - corrected;
                }
            }

            *dest++ = { x, corrected };
        }

        rowCount[y] = (int) (dest - items);
        (dest - 1)->level = 0;
    }
}
