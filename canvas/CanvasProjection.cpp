/*
 * Maps points of the unit cube to the canvas's drawing plane and back, each view having a forward
 * mapping and an inverse that must change together.
 */
#include "canvas/CanvasProjection.h"

juce::Point<float> projectFront (float x, float y)
{
    return { (x - 0.5f) * CanvasProjection::faceHeight * CanvasProjection::frontAspect,
             (0.5f - y) * CanvasProjection::faceHeight };
}

juce::Point<float> unprojectFront (juce::Point<float> plane)
{
    return { plane.x / CanvasProjection::frontFaceWidth + 0.5f, 0.5f - plane.y / CanvasProjection::faceHeight };
}

juce::Point<float> projectIsometric (float x, float y, float z)
{
    return { (x + z - 1.0f) * CanvasProjection::faceHeight,
             (x - z) * CanvasProjection::isometricHalfHeight - y * CanvasProjection::isometricHalfHeight };
}

juce::Point<float> projectIsometricGround (float x, float z) { return projectIsometric (x, 0.0f, z); }

// Solves the two ground equations for y = 0: the point (0, 400) gives a = 0 and b = 1, hence X 1
// and Z 0.
juce::Point<float> unprojectIsometricGround (juce::Point<float> plane)
{
    const auto a = plane.x / CanvasProjection::faceHeight;
    const auto b = plane.y / CanvasProjection::isometricHalfHeight;
    return { (a + b + 1.0f) * 0.5f, (a - b + 1.0f) * 0.5f };
}
