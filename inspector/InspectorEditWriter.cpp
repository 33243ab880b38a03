/*
 * Control reaches this code from the inspector's widget callbacks and leaves as ValueTree property
 * writes. The value, button, combo and name handlers return at once while owner.updating is set,
 * so filling the form does not write back into the document. They then pick a target: the space
 * tree while the space form is shown, the selected trees in a multi-selection, or else the live
 * shown object. An undo transaction is opened when a gesture starts, and the writes that follow
 * join it, so it has to be opened before the first setProperty. Group drags also keep the start
 * values in groupDrag from drag start to drag end.
 */
#include "inspector/InspectorEditWriter.h"

#include "audio/engine/AudioEngine.h"
#include "inspector/ObjectInspector.h"
#include "inspector/StepPitches.h"
#include "model/MediaProbe.h"
#include "model/PictureFile.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
const juce::String adjustParameter{ "Adjust Parameter" };
const juce::String toggleProperty{ "Toggle Property" };
const juce::String changeProperty{ "Change Property" };
const juce::String renameObject{ "Rename Object" };
// These patterns only limit what the chooser offers. The callbacks still decode the picture or
// probe the audio before they take a file.
const juce::String audioPatterns{ "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg" };
const juce::String imagePatterns{ "*.png;*.jpg;*.jpeg;*.gif;*.bmp" };

// A var holds floating-point numbers as double, so the trip through float drops the extra digits:
// 0.1 is stored as about 0.10000000149, exactly what a float reader of the property gets.
double toSinglePrecision (double value) { return (double) (float) value; }
} // namespace

InspectorEditWriter::InspectorEditWriter (ObjectInspector& ownerToUse)
    : owner (ownerToUse)
{
}

// Without an undo manager this does nothing, and the edits still go through because ValueTree
// accepts a null one. Opening a transaction records nothing by itself: the step appears with the
// first edit made after it.
void InspectorEditWriter::beginStep (const juce::String& name)
{
    if (auto* um = owner.undo())
        um->beginNewTransaction (name);
}

// The tree is taken by value, but a ValueTree is a handle to a shared node, so the write lands in
// the document.
void InspectorEditWriter::writeFloat (juce::ValueTree tree, const juce::Identifier& key, double value)
{
    tree.setProperty (key, toSinglePrecision (value), owner.undo());
}

// The transaction is opened here and not in sliderValueChanged, which runs many times during a
// drag: opening it there would leave one undo step per movement.
void InspectorEditWriter::sliderDragStarted (juce::Slider* slider)
{
    if (auto* um = owner.undo())
        um->beginNewTransaction (adjustParameter);

    if (!owner.multiSelection)
        return;

    draggedSlider = slider;
    dragStartValue = slider->getValue();
    // Emptied before the check below, so a slider that has no group edit leaves the list empty and
    // sliderValueChanged then writes nothing for it.
    groupDrag.clear();
    auto found = owner.sliderBindings.find (slider);
    // Only position, gain and gravity can be shifted for a whole group, and the slider needs a
    // binding because its key says which property to read from each tree.
    if (found == owner.sliderBindings.end()
        || !(slider == &owner.content.xSlider || slider == &owner.content.ySlider || slider == &owner.content.zSlider
             || slider == &owner.content.gainSlider || slider == &owner.content.gravitySlider))
        return;
    // Start values are taken once, and a missing property counts as 0. Later movements are added
    // to these values and not to the current ones, so an object held at the limit returns to its
    // own offset when the drag goes back.
    for (auto& tree : owner.getSelectedObjectTrees())
        groupDrag.push_back (
            { tree.getProperty (TreeKeys::uuid).toString(), tree, (double) tree.getProperty (found->second.key, 0.0) });
}

void InspectorEditWriter::sliderDragEnded (juce::Slider*)
{
    // With the pointer null, isGroupDragging is false again for every slider, and a value change
    // outside a drag cannot write to the group.
    draggedSlider = nullptr;
    groupDrag.clear();
    dragStartValue = 0.0;
}

