#include "inspector/sections/LevelSection.h"

#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <algorithm>

LevelSection::LevelSection()
    : SectionComponent ("LEVEL")
{
    attach (gainSlider, TreeKeys::gain, { 0.0, 2.0, 1.0 }, 0.01, StoredValueAttachment::Storage::singlePrecision).editsGroup =
        true;
    addRow ("Gain:", gainSlider);
    addControl (muteButton);
    addControl (soloButton);
    onClickDo (muteButton, [this] { writeSwitch (muteButton, TreeKeys::muted); });
    onClickDo (soloButton, [this] { writeSwitch (soloButton, TreeKeys::soloed); });
}

namespace
{
// Mute and solo belong to the objects that sound, like the gain: a Path has none.
std::vector<juce::ValueTree> soundingObjects (const std::vector<juce::ValueTree>& objects)
{
    std::vector<juce::ValueTree> sounding;
    for (auto& tree : objects)
        if ((int) tree.getProperty (TreeKeys::type, -1) != (int) ObjectType::Path)
            sounding.push_back (tree);
    return sounding;
}
} // namespace

void LevelSection::writeSwitch (juce::Button& button, const juce::Identifier& key)
{
    if (host->isEditingGroup())
    {
        for (auto& tree : soundingObjects (host->getGroup()))
            tree.setProperty (key, button.getToggleState(), undo());
    }
    else if (auto object = host->getEditedObject(); object.isValid())
        object.setProperty (key, button.getToggleState(), undo());
}

void LevelSection::load (const juce::ValueTree& object)
{
    attachments.front()->load (object);
    muteButton.setToggleState ((bool) object.getProperty (TreeKeys::muted, false), juce::dontSendNotification);
    soloButton.setToggleState ((bool) object.getProperty (TreeKeys::soloed, false), juce::dontSendNotification);
}

void LevelSection::loadGroup (const std::vector<juce::ValueTree>& objects)
{
    attachments.front()->loadMean (objects);
    const auto sounding = soundingObjects (objects);
    const auto allHave = [&sounding] (const juce::Identifier& key)
    {
        return !sounding.empty()
               && std::all_of (sounding.begin(), sounding.end(),
                               [&key] (auto& tree) { return (bool) tree.getProperty (key, false); });
    };
    muteButton.setToggleState (allHave (TreeKeys::muted), juce::dontSendNotification);
    soloButton.setToggleState (allHave (TreeKeys::soloed), juce::dontSendNotification);
}

void LevelSection::placeControls (int& y, int width)
{
    layRow (gainSlider, y, width);
    muteButton.setBounds (0, y, width / 2, rowHeight);
    soloButton.setBounds (width / 2, y, width - width / 2, rowHeight);
    y += rowHeight + 2;
}
