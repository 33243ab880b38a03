#include "canvas/CanvasChangeTracker.h"

#include "canvas/CanvasRenderer.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

CanvasChangeTracker::CanvasChangeTracker (Composition& compositionToTrack, SelectionManager& selectionToTrack,
                                          const EngineReadouts* engineToRead)
    : composition (compositionToTrack)
    , selection (selectionToTrack)
    , engine (engineToRead)
    , root (compositionToTrack.getTree())
{
    root.addListener (this);
    composition.addListener (this);
    selection.addListener (this);
}

CanvasChangeTracker::~CanvasChangeTracker()
{
    selection.removeListener (this);
    composition.removeListener (this);
    root.removeListener (this);
}

void CanvasChangeTracker::changedEverything()
{
    everything = true;

    if (onEverythingChanged != nullptr)
        onEverythingChanged();
}

void CanvasChangeTracker::rememberShown()
{
    gravityOf.clear();

    for (const auto& object : composition.getCurrentSpace().getChildWithName (TreeKeys::objects))
    {
        const auto gravity = (float) (double) object.getProperty (TreeKeys::gravity, 0.0);
        if (gravity > 0.01f)
            gravityOf[object[TreeKeys::uuid].toString()] = gravity;
    }

    if (engine != nullptr)
        engine->getObjectFrames (shown);
}

juce::Rectangle<int> CanvasChangeTracker::areaOf (const EngineReadouts::ObjectFrame& frame, const CanvasCamera& camera,
                                                  CanvasViewMode view) const
{
    const CanvasRenderer::Position position{ frame.x, frame.y, frame.z };
    const auto found = gravityOf.find (frame.uuid);
    return CanvasRenderer::objectArea (camera.planeToScreen (CanvasRenderer::project (position, view)),
                                       CanvasRenderer::objectSize (position, camera, view),
                                       found != gravityOf.end() ? found->second : 0.0f, frame.playing);
}

juce::Rectangle<int> CanvasChangeTracker::takeChangedArea (juce::Rectangle<int> bounds, const CanvasCamera& camera,
                                                           CanvasViewMode view)
{
    if (everything)
    {
        everything = false;
        rememberShown();
        return bounds;
    }

    if (engine == nullptr)
        return {};

    engine->getObjectFrames (current);

    // The engine's objects come in the order of its map, the same from frame
    // to frame while no object comes or goes.
    if (current.size() != shown.size())
    {
        rememberShown();
        return bounds;
    }

    juce::Rectangle<int> changed;

    for (size_t i = 0; i < current.size(); ++i)
    {
        const auto& now = current[i];
        const auto& before = shown[i];

        if (now.uuid != before.uuid)
        {
            rememberShown();
            return bounds;
        }

        // A follower's marker moves along its Path's line.
        if (now.followingPath != before.followingPath || (now.followingPath && now.pathPhase != before.pathPhase))
        {
            rememberShown();
            return bounds;
        }

        if (now.type == (int) ObjectType::Path)
            continue;

        const auto moved = now.x != before.x || now.y != before.y || now.z != before.z;

        if (moved || now.playing || before.playing || now.soundChanges != before.soundChanges)
            changed = changed.getUnion (areaOf (before, camera, view)).getUnion (areaOf (now, camera, view));
    }

    std::swap (shown, current);
    changed = changed.getIntersection (bounds);

    // One large area costs about what the whole canvas costs.
    if ((juce::int64) changed.getWidth() * changed.getHeight() * 2 > (juce::int64) bounds.getWidth() * bounds.getHeight())
        return bounds;

    return changed;
}
