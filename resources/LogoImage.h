#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's logo, a square PNG compiled into the program (drawn by
// make_logo.sh). The About box and the welcome box show it.
class LogoImage
{
public:
    static const unsigned char pngData[];
    static const size_t pngSize;

    // The decoded logo; an invalid image if it cannot be decoded.
    static juce::Image load() { return juce::ImageFileFormat::loadFrom (pngData, pngSize); }

private:
    LogoImage() = delete;
};
