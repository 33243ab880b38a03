#pragma once

#include "audio/engine/EngineReadouts.h"
#include "canvas/CanvasCamera.h"
#include "canvas/CanvasShownObjects.h"
#include "model/Composition.h"
#include "model/SelectionManager.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Tells the canvas what part of it a frame must draw again, and keeps what the
// frame draws from (CanvasShownObjects). An edit of one object of the current
// Space (its position, name, colour, gravity or a Path's points) changes the
// object's area before and after; an object the engine moved, whose sound
// changed or that plays (its playhead, steps, grains and level ring move)
// changes likewise, and a follower moving along a Path changes the Path's
// area. Objects coming into or leaving the engine's read-outs change only
// their own areas. Adding, removing or reordering objects, an edit of the
// Space itself (its picture), a switch of the current Space and a new
// selection change everything; edits of other Spaces change nothing. A frame
// in which nothing visible changed draws nothing. Message thread only.
class CanvasChangeTracker
    : private juce::ValueTree::Listener
    , private Composition::Listener
    , private SelectionManager::Listener
{
public:
    // The engine may be absent: then only the document and the selection change what is shown.
    CanvasChangeTracker (Composition& composition, SelectionManager& selection, const EngineReadouts* engine);
    ~CanvasChangeTracker() override;

    // Something outside the document changed the whole picture.
    void invalidateAll() noexcept { everything = true; }
    // The next call will take everything afresh.
    bool changesEverything() const noexcept { return everything; }

    // Called at once when the document, the current Space or the selection
    // changes something the canvas shows.
    std::function<void()> onChange;

    // The area of `bounds` to draw again since the last call: empty when
    // nothing visible changed, all of `bounds` when the changes cover much
    // of it anyway. Takes what the canvas shows afresh.
    juce::Rectangle<int> takeChangedArea (juce::Rectangle<int> bounds, const CanvasCamera& camera, CanvasViewMode view);

    // What the canvas shows, as the last call took it.
    const CanvasShownObjects& getShown() const noexcept { return shown; }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override { changedWithin (parent); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override { changedWithin (parent); }
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override { changedWithin (parent); }
    void valueTreeParentChanged (juce::ValueTree&) override { changedEverything(); }
    void valueTreeRedirected (juce::ValueTree&) override { changedEverything(); }
    void activeSpaceChanged (Composition&, int) override { changedEverything(); }
    void selectionChanged() override { changedEverything(); }

    // A change of `node` or its children: one object's when the node lies
    // within an object of the current Space; nothing when it lies in another
    // Space; everything otherwise (the Space, its objects list, the document).
    void changedWithin (const juce::ValueTree& node);
    void changedEverything();

    // Takes the engine's frames; grows `changed` by the areas of what they moved.
    void takeEngineFrames (juce::Rectangle<int>& changed, const CanvasCamera& camera, CanvasViewMode view);
    // The shown objects in the order of the engine's frames, to find them without a lookup while that order holds.
    void rememberFrameOrder();

    Composition& composition;
    SelectionManager& selection;
    const EngineReadouts* engine;
    juce::ValueTree root;

    bool everything = true;
    CanvasShownObjects shown;
    std::vector<EngineReadouts::ObjectFrame> frames;
    std::vector<juce::String> frameUuids;
    std::vector<CanvasShownObjects::Object*> frameObjects;
    // Objects of the current Space the document changed since the last call.
    std::vector<juce::ValueTree> edited;
    juce::uint32 tick = 0;

    JUCE_DECLARE_NON_COPYABLE (CanvasChangeTracker)
};
