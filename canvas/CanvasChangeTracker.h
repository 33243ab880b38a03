#pragma once

#include "audio/engine/EngineReadouts.h"
#include "canvas/CanvasCamera.h"
#include "model/Composition.h"
#include "model/SelectionManager.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <unordered_map>
#include <vector>

// Tells the canvas what part of it a frame must draw again. A change of the
// document (any Space), of the current Space or of the selection changes
// everything; otherwise only the objects that the engine moved, whose sound
// changed or that play (their playheads, steps, grains and level rings move)
// change, each within its area before and after. A frame in which nothing
// visible changed draws nothing. Message thread only.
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

    // Called at once when the document, the current Space or the selection changes.
    std::function<void()> onEverythingChanged;

    // The area of `bounds` to draw again since the last call: empty when
    // nothing visible changed, all of `bounds` when the changes cover much
    // of it anyway.
    juce::Rectangle<int> takeChangedArea (juce::Rectangle<int> bounds, const CanvasCamera& camera, CanvasViewMode view);

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changedEverything(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changedEverything(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changedEverything(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changedEverything(); }
    void valueTreeParentChanged (juce::ValueTree&) override { changedEverything(); }
    void valueTreeRedirected (juce::ValueTree&) override { changedEverything(); }
    void activeSpaceChanged (Composition&, int) override { changedEverything(); }
    void selectionChanged() override { changedEverything(); }

    void changedEverything();
    // Takes the engine's objects as now shown, with the gravity of each from the document.
    void rememberShown();
    juce::Rectangle<int> areaOf (const EngineReadouts::ObjectFrame& frame, const CanvasCamera& camera,
                                 CanvasViewMode view) const;

    Composition& composition;
    SelectionManager& selection;
    const EngineReadouts* engine;
    juce::ValueTree root;

    bool everything = true;
    std::vector<EngineReadouts::ObjectFrame> shown, current;
    std::unordered_map<juce::String, float> gravityOf;

    JUCE_DECLARE_NON_COPYABLE (CanvasChangeTracker)
};
