/*
 * Gives the inspector's sections their common layout, value binding and undo handling. A derived
 * constructor registers its widgets with addRow or addControl and ties them to tree keys with the
 * attach methods; attachTo hands the host to the attachments, load fills the widgets, and layOut
 * places them. Buttons and combo boxes with actions of their own go through onClickDo and
 * onChoiceDo, which ignore input while the page loads and begin an undo step before the action.
 */
#include "inspector/sections/SectionComponent.h"

#include "inspector/widgets/ParameterLabel.h"
#include "model/MediaProbe.h"
#include "model/TreeKeys.h"

namespace
{
// Only filters what the file dialog offers; chooseAudioFile still checks that the chosen file can
// be decoded.
const juce::String audioPatterns{ "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg" };
} // namespace

SectionComponent::SectionComponent (const juce::String& title)
    : header (title)
{
    // Added without being made visible; setShown does that.
    addChildComponent (header);
}

// Runs after the derived section's members are gone, so a body added here must not touch the
// pointers in controls.
SectionComponent::~SectionComponent() = default;

// Attachments made before the section has a host get it here; those made later are given the
// current host as they are created.
void SectionComponent::attachTo (InspectorSectionHost* hostToUse)
{
    host = hostToUse;
    for (auto& attachment : attachments)
        attachment->setHost (host);
    for (auto& attachment : switches)
        attachment->setHost (host);
    for (auto& attachment : choices)
        attachment->setHost (host);
}

void SectionComponent::setShown (bool shouldShow)
{
    setVisible (shouldShow);
    header.setVisible (shouldShow);
    setControlsVisible (shouldShow);
}

void SectionComponent::setControlsVisible (bool shouldShow)
{
    for (auto* control : controls)
        control->setVisible (shouldShow);
}

juce::Label* SectionComponent::labelFor (juce::Component& control) const
{
    auto found = rowLabels.find (&control);
    return found == rowLabels.end() ? nullptr : found->second.get();
}

int SectionComponent::layOut (int width)
{
    header.setBounds (0, headerTop, width, headerHeight);
    // A collapsed section ends here, so its height is firstRow. Otherwise placeControls moves y
    // past each row, and the final y becomes the height.
    auto y = firstRow;
    setControlsVisible (!header.collapsed);
    if (!header.collapsed)
        placeControls (y, width);
    setSize (width, y);
    return y;
}

StoredValueAttachment* SectionComponent::findAttachment (const juce::Identifier& key) const
{
    for (auto& attachment : attachments)
        if (attachment->getKey() == key)
            return attachment.get();
    return nullptr;
}

void SectionComponent::addRow (const juce::String& labelText, juce::Component& control)
{
    auto label = std::make_unique<ParameterLabel> (labelText);
    addChildComponent (*label);
    // controls keeps a plain pointer, taken before the move; rowLabels owns the label and finds it
    // by the control's address.
    controls.push_back (label.get());
    rowLabels[&control] = std::move (label);
    addControl (control);
}

void SectionComponent::addControl (juce::Component& control)
{
    addChildComponent (control);
    controls.push_back (&control);
}

void SectionComponent::layRow (juce::Component& control, int& y, int width)
{
    // The label takes up to labelWidth and the control the rest, so a narrower panel leaves the
    // control 0 wide rather than negative.
    const auto labelW = juce::jmin (width, labelWidth);
    if (auto* label = labelFor (control))
        label->setBounds (0, y, labelW, rowHeight);
    control.setBounds (labelW, y, width - labelW, rowHeight);
    y += rowHeight + rowGap;
}

void SectionComponent::layFileRows (juce::Component& button, juce::Component& label, int& y, int width)
{
    button.setBounds (0, y, width, rowHeight);
    label.setBounds (0, y + rowHeight + 2, width, rowHeight);
    // Two rows, the gap of 2 between them and 4 below.
    y += 2 * rowHeight + 6;
}

StoredValueAttachment& SectionComponent::attach (juce::Slider& slider, const juce::Identifier& key, double step,
                                                 StoredValueAttachment::Storage storage, const juce::String& suffix)
{
    return keep (slider, std::make_unique<StoredValueAttachment> (slider, key, step, storage), suffix);
}

StoredValueAttachment& SectionComponent::attach (juce::Slider& slider, const juce::Identifier& key,
                                                 StoredValueAttachment::OwnRange range, double step,
                                                 StoredValueAttachment::Storage storage, const juce::String& suffix)
{
    return keep (slider, std::make_unique<StoredValueAttachment> (slider, key, range, step, storage), suffix);
}

