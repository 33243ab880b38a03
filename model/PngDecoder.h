#pragma once

#include <juce_graphics/juce_graphics.h>

// Decodes a PNG picture held in memory. A damaged or hostile PNG (cut short,
// a flipped byte, a bad filter value) gives a null image and a reason: every
// error libpng raises is caught inside libpng's own checked reading, so none
// can stop the program. Pictures wider or taller than maxSide, or with more
// than maxPixels pixels, are refused before their pixels are decoded.
class PngDecoder
{
public:
    static bool hasSignature (const void* data, size_t size);

    static juce::Image decode (const void* data, size_t size, int maxSide, juce::int64 maxPixels, juce::String& whyNot);

private:
    PngDecoder() = delete;
};
