#pragma once

#include "audio/engine/EngineReadouts.h"
#include "canvas/CanvasCamera.h"

#include <juce_graphics/juce_graphics.h>

class CanvasShownObjects;
class CanvasSpriteCache;
class SelectionManager;

// Drawing and hit-testing of the objects of a Space, done afresh on every
// frame from the document, the selection and the engine's read-outs. Nothing
// of the document is kept between frames; given a sprite cache, the pictures
// that repeat (bodies, halos, names, the grid) are drawn once and copied from
// it. Paths are drawn by CanvasPathRenderer, what the engine shows of a
// playing object by CanvasEngineViews. The engine may be absent: then
// positions come from the document and only bodies, halos and paths are drawn.
class CanvasRenderer
{
public:
    // A place in the cube: X, Y (height) and Z, each 0..1.
    struct Position
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    static juce::Colour defaultColourForType (int type);
    // The object's `colour`, else the default of its type.
    static juce::Colour colourOf (const juce::ValueTree& object);

    // Draws the objects that reach into the graphics context's clip. Given
    // `shown`, objects are drawn as the canvas's last tick took them.
    static void drawObjects (juce::Graphics& g, juce::Rectangle<int> bounds, const CanvasCamera& camera,
                             const juce::ValueTree& objects, const SelectionManager& selection, CanvasViewMode view,
                             const EngineReadouts* engine, CanvasSpriteCache* sprites = nullptr,
                             const CanvasShownObjects* shown = nullptr);

    static void drawObjectBody (juce::Graphics& g, float centreX, float centreY, float size, juce::Colour colour,
                                const juce::String& name, bool selected);

    static void drawGravityHalo (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float gravity,
                                 CanvasSpriteCache* sprites = nullptr);

    // The grid on the front face or the floor: tenths above zoom 0.3,
    // quarters, and the border.
    // Given a sprite cache, the grid of one camera is drawn once and copied.
    static void drawGrid (juce::Graphics& g, const CanvasCamera& camera, CanvasViewMode view,
                          CanvasSpriteCache* sprites = nullptr, juce::Rectangle<int> bounds = {});

    // The sound object (never a Path) under a plane point: among those whose
    // body contains the point, the one with the nearest centre (the earlier
    // child of equal distances). Objects are where the canvas shows them when
    // `shown` is given.
    static juce::String hitTestObjects (juce::Point<float> plane, const CanvasCamera& camera, const juce::ValueTree& objects,
                                        CanvasViewMode view, const EngineReadouts* engine,
                                        const CanvasShownObjects* shown = nullptr);

    // An object's body size in pixels at a place in the cube.
    static float objectSize (Position position, const CanvasCamera& camera, CanvasViewMode view);
    // The area, in pixels, that everything drawn for a sound object stays in:
    // glow, selection ring, name, gravity halo and, while it plays, its level ring.
    static juce::Rectangle<int> objectArea (juce::Point<float> centre, float size, float gravity, bool playing);

    // Where an object is now: its modulated position when the engine has
    // one, else its document position.
    static Position positionOf (const juce::ValueTree& object, const EngineReadouts* engine);
    // An object's or point's plane position in the view.
    static juce::Point<float> project (Position position, CanvasViewMode view);

    // The bounds of a circle.
    static juce::Rectangle<float> circle (juce::Point<float> centre, float radius);
    static float distanceSquared (juce::Point<float> a, juce::Point<float> b);
    static bool isPath (const juce::ValueTree& node);

    CanvasRenderer() = delete;
};
