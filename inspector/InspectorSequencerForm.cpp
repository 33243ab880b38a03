/*
 * Moves a step sequence between the shown object's properties and the inspector's controls.
 * Loading sets the controls silently, fixing the scale and the pitch sliders' range before the
 * pitches go in. Edits run the other way, with the pattern stored as one character per step and
 * the pitches as comma-separated numbers. Several methods read the scale name back from the shown
 * object, so a new scale must be stored before sliders are reconfigured or pitches snapped.
 */
#include "inspector/InspectorSequencerForm.h"

#include "inspector/ObjectInspector.h"
#include "inspector/StepPitches.h"
#include "model/TreeKeys.h"

InspectorSequencerForm::InspectorSequencerForm (ObjectInspector& ownerToUse)
    : owner (ownerToUse)
{
}

// The object passed in has to be the one the owner shows: most values are read from the argument,
// but the slider mode comes from owner.shownObject.
void InspectorSequencerForm::loadSequencer (const juce::ValueTree& object)
{
    auto& c = owner.content;
    owner.forms.loadSlider (c.tempoSlider, object, TreeKeys::seqTempo, 120.0);
    const auto n = juce::jlimit (1, InspectorContent::numSteps, (int) object.getProperty (TreeKeys::numSteps, 16));
    c.stepsSlider.setValue (n, juce::dontSendNotification);
    // A pattern shorter than the button row leaves the rest off: "101" lights buttons 0 and 2
    // alone.
    const auto pattern = object.getProperty (TreeKeys::stepPattern).toString();
    for (int i = 0; i < InspectorContent::numSteps; ++i)
        c.stepButtons[i]->setToggleState (i < pattern.length() && pattern[i] == '1', juce::dontSendNotification);
    setSequencerSteps (n);

    // JUCE reserves id 0 for no selection, so stored mode 0 becomes id 1. The root and octave
    // boxes below are shifted the same way.
    c.loopModeBox.setSelectedId ((int) object.getProperty (TreeKeys::seqLoopMode, 0) + 1, juce::dontSendNotification);
    for (auto* slider : { &c.sampleStartSlider, &c.sampleEndSlider, &c.attackSlider, &c.decaySlider })
        owner.forms.loadSlider (*slider, object, owner.sliderBindings.at (slider).key,
                                owner.sliderBindings.at (slider).defaultValue);

    // The scale first: it decides whether the pitch sliders take fractions.
    const auto scaleName = object.getProperty (TreeKeys::scaleName).toString();
    if (scaleName == StepPitches::microtonalName)
        c.scaleBox.setSelectedId (1, juce::dontSendNotification);
    else if (scaleName.isEmpty() || scaleName == StepPitches::chromaticName || scaleName == StepPitches::freeName)
    {
        c.scaleBox.setSelectedId (2, juce::dontSendNotification);
        // Written without the undo manager, so loading adds no undo step.
        if (scaleName == StepPitches::freeName)
            owner.shownObject.setProperty (TreeKeys::scaleName, StepPitches::chromaticName, nullptr);
    }
    else
    {
        for (int i = 0; i < owner.scales.size(); ++i)
            if (owner.scales.getReference (i).name == scaleName)
            {
                // Ids 1 and 2 belong to microtonal and chromatic, so scale index 0 gets id 3;
                // scaleChanged() subtracts the same 3.
                c.scaleBox.setSelectedId (i + 3, juce::dontSendNotification);
                break;
            }
    }
    // The sliders take this object's steps before its pitches: a slider still
    // in whole steps from the object shown before would round the cents away.
    updatePitchSliderMode();
    c.rootBox.setSelectedId ((int) object.getProperty (TreeKeys::rootNote, 0) + 1, juce::dontSendNotification);
    c.octaveBox.setSelectedId ((int) object.getProperty (TreeKeys::seqOctaveTranspose, 4) + 1, juce::dontSendNotification);

    // Missing entries load as 0 and spaces are trimmed: "0, 4" gives 0, 4 and then zeros.
    const auto pitches = juce::StringArray::fromTokens (object.getProperty (TreeKeys::stepPitches).toString(), ",", {});
    for (int i = 0; i < InspectorContent::numSteps; ++i)
        c.pitchSliders[i]->setValue (i < pitches.size() ? pitches[i].trim().getDoubleValue() : 0.0, juce::dontSendNotification);
}

void InspectorSequencerForm::setSequencerSteps (int n)
{
    for (int i = 0; i < InspectorContent::numSteps; ++i)
    {
        owner.content.stepButtons[i]->setVisible (i < n);
        owner.content.pitchSliders[i]->setVisible (i < n);
    }
}

// Stores the count and cuts or pads both lists to match, so added steps are off and at pitch 0.
// With n = 5, pattern "101" becomes "10100" and pitches "0,4,7" become "0,4,7,0,0"; with n = 2
// they become "10" and "0,4", and the steps past n are lost.
void InspectorSequencerForm::writeSteps (int n)
{
    owner.shownObject.setProperty (TreeKeys::numSteps, n, owner.undo());

    auto pattern = owner.shownObject.getProperty (TreeKeys::stepPattern).toString();
    while (pattern.length() < n)
        pattern << "0";
    owner.shownObject.setProperty (TreeKeys::stepPattern, pattern.substring (0, n), owner.undo());

    auto pitches = juce::StringArray::fromTokens (owner.shownObject.getProperty (TreeKeys::stepPitches).toString(), ",", {});
    while (pitches.size() < n)
        pitches.add ("0");
    pitches.removeRange (n, pitches.size() - n);
    owner.shownObject.setProperty (TreeKeys::stepPitches, pitches.joinIntoString (","), owner.undo());

    setSequencerSteps (n);
    owner.resized();
}

