#include "inspector/ObjectInspector.h"

#include "audio/engine/AudioEngine.h"
#include "audio/midi/MidiEngine.h"
#include "inspector/NativeInspectorFilePresenter.h"
#include "inspector/StepPitches.h"
#include "model/MediaProbe.h"
#include "model/ModelTypes.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
const juce::String adjustParameter{ "Adjust Parameter" };
const juce::String toggleProperty{ "Toggle Property" };
const juce::String audioPatterns{ "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg" };
const juce::String imagePatterns{ "*.png;*.jpg;*.jpeg;*.gif;*.bmp" };
constexpr juce::uint32 panelColour = 0xff2d2d2d;
constexpr juce::uint32 edgeColour = 0xff4a4a4a;
constexpr juce::uint32 defaultObjectColour = 0xff00bfff;
constexpr int rightClickReach = 15;
constexpr int margin = 8;

double toSinglePrecision (double value) { return (double) (float) value; }

juce::String fileNameOf (const juce::String& path) { return juce::File::createFileWithoutCheckingPath (path).getFileName(); }

bool isModulationChild (const juce::ValueTree& child)
{
    return child.hasType (TreeKeys::axisBinding) || child.hasType (TreeKeys::midiCCMapping);
}
} // namespace

//==============================================================================
ObjectInspector::DocumentWatcher::DocumentWatcher (ObjectInspector& ownerToUse)
    : owner (ownerToUse)
{
}

void ObjectInspector::DocumentWatcher::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    // Cheap: the live check only runs in the posted refresh.
    if (owner.shownObject.isValid() && !owner.shownObject.isAChildOf (owner.composition.getTree()))
        owner.dropShownObject();
}

void ObjectInspector::DocumentWatcher::valueTreeRedirected (juce::ValueTree&)
{
    if (owner.shownObject.isValid())
        owner.dropShownObject();
}

//==============================================================================
ObjectInspector::ObjectInspector (Composition& compositionToUse, SelectionManager& selectionToUse,
                                  InspectorServices servicesToUse)
    : composition (compositionToUse)
    , selection (selectionToUse)
    , services (servicesToUse)
    , scales (getBuiltInScales())
{
    if (services.files == nullptr)
    {
        ownFilePresenter = std::make_unique<NativeInspectorFilePresenter>();
        services.files = ownFilePresenter.get();
    }
    openColourSelector = [this] (juce::Colour colour) { launchColourSelector (colour); };

    selection.addListener (this);
    composition.addListener (this);
    composition.getTree().addListener (&documentWatcher);

    objectSelector.setTextWhenNothingSelected ("Select Object...");
    objectSelector.onChange = [this]
    {
        const auto id = objectSelector.getSelectedId();
        if (updating || id <= 0)
            return;
        auto objects = currentObjectsNode();
        if (id - 1 < objects.getNumChildren())
            selection.selectOnly (objects.getChild (id - 1).getProperty (TreeKeys::uuid).toString());
    };
    addAndMakeVisible (objectSelector);

    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    scrollForwarder = std::make_unique<ScrollForwarder> (&viewport);
    content.addMouseListener (scrollForwarder.get(), true);

    wireControls();
    bindSliders();
    resetSectionStates();

    for (auto* tab : { &propertiesTab, &effectsTab })
    {
        tab->setClickingTogglesState (false);
        tab->addListener (this);
        addAndMakeVisible (*tab);
    }
    propertiesTab.selected = true;

    effectsPage = std::make_unique<EffectsTabContent> (
        EffectsTabServices{ composition,
                            services.effectsDialogs != nullptr ? *services.effectsDialogs : nativeEffectsDialogs,
                            services.audioEngine,
                            services.pluginManager,
                            services.userSettings,
                            {} });
    refreshMidiOutputDevices();

    startTimerHz (30);
    refreshObjectSelector();
    showSpaceForm();
}

ObjectInspector::~ObjectInspector()
{
    content.removeMouseListener (scrollForwarder.get());
    cancelPendingUpdate();
    stopTimer();
    for (auto* slider : content.parameterSliders())
        slider->removeMouseListener (this);
    composition.getTree().removeListener (&documentWatcher);
    composition.removeListener (this);
    selection.removeListener (this);
    for (auto* tree : { &shownObject, &spaceTree, &objectsTree })
        if (tree->isValid())
            tree->removeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

void ObjectInspector::wireControls()
{
    for (int i = 0; i < numInspectorSections; ++i)
        content.header ((InspectorSection) i).onToggle = [this] { resized(); };

    content.nameEditor.onReturnKey = [this] { commitName(); };
    content.nameEditor.onFocusLost = [this] { commitName(); };

    for (juce::Button* button : std::initializer_list<juce::Button*>{
             &content.muteButton, &content.soloButton, &content.soundFileButton, &content.loopButton, &content.soundTriggerButton,
             &content.sequencerSampleButton, &content.sequencerTriggerButton, &content.grainSampleButton,
             &content.grainTriggerButton, &content.addPointButton, &content.removePointButton, &content.pathLoopButton,
             &content.pathPlayButton, &content.pathStopButton, &content.colourSwatch, &content.deleteButton,
             &content.chooseImageButton, &content.clearImageButton })
        button->addListener (this);
    for (auto* step : content.stepButtons)
        step->addListener (this);

    for (juce::ComboBox* box :
         std::initializer_list<juce::ComboBox*>{ &content.scaleBox, &content.rootBox, &content.octaveBox, &content.loopModeBox,
                                                 &content.envelopeBox, &content.followBox, &content.directionBox, &content.ccXBox,
                                                 &content.ccYBox, &content.ccZBox, &content.deviceBox, &content.fitModeBox })
        box->onChange = [this, box] { onComboChanged (*box); };

    // The device list is read again when the user opens it, so a device
    // plugged in since shows up without every reload asking the system.
    content.deviceBox.addMouseListener (this, true);

    for (auto* slider : content.parameterSliders())
    {
        slider->addListener (this);
        slider->addMouseListener (this, false);
    }
    for (juce::Slider* slider : std::initializer_list<juce::Slider*>{ &content.stepsSlider, &content.opacitySlider })
        slider->addListener (this);
    for (auto* pitch : content.pitchSliders)
        pitch->addListener (this);
}

void ObjectInspector::bindSliders()
{
    auto& c = content;
    const auto f = Store::asFloat;
    const auto d = Store::asDouble;
    sliderBindings = {
        { &c.gainSlider, { TreeKeys::gain, f, 0.0 } },
        { &c.gravitySlider, { TreeKeys::gravity, f, 0.0 } },
        { &c.panSlider, { TreeKeys::spatialPan, f, 0.5 } },
        { &c.filterSlider, { TreeKeys::spatialFilter, f, 1.0 } },
        { &c.volumeSlider, { TreeKeys::spatialVolume, f, 1.0 } },
        { &c.azimuthSlider, { TreeKeys::ambiAzimuth, f, 0.5 } },
        { &c.elevationSlider, { TreeKeys::ambiElevation, f, 0.5 } },
        { &c.distanceSlider, { TreeKeys::ambiDistance, f, 0.5 } },
        { &c.playbackRateSlider, { TreeKeys::playbackRate, d, 1.0 } },
        { &c.tempoSlider, { TreeKeys::seqTempo, d, 120.0 } },
        { &c.attackSlider, { TreeKeys::seqAttack, d, 0.01 } },
        { &c.decaySlider, { TreeKeys::seqDecay, d, 0.1 } },
        { &c.grainPositionSlider, { TreeKeys::grainPosition, d, 0.5 } },
        { &c.grainSpreadSlider, { TreeKeys::grainSpread, d, 0.1 } },
        { &c.grainDensitySlider, { TreeKeys::grainDensity, Store::asInt, 8.0 } },
        { &c.grainSpeedSlider, { TreeKeys::grainSpeed, d, 10.0 } },
        { &c.grainSizeSlider, { TreeKeys::grainSize, d, 50.0 } },
        { &c.grainPitchSlider, { TreeKeys::grainPitch, d, 1.0 } },
        { &c.pathSpeedSlider, { TreeKeys::pathSpeed, d, 1.0 } },
        { &c.loopStartSlider, { TreeKeys::loopStart, d, 0.0 } },
        { &c.loopEndSlider, { TreeKeys::loopEnd, d, 1.0 } },
        { &c.sampleStartSlider, { TreeKeys::sampleStart, d, 0.0 } },
        { &c.sampleEndSlider, { TreeKeys::sampleEnd, d, 1.0 } },
        { &c.xSlider, { TreeKeys::posX, f, 0.0 } },
        { &c.ySlider, { TreeKeys::posY, f, 0.0 } },
        { &c.zSlider, { TreeKeys::posZ, f, 0.0 } },
    };
}

//==============================================================================
void ObjectInspector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (panelColour));
    g.setColour (juce::Colour (edgeColour));
    g.drawVerticalLine (0, 0.0f, (float) getHeight());
}

