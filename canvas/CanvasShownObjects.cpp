/*
 * Takes a snapshot of a Space's objects into a map keyed by uuid, then answers from it where an
 * object is drawn and which pixels its drawing may touch. The document is read first and the
 * engine's frames are laid over it, so an engine position replaces the document's. From then on
 * `fromEngine` keeps later document reads from moving the object back, while its type, gravity,
 * link and points still follow the document.
 */
#include "canvas/CanvasShownObjects.h"

#include "canvas/CanvasPathRenderer.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

const CanvasShownObjects::Object* CanvasShownObjects::find (const juce::String& uuid) const
{
    const auto found = objects.find (uuid);
    return found != objects.end() ? &found->second : nullptr;
}

CanvasShownObjects::Object* CanvasShownObjects::find (const juce::String& uuid)
{
    const auto found = objects.find (uuid);
    return found != objects.end() ? &found->second : nullptr;
}

CanvasRenderer::Position CanvasShownObjects::positionOf (const juce::ValueTree& object, const EngineReadouts* engine) const
{
    // ValueTree equality asks for the same node, not equal contents, so a second object sharing a
    // uuid is not given the first one's position but falls through to its live one.
    if (const auto* shown = find (object[TreeKeys::uuid].toString()); shown != nullptr && shown->node == object)
        return shown->position;

    return CanvasRenderer::positionOf (object, engine);
}

void CanvasShownObjects::takeAll (const juce::ValueTree& objectsNode, const std::vector<EngineReadouts::ObjectFrame>& frames)
{
    // Clearing also drops `fromEngine`, so document positions are read for the new entries before
    // the engine's frames go over them.
    objects.clear();
    objects.reserve ((size_t) objectsNode.getNumChildren());

    for (const auto& child : objectsNode)
    {
        if (!child.hasType (TreeKeys::spaceObject))
            continue;

        // Of two objects with one uuid (a damaged file), the first is taken.
        auto [entry, added] = objects.try_emplace (child[TreeKeys::uuid].toString());
        if (!added)
            continue;

        entry->second.node = child;
        takeFromDocument (entry->second);
    }

    // A frame whose uuid the document did not give is passed over: the engine can move objects
    // here but not add them.
    for (const auto& frame : frames)
        if (auto* object = find (frame.uuid))
            takeFromEngine (*object, frame);
}

void CanvasShownObjects::takeFromDocument (Object& object)
{
    const auto& node = object.node;
    object.type = (int) node[TreeKeys::type];
    object.gravity = (float) (double) node.getProperty (TreeKeys::gravity, 0.0);
    object.linkedPath = node[TreeKeys::linkedPathUUID].toString();

    if (!object.fromEngine)
        object.position = { (float) (double) node[TreeKeys::posX], (float) (double) node[TreeKeys::posY],
                            (float) (double) node[TreeKeys::posZ] };

    // Emptied first because this can run again on an object already taken; anything but a Path is
    // left without points.
    object.points.clear();
    if (CanvasRenderer::isPath (node))
        for (const auto& point : PathPoints::inOrder (node))
            object.points.push_back ({ (float) (double) point[TreeKeys::posX], (float) (double) point[TreeKeys::posY],
                                       (float) (double) point[TreeKeys::posZ] });
}

void CanvasShownObjects::takeFromEngine (Object& object, const EngineReadouts::ObjectFrame& frame)
{
    object.fromEngine = true;
    object.position = { frame.x, frame.y, frame.z };
    object.playing = frame.playing;
    object.followingPath = frame.followingPath;
    object.pathPhase = frame.pathPhase;
    object.soundChanges = frame.soundChanges;
}

juce::Rectangle<int> CanvasShownObjects::areaOf (const Object& object, const CanvasCamera& camera, CanvasViewMode view)
{
    if (CanvasRenderer::isPath (object.node))
    {
        // A Path's area comes from its projected points alone; its `position` plays no part.
        juce::Array<juce::Point<float>> screen;
        for (const auto& point : object.points)
            screen.add (camera.planeToScreen (CanvasRenderer::project (point, view)));
        return CanvasPathRenderer::areaOf (screen);
    }

    return CanvasRenderer::objectArea (camera.planeToScreen (CanvasRenderer::project (object.position, view)),
                                       CanvasRenderer::objectSize (object.position, camera, view), object.gravity,
                                       object.playing);
}
