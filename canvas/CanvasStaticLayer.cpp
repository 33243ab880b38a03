/*
 * Keeps one ready-drawn image and copies the wanted part of it into each frame. The stored look
 * and the drawn flag decide whether the painter runs again first; otherwise a call costs only a
 * row-by-row memory copy.
 */
#include "canvas/CanvasStaticLayer.h"

#include <cstring>

// Floats are compared exactly, so the slightest camera move counts as a new look. A field added to
// Look must be compared here too, or changing it would leave the old layer showing.
bool CanvasStaticLayer::Look::operator== (const Look& other) const noexcept
{
    return width == other.width && height == other.height && camera.zoom == other.camera.zoom
           && camera.offsetX == other.camera.offsetX && camera.offsetY == other.camera.offsetY && view == other.view
           && grid == other.grid && hasSpace == other.hasSpace && picture == other.picture && fitMode == other.fitMode
           && opacity == other.opacity;
}

void CanvasStaticLayer::copyInto (juce::Image& frame, juce::Rectangle<int> area, const Look& look, const Painter& paint)
{
    if (look.width <= 0 || look.height <= 0)
        return;

    if (!drawn || look != drawnLook || layer.getWidth() != look.width || layer.getHeight() != look.height
        || layer.getFormat() != frame.getFormat())
    {
        // The image is not cleared, and is reused while size and format hold, so `paint` must
        // cover every pixel.
        if (layer.getWidth() != look.width || layer.getHeight() != look.height || layer.getFormat() != frame.getFormat())
            layer = juce::Image (frame.getFormat(), look.width, look.height, false, juce::SoftwareImageType());

        juce::Graphics g (layer);
        paint (g);
        drawnLook = look;
        drawn = true;
    }

    // Keeps the raw copy inside both images: in 100 by 100 ones, x -5 with width 20 becomes x 0
    // with width 15.
    area = area.getIntersection ({ 0, 0, juce::jmin (look.width, frame.getWidth()), juce::jmin (look.height, frame.getHeight()) });
    if (area.isEmpty())
        return;

    const juce::Image::BitmapData from (layer, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                        juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (frame, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      juce::Image::BitmapData::writeOnly);
    const auto bytes = (size_t) area.getWidth() * (size_t) from.pixelStride;

    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), bytes);
}