StoredValueAttachment& SectionComponent::keep (juce::Slider& slider, std::unique_ptr<StoredValueAttachment> attachment,
                                               const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    slider.setTextValueSuffix (suffix);
    attachments.push_back (std::move (attachment));
    attachments.back()->setHost (host);
    // The vector holds pointers, so this reference stays valid when later attachments make it
    // grow. OrderedRange::bind, whose callbacks keep such references, needs that.
    return *attachments.back();
}

StoredSwitchAttachment& SectionComponent::attachSwitch (juce::Button& button, const juce::Identifier& key, bool shownWhenAbsent)
{
    switches.push_back (std::make_unique<StoredSwitchAttachment> (button, key, shownWhenAbsent));
    switches.back()->setHost (host);
    return *switches.back();
}

StoredChoiceAttachment& SectionComponent::attachChoice (juce::ComboBox& box, const juce::Identifier& key, int shownWhenAbsent,
                                                        int idOffset)
{
    choices.push_back (std::make_unique<StoredChoiceAttachment> (box, key, shownWhenAbsent, idOffset));
    choices.back()->setHost (host);
    return *choices.back();
}

void SectionComponent::loadAttachments (const juce::ValueTree& object)
{
    for (auto& attachment : attachments)
        attachment->load (object);
    for (auto& attachment : switches)
        attachment->load (object);
    for (auto& attachment : choices)
        attachment->load (object);
}

void SectionComponent::onClickDo (juce::Button& button, std::function<void()> action)
{
    button.onClick = [this, action = std::move (action)]
    {
        // Input that arrives while the page is being filled must not write back to the document or
        // begin an undo step.
        if (host == nullptr || host->isLoading())
            return;
        // Begun before the action, so that the tree changes it makes are undone together and apart
        // from the edit before.
        beginStep (toggleProperty);
        action();
    };
}

void SectionComponent::onChoiceDo (juce::ComboBox& box, std::function<void (juce::ValueTree, int)> action)
{
    box.onChange = [this, &box, action = std::move (action)]
    {
        if (host == nullptr || host->isLoading())
            return;
        // Invalid while several objects or the Space are shown, so a choice then changes nothing.
        auto object = host->getEditedObject();
        if (!object.isValid())
            return;
        // One choice, with what it brings along, is one step.
        beginStep (changeProperty);
        action (object, box.getSelectedId());
    };
}

void SectionComponent::beginStep (const juce::String& name)
{
    // Without a host or an undo manager there is no step to begin; setProperty accepts a null
    // manager and then writes without undo.
    if (auto* um = undo())
        um->beginNewTransaction (name);
}

juce::UndoManager* SectionComponent::undo() const { return host != nullptr ? host->getUndoManager() : nullptr; }

void SectionComponent::chooseAudioFile (InspectorFilePresenter::Kind kind, const juce::String& title, juce::Label& label)
{
    // The callback may run after the section is gone. The pointer is null then, which also guards
    // label as long as label is a member of the same section.
    juce::Component::SafePointer<SectionComponent> safe (this);
    host->getFiles().chooseFile (kind, title, audioPatterns,
                                 [safe, &label] (const juce::File& file)
                                 {
                                     if (safe == nullptr || safe->host == nullptr || !file.existsAsFile())
                                         return;
                                     // Asked for when the file arrives, so the file goes to the
                                     // object edited at that moment, even if another was edited
                                     // when the dialog opened.
                                     auto object = safe->host->getEditedObject();
                                     if (!object.isValid())
                                         return;
                                     // A file no decoder reads would leave the object silent
                                     // while its label claims the file: it keeps its sound.
                                     juce::String whyNot;
                                     if (!MediaProbe::isReadableAudio (file, whyNot))
                                     {
                                         safe->host->getFiles().showFileProblem (notAudioTitle,
                                                                                 file.getFileName() + notAudioMessageMiddle
                                                                                     + whyNot + notAudioMessageEnd);
                                         return;
                                     }
                                     object.setProperty (TreeKeys::audioFile, file.getFullPathName(), safe->undo());
                                     label.setText (file.getFileName(), juce::dontSendNotification);
                                 });
}

void SectionComponent::addItems (juce::ComboBox& box, const juce::StringArray& items)
{
    // Ids start at 1, since a combo box uses 0 for no selection: the first item gets 1, the fourth
    // 4.
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
}

juce::String SectionComponent::fileNameOf (const juce::String& path)
{
    // Takes the name from a stored path that need not be absolute on this system, which the File
    // constructor would assert on in debug builds.
    return juce::File::createFileWithoutCheckingPath (path).getFileName();
}
