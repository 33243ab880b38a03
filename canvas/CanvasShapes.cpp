#include "canvas/CanvasShapes.h"

#include "canvas/OutlineRows.h"

#include <limits>

namespace
{
using Stretch = CanvasShapes::Stretch;

// What one shape does to a row: the calls the software renderer's solid
// colour filler gets for it, in their order.
struct RowOp
{
    enum Kind
    {
        pixel,     // one pixel, blended at a level
        pixelFull, // one pixel, blended fully
        line       // a run of pixels at one level
    };

    Kind kind = pixel;
    int x = 0, end = 0, level = 0;
};

// Collects what an outline does to one row into room for one call per pixel
// of the row (calls never overlap), so that adding one is a plain store.
struct RowOpCollector
{
    RowOp* ops = nullptr;
    size_t count = 0;

    void setEdgeTableYPos (int) noexcept {}
    void handleEdgeTablePixel (int x, int level) noexcept { ops[count++] = { RowOp::pixel, x, x + 1, level }; }
    void handleEdgeTablePixelFull (int x) noexcept { ops[count++] = { RowOp::pixelFull, x, x + 1, 255 }; }
    void handleEdgeTableLine (int x, int width, int level) noexcept { ops[count++] = { RowOp::line, x, x + width, level }; }
    void handleEdgeTableLineFull (int x, int width) noexcept { ops[count++] = { RowOp::line, x, x + width, 255 }; }
};

// Working space of one thread: pictures are worked out on several at once.
struct Scratch
{
    std::vector<RowOp> ops;
    std::vector<CanvasShapes::Stretch> current, next;
    // One per shape, each over the rows and columns its outline reaches.
    std::vector<OutlineRows> outlines;
    std::vector<bool> drawn;
};

// The colour a pixel of `before` becomes, as the solid colour filler blends `source` over it.
juce::PixelARGB apply (const RowOp& op, juce::PixelARGB source, juce::PixelARGB before)
{
    switch (op.kind)
    {
        case RowOp::pixel:
            before.blend (source, (juce::uint32) op.level);
            return before;
        case RowOp::pixelFull:
            before.blend (source);
            return before;
        case RowOp::line:
        default:
        {
            auto p = source;
            p.multiplyAlpha (op.level);
            if (p.getAlpha() >= 0xff)
                return p;
            before.blend (p);
            return before;
        }
    }
}

inline void append (std::vector<Stretch>& row, int x, int end, juce::PixelARGB colour)
{
    if (x >= end || colour.getNativeARGB() == 0)
        return;

    if (!row.empty() && row.back().end == x && row.back().colour.getNativeARGB() == colour.getNativeARGB())
        row.back().end = end;
    else
        row.push_back ({ x, end, colour });
}
} // namespace

void CanvasShapes::fillPath (const juce::Path& path)
{
    if (!path.isEmpty())
        shapes.push_back ({ path, colour.getPixelARGB() });
}

void CanvasShapes::strokePath (const juce::Path& path, const juce::PathStrokeType& stroke)
{
    // A picture is drawn at one screen pixel per pixel.
    juce::Path outline;
    stroke.createStrokedPath (outline, path, {}, 1.0f);
    fillPath (outline);
}

void CanvasShapes::fillEllipse (juce::Rectangle<float> area)
{
    juce::Path p;
    p.addEllipse (area);
    fillPath (p);
}

void CanvasShapes::drawEllipse (juce::Rectangle<float> area, float lineThickness)
{
    juce::Path p;

    // A circle's ring is the ground between two circles, as the renderer draws it.
    if (area.getWidth() == area.getHeight())
    {
        p.addEllipse (area.expanded (lineThickness * 0.5f));
        p.addEllipse (area.reduced (lineThickness * 0.5f));
        p.setUsingNonZeroWinding (false);
        fillPath (p);
    }
    else
    {
        p.addEllipse (area);
        strokePath (p, juce::PathStrokeType (lineThickness));
    }
}