void ObjectInspector::resized()
{
    auto area = getLocalBounds().reduced (margin);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    objectSelector.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 28)));
    area.removeFromTop (juce::jmin (area.getHeight(), 6));
    auto tabs = area.removeFromTop (juce::jmin (area.getHeight(), 28));
    propertiesTab.setBounds (tabs.removeFromLeft (tabs.getWidth() / 2));
    effectsTab.setBounds (tabs);
    area.removeFromTop (juce::jmin (area.getHeight(), 8));
    viewport.setBounds (area);

    const auto cw = juce::jmax (viewport.getWidth() - viewport.getScrollBarThickness(), viewport.getWidth() - 14, 0);
    effectsPage->setSize (cw, juce::jmax (effectsPage->getHeight(), 40));
    content.layOut (cw, spaceFormShown, multiSelection);
}

//==============================================================================
juce::ValueTree ObjectInspector::currentObjectsNode() const
{
    return composition.getCurrentSpace().getChildWithName (TreeKeys::objects);
}

juce::ValueTree ObjectInspector::liveShownObject()
{
    if (shownObject.isValid() && shownObject.getParent() != currentObjectsNode())
        dropShownObject();
    return shownObject;
}

void ObjectInspector::dropShownObject()
{
    // The shown object left the document or the current Space: let go of it
    // at once, and rebuild the form from the selection when the loop is free.
    setShownObject ({});
    pendingSelection = true;
    triggerAsyncUpdate();
}

void ObjectInspector::setShownObject (const juce::ValueTree& tree)
{
    if (shownObject.isValid())
        shownObject.removeListener (this);
    shownObject = tree;
    selectedPathPoint = {};
    if (shownObject.isValid())
        shownObject.addListener (this);
}

void ObjectInspector::listenToSpaceTree (bool shouldListen)
{
    if (spaceTree.isValid())
        spaceTree.removeListener (this);
    if (!shouldListen)
        spaceTree = {};
    else if (spaceTree.isValid())
        spaceTree.addListener (this);
}

void ObjectInspector::writeFloat (juce::ValueTree tree, const juce::Identifier& key, double value)
{
    tree.setProperty (key, toSinglePrecision (value), undo());
}

//==============================================================================
void ObjectInspector::sliderDragStarted (juce::Slider* slider)
{
    if (auto* um = undo())
        um->beginNewTransaction (adjustParameter);

    if (!multiSelection)
        return;

    draggedSlider = slider;
    dragStartValue = slider->getValue();
    groupDrag.clear();
    auto found = sliderBindings.find (slider);
    if (found == sliderBindings.end()
        || !(slider == &content.xSlider || slider == &content.ySlider || slider == &content.zSlider
             || slider == &content.gainSlider || slider == &content.gravitySlider))
        return;
    for (auto& tree : getSelectedObjectTrees())
        groupDrag.push_back (
            { tree.getProperty (TreeKeys::uuid).toString(), tree, (double) tree.getProperty (found->second.key, 0.0) });
}

void ObjectInspector::sliderDragEnded (juce::Slider*)
{
    draggedSlider = nullptr;
    groupDrag.clear();
    dragStartValue = 0.0;
}

void ObjectInspector::groupEdit (juce::Slider& slider)
{
    const auto& key = sliderBindings.at (&slider).key;
    const auto delta = slider.getValue() - dragStartValue;
    for (auto& entry : groupDrag)
        writeFloat (entry.tree, key, juce::jlimit (slider.getMinimum(), slider.getMaximum(), entry.startValue + delta));
}

