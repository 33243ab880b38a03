/*
 * Edits three coordinates of one object, of several together, or of one point of a path. pathPoint
 * decides which: while it is valid the sliders' target is that point, otherwise the host's edited
 * object. Loading an ordinary object or a group therefore clears it first, so that a later drag
 * can't move a point shown before.
 */
#include "inspector/sections/PositionSection.h"

#include "model/ModelTypes.h"
#include "model/SelectionManager.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

PositionSection::PositionSection()
    : SectionComponent ("POSITION")
{
    using Storage = StoredValueAttachment::Storage;
    for (auto [slider, key, label] :
         { std::make_tuple (&xSlider, &TreeKeys::posX, "X:"), std::make_tuple (&ySlider, &TreeKeys::posY, "Y:"),
           std::make_tuple (&zSlider, &TreeKeys::posZ, "Z:") })
    {
        auto& attachment = attach (*slider, *key, { 0.0, 1.0, 0.0 }, 0.001, Storage::singlePrecision);
        attachment.editsGroup = true;
        // A path's selected point moves instead of the path.
        attachment.target = [this]
        { return pathPoint.isValid() ? pathPoint : (host != nullptr ? host->getEditedObject() : juce::ValueTree()); };
        addRow (label, *slider);
    }
}

void PositionSection::setTitle (const juce::String& title)
{
    getHeader().title = title;
    getHeader().repaint();
}

void PositionSection::forgetPathPoint()
{
    pathPoint = {};
    setTitle ("POSITION");
}

void PositionSection::load (const juce::ValueTree& object)
{
    // A section without a host passes -1, which hides it just as a path without a selected point
    // does.
    if ((int) object.getProperty (TreeKeys::type, -1) == (int) ObjectType::Path)
        return loadPathPoint (object, host != nullptr ? host->getSelection().getSelectedPathPoint() : -1);

    forgetPathPoint();
    for (auto& attachment : attachments)
        attachment->load (object);
}

void PositionSection::loadPathPoint (const juce::ValueTree& path, int pointIndex)
{
    // A ValueTree refers to shared data, so what is written to pathPoint lands in the path itself.
    pathPoint = pointIndex >= 0 ? SpaceObject (path).getPathPoint (pointIndex) : juce::ValueTree();
    if (!pathPoint.isValid())
    {
        setShown (false);
        return;
    }
    // Points are counted from 1 for the user: index 1 is titled "POINT 2 POSITION".
    setTitle ("POINT " + juce::String (pointIndex + 1) + " POSITION");
    setShown (true);
    // The values are read from the point, not from the path, and set without notifying so that
    // loading writes nothing back.
    for (auto& attachment : attachments)
        attachment->getSlider().setValue ((double) pathPoint.getProperty (attachment->getKey(), 0.0), juce::dontSendNotification);
}

void PositionSection::loadGroup (const std::vector<juce::ValueTree>& objects)
{
    forgetPathPoint();
    for (auto& attachment : attachments)
        attachment->loadMean (objects);
}

void PositionSection::placeControls (int& y, int width)
{
    for (auto* slider : { &xSlider, &ySlider, &zSlider })
        layRow (*slider, y, width);
}
