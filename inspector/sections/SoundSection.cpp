/*
 * Builds the looper's form, binding its sliders and Loop switch to stored properties by key, so
 * that loading and writing them is left to the attachments. Only the file label and the two push
 * buttons are handled by hand. The host is reached inside callbacks, as it is attached after
 * construction.
 */
#include "inspector/sections/SoundSection.h"

#include "audio/engine/AudioEngine.h"
#include "inspector/sections/OrderedRange.h"
#include "model/TreeKeys.h"

SoundSection::SoundSection()
    : SectionComponent ("SOUND")
{
    using Storage = StoredValueAttachment::Storage;
    attach (playbackRateSlider, TreeKeys::playbackRate, 0.01, Storage::doublePrecision);
    auto& start = attach (loopStartSlider, TreeKeys::loopStart, 0.001, Storage::doublePrecision);
    auto& end = attach (loopEndSlider, TreeKeys::loopEnd, 0.001, Storage::doublePrecision);
    // Both ends are bound together, with the edited object looked up at each call.
    OrderedRange::bind (start, end, [this] { return host->getEditedObject(); });

    addControl (soundFileButton);
    addControl (soundFileLabel);
    addRow ("Speed:", playbackRateSlider);
    addRow ("Loop Start:", loopStartSlider);
    addRow ("Loop End:", loopEndSlider);
    addControl (loopButton);
    addControl (soundTriggerButton);

    onClickDo (soundFileButton,
               [this] { chooseAudioFile (InspectorFilePresenter::Kind::soundFile, "Select an audio file...", soundFileLabel); });
    // An object that has no such property is shown with the loop switched on.
    attachSwitch (loopButton, TreeKeys::looping, true);
    onClickDo (soundTriggerButton,
               [this]
               {
                   // Without an edited object or an audio engine the click does nothing.
                   if (auto object = host->getEditedObject(); object.isValid() && host->getAudioEngine() != nullptr)
                       host->getAudioEngine()->triggerObject (object.getProperty (TreeKeys::uuid).toString());
               });
}

void SoundSection::load (const juce::ValueTree& object)
{
    const auto file = object.getProperty (TreeKeys::audioFile).toString();
    // The label belongs to no attachment, so it is filled here, with the file's name in place of
    // its full path.
    soundFileLabel.setText (file.isEmpty() ? juce::String ("No file loaded") : fileNameOf (file), juce::dontSendNotification);
    loadAttachments (object);
}

void SoundSection::placeControls (int& y, int width)
{
    layFileRows (soundFileButton, soundFileLabel, y, width);
    layRow (playbackRateSlider, y, width);
    layRow (loopStartSlider, y, width);
    layRow (loopEndSlider, y, width);
    loopButton.setBounds (0, y, width / 2, rowHeight);
    // Takes what the halving leaves over: at width 251 the switch is 125 wide and this button 126,
    // with no gap at the edge.
    soundTriggerButton.setBounds (width / 2, y, width - width / 2, rowHeight);
    y += rowHeight;
}