void ObjectInspector::sliderValueChanged (juce::Slider* slider)
{
    if (updating)
        return;

    auto& c = content;
    if (slider == &c.opacitySlider)
    {
        if (spaceFormShown && spaceTree.isValid())
            writeFloat (spaceTree, TreeKeys::backgroundOpacity, slider->getValue() / 100.0);
        return;
    }

    if (multiSelection)
    {
        if (!groupDrag.empty() && slider == draggedSlider)
            groupEdit (*slider);
        return;
    }

    auto object = liveShownObject();
    if (!object.isValid())
        return;

    const auto value = slider->getValue();
    if (slider == &c.xSlider || slider == &c.ySlider || slider == &c.zSlider)
    {
        const auto& key = sliderBindings.at (slider).key;
        writeFloat (selectedPathPoint.isValid() ? selectedPathPoint : object, key, value);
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
        return writeSteps ((int) value);
    if (c.pitchSliders.contains (static_cast<InspectorParameterSlider*> (slider)))
    {
        if (object.getProperty (TreeKeys::scaleName).toString() != StepPitches::microtonalName)
        {
            const auto snapped = quantizePitchToScale ((int) value);
            if (snapped != (int) value)
                slider->setValue (snapped, juce::dontSendNotification);
        }
        return writePitches();
    }

    auto found = sliderBindings.find (slider);
    if (found == sliderBindings.end())
        return;
    const auto& binding = found->second;
    switch (binding.store)
    {
        case Store::asFloat:
            writeFloat (object, binding.key, value);
            break;
        case Store::asDouble:
            object.setProperty (binding.key, value, undo());
            break;
        case Store::asInt:
            object.setProperty (binding.key, (int) value, undo());
            break;
    }
}

void ObjectInspector::writeOrderedRange (juce::Slider& moved, juce::Slider& other, const juce::Identifier& movedKey,
                                         const juce::Identifier& otherKey, bool movedIsStart)
{
    // A range keeps its start below its end: moving one end past the other
    // pushes the other along, 0.001 away, within 0 to 1.
    constexpr double gap = 0.001;
    const auto value = moved.getValue();
    const auto crossed = movedIsStart ? other.getValue() <= value : other.getValue() >= value;
    if (crossed)
    {
        const auto pushed = movedIsStart ? juce::jmin (1.0, value + gap) : juce::jmax (0.0, value - gap);
        other.setValue (pushed, juce::dontSendNotification);
        shownObject.setProperty (otherKey, pushed, undo());
    }
    shownObject.setProperty (movedKey, value, undo());
}

void ObjectInspector::writeSteps (int n)
{
    shownObject.setProperty (TreeKeys::numSteps, n, undo());

    auto pattern = shownObject.getProperty (TreeKeys::stepPattern).toString();
    while (pattern.length() < n)
        pattern << "0";
    shownObject.setProperty (TreeKeys::stepPattern, pattern.substring (0, n), undo());

    auto pitches = juce::StringArray::fromTokens (shownObject.getProperty (TreeKeys::stepPitches).toString(), ",", {});
    while (pitches.size() < n)
        pitches.add ("0");
    pitches.removeRange (n, pitches.size() - n);
    shownObject.setProperty (TreeKeys::stepPitches, pitches.joinIntoString (","), undo());

    setSequencerSteps (n);
    resized();
}

void ObjectInspector::setSequencerSteps (int n)
{
    for (int i = 0; i < InspectorContent::numSteps; ++i)
    {
        content.stepButtons[i]->setVisible (i < n);
        content.pitchSliders[i]->setVisible (i < n);
    }
}

void ObjectInspector::writePitches()
{
    const auto microtonal = shownObject.getProperty (TreeKeys::scaleName).toString() == StepPitches::microtonalName;
    const auto n = juce::jlimit (0, InspectorContent::numSteps, (int) content.stepsSlider.getValue());
    juce::StringArray items;
    for (int i = 0; i < n; ++i)
    {
        const auto value = content.pitchSliders[i]->getValue();
        items.add (microtonal ? juce::String (value, 2) : juce::String ((int) value));
    }
    shownObject.setProperty (TreeKeys::stepPitches, items.joinIntoString (","), undo());
}

void ObjectInspector::resnapAllSteps()
{
    const auto n = juce::jlimit (0, InspectorContent::numSteps, (int) content.stepsSlider.getValue());
    juce::StringArray items;
    for (int i = 0; i < n; ++i)
    {
        const auto snapped = quantizePitchToScale ((int) content.pitchSliders[i]->getValue());
        content.pitchSliders[i]->setValue (snapped, juce::dontSendNotification);
        items.add (juce::String (snapped));
    }
    shownObject.setProperty (TreeKeys::stepPitches, items.joinIntoString (","), undo());
}

//==============================================================================
void ObjectInspector::buttonClicked (juce::Button* button)
{
    if (updating)
        return;
    if (auto* um = undo())
        um->beginNewTransaction (toggleProperty);

    auto& c = content;
    if (button == &propertiesTab || button == &effectsTab)
        return selectTab (button == &propertiesTab ? 0 : 1);

    if (spaceFormShown)
    {
        if (button == &c.chooseImageButton)
        {
            juce::Component::SafePointer<ObjectInspector> safe (this);
            services.files->chooseFile (
                InspectorFilePresenter::Kind::backgroundImage, "Select a background image...", imagePatterns,
                [safe] (const juce::File& file)
                {
                    if (safe == nullptr || !file.existsAsFile() || !safe->spaceTree.isValid())
                        return;
                    if (!MediaProbe::isReadableImage (file))
                    {
                        safe->services.files->showFileProblem (notImageTitle, file.getFileName() + notImageMessageSuffix);
                        return;
                    }
                    safe->spaceTree.setProperty (TreeKeys::backgroundImage, file.getFullPathName(), safe->undo());
                    safe->content.imageLabel.setText (file.getFileName(), juce::dontSendNotification);
                });
        }
        else if (button == &c.clearImageButton && spaceTree.isValid())
        {
            spaceTree.setProperty (TreeKeys::backgroundImage, juce::String(), undo());
            c.imageLabel.setText ("No image", juce::dontSendNotification);
        }
        return;
    }

    if (multiSelection)
        return clickedInMultiSelection (button);

    auto object = liveShownObject();
    if (object.isValid())
        clickedWithObject (button, object);
}

void ObjectInspector::clickedInMultiSelection (juce::Button* button)
{
    auto& c = content;
    if (button == &c.muteButton || button == &c.soloButton)
    {
        const auto& key = button == &c.muteButton ? TreeKeys::muted : TreeKeys::soloed;
        for (auto& tree : getSelectedObjectTrees())
            tree.setProperty (key, button->getToggleState(), undo());
    }
    else if (button == &c.deleteButton)
        deleteSelectedObjects ({});
    else if (button == &c.colourSwatch)
        openColourSelector (c.colourSwatch.findColour (juce::TextButton::buttonColourId));
}

void ObjectInspector::clickedWithObject (juce::Button* button, juce::ValueTree object)
{
    auto& c = content;
    const auto uuid = object.getProperty (TreeKeys::uuid).toString();
    auto* engine = services.audioEngine;

    if (button == &c.muteButton)
        object.setProperty (TreeKeys::muted, button->getToggleState(), undo());
    else if (button == &c.soloButton)
        object.setProperty (TreeKeys::soloed, button->getToggleState(), undo());
    else if (button == &c.loopButton)
        object.setProperty (TreeKeys::looping, button->getToggleState(), undo());
    else if (button == &c.pathLoopButton)
        object.setProperty (TreeKeys::pathLooping, button->getToggleState(), undo());
    else if (button == &c.soundTriggerButton || button == &c.sequencerTriggerButton || button == &c.grainTriggerButton)
    {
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
        path.appendPathPoint (0.5f, 0.5f, 0.5f, undo());
        const auto n = path.getNumPathPoints();
        c.pointsLabel.setText (juce::String (n) + " points", juce::dontSendNotification);
        selection.setSelectedPathPoint (n - 1);
        resized();
    }
    else if (button == &c.removePointButton)
    {
        SpaceObject path (object);
        const auto n = path.getNumPathPoints();
        if (n <= 0)
            return;
        auto i = selection.getSelectedPathPoint();
        if (i < 0 || i >= n)
            i = n - 1;
        path.removePathPoint (i, undo());
        c.pointsLabel.setText (juce::String (n - 1) + " points", juce::dontSendNotification);
        if (n == 1)
            selection.clearSelectedPathPoint();
        else
            selection.setSelectedPathPoint (i < n - 1 ? i : n - 2);
        resized();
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
        const auto stored = object.getProperty (TreeKeys::colour).toString();
        openColourSelector (stored.isNotEmpty() ? juce::Colour::fromString (stored) : juce::Colour (defaultObjectColour));
    }
    else if (auto* step = dynamic_cast<InspectorStepButton*> (button))
    {
        const auto k = c.stepButtons.indexOf (step);
        const auto n = (int) c.stepsSlider.getValue();
        if (k < 0 || k >= n)
            return;
        auto pattern = object.getProperty (TreeKeys::stepPattern).toString();
        while (pattern.length() < n)
            pattern << "0";
        pattern = pattern.substring (0, k) + (step->getToggleState() ? "1" : "0") + pattern.substring (k + 1, n);
        object.setProperty (TreeKeys::stepPattern, pattern, undo());
    }
}

void ObjectInspector::chooseFile (InspectorFilePresenter::Kind kind, const juce::String& title, juce::Label& label)
{
    juce::Component::SafePointer<ObjectInspector> safe (this);
    services.files->chooseFile (kind, title, audioPatterns,
                                [safe, &label] (const juce::File& file)
                                {
                                    if (safe == nullptr || !file.existsAsFile())
                                        return;
                                    auto object = safe->liveShownObject();
                                    if (!object.isValid())
                                        return;
                                    // A file no decoder reads would leave the object silent
                                    // while its label claims the file: it keeps its sound.
                                    if (!MediaProbe::isReadableAudio (file))
                                    {
                                        safe->services.files->showFileProblem (
                                            notAudioTitle, file.getFileName() + notAudioMessageSuffix);
                                        return;
                                    }
                                    object.setProperty (TreeKeys::audioFile, file.getFullPathName(), safe->undo());
                                    label.setText (file.getFileName(), juce::dontSendNotification);
                                });
}

void ObjectInspector::deleteSelectedObjects (juce::ValueTree object)
{
    auto objects = currentObjectsNode();
    if (!objects.isValid())
        return;

    // Clearing the selection rebuilds the form at once and lets go of the
    // shown object, so what to delete is taken first.
    std::vector<juce::ValueTree> victims;
    if (object.isValid())
        victims.push_back (object);
    else
        victims = getSelectedObjectTrees();

    selection.clear();
    for (auto& victim : victims)
        objects.removeChild (victim, undo());
}

void ObjectInspector::selectTab (int tab)
{
    activeTab = tab;
    propertiesTab.selected = tab == 0;
    effectsTab.selected = tab == 1;
    propertiesTab.repaint();
    effectsTab.repaint();
    if (tab == 0)
        viewport.setViewedComponent (&content, false);
    else
    {
        viewport.setViewedComponent (effectsPage.get(), false);
        if (spaceFormShown)
        {
            if (spaceTree.isValid())
                effectsPage->setTargetTree (spaceTree);
        }
        else if (shownObject.isValid())
            effectsPage->setTargetTree (shownObject);
    }
    resized();
}

//==============================================================================
void ObjectInspector::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* selector = dynamic_cast<juce::ColourSelector*> (source);
    if (selector == nullptr)
        return;

    const auto colour = selector->getCurrentColour();
    content.colourSwatch.setColour (juce::TextButton::buttonColourId, colour);
    if (multiSelection)
    {
        for (auto& tree : getSelectedObjectTrees())
            tree.setProperty (TreeKeys::colour, colour.toString(), undo());
    }
    else
    {
        auto object = liveShownObject();
        if (object.isValid())
            object.setProperty (TreeKeys::colour, colour.toString(), undo());
    }
}