// Shifts each object by the distance the slider has moved since the drag began. On a slider from 0
// to 1 dragged from 0.5 to 0.7, an object that started at 0.3 gets 0.5, and one that started at
// 0.9 is held at 1.0. The key lookup relies on groupDrag being filled only for a slider that has a
// binding.
void InspectorEditWriter::groupEdit (juce::Slider& slider)
{
    const auto& key = owner.sliderBindings.at (&slider).key;
    const auto delta = slider.getValue() - dragStartValue;
    for (auto& entry : groupDrag)
        writeFloat (entry.tree, key, juce::jlimit (slider.getMinimum(), slider.getMaximum(), entry.startValue + delta));
}

void InspectorEditWriter::sliderValueChanged (juce::Slider* slider)
{
    if (owner.updating)
        return;

    auto& c = owner.content;
    // Belongs to the space and not to an object, so it is settled before the selection is looked
    // at. The slider counts in percent and the property holds a fraction: 75 is stored as 0.75.
    if (slider == &c.opacitySlider)
    {
        if (owner.spaceFormShown && owner.spaceTree.isValid())
            writeFloat (owner.spaceTree, TreeKeys::backgroundOpacity, slider->getValue() / 100.0);
        return;
    }

    // Nothing below may run for a group, as it would write to a single object. Only the slider
    // whose start values were captured by sliderDragStarted has an effect here.
    if (owner.multiSelection)
    {
        if (!groupDrag.empty() && slider == draggedSlider)
            groupEdit (*slider);
        return;
    }

    auto object = owner.liveShownObject();
    if (!object.isValid())
        return;

    const auto value = slider->getValue();
    if (slider == &c.xSlider || slider == &c.ySlider || slider == &c.zSlider)
    {
        const auto& key = owner.sliderBindings.at (slider).key;
        // While a path point is selected the three position sliders edit that point, and otherwise
        // the object itself. Both use the same keys.
        writeFloat (owner.selectedPathPoint.isValid() ? owner.selectedPathPoint : object, key, value);
        return;
    }
    if (slider == &c.loopStartSlider)
        return writeOrderedRange (c.loopStartSlider, c.loopEndSlider, TreeKeys::loopStart, TreeKeys::loopEnd, true);
    if (slider == &c.loopEndSlider)
        return writeOrderedRange (c.loopEndSlider, c.loopStartSlider, TreeKeys::loopEnd, TreeKeys::loopStart, false);
    if (slider == &c.sampleStartSlider)
        return writeOrderedRange (c.sampleStartSlider, c.sampleEndSlider, TreeKeys::sampleStart, TreeKeys::sampleEnd, true);
    if (slider == &c.sampleEndSlider)
        return writeOrderedRange (c.sampleEndSlider, c.sampleStartSlider, TreeKeys::sampleEnd, TreeKeys::sampleStart, false);
    if (slider == &c.stepsSlider)
        return owner.sequencerForm.writeSteps ((int) value);
    // The cast only provides a pointer of the type that contains() compares. Nothing is read
    // through it, so a slider of another class is simply not found.
    if (c.pitchSliders.contains (static_cast<InspectorParameterSlider*> (slider)))
    {
        // In a scale other than the microtonal one, the slider is moved to the quantized pitch
        // before the pitches are written. It is moved without notification, since a notification
        // would enter this handler again.
        if (object.getProperty (TreeKeys::scaleName).toString() != StepPitches::microtonalName)
        {
            const auto snapped = owner.quantizePitchToScale ((int) value);
            if (snapped != (int) value)
                slider->setValue (snapped, juce::dontSendNotification);
        }
        return owner.sequencerForm.writePitches();
    }

    auto found = owner.sliderBindings.find (slider);
    if (found == owner.sliderBindings.end())
        return;
    const auto& binding = found->second;
    // The binding decides the stored type. asFloat rounds to single precision, asDouble keeps the
    // slider's value, and asInt drops the fraction, so 3.9 becomes 3.
    switch (binding.store)
    {
        case ObjectInspector::Store::asFloat:
            writeFloat (object, binding.key, value);
            break;
        case ObjectInspector::Store::asDouble:
            object.setProperty (binding.key, value, owner.undo());
            break;
        case ObjectInspector::Store::asInt:
            object.setProperty (binding.key, (int) value, owner.undo());
            break;
    }
}

