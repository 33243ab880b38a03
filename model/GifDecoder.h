#pragma once

#include <juce_graphics/juce_graphics.h>

// Decodes the first image of a GIF picture held in memory. JUCE's own GIF
// reader trusts the file: compressed data that ends early makes it read
// before its buffer, a code size above 12 bits or a loop in the code table
// makes it write past its tables. Here every read is checked against the
// bytes there are, the code table can only point backwards, and a picture
// whose data ends before its last pixel is refused as damaged, as a PNG cut
// short is. The picture has the size of its image (as JUCE's reader gives
// it), with transparency when a graphic control block before the image asks
// for it. An image wider or taller than maxSide, or with more than maxPixels
// pixels, is refused before any pixel is made.
class GifDecoder
{
public:
    static bool hasSignature (const void* data, size_t size);

    static juce::Image decode (const void* data, size_t size, int maxSide, juce::int64 maxPixels, juce::String& whyNot);

private:
    GifDecoder() = delete;
};
