#include "canvas/OutlineRows.h"

#include <algorithm>
#include <cstdlib>

void OutlineRows::build (juce::Rectangle<int> area, const juce::Path& path)
{
    bounds = area;
    size_t numAdded = 0;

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

        // Room for every step of the piece, so that each is a plain store.
        const auto mostSteps = (size_t) ((y2 - y1) / stepSize + (y2 - y1) / 256 + 2);
        if (added.size() < numAdded + mostSteps)
            added.resize (juce::jmax (2 * added.size(), numAdded + mostSteps));
        auto* const addedAt = added.data();

        do
        {
            const auto step = juce::jmin (stepSize, y2 - y1, 256 - (y1 & 255));
            auto x = juce::roundToInt (startX + multiplier * ((y1 + (step >> 1)) - startY));

            if (x < leftLimit)
                x = leftLimit;
            else if (x >= rightLimit)
                x = rightLimit - 1;

            addedAt[numAdded++] = { y1 / scale, { x, direction * step } };
            y1 += step;
        } while (y1 < y2);
    }

    // Grouped by row, each row's crossings in the order added.
    rowStart.assign ((size_t) height + 1, 0);
    const auto* const addedEnd = added.data() + numAdded;
    for (auto* point = added.data(); point != addedEnd; ++point)
        ++rowStart[(size_t) point->row + 1];
    for (size_t y = 0; y < (size_t) height; ++y)
        rowStart[y + 1] += rowStart[y];

    if (crossings.size() < numAdded)
        crossings.resize (numAdded);
    rowCount.assign ((size_t) height, 0);
    for (auto* point = added.data(); point != addedEnd; ++point)
        crossings[(size_t) (rowStart[(size_t) point->row] + rowCount[(size_t) point->row]++)] = point->crossing;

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
        // Most rows are crossed twice; a few, by nearly level pieces, many times.
        if (num == 2)
        {
            if (items[1].x < items[0].x)
                std::swap (items[0], items[1]);
        }
        else
        {
            std::sort (items, itemsEnd, [] (const Crossing& a, const Crossing& b) { return a.x < b.x; });
        }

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