void InspectorEditWriter::writeOrderedRange (juce::Slider& moved, juce::Slider& other, const juce::Identifier& movedKey,
                                             const juce::Identifier& otherKey, bool movedIsStart)
{
    // A range keeps its start below its end: moving one end past the other
    // pushes the other along, 0.001 away, within 0 to 1.
    constexpr double gap = 0.001;
    // Equal values count as crossed. With the end at 0.5, a start moved to 0.6 pushes the end to
    // 0.601, while a start moved to 0.4 leaves it alone.
    const auto value = moved.getValue();
    const auto crossed = movedIsStart ? other.getValue() <= value : other.getValue() >= value;
    if (crossed)
    {
        const auto pushed = movedIsStart ? juce::jmin (1.0, value + gap) : juce::jmax (0.0, value - gap);
        // Set silently, because a notification would run sliderValueChanged for the other slider
        // and treat it as the one being moved. Its property is therefore written here, in the same
        // undo step as the moved end.
        other.setValue (pushed, juce::dontSendNotification);
        owner.shownObject.setProperty (otherKey, pushed, owner.undo());
    }
    owner.shownObject.setProperty (movedKey, value, owner.undo());
}

void InspectorEditWriter::buttonClicked (juce::Button* button)
{
    if (owner.updating)
        return;
    // Opened before it is known what the button does. A click that only changes the tab or plays
    // something makes no edit, so it leaves no step behind.
    if (auto* um = owner.undo())
        um->beginNewTransaction (toggleProperty);

    auto& c = owner.content;
    // Handled ahead of the form checks, so the tabs work for a space, a group and a single object
    // alike.
    if (button == &owner.propertiesTab || button == &owner.effectsTab)
        return owner.selectTab (button == &owner.propertiesTab ? 0 : 1);

    if (owner.spaceFormShown)
    {
        if (button == &c.chooseImageButton)
        {
            // The answer comes after this method has returned, and the inspector may be gone by
            // then. The SafePointer turns null in that case, and it has to be tested before
            // anything else is reached through it.
            juce::Component::SafePointer<ObjectInspector> safe (&owner);
            owner.services.files->chooseFile (
                InspectorFilePresenter::Kind::backgroundImage, "Select a background image...", imagePatterns,
                [safe] (const juce::File& file)
                {
                    if (safe == nullptr || !file.existsAsFile() || !safe->spaceTree.isValid())
                        return;
                    // Decoded in full: a picture that is damaged inside is refused here too.
                    juce::String whyNot;
                    if (!PictureFile::load (file, whyNot).isValid())
                    {
                        safe->services.files->showFileProblem (ObjectInspector::notImageTitle,
                                                               file.getFileName() + ObjectInspector::notImageMessageSuffix);
                        return;
                    }
                    safe->spaceTree.setProperty (TreeKeys::backgroundImage, file.getFullPathName(), safe->undo());
                    safe->content.imageLabel.setText (file.getFileName(), juce::dontSendNotification);
                });
        }
        else if (button == &c.clearImageButton && owner.spaceTree.isValid())
        {
            owner.spaceTree.setProperty (TreeKeys::backgroundImage, juce::String(), owner.undo());
            c.imageLabel.setText ("No image", juce::dontSendNotification);
        }
        // Returns for every other button too, so the object's buttons do nothing while the space
        // form is shown.
        return;
    }

    if (owner.multiSelection)
        return clickedInMultiSelection (button);

    auto object = owner.liveShownObject();
    if (object.isValid())
        clickedWithObject (button, object);
}

// Mute, solo, delete and the colour swatch are the buttons that act on a group; a click on another
// one falls through without an edit.
void InspectorEditWriter::clickedInMultiSelection (juce::Button* button)
{
    auto& c = owner.content;
    if (button == &c.muteButton || button == &c.soloButton)
    {
        const auto& key = button == &c.muteButton ? TreeKeys::muted : TreeKeys::soloed;
        // Every object takes the button's new state instead of flipping its own, so a group with
        // some muted and some not ends up alike. The writes share the transaction opened in
        // buttonClicked.
        for (auto& tree : owner.getSelectedObjectTrees())
            tree.setProperty (key, button->getToggleState(), owner.undo());
    }
    else if (button == &c.deleteButton)
        deleteSelectedObjects ({});
    else if (button == &c.colourSwatch)
        owner.openColourSelector (c.colourSwatch.findColour (juce::TextButton::buttonColourId));
}

