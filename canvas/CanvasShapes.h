#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Shapes filled one after another, each in one colour: what the canvas's kept
// pictures of bodies, halos, path lines and points are made of. It takes the
// calls a painter makes on a juce::Graphics (setColour, fillEllipse,
// drawEllipse, strokePath, fillPath), so one painter draws either onto the
// canvas or into a kept picture. The picture is worked out row by row as
// stretches of one colour, from the shapes' outlines: it costs what the
// outlines cost, not what the shapes cover, and its pixels are those the
// software renderer gives when it fills the same shapes, in the same order,
// into a transparent ARGB image of the picture's size.
class CanvasShapes
{
public:
    void setColour (juce::Colour newColour) noexcept { colour = newColour; }

    void fillPath (const juce::Path& path);
    void strokePath (const juce::Path& path, const juce::PathStrokeType& stroke);
    void fillEllipse (juce::Rectangle<float> area);
    void fillEllipse (float x, float y, float width, float height) { fillEllipse ({ x, y, width, height }); }
    void drawEllipse (juce::Rectangle<float> area, float lineThickness);
    void drawEllipse (float x, float y, float width, float height, float lineThickness)
    {
        drawEllipse ({ x, y, width, height }, lineThickness);
    }

    // About how many bytes a kept picture of the shapes takes: a few pixels
    // and runs for each row of each shape.
    size_t estimateBytes() const noexcept;

    // A stretch of one premultiplied colour on a row, from x up to end.
    struct Stretch
    {
        int x = 0, end = 0;
        juce::PixelARGB colour;
    };

    // The picture of the shapes within (0, 0, width, height): `row (y,
    // stretches)` is called for each row that is not wholly transparent, top
    // to bottom, with its coloured stretches from left to right (no two
    // neighbours of one colour; transparent pixels left out).
    void compose (int width, int height, const std::function<void (int, const std::vector<Stretch>&)>& row) const;

private:
    struct Shape
    {
        juce::Path outline;
        juce::PixelARGB colour;
    };

    std::vector<Shape> shapes;
    juce::Colour colour;
};
