/*
 * Edits the background picture, its opacity and its fit mode on the edited Space rather than on an
 * object. It does not derive from SectionComponent but borrows its row sizes and undo step names.
 * The clear button and the fit mode write through writeToSpace, the opacity slider through its
 * attachment, and a chosen picture from the file chooser's callback once it has been decoded.
 * attachTo has to come before any edit, since without a host the controls write nothing.
 */
#include "inspector/sections/SpaceBackgroundSection.h"

#include "inspector/sections/SectionComponent.h"
#include "model/PictureFile.h"
#include "model/TreeKeys.h"

namespace
{
const juce::String imagePatterns{ "*.png;*.jpg;*.jpeg;*.gif;*.bmp" };
constexpr int opacityPercentScale = 100;
} // namespace

SpaceBackgroundSection::SpaceBackgroundSection()
    : opacity (opacitySlider, TreeKeys::backgroundOpacity, 1.0, StoredValueAttachment::Storage::singlePrecision,
               opacityPercentScale)
{
    opacitySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    opacitySlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    opacitySlider.setTextValueSuffix ("%");
    opacity.offersParameterMenu = false;
    // Points the attachment at the Space, looked up at each call because the host is not set yet
    // during construction. Without a host it gets an invalid tree.
    opacity.target = [this] { return host != nullptr ? host->getEditedSpace() : juce::ValueTree(); };
    fitModeBox.addItemList ({ "Stretch", "Fill", "Fit" }, 1);
    fitModeBox.setSelectedId (1, juce::dontSendNotification);

    // The children start hidden; setShown reveals them together with the section.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &chooseImageButton, &imageLabel, &opacityLabel, &opacitySlider, &fitModeLabel, &fitModeBox, &clearImageButton })
        addChildComponent (*c);

    chooseImageButton.onClick = [this]
    {
        if (host != nullptr && !host->isLoading())
            chooseImage();
    };
    clearImageButton.onClick = [this]
    {
        // The label changes only if the write took place, so it keeps matching the document while
        // loading or without a Space.
        if (writeToSpace (TreeKeys::backgroundImage, juce::String(), SectionComponent::toggleProperty))
            imageLabel.setText ("No image", juce::dontSendNotification);
    };
    // Ids start at 1 and the stored mode at 0: "Fill" has id 2 and is stored as 1. load adds the 1
    // back.
    fitModeBox.onChange = [this]
    { writeToSpace (TreeKeys::backgroundFitMode, fitModeBox.getSelectedId() - 1, SectionComponent::changeProperty); };
}

// Writes one property as an undo step of its own and returns whether it did. Nothing is written
// while the page is loading, so filling the controls cannot change the document.
bool SpaceBackgroundSection::writeToSpace (const juce::Identifier& key, const juce::var& value, const juce::String& stepName)
{
    if (host == nullptr || host->isLoading())
        return false;
    auto space = host->getEditedSpace();
    if (!space.isValid())
        return false;
    if (auto* undo = host->getUndoManager())
        undo->beginNewTransaction (stepName);
    // With no undo manager this passes null, and the property is set without being undoable.
    space.setProperty (key, value, host->getUndoManager());
    return true;
}

void SpaceBackgroundSection::attachTo (InspectorSectionHost* hostToUse)
{
    host = hostToUse;
    opacity.setHost (host);
}

void SpaceBackgroundSection::setShown (bool shouldShow)
{
    setVisible (shouldShow);
    for (auto* child : getChildren())
        child->setVisible (shouldShow);
}

// Requires a host; the button's callback checks that before calling.
void SpaceBackgroundSection::chooseImage()
{
    if (auto* undo = host->getUndoManager())
        undo->beginNewTransaction (SectionComponent::toggleProperty);
    // The section may be deleted while the chooser is open. This pointer then turns null, and the
    // callback returns before touching any member.
    juce::Component::SafePointer<SpaceBackgroundSection> safe (this);
    host->getFiles().chooseFile (
        InspectorFilePresenter::Kind::backgroundImage, "Select a background image...", imagePatterns,
        [safe] (const juce::File& file)
        {
            if (safe == nullptr || safe->host == nullptr || !file.existsAsFile())
                return;
            auto space = safe->host->getEditedSpace();
            if (!space.isValid())
                return;
            // Decoded in full: a picture that is damaged inside is refused here too.
            juce::String whyNot;
            if (!PictureFile::load (file, whyNot).isValid())
            {
                safe->host->getFiles().showFileProblem (notImageTitle,
                                                        file.getFileName() + notImageMessageMiddle + whyNot + notImageMessageEnd);
                return;
            }
            // Reached only with a picture that decoded, so a refused file leaves both the property
            // and the label as they were.
            space.setProperty (TreeKeys::backgroundImage, file.getFullPathName(), safe->host->getUndoManager());
            safe->imageLabel.setText (file.getFileName(), juce::dontSendNotification);
        });
}

void SpaceBackgroundSection::load (const juce::ValueTree& space)
{
    const auto image = space.getProperty (TreeKeys::backgroundImage).toString();
    imageLabel.setText (image.isEmpty() ? juce::String ("No image")
                                        : juce::File::createFileWithoutCheckingPath (image).getFileName(),
                        juce::dontSendNotification);
    opacity.load (space);
    // An absent mode reads as 0 and selects id 1, "Stretch".
    fitModeBox.setSelectedId ((int) space.getProperty (TreeKeys::backgroundFitMode, 0) + 1, juce::dontSendNotification);
}

juce::Label* SpaceBackgroundSection::labelFor (juce::Component& control) const
{
    // The method is const but hands out a label that can be changed, hence the cast.
    if (&control == &opacitySlider)
        return const_cast<juce::Label*> (&opacityLabel);
    if (&control == &fitModeBox)
        return const_cast<juce::Label*> (&fitModeLabel);
    return nullptr;
}

int SpaceBackgroundSection::layOut (int width)
{
    const auto R = SectionComponent::rowHeight;
    // Limited to the width, so that the control beside the label never gets a negative width.
    const auto labelW = juce::jmin (width, SectionComponent::labelWidth);
    const auto row = [&] (juce::Component& label, juce::Component& control, int& y)
    {
        label.setBounds (0, y, labelW, R);
        control.setBounds (labelW, y, width - labelW, R);
        y += R + SectionComponent::rowGap;
    };

    chooseImageButton.setBounds (0, 0, width, R);
    imageLabel.setBounds (0, R + 2, width, R);
    // With rows of 28 the opacity row starts at 66, the fit mode at 100 and the clear button at
    // 138, which makes the section 166 high.
    auto y = 2 * R + 10;
    row (opacityLabel, opacitySlider, y);
    y += 4;
    row (fitModeLabel, fitModeBox, y);
    clearImageButton.setBounds (0, y + 8, width, R);
    setSize (width, clearImageButton.getBottom());
    return clearImageButton.getBottom();
}