// Expects a valid object, which buttonClicked has checked. Toggles store the button's state as it
// is after the click, while the trigger and path transport buttons only call the engine and leave
// the document unchanged.
void InspectorEditWriter::clickedWithObject (juce::Button* button, juce::ValueTree object)
{
    auto& c = owner.content;
    const auto uuid = object.getProperty (TreeKeys::uuid).toString();
    auto* engine = owner.services.audioEngine;

    if (button == &c.muteButton)
        object.setProperty (TreeKeys::muted, button->getToggleState(), owner.undo());
    else if (button == &c.soloButton)
        object.setProperty (TreeKeys::soloed, button->getToggleState(), owner.undo());
    else if (button == &c.loopButton)
        object.setProperty (TreeKeys::looping, button->getToggleState(), owner.undo());
    else if (button == &c.pathLoopButton)
        object.setProperty (TreeKeys::pathLooping, button->getToggleState(), owner.undo());
    else if (button == &c.soundTriggerButton || button == &c.sequencerTriggerButton || button == &c.grainTriggerButton)
    {
        // The engine pointer may be null, and the click then has no effect. The object is passed
        // by its uuid, not by its tree.
        if (engine != nullptr)
            engine->triggerObject (uuid);
    }
    else if (button == &c.pathPlayButton)
    {
        if (engine != nullptr)
            engine->startPathFollowing (uuid);
    }
    else if (button == &c.pathStopButton)
    {
        if (engine != nullptr)
            engine->stopPathFollowing (uuid);
    }
    else if (button == &c.addPointButton)
    {
        SpaceObject path (object);
        // The new point goes to the end of the path at 0.5 on each axis. The count is read after
        // the append, so n - 1 is its index: a path of three points becomes four and index 3 is
        // selected.
        path.appendPathPoint (0.5f, 0.5f, 0.5f, owner.undo());
        const auto n = path.getNumPathPoints();
        c.pointsLabel.setText (juce::String (n) + " points", juce::dontSendNotification);
        owner.selection.setSelectedPathPoint (n - 1);
        owner.resized();
    }
    else if (button == &c.removePointButton)
    {
        SpaceObject path (object);
        const auto n = path.getNumPathPoints();
        if (n <= 0)
            return;
        auto i = owner.selection.getSelectedPathPoint();
        // With no point selected, or an index beyond the path, the last point is removed.
        if (i < 0 || i >= n)
            i = n - 1;
        path.removePathPoint (i, owner.undo());
        c.pointsLabel.setText (juce::String (n - 1) + " points", juce::dontSendNotification);
        // n is still the count before the removal. Of four points, removing index 1 keeps 1
        // selected, which is now the following point; removing index 3 selects 2, the new last
        // one. When the only point goes, no index is left to select.
        if (n == 1)
            owner.selection.clearSelectedPathPoint();
        else
            owner.selection.setSelectedPathPoint (i < n - 1 ? i : n - 2);
        owner.resized();
    }
    else if (button == &c.deleteButton)
        deleteSelectedObjects (object);
    else if (button == &c.soundFileButton)
        chooseFile (InspectorFilePresenter::Kind::soundFile, "Select an audio file...", c.soundFileLabel);
    else if (button == &c.sequencerSampleButton)
        chooseFile (InspectorFilePresenter::Kind::sequencerSample, "Select a sample...", c.sequencerSampleLabel);
    else if (button == &c.grainSampleButton)
        chooseFile (InspectorFilePresenter::Kind::grainSample, "Select a sample...", c.grainSampleLabel);
    else if (button == &c.colourSwatch)
    {
        // An object without a stored colour opens the selector on the default object colour.
        const auto stored = object.getProperty (TreeKeys::colour).toString();
        owner.openColourSelector (stored.isNotEmpty() ? juce::Colour::fromString (stored)
                                                      : juce::Colour (InspectorContent::defaultObjectColour));
    }
    else if (auto* step = dynamic_cast<InspectorStepButton*> (button))
    {
        const auto k = c.stepButtons.indexOf (step);
        const auto n = (int) c.stepsSlider.getValue();
        // Buttons beyond the current step count do not belong to the pattern and are ignored.
        if (k < 0 || k >= n)
            return;
        auto pattern = object.getProperty (TreeKeys::stepPattern).toString();
        while (pattern.length() < n)
            pattern << "0";
        // The pattern is a string with one character per step, padded with zeros to n and cut to n
        // here. With 8 steps and "101" stored, switching on index 5 pads to "10100000" and stores
        // "10100100".
        pattern = pattern.substring (0, k) + (step->getToggleState() ? "1" : "0") + pattern.substring (k + 1, n);
        object.setProperty (TreeKeys::stepPattern, pattern, owner.undo());
    }
}

