/*
 * Builds the step sequencer's form and keeps three stored properties, the step count, the on/off
 * pattern and the comma-separated pitch list, in agreement with its buttons and sliders. load
 * copies an object into the controls without notifications, and the write methods go the other way
 * through the undo manager. The step count slider is the shared state: it decides how many steps
 * are shown, laid out and written. The pitch sliders' range and note names come from the object's
 * scale, root and octave, so a choice has to be stored before the sliders are refreshed or snapped
 * to it.
 */
#include "inspector/sections/SequencerSection.h"

#include "audio/engine/AudioEngine.h"
#include "inspector/StepPitches.h"
#include "inspector/sections/OrderedRange.h"
#include "model/SoundParameters.h"
#include "model/TreeKeys.h"

#include <cmath>

SequencerSection::SequencerSection()
    : SectionComponent ("SEQUENCER")
    , scales (getBuiltInScales())
{
    using Storage = StoredValueAttachment::Storage;
    attach (tempoSlider, TreeKeys::seqTempo, 1.0, Storage::doublePrecision, " BPM");
    // The count gets its own write because changing it also resizes the pattern and the pitch
    // list. load fills this slider itself, within the limits of the step arrays.
    auto& steps = attach (stepsSlider, TreeKeys::numSteps, 1.0, Storage::wholeNumber);
    steps.write = [this] (double value) { writeSteps ((int) value); };
    steps.offersParameterMenu = steps.loadsOnItsOwn = false;

    addItems (scaleBox, { StepPitches::microtonalName, StepPitches::chromaticName });
    {
        // Ids 1 and 2 are the two fixed entries, so a built-in scale's id is its index plus 3: the
        // scale at index 2 gets id 5. load and scaleChosen rely on the same offset.
        int id = 3;
        for (auto& scale : scales)
            scaleBox.addItem (scale.name, id++);
    }
    scaleBox.setSelectedId (2, juce::dontSendNotification);
    addItems (rootBox, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" });
    rootBox.setSelectedId (1, juce::dontSendNotification);
    addItems (octaveBox, { "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7" });
    octaveBox.setSelectedId (5, juce::dontSendNotification);
    addItems (loopModeBox, { "Forward", "Ping Pong", "Random" });
    loopModeBox.setSelectedId (1, juce::dontSendNotification);
    auto& start = attach (sampleStartSlider, TreeKeys::sampleStart, 0.001, Storage::doublePrecision);
    auto& end = attach (sampleEndSlider, TreeKeys::sampleEnd, 0.001, Storage::doublePrecision);
    // The host is looked up when the lambda runs, since it is still null during construction and
    // is set later through attachTo.
    OrderedRange::bind (start, end, [this] { return host->getEditedObject(); });
    attach (attackSlider, TreeKeys::seqAttack, 0.001, Storage::doublePrecision, " s");
    attach (decaySlider, TreeKeys::seqDecay, 0.001, Storage::doublePrecision, " s");
    pitchLabel.setText ("Pitch:", juce::dontSendNotification);

    addControl (sequencerSampleButton);
    addControl (sequencerSampleLabel);
    addRow ("Tempo:", tempoSlider);
    addRow ("Steps:", stepsSlider);
    addRow ("Scale:", scaleBox);
    addRow ("Root:", rootBox);
    addRow ("Octave:", octaveBox);
    // All sixteen steps are created once and then only shown or hidden. They are added as plain
    // children, not through addControl, so this class looks after their visibility itself in
    // showSteps and placeControls.
    for (int i = 0; i < numSteps; ++i)
    {
        auto* step = stepButtons.add (new StepButton());
        // The button flips its state before the click callback runs, so writeStep reads the new
        // state.
        step->setClickingTogglesState (true);
        addChildComponent (*step);
        onClickDo (*step, [this, i] { writeStep (i); });

        auto* pitch = pitchSliders.add (new RightClickableSlider());
        pitch->setSliderStyle (juce::Slider::LinearVertical);
        pitch->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // Every pitch slider is attached under the same key, because all pitches live in one
        // property as a list. A single slider can therefore neither load nor write the property
        // alone: load splits the list and writePitches joins it.
        attachments.push_back (std::make_unique<StoredValueAttachment> (
            *pitch, TreeKeys::stepPitches, StoredValueAttachment::OwnRange{ 0.0, 11.0, 0.0 }, 1.0, Storage::wholeNumber));
        auto& attachment = *attachments.back();
        attachment.offersParameterMenu = attachment.loadsOnItsOwn = false;
        // Corrects the moved slider first and then rewrites the whole list, since writePitches
        // takes the values from the sliders.
        attachment.write = [this, pitch] (double value)
        {
            auto object = host->getEditedObject();
            if (!object.isValid())
                return;
            // Snapping works on whole pitches and would drop the fraction of a microtonal one, so
            // that scale skips it.
            if (object.getProperty (TreeKeys::scaleName).toString() != StepPitches::microtonalName)
            {
                const auto snapped = quantizePitchToScale (object, (int) value);
                // Moves the thumb to the snapped pitch without a notification, which would
                // otherwise run the write again.
                if (snapped != (int) value)
                    pitch->setValue (snapped, juce::dontSendNotification);
            }
            writePitches();
        };
        pitch->setPopupDisplayEnabled (true, true, nullptr, 2000);
        addChildComponent (*pitch);
    }
    addControl (pitchLabel);
    addRow ("Loop Mode:", loopModeBox);
    addRow ("Start:", sampleStartSlider);
    addRow ("End:", sampleEndSlider);
    addRow ("Attack:", attackSlider);
    addRow ("Decay:", decaySlider);
    addControl (sequencerTriggerButton);

    onClickDo (sequencerSampleButton, [this]
               { chooseAudioFile (InspectorFilePresenter::Kind::sequencerSample, "Select a sample...", sequencerSampleLabel); });
    onClickDo (sequencerTriggerButton,
               [this]
               {
                   if (auto object = host->getEditedObject(); object.isValid() && host->getAudioEngine() != nullptr)
                       host->getAudioEngine()->triggerObject (object.getProperty (TreeKeys::uuid).toString());
               });
    // The last argument is the zero-based choice shown when the property is absent; ids start at
    // 1, so 0 shows "Forward", and the 4 for the octave below shows "C4".
    attachChoice (loopModeBox, TreeKeys::seqLoopMode, 0);
    // The octave changes only the note names shown, not the pitches, so the sliders are refreshed
    // but not snapped.
    attachChoice (octaveBox, TreeKeys::seqOctaveTranspose, 4).afterChoice = [this] (juce::ValueTree object)
    { updatePitchSliderMode (object); };
    attachChoice (rootBox, TreeKeys::rootNote, 0).afterChoice = [this] (juce::ValueTree object) { rootChosen (object); };
    // The scale is stored by name rather than by index, so it is written by scaleChosen instead of
    // a choice attachment.
    onChoiceDo (scaleBox, [this] (juce::ValueTree object, int id) { scaleChosen (object, id); });
}

// The limit keeps loops over the result inside the arrays of sixteen buttons and sliders.
int SequencerSection::visibleSteps() const { return juce::jlimit (0, numSteps, (int) stepsSlider.getValue()); }

void SequencerSection::setShown (bool shouldShow)
{
    SectionComponent::setShown (shouldShow);
    showSteps (shouldShow ? (int) stepsSlider.getValue() : 0);
}

// Hiding has to cover the steps too, as the base class does not know them as controls. Showing
// leaves them alone here: placeControls turns on just the ones in use.
void SequencerSection::setControlsVisible (bool shouldShow)
{
    SectionComponent::setControlsVisible (shouldShow);
    if (!shouldShow)
        showSteps (0);
}

// Zero hides every step, and a number above sixteen simply shows them all.
void SequencerSection::showSteps (int n)
{
    for (int i = 0; i < numSteps; ++i)
    {
        stepButtons[i]->setVisible (i < n);
        pitchSliders[i]->setVisible (i < n);
    }
}

void SequencerSection::load (const juce::ValueTree& object)
{
    const auto file = object.getProperty (TreeKeys::audioFile).toString();
    sequencerSampleLabel.setText (file.isEmpty() ? juce::String ("No sample loaded") : fileNameOf (file),
                                  juce::dontSendNotification);

    findAttachment (TreeKeys::seqTempo)->load (object);
    // A stored count outside 1 to 16 is pulled into that range for display only: 40 shows sixteen
    // steps and the property stays 40.
    const auto n = juce::jlimit (
        1, numSteps, (int) object.getProperty (TreeKeys::numSteps, SoundParameters::row (StoredValue::numSteps).shownWhenAbsent));
    stepsSlider.setValue (n, juce::dontSendNotification);
    // One character stands for each step and only '1' means on. "101" lights the first and third
    // buttons, and steps past the end of the text are off.
    const auto pattern = object.getProperty (TreeKeys::stepPattern).toString();
    for (int i = 0; i < numSteps; ++i)
        stepButtons[i]->setToggleState (i < pattern.length() && pattern[i] == '1', juce::dontSendNotification);
    showSteps (n);

    for (auto* key : { &TreeKeys::sampleStart, &TreeKeys::sampleEnd, &TreeKeys::seqAttack, &TreeKeys::seqDecay })
        findAttachment (*key)->load (object);

    // The scale first: it decides whether the pitch sliders take fractions.
    const auto scaleName = object.getProperty (TreeKeys::scaleName).toString();
    // An object with no scale name, or with the free one, is shown as chromatic.
    if (scaleName == StepPitches::microtonalName)
        scaleBox.setSelectedId (1, juce::dontSendNotification);
    else if (scaleName.isEmpty() || scaleName == StepPitches::chromaticName || scaleName == StepPitches::freeName)
        scaleBox.setSelectedId (2, juce::dontSendNotification);
    else
    {
        for (int i = 0; i < scales.size(); ++i)
            if (scales.getReference (i).name == scaleName)
            {
                scaleBox.setSelectedId (i + 3, juce::dontSendNotification);
                break;
            }
    }
    // The sliders take this object's steps before its pitches: a slider still
    // in whole steps from the object shown before would round the cents away.
    updatePitchSliderMode (object);
    for (auto& choice : choices)
        choice->load (object);

    // Steps past the end of the list get pitch 0, and spaces around the commas are ignored.
    const auto pitches = juce::StringArray::fromTokens (object.getProperty (TreeKeys::stepPitches).toString(), ",", {});
    for (int i = 0; i < numSteps; ++i)
        pitchSliders[i]->setValue (i < pitches.size() ? pitches[i].trim().getDoubleValue() : 0.0, juce::dontSendNotification);
}

// Stores the count and brings the pattern and the pitch list to exactly n entries, so that the
// three properties describe the same steps.
void SequencerSection::writeSteps (int n)
{
    auto object = host->getEditedObject();
    if (!object.isValid())
        return;
    object.setProperty (TreeKeys::numSteps, n, undo());

    // Pads with silent steps, then cuts: "1010" becomes "101000" for six steps and "101" for
    // three.
    auto pattern = object.getProperty (TreeKeys::stepPattern).toString();
    while (pattern.length() < n)
        pattern << "0";
    object.setProperty (TreeKeys::stepPattern, pattern.substring (0, n), undo());

    auto pitches = juce::StringArray::fromTokens (object.getProperty (TreeKeys::stepPitches).toString(), ",", {});
    while (pitches.size() < n)
        pitches.add ("0");
    // After the padding the list has at least n entries, so the number to remove is zero or more.
    pitches.removeRange (n, pitches.size() - n);
    object.setProperty (TreeKeys::stepPitches, pitches.joinIntoString (","), undo());

    showSteps (n);
    // The form's height depends on whether there is a second row of steps, so the page has to be
    // laid out again.
    host->sectionLayoutChanged();
}

void SequencerSection::writeStep (int index)
{
    auto object = host->getEditedObject();
    const auto n = (int) stepsSlider.getValue();
    if (!object.isValid() || index >= n)
        return;
    auto pattern = object.getProperty (TreeKeys::stepPattern).toString();
    // The text is first filled up to the step count, so that the character at index exists. With
    // "1", four steps and index 2 switched on, it becomes "1000" and then "1010".
    while (pattern.length() < n)
        pattern << "0";
    pattern =
        pattern.substring (0, index) + (stepButtons[index]->getToggleState() ? "1" : "0") + pattern.substring (index + 1, n);
    object.setProperty (TreeKeys::stepPattern, pattern, undo());
}

// Rebuilds the list from the visible sliders, one entry each. The caller has already checked that
// there is an edited object.
void SequencerSection::writePitches()
{
    auto object = host->getEditedObject();
    const auto microtonal = object.getProperty (TreeKeys::scaleName).toString() == StepPitches::microtonalName;
    juce::StringArray items;
    for (int i = 0; i < visibleSteps(); ++i)
    {
        const auto value = pitchSliders[i]->getValue();
        // Microtonal pitches keep two decimals ("3.50"), others are written as whole numbers
        // ("3").
        items.add (microtonal ? juce::String (value, 2) : juce::String ((int) value));
    }
    object.setProperty (TreeKeys::stepPitches, items.joinIntoString (","), undo());
}

// Snaps each visible step to the scale named in the object, which must already be the new one, and
// writes the list once. It begins no undo step of its own, so the change joins that of the choice
// that caused it.
void SequencerSection::resnapAllSteps (juce::ValueTree object)
{
    juce::StringArray items;
    for (int i = 0; i < visibleSteps(); ++i)
    {
        const auto snapped = quantizePitchToScale (object, (int) pitchSliders[i]->getValue());
        pitchSliders[i]->setValue (snapped, juce::dontSendNotification);
        items.add (juce::String (snapped));
    }
    object.setProperty (TreeKeys::stepPitches, items.joinIntoString (","), undo());
}

void SequencerSection::updatePitchSliderMode (const juce::ValueTree& object)
{
    const auto microtonal = object.getProperty (TreeKeys::scaleName).toString() == StepPitches::microtonalName;
    const auto root = (int) object.getProperty (TreeKeys::rootNote, 0);
    const auto octave = (int) object.getProperty (TreeKeys::seqOctaveTranspose, 4);

    for (auto* slider : pitchSliders)
    {
        // Read before the range changes, because setRange itself forces the slider's value into
        // the new range and interval.
        const auto value = slider->getValue();
        if (microtonal)
        {
            slider->setRange (0.0, 11.99, 0.01);
            slider->setValue (juce::jlimit (0.0, 11.99, value), juce::dontSendNotification);
        }
        else
        {
            slider->setRange (0.0, 11.0, 1.0);
            // Rounds to the nearest pitch and stays within the octave: 6.7 becomes 7, while 11.6
            // rounds to 12 and is limited to 11.
            slider->setValue (juce::jlimit (0, 11, (int) std::round (value)), juce::dontSendNotification);
        }
        slider->setTextValueSuffix ({});
        // The function holds copies of the scale mode, root and octave, so this method must run
        // again whenever one of them changes, or the sliders keep showing the old names.
        slider->textFromValueFunction = [microtonal, root, octave] (double pitch)
        { return StepPitches::pitchToNoteName (pitch, microtonal, root, octave); };
        slider->updateText();
    }
}

int SequencerSection::quantizePitchToScale (const juce::ValueTree& object, int pitch) const
{
    if (!object.isValid())
        return pitch;
    // The root and octave take no part in the snapping; here they go only into the note names.
    return StepPitches::quantizePitchToScale (pitch, object.getProperty (TreeKeys::scaleName).toString(), scales);
}

void SequencerSection::scaleChosen (juce::ValueTree object, int id)
{
    const auto name = id == 1   ? StepPitches::microtonalName
                      : id == 2 ? StepPitches::chromaticName
                                : scales[juce::jlimit (0, scales.size() - 1, id - 3)].name;
    // Stored first, because both calls below read the scale name from the object.
    object.setProperty (TreeKeys::scaleName, name, undo());
    // Comes before the snapping: it rounds fractions left from the microtonal scale, which
    // resnapAllSteps would cut off. 6.7 is then snapped from 7 rather than from 6.
    updatePitchSliderMode (object);
    if (StepPitches::isSnappingScale (name))
        resnapAllSteps (object);
}

void SequencerSection::rootChosen (juce::ValueTree object)
{
    if (StepPitches::isSnappingScale (object.getProperty (TreeKeys::scaleName).toString()))
        resnapAllSteps (object);
    // Takes the root from the object and renews the note names, whether or not the scale snaps.
    updatePitchSliderMode (object);
}

void SequencerSection::placeControls (int& y, int width)
{
    layFileRows (sequencerSampleButton, sequencerSampleLabel, y, width);
    layRow (tempoSlider, y, width);
    layRow (stepsSlider, y, width);
    y += 4;
    layRow (scaleBox, y, width);
    layRow (rootBox, y, width);
    layRow (octaveBox, y, width);
    y += 4;
    const auto n = (int) stepsSlider.getValue();
    // Eight steps to a row. At width 250 each is 31 wide, and the step at index 10 sits in column
    // 2 of the second row, at x 62.
    const auto bw = width / 8;
    for (int i = 0; i < numSteps; ++i)
    {
        // Unused steps are hidden but still get bounds, so a second row that takes up no height
        // cannot show over the controls below it.
        stepButtons[i]->setVisible (i < n);
        stepButtons[i]->setBounds (bw * (i % 8), y + 28 * (i / 8), bw, 28);
    }
    y += (n > 8 ? 56 : 28) + 4;
    pitchLabel.setBounds (0, y, juce::jmin (width, 40), rowHeight);
    y += rowHeight;
    for (int i = 0; i < numSteps; ++i)
    {
        pitchSliders[i]->setVisible (i < n);
        pitchSliders[i]->setBounds (bw * (i % 8), y + 60 * (i / 8), bw, 60);
    }
    // One or two rows of 60, plus a gap of 6.
    y += (n > 8 ? 126 : 66);
    layRow (loopModeBox, y, width);
    y += 4;
    layRow (sampleStartSlider, y, width);
    layRow (sampleEndSlider, y, width);
    y += 4;
    layRow (attackSlider, y, width);
    layRow (decaySlider, y, width);
    y += 4;
    sequencerTriggerButton.setBounds (0, y, width, rowHeight);
    y += rowHeight;
}
