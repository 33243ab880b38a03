#pragma once

#include "canvas/CanvasCamera.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The part of the canvas that changes only with the camera, the canvas's size
// or the Space's picture: the background colour, the background picture and
// the grid. It is drawn once into an image of its own and copied under every
// frame until one of those changes. Message thread only.
class CanvasStaticLayer
{
public:
    // Everything the layer's look depends on; equal looks draw equal layers.
    struct Look
    {
        int width = 0, height = 0;
        CanvasCamera camera;
        CanvasViewMode view = CanvasViewMode::Front;
        bool grid = true;
        bool hasSpace = false;
        // Which picture is shown: a number its owner gives each new picture (0 for none).
        juce::uint64 picture = 0;
        int fitMode = 0;
        float opacity = 1.0f;

        bool operator== (const Look& other) const noexcept;
        bool operator!= (const Look& other) const noexcept { return !(*this == other); }
    };

    using Painter = std::function<void (juce::Graphics&)>;

    // Copies the layer into `area` of `frame` (an RGB software image of the
    // look's size), drawing the layer again with `paint` first when the look
    // has changed since it was last drawn.
    void copyInto (juce::Image& frame, juce::Rectangle<int> area, const Look& look, const Painter& paint);

    // Forgets the layer, so that the next copy draws it again.
    void invalidate() noexcept { drawn = false; }

private:
    juce::Image layer;
    Look drawnLook;
    bool drawn = false;
};