void ObjectInspector::launchColourSelector (juce::Colour startColour)
{
    auto selector = std::make_unique<juce::ColourSelector> (
        juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace, 4, 7);
    selector->setSize (300, 400);
    selector->addChangeListener (this);
    selector->setCurrentColour (startColour, juce::sendNotification);
    juce::CallOutBox::launchAsynchronously (std::move (selector), content.colourSwatch.getScreenBounds(), nullptr);
}

void ObjectInspector::commitName()
{
    if (updating)
        return;
    auto object = liveShownObject();
    const auto text = content.nameEditor.getText();
    if (object.isValid() && object == nameLoadedFor && object.getProperty (TreeKeys::name).toString() != text)
    {
        loadedName = text;
        object.setProperty (TreeKeys::name, text, undo());
    }
}

void ObjectInspector::onComboChanged (juce::ComboBox& box)
{
    if (updating)
        return;
    auto& c = content;
    const auto id = box.getSelectedId();

    if (&box == &c.fitModeBox)
    {
        if (spaceFormShown && spaceTree.isValid())
            spaceTree.setProperty (TreeKeys::backgroundFitMode, id - 1, undo());
        return;
    }

    auto object = liveShownObject();
    if (!object.isValid())
        return;

    if (&box == &c.loopModeBox)
        object.setProperty (TreeKeys::seqLoopMode, id - 1, undo());
    else if (&box == &c.envelopeBox)
        object.setProperty (TreeKeys::grainEnvelope, id - 1, undo());
    else if (&box == &c.directionBox)
        object.setProperty (TreeKeys::pathDirection, id - 1, undo());
    else if (&box == &c.octaveBox)
    {
        object.setProperty (TreeKeys::seqOctaveTranspose, id - 1, undo());
        updatePitchSliderMode();
    }
    else if (&box == &c.scaleBox)
        scaleChanged();
    else if (&box == &c.rootBox)
        rootNoteChanged();
    else if (&box == &c.followBox)
    {
        if (id == 1)
            object.setProperty (TreeKeys::linkedPathUUID, juce::String(), undo());
        else if (auto found = followMap.find (id); found != followMap.end())
            object.setProperty (TreeKeys::linkedPathUUID, found->second, undo());
    }
    else if (&box == &c.ccXBox || &box == &c.ccYBox || &box == &c.ccZBox)
    {
        const auto& key = &box == &c.ccXBox   ? TreeKeys::midiOutCCX
                          : &box == &c.ccYBox ? TreeKeys::midiOutCCY
                                              : TreeKeys::midiOutCCZ;
        object.setProperty (key, id <= 1 ? -1 : id - 2, undo());
    }
    else if (&box == &c.deviceBox)
        object.setProperty (TreeKeys::midiOutDevice, id > 1 ? box.getText() : juce::String(), undo());
}

