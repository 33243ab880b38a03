#include "canvas/CanvasProjection.h"

using namespace CanvasProjection;

juce::Point<float> projectFront (float x, float y) { return { (x - 0.5f) * faceHeight * frontAspect, (0.5f - y) * faceHeight }; }

juce::Point<float> unprojectFront (juce::Point<float> plane)
{
    return { plane.x / frontFaceWidth + 0.5f, 0.5f - plane.y / faceHeight };
}

juce::Point<float> projectIsometric (float x, float y, float z)
{
    return { (x + z - 1.0f) * faceHeight, (x - z) * isometricHalfHeight - y * isometricHalfHeight };
}

juce::Point<float> projectIsometricGround (float x, float z) { return projectIsometric (x, 0.0f, z); }

juce::Point<float> unprojectIsometricGround (juce::Point<float> plane)
{
    const auto a = plane.x / faceHeight;
    const auto b = plane.y / isometricHalfHeight;
    return { (a + b + 1.0f) * 0.5f, (a - b + 1.0f) * 0.5f };
}
