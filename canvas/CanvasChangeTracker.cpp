#include "canvas/CanvasChangeTracker.h"

#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

namespace
{
using Object = CanvasShownObjects::Object;

// What a new frame changes of an object as shown.
bool differs (const Object& object, const EngineReadouts::ObjectFrame& frame)
{
    return !object.fromEngine || frame.x != object.position.x || frame.y != object.position.y || frame.z != object.position.z
           || frame.playing || object.playing || frame.soundChanges != object.soundChanges
           || frame.followingPath != object.followingPath || (frame.followingPath && frame.pathPhase != object.pathPhase);
}
} // namespace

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
    edited.clear();

    if (onChange != nullptr)
        onChange();
}

void CanvasChangeTracker::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    // An object that takes another identity or kind is another object.
    if (tree.hasType (TreeKeys::spaceObject) && (key == TreeKeys::uuid || key == TreeKeys::type))
        return changedEverything();

    changedWithin (tree);
}

void CanvasChangeTracker::changedWithin (const juce::ValueTree& node)
{
    if (everything)
        return;

    const auto currentSpace = composition.getCurrentSpace();

    for (auto n = node; n.isValid(); n = n.getParent())
    {
        const auto parent = n.getParent();

        if (n.hasType (TreeKeys::spaceObject) && parent.hasType (TreeKeys::objects))
        {
            if (parent.getParent() != currentSpace)
                return;

            edited.push_back (n);
            if (onChange != nullptr)
                onChange();
            return;
        }

        if (n.hasType (TreeKeys::space))
        {
            // The objects list of another Space, or anything else of it, is not shown.
            if (n != currentSpace)
                return;
            break;
        }
    }

    // The current Space itself, its objects list, or the document around it.
    changedEverything();
}

void CanvasChangeTracker::rememberFrameOrder()
{
    frameUuids.resize (frames.size());
    frameObjects.resize (frames.size());

    for (size_t i = 0; i < frames.size(); ++i)
    {
        frameUuids[i] = frames[i].uuid;
        frameObjects[i] = shown.find (frames[i].uuid);
    }
}

void CanvasChangeTracker::takeEngineFrames (juce::Rectangle<int>& changed, const CanvasCamera& camera, CanvasViewMode view)
{
    const auto include = [&] (const Object& object)
    { changed = changed.getUnion (CanvasShownObjects::areaOf (object, camera, view)); };
    const auto includePath = [&] (const juce::String& uuid)
    {
        if (const auto* path = shown.find (uuid); path != nullptr && CanvasRenderer::isPath (path->node))
            include (*path);
    };

    // The engine gives its objects in the same order from frame to frame
    // while none comes or goes; then each is found by its place.
    auto sameOrder = frames.size() == frameUuids.size();

    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto& frame = frames[i];
        Object* object = nullptr;

        if (sameOrder && frameUuids[i] == frame.uuid)
        {
            object = frameObjects[i];
        }
        else
        {
            sameOrder = false;
            object = shown.find (frame.uuid);
        }

        // The engine may still have an object the document no longer holds.
        if (object == nullptr)
            continue;

        object->seen = tick;

        if (!differs (*object, frame))
            continue;

        // A Path is drawn through its points; its followers' markers move along it.
        if (CanvasRenderer::isPath (object->node))
        {
            CanvasShownObjects::takeFromEngine (*object, frame);
            continue;
        }

        const auto markerMoved = frame.followingPath || object->followingPath;
        include (*object);
        CanvasShownObjects::takeFromEngine (*object, frame);
        include (*object);

        if (markerMoved)
            includePath (object->linkedPath);
    }

    if (sameOrder)
        return;

    rememberFrameOrder();

    // Objects the engine no longer reads out are shown where the document puts them.
    for (auto& [uuid, object] : shown.all())
    {
        if (!object.fromEngine || object.seen == tick)
            continue;

        const auto wasFollowing = object.followingPath;
        include (object);
        object.fromEngine = object.playing = object.followingPath = false;
        CanvasShownObjects::takeFromDocument (object);
        include (object);

        if (wasFollowing)
            includePath (object.linkedPath);
    }
}

juce::Rectangle<int> CanvasChangeTracker::takeChangedArea (juce::Rectangle<int> bounds, const CanvasCamera& camera,
                                                           CanvasViewMode view)
{
    ++tick;

    if (engine != nullptr)
        engine->getObjectFrames (frames);
    else
        frames.clear();

    if (everything)
    {
        everything = false;
        edited.clear();
        shown.takeAll (composition.getCurrentSpace().getChildWithName (TreeKeys::objects), frames);

        for (auto& [uuid, object] : shown.all())
            object.seen = tick;

        rememberFrameOrder();
        return bounds;
    }

    juce::Rectangle<int> changed;
    const auto include = [&] (const Object& object)
    { changed = changed.getUnion (CanvasShownObjects::areaOf (object, camera, view)); };

    takeEngineFrames (changed, camera, view);

    for (const auto& node : edited)
    {
        auto* object = shown.find (node[TreeKeys::uuid].toString());
        if (object == nullptr || object->node != node)
            continue;

        const auto linkedBefore = object->linkedPath;
        include (*object);
        CanvasShownObjects::takeFromDocument (*object);
        include (*object);

        // A follower's marker may move to another Path.
        if (object->followingPath)
            for (const auto* path : { shown.find (linkedBefore), shown.find (object->linkedPath) })
                if (path != nullptr && CanvasRenderer::isPath (path->node))
                    include (*path);
    }

    edited.clear();
    changed = changed.getIntersection (bounds);

    // One large area costs about what the whole canvas costs.
    if ((juce::int64) changed.getWidth() * changed.getHeight() * 2 > (juce::int64) bounds.getWidth() * bounds.getHeight())
        return bounds;

    return changed;
}