void ObjectInspector::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &content.deviceBox || e.eventComponent->isParentOf (&content.deviceBox)
        || content.deviceBox.isParentOf (e.eventComponent))
    {
        if (!e.mods.isRightButtonDown())
        {
            refreshMidiOutputDevices();
            if (shownObject.isValid())
            {
                const juce::ScopedValueSetter<bool> loading (updating, true);
                fillDeviceBox (shownObject.getProperty (TreeKeys::midiOutDevice).toString());
            }
        }
        return;
    }

    if (!e.mods.isRightButtonDown() || !shownObject.isValid())
        return;

    for (auto* component = e.eventComponent; component != nullptr && component != this;
         component = component->getParentComponent())
    {
        const auto key = getParameterKeyFor (component);
        if (key.isNull())
            continue;
        if (auto* slider = dynamic_cast<juce::Slider*> (component))
        {
            const auto x = e.getEventRelativeTo (slider).position.x;
            if (std::abs (x - (float) slider->getPositionOfValue (slider->getValue())) > (float) rightClickReach)
                return;
        }
        if (onParameterMenu)
            onParameterMenu (*component, key);
        return;
    }
}

juce::Identifier ObjectInspector::getParameterKeyFor (juce::Component* component) const
{
    auto* slider = dynamic_cast<juce::Slider*> (component);
    const auto sliders = const_cast<InspectorContent&> (content).parameterSliders();
    if (slider == nullptr || std::find (sliders.begin(), sliders.end(), slider) == sliders.end())
        return {};
    return sliderBindings.at (slider).key;
}

//==============================================================================
void ObjectInspector::selectionChanged()
{
    // A rename typed but not yet committed belongs to the object it was typed for.
    if (shownObject.isValid() && (content.nameEditor.hasKeyboardFocus (true) || content.nameEditor.getText() != loadedName))
        commitName();

    setShownObject ({});
    listenToSpaceTree (false);
    multiSelection = false;
    content.multiTitle.setVisible (false);
    refreshObjectSelector();

    if (selection.getSelectedUuids().size() >= 2)
        return showMultiSelection();

    const auto primary = selection.getPrimary();
    if (primary.isNotEmpty())
    {
        spaceFormShown = false;
        auto objects = currentObjectsNode();
        for (int i = 0; i < objects.getNumChildren(); ++i)
        {
            auto child = objects.getChild (i);
            if (child.getProperty (TreeKeys::uuid).toString() != primary)
                continue;
            setShownObject (child);
            {
                const juce::ScopedValueSetter<bool> loading (updating, true);
                objectSelector.setSelectedId (i + 1, juce::dontSendNotification);
            }
            if (activeTab == 1)
                effectsPage->setTargetTree (shownObject);
            if (resetSectionsPending)
            {
                resetSectionStates();
                resetSectionsPending = false;
            }
            refreshFromObject();
            return;
        }
    }

    {
        const juce::ScopedValueSetter<bool> loading (updating, true);
        objectSelector.setSelectedId (0, juce::dontSendNotification);
    }
    showSpaceForm();
}

void ObjectInspector::outputModeChanged (Composition&, int)
{
    const auto show = !spaceFormShown && shownObject.isValid() && composition.getOutputMode() == (int) OutputMode::Binaural;
    content.setSectionShown (InspectorSection::audio3d, show);
    resized();
}

//==============================================================================
void ObjectInspector::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (spaceFormShown && tree == spaceTree)
        pendingSpaceForm = true;
    else if (tree.hasType (TreeKeys::spaceObject) && property == TreeKeys::name)
        pendingSelector = pendingObject = true;
    else if (tree == shownObject)
        pendingKeys.insert (property);
    else if (shownObject.isValid() && tree.isAChildOf (shownObject))
        pendingObject = true;
    else
        return; // another object's edit changes nothing shown here
    triggerAsyncUpdate();
}

void ObjectInspector::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == objectsTree && child.hasType (TreeKeys::spaceObject))
    {
        resetSectionsPending = true;
        pendingSelector = true;
    }
    else if (parent == shownObject && isModulationChild (child))
        pendingModulation = true;
    else if (parent == shownObject && child.hasType (TreeKeys::pathPoint))
        pendingObject = true;
    else
        return;
    triggerAsyncUpdate();
}

void ObjectInspector::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == objectsTree && child.hasType (TreeKeys::spaceObject))
    {
        if (child == shownObject)
            dropShownObject();
        pendingSelector = true;
    }
    else if (parent == shownObject && isModulationChild (child))
        pendingModulation = true;
    else if (parent == shownObject && child.hasType (TreeKeys::pathPoint))
        pendingObject = true;
    else
        return;
    triggerAsyncUpdate();
}

void ObjectInspector::handleAsyncUpdate()
{
    // Gathered since the last delivery: a burst of edits is one reload.
    const auto selectionDue = std::exchange (pendingSelection, false);
    const auto selectorDue = std::exchange (pendingSelector, false);
    auto objectDue = std::exchange (pendingObject, false);
    const auto spaceFormDue = std::exchange (pendingSpaceForm, false);
    const auto modulationDue = std::exchange (pendingModulation, false);
    const auto keys = std::exchange (pendingKeys, {});

    if (selectionDue)
        return selectionChanged();
    if (shownObject.isValid() && !liveShownObject().isValid())
        return; // the drop has asked for a full refresh

    if (selectorDue)
        refreshObjectSelector();
    if (!keys.empty() && !objectDue)
        objectDue = !reloadKeys (keys);
    if (objectDue)
        refreshFromObject();
    if (spaceFormDue)
        refreshSpaceForm();
    if (modulationDue)
        refreshModulationLabels();
}

void ObjectInspector::timerCallback()
{
    // The live modulation display polls the engine here once it is in.
}

//==============================================================================
// Forms
void ObjectInspector::resetSectionStates()
{
    using S = InspectorSection;
    for (auto section : { S::spatial, S::visualization, S::audio3d, S::path, S::midiOutput })
        content.header (section).collapsed = true;
    for (auto section : { S::position, S::level, S::sound, S::sequencer, S::grainCloud, S::pathPoints })
        content.header (section).collapsed = false;
    for (int i = 0; i < numInspectorSections; ++i)
        content.header ((InspectorSection) i).repaint();
}

void ObjectInspector::refreshObjectSelector()
{
    if (objectsTree.isValid())
        objectsTree.removeListener (this);

    const juce::ScopedValueSetter<bool> loading (updating, true);
    const auto rememberedId = objectSelector.getSelectedId();
    objectSelector.clear (juce::dontSendNotification);

    objectsTree = currentObjectsNode();
    if (objectsTree.isValid())
    {
        objectsTree.addListener (this);
        for (int i = 0; i < objectsTree.getNumChildren(); ++i)
        {
            auto child = objectsTree.getChild (i);
            if (!child.hasType (TreeKeys::spaceObject))
                continue;
            const auto name = child.getProperty (TreeKeys::name).toString();
            objectSelector.addItem (name.isEmpty() ? juce::String ("Untitled") : name, i + 1);
        }
    }

    if (rememberedId > 0 && objectSelector.getNumItems() >= rememberedId)
        objectSelector.setSelectedId (rememberedId, juce::dontSendNotification);
}

