/*
 * Links a sound object to a path beside it in the tree and starts or stops its movement. load
 * first lists those paths, giving each a combo id that followedUuids maps back to a uuid, then
 * selects the linked one. A choice stores that uuid in the object, while play and stop go straight
 * to the audio engine and store nothing here.
 */
#include "inspector/sections/PathSection.h"

#include "audio/engine/AudioEngine.h"
#include "model/ModelTypes.h"
#include "model/ShownName.h"
#include "model/TreeKeys.h"

PathSection::PathSection()
    : SectionComponent ("PATH")
{
    pathLoopButton.setTooltip ("Loop path");
    pathLoopButton.setClickingTogglesState (true);
    pathPlayButton.setTooltip ("Start path");
    pathStopButton.setTooltip ("Stop path");
    attach (pathSpeedSlider, TreeKeys::pathSpeed, 0.1, StoredValueAttachment::Storage::doublePrecision);
    addItems (directionBox, { "Forward", "Reverse", "Ping Pong" });
    addRow ("Follow:", followBox);
    addControl (pathLoopButton);
    addControl (pathPlayButton);
    addControl (pathStopButton);
    addRow ("Speed:", pathSpeedSlider);
    addRow ("Direction:", directionBox);

    onChoiceDo (followBox, [this] (juce::ValueTree object, int id) { followChosen (object, id); });
    attachChoice (directionBox, TreeKeys::pathDirection, 0);
    attachSwitch (pathLoopButton, TreeKeys::pathLooping, false);
    // Both buttons share this action. Each onClick keeps its own copy, and onClickDo has already
    // ruled out a null host.
    const auto following = [this] (bool start)
    {
        auto object = host->getEditedObject();
        auto* engine = host->getAudioEngine();
        if (!object.isValid() || engine == nullptr)
            return;
        const auto uuid = object.getProperty (TreeKeys::uuid).toString();
        if (start)
            engine->startPathFollowing (uuid);
        else
            engine->stopPathFollowing (uuid);
    };
    onClickDo (pathPlayButton, [following] { following (true); });
    onClickDo (pathStopButton, [following] { following (false); });
}

void PathSection::listPaths (const juce::ValueTree& objects)
{
    followBox.clear (juce::dontSendNotification);
    // Ids are handed out afresh on each listing, so entries left from the last one could resolve
    // to the wrong path.
    followedUuids.clear();
    followBox.addItem ("(None)", 1);

    int id = 2;
    // An object without a parent passes an invalid tree, which has no children, so only "(None)"
    // is listed.
    for (const auto& child : objects)
    {
        if ((int) child.getProperty (TreeKeys::type, -1) != (int) ObjectType::Path)
            continue;
        const auto uuid = child.getProperty (TreeKeys::uuid).toString();
        const auto name = ShownName::of (child.getProperty (TreeKeys::name).toString());
        followBox.addItem (name.isEmpty() ? uuid : name, id);
        followedUuids[id++] = uuid;
    }
}

void PathSection::load (const juce::ValueTree& object)
{
    listPaths (object.getParent());
    const auto linked = object.getProperty (TreeKeys::linkedPathUUID).toString();
    // A link to a path that isn't listed matches nothing, which leaves the freshly cleared box
    // without a selection; the stored link stays.
    if (linked.isEmpty())
        followBox.setSelectedId (1, juce::dontSendNotification);
    else
        for (auto& [id, uuid] : followedUuids)
            if (uuid == linked)
            {
                followBox.setSelectedId (id, juce::dontSendNotification);
                break;
            }
    loadAttachments (object);
}

void PathSection::followChosen (juce::ValueTree object, int id)
{
    // An id that is neither 1 nor in the map, such as the 0 of an empty box, writes nothing.
    if (id == 1)
        object.setProperty (TreeKeys::linkedPathUUID, juce::String(), undo());
    else if (auto found = followedUuids.find (id); found != followedUuids.end())
        object.setProperty (TreeKeys::linkedPathUUID, found->second, undo());
}

void PathSection::placeControls (int& y, int width)
{
    // The follow combo shares its row with the three buttons at the right.
    const auto L = juce::jmin (width, labelWidth);
    labelFor (followBox)->setBounds (0, y, L, rowHeight);
    auto u = width - L;
    // 64 is three buttons of 20 with two gaps of 2. With 200 to the right of the label, the box
    // gets 200 - 64 - 8 = 128.
    const auto B = juce::jmin (u, 64);
    u -= B;
    followBox.setBounds (L, y, u - juce::jmin (u, 8), rowHeight);
    auto x = width - B;
    auto rest = B;
    // Each piece takes at most what is left: with 30 for all of them, loop gets 20, the gap 2,
    // play 8 and stop 0.
    const auto c1 = juce::jmin (rest, 20);
    pathLoopButton.setBounds (x, y, c1, rowHeight);
    x += c1;
    rest -= c1;
    auto gap = juce::jmin (rest, 2);
    x += gap;
    rest -= gap;
    const auto c2 = juce::jmin (rest, 20);
    pathPlayButton.setBounds (x, y, c2, rowHeight);
    x += c2;
    rest -= c2;
    gap = juce::jmin (rest, 2);
    x += gap;
    rest -= gap;
    pathStopButton.setBounds (x, y, juce::jmin (rest, 20), rowHeight);
    y += rowHeight + 2;
    layRow (pathSpeedSlider, y, width);
    layRow (directionBox, y, width);
}