// Shared by the sound, sequencer and grain buttons, which differ only in kind, title and label.
// The label is captured by reference and must belong to the inspector, since the callback touches
// it only after the SafePointer has shown that the inspector still exists.
void InspectorEditWriter::chooseFile (InspectorFilePresenter::Kind kind, const juce::String& title, juce::Label& label)
{
    juce::Component::SafePointer<ObjectInspector> safe (&owner);
    owner.services.files->chooseFile (kind, title, audioPatterns,
                                      [safe, &label] (const juce::File& file)
                                      {
                                          if (safe == nullptr || !file.existsAsFile())
                                              return;
                                          // Asked for again when the answer arrives, as the object
                                          // may have been deleted while the chooser was open.
                                          auto object = safe->liveShownObject();
                                          if (!object.isValid())
                                              return;
                                          // A file no decoder reads would leave the object silent
                                          // while its label claims the file: it keeps its sound.
                                          if (!MediaProbe::isReadableAudio (file))
                                          {
                                              safe->services.files->showFileProblem (
                                                  ObjectInspector::notAudioTitle,
                                                  file.getFileName() + ObjectInspector::notAudioMessageSuffix);
                                              return;
                                          }
                                          object.setProperty (TreeKeys::audioFile, file.getFullPathName(), safe->undo());
                                          label.setText (file.getFileName(), juce::dontSendNotification);
                                      });
}

// A valid object is deleted alone; an invalid tree means the whole selection. Without an objects
// node it returns before the selection is touched.
void InspectorEditWriter::deleteSelectedObjects (juce::ValueTree object)
{
    auto objects = owner.currentObjectsNode();
    if (!objects.isValid())
        return;

    // Clearing the selection rebuilds the form at once and lets go of the
    // shown object, so what to delete is taken first.
    std::vector<juce::ValueTree> victims;
    if (object.isValid())
        victims.push_back (object);
    else
        victims = owner.getSelectedObjectTrees();

    owner.selection.clear();
    // The handles in victims keep the nodes alive after the selection is cleared. A tree that is
    // not a child of this node is passed over by removeChild.
    for (auto& victim : victims)
        objects.removeChild (victim, owner.undo());
}

// Runs for each colour the user tries and opens no transaction of its own, so trying several
// colours does not add a step for each.
void InspectorEditWriter::colourChanged (juce::ChangeBroadcaster* source)
{
    auto* selector = dynamic_cast<juce::ColourSelector*> (source);
    if (selector == nullptr)
        return;

    const auto colour = selector->getCurrentColour();
    owner.content.colourSwatch.setColour (juce::TextButton::buttonColourId, colour);
    if (owner.multiSelection)
    {
        // Stored as the text form of the colour, which clickedWithObject turns back with
        // Colour::fromString.
        for (auto& tree : owner.getSelectedObjectTrees())
            tree.setProperty (TreeKeys::colour, colour.toString(), owner.undo());
    }
    else
    {
        auto object = owner.liveShownObject();
        if (object.isValid())
            object.setProperty (TreeKeys::colour, colour.toString(), owner.undo());
    }
}

