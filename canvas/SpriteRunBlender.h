#pragma once

#include <juce_graphics/juce_graphics.h>

// Blends a kept picture, held as the visible runs of its rows, into the rows
// of an RGB frame image, exactly as juce::PixelRGB::blend would pixel by
// pixel; with four pixels at a time where the processor can.
class SpriteRunBlender
{
public:
    // One visible run of a row: `count` pixels from (x, y), relative to the
    // anchor, either each its own (from pixels[first]) or all pixels[first].
    // Small, since a frame reads hundreds of thousands of them (a picture is
    // at most 2048 pixels wide and high).
    struct Run
    {
        juce::int16 x = 0, y = 0;
        juce::uint16 count = 0;
        bool repeated = false;
        juce::uint32 first = 0;
    };

    // Blends runs [begin, end) of a picture whose pixels are `pixels`,
    // anchored at `anchor`, into `data`; only pixels inside `area` change.
    static void blend (const Run* begin, const Run* end, const juce::PixelARGB* pixels, const juce::Image::BitmapData& data,
                       juce::Point<int> anchor, juce::Rectangle<int> area);
};
