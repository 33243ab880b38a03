#pragma once

#include <juce_graphics/juce_graphics.h>

// Reads a picture named by outside input (a Space's background, from a
// session from anywhere). Only an ordinary file of bounded size whose header
// announces a PNG, JPEG or GIF picture of bounded dimensions is decoded, and
// a damaged one is refused like any other: anything else gives a null image
// and a reason, never a stop. PNG pictures are decoded by PngDecoder, as
// JUCE's own PNG reader cannot recover from libpng's errors, and GIF
// pictures by GifDecoder, as JUCE's own GIF reader trusts the file.
class PictureFile
{
public:
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;
    static constexpr int maxSide = 8192;
    static constexpr juce::int64 maxPixels = 40'000'000;

    // Reads and decodes the file on the calling thread; a null image with a
    // reason when it cannot be shown.
    static juce::Image load (const juce::File& file, juce::String& whyNot);

    // Decodes a picture held in memory, within the same bounds.
    static juce::Image decode (const juce::MemoryBlock& data, juce::String& whyNot);

    // The width and height a picture's header announces (for a GIF, the larger
    // of its screen and its first image; 0 x 0 when that image has no pixels);
    // false for a format that is not recognised or a header that is cut short.
    static bool readDimensions (const juce::MemoryBlock& data, int& width, int& height);

private:
    PictureFile() = delete;
};