void InspectorEditWriter::launchColourSelector (juce::Colour startColour)
{
    auto selector = std::make_unique<juce::ColourSelector> (
        juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace, 4, 7);
    selector->setSize (300, 400);
    // The inspector is registered as the listener, not this writer, so the inspector is also what
    // the closing callback has to remove.
    selector->addChangeListener (&owner);
    selector->setCurrentColour (startColour, juce::sendNotification);

    // It colours the objects it was opened for, and goes when one of them leaves the document.
    std::vector<juce::ValueTree> coloured;
    if (owner.multiSelection)
        coloured = owner.getSelectedObjectTrees();
    else if (auto object = owner.liveShownObject(); object.isValid())
        coloured.push_back (object);
    // Taken before the move below, after which selector is null. The callback uses this pointer,
    // so it has to run while the selector still exists.
    auto* shown = selector.get();
    auto* listener = &owner;
    owner.modulation->openCallout (std::move (selector), owner.content.colourSwatch.getScreenBounds(), std::move (coloured),
                                   [shown, listener] { shown->removeChangeListener (listener); });
}

void InspectorEditWriter::commitName()
{
    if (owner.updating)
        return;
    auto object = owner.liveShownObject();
    const auto text = owner.content.nameEditor.getText();
    // The text belongs to the object it was loaded from. If another object is shown by the time a
    // late commit arrives, the comparison with nameLoadedFor stops it from taking this name.
    // Unchanged text makes no undo step.
    if (object.isValid() && object == owner.nameLoadedFor && object.getProperty (TreeKeys::name).toString() != text)
    {
        // Updated before the property, because the write can cause a reload of the form, and
        // InspectorFormLoader takes text that differs from loadedName for a rename still being
        // typed.
        owner.loadedName = text;
        beginStep (renameObject);
        object.setProperty (TreeKeys::name, text, owner.undo());
    }
}

void InspectorEditWriter::onComboChanged (juce::ComboBox& box)
{
    if (owner.updating)
        return;
    auto& c = owner.content;
    // ComboBox uses id 0 for no selection, so items count from 1. The zero-based properties below
    // store id - 1: the third item is stored as 2.
    const auto id = box.getSelectedId();

    // This box edits the space, so it is handled before an object is required.
    if (&box == &c.fitModeBox)
    {
        if (owner.spaceFormShown && owner.spaceTree.isValid())
        {
            beginStep (changeProperty);
            owner.spaceTree.setProperty (TreeKeys::backgroundFitMode, id - 1, owner.undo());
        }
        return;
    }

    auto object = owner.liveShownObject();
    if (!object.isValid())
        return;

    // One choice, with what it brings along (a new scale re-snaps the steps), is one step.
    beginStep (changeProperty);

    if (&box == &c.loopModeBox)
        object.setProperty (TreeKeys::seqLoopMode, id - 1, owner.undo());
    else if (&box == &c.envelopeBox)
        object.setProperty (TreeKeys::grainEnvelope, id - 1, owner.undo());
    else if (&box == &c.directionBox)
        object.setProperty (TreeKeys::pathDirection, id - 1, owner.undo());
    else if (&box == &c.octaveBox)
    {
        // The transpose is stored first, so the pitch sliders are updated with the new value
        // already in the document.
        object.setProperty (TreeKeys::seqOctaveTranspose, id - 1, owner.undo());
        owner.updatePitchSliderMode();
    }
    else if (&box == &c.scaleBox)
        owner.scaleChanged();
    else if (&box == &c.rootBox)
        owner.rootNoteChanged();
    else if (&box == &c.followBox)
    {
        // Item 1 removes the link. Other ids are translated to a path's uuid through followMap,
        // and an id that is not in the map changes nothing.
        if (id == 1)
            object.setProperty (TreeKeys::linkedPathUUID, juce::String(), owner.undo());
        else if (auto found = owner.followMap.find (id); found != owner.followMap.end())
            object.setProperty (TreeKeys::linkedPathUUID, found->second, owner.undo());
    }
    else if (&box == &c.ccXBox || &box == &c.ccYBox || &box == &c.ccZBox)
    {
        const auto& key = &box == &c.ccXBox   ? TreeKeys::midiOutCCX
                          : &box == &c.ccYBox ? TreeKeys::midiOutCCY
                                              : TreeKeys::midiOutCCZ;
        // Item 1, or no selection, stores -1. The numbers start at item 2, so id 2 stores 0 and id
        // 9 stores 7.
        object.setProperty (key, id <= 1 ? -1 : id - 2, owner.undo());
    }
    else if (&box == &c.deviceBox)
        object.setProperty (TreeKeys::midiOutDevice, id > 1 ? box.getText() : juce::String(), owner.undo());
}
