#pragma once

#include <juce_graphics/juce_graphics.h>

// The two ways the canvas lays the unit cube onto its flat drawing plane, and
// their inverses. Plane units: 800 of them are the height of the cube's front
// face; plane y grows downwards like screen y. All arithmetic is in floats so
// that a point drawn, hit and dragged lands on the same pixel every time.
namespace CanvasProjection
{
// 16/9 as a float, and the front face's width in plane units as a float.
constexpr float frontAspect = 1.7777778f;
constexpr float frontFaceWidth = 1422.2223f;
constexpr float faceHeight = 800.0f;
constexpr float isometricHalfHeight = 400.0f;
} // namespace CanvasProjection

// Front view: X to the right, Y upwards; the centre of the front face is the
// plane origin. Z does not move a point.
juce::Point<float> projectFront (float x, float y);
// World X and Y of a plane point; outside 0..1 for points off the face.
juce::Point<float> unprojectFront (juce::Point<float> plane);

// Isometric view: the floor is a diamond around the origin, height lifts a
// point by 400 units per unit of Y.
juce::Point<float> projectIsometric (float x, float y, float z);
juce::Point<float> projectIsometricGround (float x, float z);
// World X and Z (as the point's x and y) of a plane point on the floor.
juce::Point<float> unprojectIsometricGround (juce::Point<float> plane);