size_t CanvasShapes::estimateBytes() const noexcept
{
    constexpr size_t bytesPerRow = 48;
    size_t rows = 0;
    for (const auto& shape : shapes)
        rows += (size_t) shape.outline.getBounds().getHeight() + 2;
    return rows * bytesPerRow;
}

void CanvasShapes::compose (int width, int height, const std::function<void (int, const std::vector<Stretch>&)>& row) const
{
    if (width <= 0 || height <= 0)
        return;

    const juce::Rectangle<int> area (0, 0, width, height);
    thread_local Scratch scratch;
    auto& outlines = scratch.outlines;
    auto& drawn = scratch.drawn;
    if (outlines.size() < shapes.size())
        outlines.resize (shapes.size());
    drawn.assign (shapes.size(), false);

    for (size_t i = 0; i < shapes.size(); ++i)
    {
        const auto& outline = shapes[i].outline;
        // Only the rows and columns the outline reaches, and a pixel around them: the calls are the same.
        const auto reach = area.getIntersection (outline.getBounds().getSmallestIntegerContainer().expanded (1));
        if (reach.isEmpty())
            continue;

        outlines[i].build (reach, outline);
        drawn[i] = true;
    }

    auto& ops = scratch.ops;
    if (ops.size() < (size_t) width + 1)
        ops.resize ((size_t) width + 1);
    auto& current = scratch.current;
    auto& next = scratch.next;

    for (int y = 0; y < height; ++y)
    {
        current.clear();

        // Each shape's calls come in order along the row; the row so far is
        // walked beside them, so that a stretch of one colour is blended once.
        for (size_t shape = 0; shape < shapes.size(); ++shape)
        {
            if (!drawn[shape] || y < outlines[shape].getBounds().getY() || y >= outlines[shape].getBounds().getBottom())
                continue;

            RowOpCollector collector{ ops.data() };
            outlines[shape].iterateRow (y, collector);
            if (collector.count == 0)
                continue;

            const size_t first = 0, last = collector.count;
            const auto source = shapes[(size_t) shape].colour;

            // Over a transparent row the calls give the stretches straight away.
            if (current.empty())
            {
                for (auto o = first; o < last; ++o)
                    append (current, ops[o].x, ops[o].end, apply (ops[o], source, juce::PixelARGB (0, 0, 0, 0)));
                continue;
            }

            next.clear();
            size_t k = 0;
            // The part of the row so far from `from` to `to`, unchanged.
            const auto copy = [&] (int from, int to)
            {
                while (k < current.size() && current[k].end <= from)
                    ++k;
                for (auto j = k; j < current.size() && current[j].x < to; ++j)
                    append (next, juce::jmax (from, current[j].x), juce::jmin (to, current[j].end), current[j].colour);
            };

            auto done = std::numeric_limits<int>::min();

            for (auto o = first; o < last; ++o)
            {
                const auto& op = ops[o];
                copy (done, op.x);

                // The pieces of the row under the call: stretches, and the transparent gaps between them.
                while (k < current.size() && current[k].end <= op.x)
                    ++k;
                auto at = op.x;
                for (auto j = k; at < op.end; ++j)
                {
                    if (j < current.size() && current[j].x <= at)
                    {
                        const auto to = juce::jmin (op.end, current[j].end);
                        append (next, at, to, apply (op, source, current[j].colour));
                        at = to;
                    }
                    else
                    {
                        const auto to = j < current.size() ? juce::jmin (op.end, current[j].x) : op.end;
                        append (next, at, to, apply (op, source, juce::PixelARGB (0, 0, 0, 0)));
                        at = to;
                        --j;
                    }
                }

                done = op.end;
            }

            copy (done, std::numeric_limits<int>::max());
            std::swap (current, next);
        }

        if (!current.empty())
            row (y, current);
    }
}
