#pragma once

#include <juce_graphics/juce_graphics.h>

// Decodes a PNG picture held in memory, over libpng. A damaged or hostile
// PNG (cut short, a flipped byte, a bad filter value) gives a null image and
// a reason: each reading step sets the point libpng's errors jump back to,
// and nothing that needs destroying lives in the frames they jump over, so
// no error can stop the program. Pictures wider or taller than maxSide, or
// with more than maxPixels pixels, are refused before their pixels are read.
class PngDecoder
{
public:
    static bool hasSignature (const void* data, size_t size);

    static juce::Image decode (const void* data, size_t size, int maxSide, juce::int64 maxPixels, juce::String& whyNot);

private:
    PngDecoder() = delete;
};
