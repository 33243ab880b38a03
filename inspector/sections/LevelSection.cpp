/*
 * Edits gain, mute and solo for one object or for several at once. All three attachments are
 * marked for group editing, and both load methods leave it to them to read the objects.
 */
#include "inspector/sections/LevelSection.h"

#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

LevelSection::LevelSection()
    : SectionComponent ("LEVEL")
{
    attach (gainSlider, TreeKeys::gain, 0.01, StoredValueAttachment::Storage::singlePrecision).editsGroup = true;
    addRow ("Gain:", gainSlider);
    addControl (muteButton);
    addControl (soloButton);
    // Mute and solo belong to the objects that sound, like the gain: a Path has none.
    for (auto [button, key] : { std::make_pair (&muteButton, &TreeKeys::muted), std::make_pair (&soloButton, &TreeKeys::soloed) })
    {
        auto& attachment = attachSwitch (*button, *key, false);
        attachment.editsGroup = true;
        attachment.isKeptBy = [] (const juce::ValueTree& object)
        { return (int) object.getProperty (TreeKeys::type, -1) != (int) ObjectType::Path; };
    }
}

void LevelSection::load (const juce::ValueTree& object) { loadAttachments (object); }

void LevelSection::loadGroup (const std::vector<juce::ValueTree>& objects)
{
    // Gain is the only slider attached in the constructor, so front() is its attachment; a slider
    // attached before it would take its place here.
    attachments.front()->loadMean (objects);
    for (auto& attachment : switches)
        attachment->loadGroup (objects);
}

void LevelSection::placeControls (int& y, int width)
{
    layRow (gainSlider, y, width);
    muteButton.setBounds (0, y, width / 2, rowHeight);
    // Taking the rest of the width gives Solo the odd pixel: 101 becomes 50 and 51.
    soloButton.setBounds (width / 2, y, width - width / 2, rowHeight);
    y += rowHeight + 2;
}
