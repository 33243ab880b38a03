#pragma once

#include <juce_graphics/juce_graphics.h>

// Which picture of the cube the canvas shows. Stored as these ints nowhere but
// in the canvas itself.
enum class CanvasViewMode : int
{
    Isometric = 0,
    Front = 1
};

// Maps the drawing plane to canvas pixels: screen = plane x zoom + offset.
// There is no panning: the camera changes only by fitting and zooming.
class CanvasCamera
{
public:
    static constexpr float minZoom = 0.1f;
    static constexpr float maxZoom = 5.0f;

    juce::Point<float> planeToScreen (juce::Point<float> plane) const;
    juce::Point<float> screenToPlane (juce::Point<float> screen) const;

    // Fits the cube to a canvas of this size: the front face fills 95 % of the
    // limiting side, the isometric cube 90 %. Nothing changes for an empty size.
    void fit (float width, float height, CanvasViewMode view);

    // Scales the zoom within its limits, keeping the plane origin in place.
    void zoomBy (float factor);

    juce::AffineTransform getTransform() const;
    juce::AffineTransform getInverseTransform() const;

    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float zoom = 1.0f;
};
