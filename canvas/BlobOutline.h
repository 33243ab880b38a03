#pragma once

#include <juce_graphics/juce_graphics.h>

// A soft outline around a point that swells with the sound's level and
// wobbles three times around its edge as its phase advances.
// Kept for sound-driven canvas effects; the running program does not create one.
class BlobOutline
{
public:
    void advance (float seconds) { phase += 2.0f * seconds; }
    void draw (juce::Graphics& g) const;
    // The closed, rounded outline that draw fills and strokes.
    juce::Path createOutline() const;

    juce::Point<float> centre;
    juce::Colour colour{ 0xff00ffff };
    float level = 0.0f;
    float radius = 30.0f;
    float phase = 0.0f; // radians
    int points = 8;
};