void ObjectInspector::refreshPathList()
{
    auto& box = content.followBox;
    box.clear (juce::dontSendNotification);
    followMap.clear();
    box.addItem ("(None)", 1);

    auto objects = currentObjectsNode();
    int id = 2;
    for (const auto& child : objects)
    {
        if ((int) child.getProperty (TreeKeys::type, -1) != (int) ObjectType::Path)
            continue;
        const auto uuid = child.getProperty (TreeKeys::uuid).toString();
        const auto name = child.getProperty (TreeKeys::name).toString();
        box.addItem (name.isEmpty() ? uuid : name, id);
        followMap[id++] = uuid;
    }
}

void ObjectInspector::refreshMidiOutputDevices()
{
    outputDeviceNames = services.midiEngine != nullptr ? services.midiEngine->getOutputDeviceNames() : juce::StringArray();
}

std::vector<juce::ValueTree> ObjectInspector::getSelectedObjectTrees() const
{
    std::vector<juce::ValueTree> trees;
    auto objects = currentObjectsNode();
    for (const auto& uuid : selection.getSelectedUuids())
    {
        auto tree = objects.getChildWithProperty (TreeKeys::uuid, uuid);
        if (tree.isValid() && tree.hasType (TreeKeys::spaceObject))
            trees.push_back (tree);
    }
    return trees;
}

bool ObjectInspector::isAxisBound (const juce::Identifier& key) const
{
    for (const auto& child : shownObject)
        if (child.hasType (TreeKeys::axisBinding) && child.getProperty (TreeKeys::bindParam).toString() == key.toString())
            return true;
    return false;
}

void ObjectInspector::loadSlider (juce::Slider& slider, const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    if (!isAxisBound (key))
        slider.setValue ((double) tree.getProperty (key, fallback), juce::dontSendNotification);
}

void ObjectInspector::refreshFromObject()
{
    auto object = liveShownObject();
    if (!object.isValid())
        return;

    const juce::ScopedValueSetter<bool> loading (updating, true);
    auto& c = content;
    multiSelection = false;
    c.multiTitle.setVisible (false);
    spaceFormShown = false;

    c.setSpaceFormShown (false);
    c.setNameRowShown (true);
    for (auto section : { InspectorSection::position, InspectorSection::level, InspectorSection::spatial,
                          InspectorSection::visualization, InspectorSection::midiOutput })
        c.setSectionShown (section, true);
    c.setSectionShown (InspectorSection::audio3d, composition.getOutputMode() == (int) OutputMode::Binaural);
    c.deleteButton.setVisible (true);

    // A rename being typed is left alone until it is committed, also when the
    // editor has just lost focus and its commit is still on its way.
    const auto typing = c.nameEditor.hasKeyboardFocus (true) || c.nameEditor.getText() != loadedName;
    if (nameLoadedFor != object || !typing)
    {
        loadedName = object.getProperty (TreeKeys::name).toString();
        nameLoadedFor = object;
        c.nameEditor.setText (loadedName, false);
    }

    const auto type = (int) object.getProperty (TreeKeys::type, 0);
    const auto isPath = type == (int) ObjectType::Path;
    if (isPath)
        loadPathPointPosition (object);
    else
    {
        selectedPathPoint = {};
        c.header (InspectorSection::position).title = "POSITION";
        c.header (InspectorSection::position).repaint();
        loadSlider (c.xSlider, object, TreeKeys::posX, 0.0);
        loadSlider (c.ySlider, object, TreeKeys::posY, 0.0);
        loadSlider (c.zSlider, object, TreeKeys::posZ, 0.0);
    }

    loadSlider (c.gravitySlider, object, TreeKeys::gravity, 0.0);
    c.muteButton.setToggleState ((bool) object.getProperty (TreeKeys::muted, false), juce::dontSendNotification);
    c.soloButton.setToggleState ((bool) object.getProperty (TreeKeys::soloed, false), juce::dontSendNotification);
    for (auto* slider : { &c.gainSlider, &c.panSlider, &c.filterSlider, &c.volumeSlider, &c.azimuthSlider, &c.elevationSlider,
                          &c.distanceSlider })
    {
        const auto& binding = sliderBindings.at (slider);
        loadSlider (*slider, object, binding.key, binding.defaultValue);
    }
    refreshModulationLabels();

    const auto colourText = object.getProperty (TreeKeys::colour).toString();
    c.colourSwatch.setColour (juce::TextButton::buttonColourId, colourText.isNotEmpty() ? juce::Colour::fromString (colourText)
                                                                                        : juce::Colour (defaultObjectColour));

    c.setSectionShown (InspectorSection::sound, type == (int) ObjectType::WaveLooper);
    if (type == (int) ObjectType::StepSequencer)
        c.stepsSlider.setValue ((int) object.getProperty (TreeKeys::numSteps, 16), juce::dontSendNotification);
    c.setSectionShown (InspectorSection::sequencer, type == (int) ObjectType::StepSequencer);
    c.setSectionShown (InspectorSection::grainCloud, type == (int) ObjectType::Granular);
    c.setSectionShown (InspectorSection::pathPoints, isPath);
    c.setSectionShown (InspectorSection::path, !isPath);

    if (isPath)
    {
        // A path has no sound: only its points, its look and its name.
        for (auto section :
             { InspectorSection::level, InspectorSection::spatial, InspectorSection::audio3d, InspectorSection::midiOutput })
            c.setSectionShown (section, false);
        c.pointsLabel.setText (juce::String (SpaceObject (object).getNumPathPoints()) + " points", juce::dontSendNotification);
    }
    else
    {
        refreshPathList();
        const auto linked = object.getProperty (TreeKeys::linkedPathUUID).toString();
        if (linked.isEmpty())
            c.followBox.setSelectedId (1, juce::dontSendNotification);
        else
            for (auto& [id, uuid] : followMap)
                if (uuid == linked)
                {
                    c.followBox.setSelectedId (id, juce::dontSendNotification);
                    break;
                }
        loadSlider (c.pathSpeedSlider, object, TreeKeys::pathSpeed, 1.0);
        c.directionBox.setSelectedId ((int) object.getProperty (TreeKeys::pathDirection, 0) + 1, juce::dontSendNotification);
        c.pathLoopButton.setToggleState ((bool) object.getProperty (TreeKeys::pathLooping, false), juce::dontSendNotification);

        const auto file = object.getProperty (TreeKeys::audioFile).toString();
        if (type == (int) ObjectType::WaveLooper)
        {
            c.soundFileLabel.setText (file.isEmpty() ? juce::String ("No file loaded") : fileNameOf (file),
                                      juce::dontSendNotification);
            for (auto* slider : { &c.playbackRateSlider, &c.loopStartSlider, &c.loopEndSlider })
                loadSlider (*slider, object, sliderBindings.at (slider).key, sliderBindings.at (slider).defaultValue);
            c.loopButton.setToggleState ((bool) object.getProperty (TreeKeys::looping, true), juce::dontSendNotification);
        }
        else if (type == (int) ObjectType::StepSequencer)
        {
            c.sequencerSampleLabel.setText (file.isEmpty() ? juce::String ("No sample loaded") : fileNameOf (file),
                                            juce::dontSendNotification);
            loadSequencer (object);
        }
        else if (type == (int) ObjectType::Granular)
        {
            c.grainSampleLabel.setText (file.isEmpty() ? juce::String ("No sample loaded") : fileNameOf (file),
                                        juce::dontSendNotification);
            for (auto* slider : { &c.grainPositionSlider, &c.grainSpreadSlider, &c.grainDensitySlider, &c.grainSpeedSlider,
                                  &c.grainSizeSlider, &c.grainPitchSlider })
                loadSlider (*slider, object, sliderBindings.at (slider).key, sliderBindings.at (slider).defaultValue);
            c.envelopeBox.setSelectedId ((int) object.getProperty (TreeKeys::grainEnvelope, 0) + 1, juce::dontSendNotification);
        }
        loadMidiOutput (object);
    }

    c.setEnabled (true);
    resized();
}

