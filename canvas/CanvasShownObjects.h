#pragma once

#include "audio/engine/EngineReadouts.h"
#include "canvas/CanvasRenderer.h"

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_map>
#include <vector>

// What the canvas shows of each object of the current Space, as it was taken
// at the last tick of the canvas's timer: where the object is (the engine's
// position when it has one, else the document's), its gravity, whether it
// plays, where it is along a Path it follows and, for a Path, its points.
// The tick works out from it what part of the canvas must be drawn again, and
// the paint draws from it, so that what a frame draws lies within the area
// that frame repaints, however the engine moves objects in between.
// Message thread only.
class CanvasShownObjects
{
public:
    struct Object
    {
        juce::ValueTree node;
        int type = 0;
        CanvasRenderer::Position position;
        float gravity = 0.0f;
        // The position and the rest came from the engine's read-outs.
        bool fromEngine = false;
        bool playing = false;
        bool followingPath = false;
        float pathPhase = 0.0f;
        // The uuid of the Path the object is linked to.
        juce::String linkedPath;
        juce::uint32 soundChanges = 0;
        // A Path's points in the order it is drawn through.
        std::vector<CanvasRenderer::Position> points;
        // The tick that last found the object among the engine's.
        juce::uint32 seen = 0;
    };

    // The object of that uuid as last taken, or null.
    const Object* find (const juce::String& uuid) const;
    Object* find (const juce::String& uuid);

    // Where an object is drawn: as taken, else (an object the canvas has not
    // taken yet) where it is now.
    CanvasRenderer::Position positionOf (const juce::ValueTree& object, const EngineReadouts* engine) const;

    // Forgets everything and takes every object of `objects` afresh, with the
    // engine's frames (in any order) where they have one.
    void takeAll (const juce::ValueTree& objects, const std::vector<EngineReadouts::ObjectFrame>& frames);

    // Takes again what the document gives of one object (its gravity, its
    // points, and its position unless the engine gives it).
    static void takeFromDocument (Object& object);
    // Takes the engine's frame of an object.
    static void takeFromEngine (Object& object, const EngineReadouts::ObjectFrame& frame);

    // The area, in canvas pixels, that everything drawn for the object stays
    // in (for a Path: its line, points, name and followers' markers).
    static juce::Rectangle<int> areaOf (const Object& object, const CanvasCamera& camera, CanvasViewMode view);

    // Every object taken, by uuid.
    std::unordered_map<juce::String, Object>& all() noexcept { return objects; }
    bool isEmpty() const noexcept { return objects.empty(); }

private:
    std::unordered_map<juce::String, Object> objects;
};
