#pragma once

#include "canvas/CanvasRenderer.h"
#include "canvas/SpatialCanvas.h"
#include "model/Composition.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <deque>

// A 1280 x 720 canvas on a fresh document with its own undo manager and no
// engine. The "Add" menu is answered by the test: every menu the canvas shows
// waits in `menus` until the test picks an id.
class CanvasFixture : public ::testing::Test
{
public:
    CanvasFixture();

    juce::ValueTree objects() const { return composition.getCurrentSpace().getChildWithName (TreeKeys::objects); }
    juce::ValueTree object (const juce::String& uuid) const { return objects().getChildWithProperty (TreeKeys::uuid, uuid); }

    // A default object of the type at a position, added without undo.
    juce::ValueTree addObject (int type, float x, float y, float z, const juce::String& name = "Object");
    // A Path with points at these positions, each with the index given (by
    // default its place), added without undo.
    juce::ValueTree addPath (const std::vector<CanvasRenderer::Position>& points, std::vector<int> indices = {});

    // The canvas pixel where a world position is drawn in the current view.
    juce::Point<float> screenOf (float x, float y, float z) const;

    // Mouse events as the canvas would receive them.
    juce::MouseEvent mouse (juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1) const;
    void press (juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1);
    void dragTo (juce::Point<float> to, juce::ModifierKeys mods = {});
    void release (juce::Point<float> at, juce::ModifierKeys mods = {});
    // Press, one drag step per point, release at the last one.
    void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> via, juce::ModifierKeys mods = {});
    void click (juce::Point<float> at, juce::ModifierKeys mods = {}) { drag (at, {}, mods); }
    // Two clicks and the double click that follows them.
    void doubleClick (juce::Point<float> at, juce::ModifierKeys mods = {});

    bool answerMenu (int id);

    juce::StringArray selected() const;
    double get (const juce::ValueTree& node, const juce::Identifier& key) const { return (double) node[key]; }

    static const juce::ModifierKeys shift;

    juce::UndoManager undo;
    Composition composition{ &undo };
    SpatialCanvas canvas{ composition, nullptr, nullptr };
    std::deque<std::function<void (int)>> menus;
};