void ObjectInspector::loadPathPointPosition (const juce::ValueTree& object)
{
    auto& c = content;
    auto& header = c.header (InspectorSection::position);
    const auto k = selection.getSelectedPathPoint();
    selectedPathPoint = k >= 0 ? SpaceObject (object).getPathPoint (k) : juce::ValueTree();

    if (!selectedPathPoint.isValid())
    {
        c.setSectionShown (InspectorSection::position, false);
        return;
    }
    header.title = "POINT " + juce::String (k + 1) + " POSITION";
    header.repaint();
    c.setSectionShown (InspectorSection::position, true);
    c.xSlider.setValue ((double) selectedPathPoint.getProperty (TreeKeys::posX, 0.0), juce::dontSendNotification);
    c.ySlider.setValue ((double) selectedPathPoint.getProperty (TreeKeys::posY, 0.0), juce::dontSendNotification);
    c.zSlider.setValue ((double) selectedPathPoint.getProperty (TreeKeys::posZ, 0.0), juce::dontSendNotification);
}

void ObjectInspector::loadSequencer (const juce::ValueTree& object)
{
    auto& c = content;
    loadSlider (c.tempoSlider, object, TreeKeys::seqTempo, 120.0);
    const auto n = juce::jlimit (1, InspectorContent::numSteps, (int) object.getProperty (TreeKeys::numSteps, 16));
    c.stepsSlider.setValue (n, juce::dontSendNotification);
    const auto pattern = object.getProperty (TreeKeys::stepPattern).toString();
    for (int i = 0; i < InspectorContent::numSteps; ++i)
        c.stepButtons[i]->setToggleState (i < pattern.length() && pattern[i] == '1', juce::dontSendNotification);
    setSequencerSteps (n);

    c.loopModeBox.setSelectedId ((int) object.getProperty (TreeKeys::seqLoopMode, 0) + 1, juce::dontSendNotification);
    for (auto* slider : { &c.sampleStartSlider, &c.sampleEndSlider, &c.attackSlider, &c.decaySlider })
        loadSlider (*slider, object, sliderBindings.at (slider).key, sliderBindings.at (slider).defaultValue);

    // The scale first: it decides whether the pitch sliders take fractions.
    const auto scaleName = object.getProperty (TreeKeys::scaleName).toString();
    if (scaleName == StepPitches::microtonalName)
        c.scaleBox.setSelectedId (1, juce::dontSendNotification);
    else if (scaleName.isEmpty() || scaleName == StepPitches::chromaticName || scaleName == StepPitches::freeName)
    {
        c.scaleBox.setSelectedId (2, juce::dontSendNotification);
        if (scaleName == StepPitches::freeName)
            shownObject.setProperty (TreeKeys::scaleName, StepPitches::chromaticName, nullptr);
    }
    else
    {
        for (int i = 0; i < scales.size(); ++i)
            if (scales.getReference (i).name == scaleName)
            {
                c.scaleBox.setSelectedId (i + 3, juce::dontSendNotification);
                break;
            }
    }
    c.rootBox.setSelectedId ((int) object.getProperty (TreeKeys::rootNote, 0) + 1, juce::dontSendNotification);
    c.octaveBox.setSelectedId ((int) object.getProperty (TreeKeys::seqOctaveTranspose, 4) + 1, juce::dontSendNotification);

    const auto pitches = juce::StringArray::fromTokens (object.getProperty (TreeKeys::stepPitches).toString(), ",", {});
    for (int i = 0; i < InspectorContent::numSteps; ++i)
        c.pitchSliders[i]->setValue (i < pitches.size() ? pitches[i].trim().getDoubleValue() : 0.0, juce::dontSendNotification);
    updatePitchSliderMode();
}

void ObjectInspector::loadMidiOutput (const juce::ValueTree& object)
{
    auto& c = content;
    const std::pair<juce::ComboBox*, juce::Identifier> ccBoxes[] = { { &c.ccXBox, TreeKeys::midiOutCCX },
                                                                     { &c.ccYBox, TreeKeys::midiOutCCY },
                                                                     { &c.ccZBox, TreeKeys::midiOutCCZ } };
    for (auto& [box, key] : ccBoxes)
    {
        const auto cc = (int) object.getProperty (key, -1);
        box->setSelectedId (cc < 0 ? 1 : cc + 2, juce::dontSendNotification);
    }
    fillDeviceBox (object.getProperty (TreeKeys::midiOutDevice).toString());
}

void ObjectInspector::fillDeviceBox (const juce::String& storedDevice)
{
    auto& box = content.deviceBox;
    box.clear (juce::dontSendNotification);
    box.addItem ("None", 1);
    box.addItemList (outputDeviceNames, 2);
    const auto index = outputDeviceNames.indexOf (storedDevice);
    box.setSelectedId (storedDevice.isNotEmpty() && index >= 0 ? index + 2 : 1, juce::dontSendNotification);
}