// Writes the pitches of the steps in use as one property. Microtonal values keep two decimals, so
// 3.5 is stored as "3.50"; otherwise 7.0 becomes "7".
void InspectorSequencerForm::writePitches()
{
    const auto microtonal = owner.shownObject.getProperty (TreeKeys::scaleName).toString() == StepPitches::microtonalName;
    const auto n = juce::jlimit (0, InspectorContent::numSteps, (int) owner.content.stepsSlider.getValue());
    juce::StringArray items;
    for (int i = 0; i < n; ++i)
    {
        const auto value = owner.content.pitchSliders[i]->getValue();
        items.add (microtonal ? juce::String (value, 2) : juce::String ((int) value));
    }
    owner.shownObject.setProperty (TreeKeys::stepPitches, items.joinIntoString (","), owner.undo());
}

// Snaps the sliders' values, not the stored text, and writes whole numbers, which would drop a
// microtonal pitch's cents. Callers therefore test isSnappingScale() first.
void InspectorSequencerForm::resnapAllSteps()
{
    const auto n = juce::jlimit (0, InspectorContent::numSteps, (int) owner.content.stepsSlider.getValue());
    juce::StringArray items;
    for (int i = 0; i < n; ++i)
    {
        const auto snapped = quantizePitchToScale ((int) owner.content.pitchSliders[i]->getValue());
        owner.content.pitchSliders[i]->setValue (snapped, juce::dontSendNotification);
        items.add (juce::String (snapped));
    }
    owner.shownObject.setProperty (TreeKeys::stepPitches, items.joinIntoString (","), owner.undo());
}

void InspectorSequencerForm::updatePitchSliderMode()
{
    const auto microtonal = owner.shownObject.getProperty (TreeKeys::scaleName).toString() == StepPitches::microtonalName;
    const auto root = (int) owner.shownObject.getProperty (TreeKeys::rootNote, 0);
    const auto octave = (int) owner.shownObject.getProperty (TreeKeys::seqOctaveTranspose, 4);

    for (auto* slider : owner.content.pitchSliders)
    {
        // Read before setRange(), which itself forces the value into the new range and step.
        const auto value = slider->getValue();
        if (microtonal)
        {
            slider->setRange (0.0, 11.99, 0.01);
            slider->setValue (juce::jlimit (0.0, 11.99, value), juce::dontSendNotification);
        }
        else
        {
            slider->setRange (0.0, 11.0, 1.0);
            // Rounds before clamping: 3.45 becomes 3, while 11.6 rounds to 12 and is held at 11.
            slider->setValue (juce::jlimit (0, 11, (int) std::round (value)), juce::dontSendNotification);
        }
        slider->setTextValueSuffix ({});
        // The function keeps copies of mode, root and octave, so this method has to run again when
        // one of them changes. updateText() is needed because an unchanged value would keep its
        // old note name.
        slider->textFromValueFunction = [microtonal, root, octave] (double pitch)
        { return StepPitches::pitchToNoteName (pitch, microtonal, root, octave); };
        slider->updateText();
    }
}

juce::String InspectorSequencerForm::pitchToNoteName (double pitch) const
{
    return StepPitches::pitchToNoteName (
        pitch, owner.shownObject.getProperty (TreeKeys::scaleName).toString() == StepPitches::microtonalName,
        (int) owner.shownObject.getProperty (TreeKeys::rootNote, 0),
        (int) owner.shownObject.getProperty (TreeKeys::seqOctaveTranspose, 4));
}

int InspectorSequencerForm::quantizePitchToScale (int pitch) const
{
    if (!owner.shownObject.isValid())
        return pitch;
    return StepPitches::quantizePitchToScale (pitch, owner.shownObject.getProperty (TreeKeys::scaleName).toString(),
                                              owner.scales);
}

void InspectorSequencerForm::scaleChanged()
{
    auto object = owner.liveShownObject();
    if (owner.updating || !object.isValid())
        return;
    const auto id = owner.content.scaleBox.getSelectedId();
    const auto name = id == 1   ? StepPitches::microtonalName
                      : id == 2 ? StepPitches::chromaticName
                                : owner.scales[juce::jlimit (0, owner.scales.size() - 1, id - 3)].name;
    // Stored first, since both calls below look the scale name up in the object. Resnapping comes
    // last, when the sliders already have the new scale's range and step.
    object.setProperty (TreeKeys::scaleName, name, owner.undo());
    updatePitchSliderMode();
    if (StepPitches::isSnappingScale (name))
        resnapAllSteps();
}

void InspectorSequencerForm::rootNoteChanged()
{
    auto object = owner.liveShownObject();
    if (owner.updating || !object.isValid())
        return;
    object.setProperty (TreeKeys::rootNote, owner.content.rootBox.getSelectedId() - 1, owner.undo());
    if (StepPitches::isSnappingScale (object.getProperty (TreeKeys::scaleName).toString()))
        resnapAllSteps();
    updatePitchSliderMode();
}
