/*
 * Converts points between the drawing plane and canvas pixels, as single points or as transforms,
 * from one shared zoom and offset. fit sets all three values, while zoomBy changes the zoom alone.
 */
#include "canvas/CanvasCamera.h"

#include "canvas/CanvasProjection.h"

juce::Point<float> CanvasCamera::planeToScreen (juce::Point<float> plane) const
{
    return { plane.x * zoom + offsetX, plane.y * zoom + offsetY };
}

juce::Point<float> CanvasCamera::screenToPlane (juce::Point<float> screen) const
{
    // Needs a zoom other than zero.
    return { (screen.x - offsetX) / zoom, (screen.y - offsetY) / zoom };
}

void CanvasCamera::fit (float width, float height, CanvasViewMode view)
{
    if (width <= 0.0f || height <= 0.0f)
        return;

    if (view == CanvasViewMode::Front)
    {
        zoom = 0.95f * juce::jmin (height / CanvasProjection::faceHeight, width / CanvasProjection::frontFaceWidth);
        offsetX = width * 0.5f;
        offsetY = height * 0.5f;
        return;
    }

    // The isometric cube spans 1600 x 1200 plane units centred 200 units above
    // the floor's centre.
    zoom = 0.9f * juce::jmin (height / 1200.0f, width / 1600.0f);
    offsetX = width * 0.5f;
    // Moves the plane origin down so that the cube's middle is centred: a 1600 x 1200 canvas gives
    // zoom 0.9 and offsetY 780.
    offsetY = height * 0.5f + 200.0f * zoom;
}

void CanvasCamera::zoomBy (float factor) { zoom = juce::jlimit (minZoom, maxZoom, zoom * factor); }

juce::AffineTransform CanvasCamera::getTransform() const
{
    // Scaling comes first; the other order would scale the offset too.
    return juce::AffineTransform::scale (zoom).translated (offsetX, offsetY);
}

juce::AffineTransform CanvasCamera::getInverseTransform() const { return getTransform().inverted(); }