bool ObjectInspector::reloadKeys (const std::set<juce::Identifier>& keys)
{
    // A change of one slider's value (a drag, an undo of it) reloads that
    // slider only; anything else reloads the form.
    std::vector<std::pair<juce::Slider*, const SliderBinding*>> toLoad;
    for (auto& key : keys)
    {
        if (key == TreeKeys::posX || key == TreeKeys::posY || key == TreeKeys::posZ)
            if (selectedPathPoint.isValid())
                return false;
        const SliderBinding* binding = nullptr;
        juce::Slider* slider = nullptr;
        for (auto& [candidate, candidateBinding] : sliderBindings)
            if (candidateBinding.key == key)
                slider = candidate, binding = &candidateBinding;
        if (slider == nullptr || !slider->isVisible())
            return false;
        toLoad.emplace_back (slider, binding);
    }

    const juce::ScopedValueSetter<bool> loading (updating, true);
    for (auto& [slider, binding] : toLoad)
        loadSlider (*slider, shownObject, binding->key, binding->defaultValue);
    return true;
}

void ObjectInspector::showMultiSelection()
{
    multiSelection = true;
    spaceFormShown = false;
    const juce::ScopedValueSetter<bool> loading (updating, true);
    auto& c = content;

    c.setSpaceFormShown (false);
    for (auto section : { InspectorSection::position, InspectorSection::level, InspectorSection::spatial,
                          InspectorSection::visualization, InspectorSection::midiOutput })
        c.setSectionShown (section, true);
    c.setSectionShown (InspectorSection::audio3d, composition.getOutputMode() == (int) OutputMode::Binaural);
    for (auto section : { InspectorSection::sound, InspectorSection::sequencer, InspectorSection::grainCloud,
                          InspectorSection::pathPoints, InspectorSection::path })
        c.setSectionShown (section, false);
    c.deleteButton.setVisible (true);
    c.setNameRowShown (false);
    c.header (InspectorSection::position).title = "POSITION";
    c.header (InspectorSection::position).repaint();

    c.multiTitle.setText ("(" + juce::String ((int) selection.getSelectedUuids().size()) + " selected)",
                          juce::dontSendNotification);
    c.multiTitle.setVisible (true);

    const auto trees = getSelectedObjectTrees();
    if (!trees.empty())
    {
        const std::pair<juce::Slider*, juce::Identifier> averaged[] = { { &c.xSlider, TreeKeys::posX },
                                                                        { &c.ySlider, TreeKeys::posY },
                                                                        { &c.zSlider, TreeKeys::posZ },
                                                                        { &c.gainSlider, TreeKeys::gain },
                                                                        { &c.gravitySlider, TreeKeys::gravity } };
        for (auto& [slider, key] : averaged)
        {
            double sum = 0.0;
            for (auto& tree : trees)
                sum += (double) tree.getProperty (key, 0.0);
            slider->setValue (sum / (double) trees.size(), juce::dontSendNotification);
        }
    }

    objectSelector.setSelectedId (0, juce::dontSendNotification);
    c.setEnabled (true);
    resized();
}

void ObjectInspector::showSpaceForm()
{
    spaceFormShown = true;
    auto& c = content;
    {
        const juce::ScopedValueSetter<bool> loading (updating, true);
        c.setNameRowShown (false);
        for (int i = 0; i < numInspectorSections; ++i)
            c.setSectionShown ((InspectorSection) i, false);
        c.deleteButton.setVisible (false);
        c.setSpaceFormShown (true);
    }
    refreshObjectSelector();

    listenToSpaceTree (false);
    spaceTree = composition.getCurrentSpace();
    if (spaceTree.isValid())
    {
        spaceTree.addListener (this);
        if (activeTab == 1)
            effectsPage->setTargetTree (spaceTree);
        refreshSpaceForm();
    }
    c.setEnabled (true);
    resized();
}

void ObjectInspector::refreshSpaceForm()
{
    if (!spaceFormShown || !spaceTree.isValid())
        return;
    const juce::ScopedValueSetter<bool> loading (updating, true);
    auto& c = content;
    const auto image = spaceTree.getProperty (TreeKeys::backgroundImage).toString();
    c.imageLabel.setText (image.isEmpty() ? juce::String ("No image") : fileNameOf (image), juce::dontSendNotification);
    c.opacitySlider.setValue ((double) spaceTree.getProperty (TreeKeys::backgroundOpacity, 0.5) * 100.0,
                              juce::dontSendNotification);
    c.fitModeBox.setSelectedId ((int) spaceTree.getProperty (TreeKeys::backgroundFitMode, 0) + 1, juce::dontSendNotification);
}

//==============================================================================
// Step pitches
void ObjectInspector::updatePitchSliderMode()
{
    const auto microtonal = shownObject.getProperty (TreeKeys::scaleName).toString() == StepPitches::microtonalName;
    const auto root = (int) shownObject.getProperty (TreeKeys::rootNote, 0);
    const auto octave = (int) shownObject.getProperty (TreeKeys::seqOctaveTranspose, 4);

    for (auto* slider : content.pitchSliders)
    {
        const auto value = slider->getValue();
        if (microtonal)
        {
            slider->setRange (0.0, 11.99, 0.01);
            slider->setValue (juce::jlimit (0.0, 11.99, value), juce::dontSendNotification);
        }
        else
        {
            slider->setRange (0.0, 11.0, 1.0);
            slider->setValue (juce::jlimit (0, 11, (int) std::round (value)), juce::dontSendNotification);
        }
        slider->setTextValueSuffix ({});
        slider->textFromValueFunction = [microtonal, root, octave] (double pitch)
        { return StepPitches::pitchToNoteName (pitch, microtonal, root, octave); };
        slider->updateText();
    }
}

juce::String ObjectInspector::pitchToNoteName (double pitch) const
{
    return StepPitches::pitchToNoteName (
        pitch, shownObject.getProperty (TreeKeys::scaleName).toString() == StepPitches::microtonalName,
        (int) shownObject.getProperty (TreeKeys::rootNote, 0), (int) shownObject.getProperty (TreeKeys::seqOctaveTranspose, 4));
}

int ObjectInspector::quantizePitchToScale (int pitch) const
{
    if (!shownObject.isValid())
        return pitch;
    return StepPitches::quantizePitchToScale (pitch, shownObject.getProperty (TreeKeys::scaleName).toString(), scales);
}

void ObjectInspector::scaleChanged()
{
    auto object = liveShownObject();
    if (updating || !object.isValid())
        return;
    const auto id = content.scaleBox.getSelectedId();
    const auto name = id == 1   ? StepPitches::microtonalName
                      : id == 2 ? StepPitches::chromaticName
                                : scales[juce::jlimit (0, scales.size() - 1, id - 3)].name;
    object.setProperty (TreeKeys::scaleName, name, undo());
    updatePitchSliderMode();
    if (StepPitches::isSnappingScale (name))
        resnapAllSteps();
}

void ObjectInspector::rootNoteChanged()
{
    auto object = liveShownObject();
    if (updating || !object.isValid())
        return;
    object.setProperty (TreeKeys::rootNote, content.rootBox.getSelectedId() - 1, undo());
    if (StepPitches::isSnappingScale (object.getProperty (TreeKeys::scaleName).toString()))
        resnapAllSteps();
    updatePitchSliderMode();
}
