/*
 * Edits a granular object's sample and grain settings and fires it on request. The constructor
 * ties the sliders and the envelope box to keys in the object's tree, so each loads and writes
 * through its own attachment, while the two buttons run actions instead. The sample label has no
 * attachment, so load sets its text by hand.
 */
#include "inspector/sections/GrainCloudSection.h"

#include "audio/engine/AudioEngine.h"
#include "model/TreeKeys.h"

GrainCloudSection::GrainCloudSection()
    : SectionComponent ("GRAIN CLOUD")
{
    using Storage = StoredValueAttachment::Storage;
    attach (grainPositionSlider, TreeKeys::grainPosition, 0.001, Storage::doublePrecision);
    attach (grainSpreadSlider, TreeKeys::grainSpread, 0.001, Storage::doublePrecision);
    // Density is stored as a whole number and moves in steps of 1, unlike the other sliders here,
    // which are stored in double precision.
    attach (grainDensitySlider, TreeKeys::grainDensity, 1.0, Storage::wholeNumber);
    attach (grainSpeedSlider, TreeKeys::grainSpeed, 0.1, Storage::doublePrecision, " Hz");
    attach (grainSizeSlider, TreeKeys::grainSize, 1.0, Storage::doublePrecision, " ms");
    attach (grainPitchSlider, TreeKeys::grainPitch, 0.01, Storage::doublePrecision, "x");
    addItems (envelopeBox, { "Hann", "Triangle", "Gaussian", "Rectangular" });
    // Selects Hann without notifying, so that no change is reported while the section is being
    // built.
    envelopeBox.setSelectedId (1, juce::dontSendNotification);

    addControl (grainSampleButton);
    addControl (grainSampleLabel);
    addRow ("Position:", grainPositionSlider);
    addRow ("Spread:", grainSpreadSlider);
    addRow ("Density:", grainDensitySlider);
    addRow ("Speed:", grainSpeedSlider);
    addRow ("Grain Size:", grainSizeSlider);
    addRow ("Pitch:", grainPitchSlider);
    addRow ("Envelope:", envelopeBox);
    addControl (grainTriggerButton);

    onClickDo (grainSampleButton,
               [this] { chooseAudioFile (InspectorFilePresenter::Kind::grainSample, "Select a sample...", grainSampleLabel); });
    onClickDo (grainTriggerButton,
               [this]
               {
                   // onClickDo has already returned for a null host, so only the object and the
                   // engine need a check; with several objects shown the edited object is invalid
                   // and nothing is triggered.
                   if (auto object = host->getEditedObject(); object.isValid() && host->getAudioEngine() != nullptr)
                       host->getAudioEngine()->triggerObject (object.getProperty (TreeKeys::uuid).toString());
               });
    attachChoice (envelopeBox, TreeKeys::grainEnvelope, 0);
}

void GrainCloudSection::load (const juce::ValueTree& object)
{
    const auto file = object.getProperty (TreeKeys::audioFile).toString();
    grainSampleLabel.setText (file.isEmpty() ? juce::String ("No sample loaded") : fileNameOf (file), juce::dontSendNotification);
    loadAttachments (object);
}

void GrainCloudSection::placeControls (int& y, int width)
{
    layFileRows (grainSampleButton, grainSampleLabel, y, width);
    for (auto* s : { &grainPositionSlider, &grainSpreadSlider, &grainDensitySlider, &grainSpeedSlider, &grainSizeSlider,
                     &grainPitchSlider })
        layRow (*s, y, width);
    y += 4;
    layRow (envelopeBox, y, width);
    y += 4;
    grainTriggerButton.setBounds (0, y, width, rowHeight);
    y += rowHeight;
}
