#include "inspector/InspectorFormLoader.h"

#include "audio/midi/MidiEngine.h"
#include "inspector/ObjectInspector.h"
#include "model/ModelTypes.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

#include <algorithm>

namespace
{
juce::String fileNameOf (const juce::String& path) { return juce::File::createFileWithoutCheckingPath (path).getFileName(); }
} // namespace

InspectorFormLoader::InspectorFormLoader (ObjectInspector& ownerToUse)
    : owner (ownerToUse)
{
}

void InspectorFormLoader::resetSectionStates()
{
    using S = InspectorSection;
    for (auto section : { S::spatial, S::visualization, S::audio3d, S::path, S::midiOutput })
        owner.content.header (section).collapsed = true;
    for (auto section : { S::position, S::level, S::sound, S::sequencer, S::grainCloud, S::pathPoints })
        owner.content.header (section).collapsed = false;
    for (int i = 0; i < numInspectorSections; ++i)
        owner.content.header ((InspectorSection) i).repaint();
}

void InspectorFormLoader::refreshObjectSelector()
{
    if (owner.objectsTree.isValid())
        owner.objectsTree.removeListener (&owner);

    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    const auto rememberedId = owner.objectSelector.getSelectedId();
    owner.objectSelector.clear (juce::dontSendNotification);

    owner.objectsTree = owner.currentObjectsNode();
    if (owner.objectsTree.isValid())
    {
        owner.objectsTree.addListener (&owner);
        for (int i = 0; i < owner.objectsTree.getNumChildren(); ++i)
        {
            auto child = owner.objectsTree.getChild (i);
            if (!child.hasType (TreeKeys::spaceObject))
                continue;
            const auto name = child.getProperty (TreeKeys::name).toString();
            owner.objectSelector.addItem (name.isEmpty() ? juce::String ("Untitled") : name, i + 1);
        }
    }

    if (rememberedId > 0 && owner.objectSelector.getNumItems() >= rememberedId)
        owner.objectSelector.setSelectedId (rememberedId, juce::dontSendNotification);
}

void InspectorFormLoader::refreshPathList()
{
    auto& box = owner.content.followBox;
    box.clear (juce::dontSendNotification);
    owner.followMap.clear();
    box.addItem ("(None)", 1);

    auto objects = owner.currentObjectsNode();
    int id = 2;
    for (const auto& child : objects)
    {
        if ((int) child.getProperty (TreeKeys::type, -1) != (int) ObjectType::Path)
            continue;
        const auto uuid = child.getProperty (TreeKeys::uuid).toString();
        const auto name = child.getProperty (TreeKeys::name).toString();
        box.addItem (name.isEmpty() ? uuid : name, id);
        owner.followMap[id++] = uuid;
    }
}

void InspectorFormLoader::refreshMidiOutputDevices()
{
    owner.outputDeviceNames =
        owner.services.midiEngine != nullptr ? owner.services.midiEngine->getOutputDeviceNames() : juce::StringArray();
}

bool InspectorFormLoader::isAxisBound (const juce::Identifier& key) const
{
    for (const auto& child : owner.shownObject)
        if (child.hasType (TreeKeys::axisBinding) && child.getProperty (TreeKeys::bindParam).toString() == key.toString())
            return true;
    return false;
}

void InspectorFormLoader::loadSlider (juce::Slider& slider, const juce::ValueTree& tree, const juce::Identifier& key,
                                      double fallback)
{
    if (!isAxisBound (key))
        slider.setValue ((double) tree.getProperty (key, fallback), juce::dontSendNotification);
}

void InspectorFormLoader::refreshFromObject()
{
    auto object = owner.liveShownObject();
    if (!object.isValid())
        return;

    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    auto& c = owner.content;
    owner.multiSelection = false;
    c.multiTitle.setVisible (false);
    owner.spaceFormShown = false;

    c.setSpaceFormShown (false);
    c.setNameRowShown (true);
    for (auto section : { InspectorSection::position, InspectorSection::level, InspectorSection::spatial,
                          InspectorSection::visualization, InspectorSection::midiOutput })
        c.setSectionShown (section, true);
    c.setSectionShown (InspectorSection::audio3d, owner.wants3dAudioSection());
    c.deleteButton.setVisible (true);
    setSingleObjectControlsActive (true);

    // A rename being typed is left alone until it is committed, also when the
    // editor has just lost focus and its commit is still on its way.
    const auto typing = c.nameEditor.hasKeyboardFocus (true) || c.nameEditor.getText() != owner.loadedName;
    if (owner.nameLoadedFor != object || !typing)
    {
        owner.loadedName = object.getProperty (TreeKeys::name).toString();
        owner.nameLoadedFor = object;
        c.nameEditor.setText (owner.loadedName, false);
    }

    const auto type = (int) object.getProperty (TreeKeys::type, 0);
    const auto isPath = type == (int) ObjectType::Path;
    if (isPath)
        loadPathPointPosition (object);
    else
    {
        owner.selectedPathPoint = {};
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
        const auto& binding = owner.sliderBindings.at (slider);
        loadSlider (*slider, object, binding.key, binding.defaultValue);
    }
    owner.refreshModulationLabels();

    const auto colourText = object.getProperty (TreeKeys::colour).toString();
    c.colourSwatch.setColour (juce::TextButton::buttonColourId, colourText.isNotEmpty()
                                                                    ? juce::Colour::fromString (colourText)
                                                                    : juce::Colour (InspectorContent::defaultObjectColour));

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
        for (auto section : { InspectorSection::level, InspectorSection::spatial, InspectorSection::midiOutput })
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
            for (auto& [id, uuid] : owner.followMap)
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
                loadSlider (*slider, object, owner.sliderBindings.at (slider).key, owner.sliderBindings.at (slider).defaultValue);
            c.loopButton.setToggleState ((bool) object.getProperty (TreeKeys::looping, true), juce::dontSendNotification);
        }
        else if (type == (int) ObjectType::StepSequencer)
        {
            c.sequencerSampleLabel.setText (file.isEmpty() ? juce::String ("No sample loaded") : fileNameOf (file),
                                            juce::dontSendNotification);
            owner.sequencerForm.loadSequencer (object);
        }
        else if (type == (int) ObjectType::Granular)
        {
            c.grainSampleLabel.setText (file.isEmpty() ? juce::String ("No sample loaded") : fileNameOf (file),
                                        juce::dontSendNotification);
            for (auto* slider : { &c.grainPositionSlider, &c.grainSpreadSlider, &c.grainDensitySlider, &c.grainSpeedSlider,
                                  &c.grainSizeSlider, &c.grainPitchSlider })
                loadSlider (*slider, object, owner.sliderBindings.at (slider).key, owner.sliderBindings.at (slider).defaultValue);
            c.envelopeBox.setSelectedId ((int) object.getProperty (TreeKeys::grainEnvelope, 0) + 1, juce::dontSendNotification);
        }
        loadMidiOutput (object);
    }

    c.setEnabled (true);
    owner.resized();
}

void InspectorFormLoader::loadPathPointPosition (const juce::ValueTree& object)
{
    auto& c = owner.content;
    auto& header = c.header (InspectorSection::position);
    const auto k = owner.selection.getSelectedPathPoint();
    owner.selectedPathPoint = k >= 0 ? SpaceObject (object).getPathPoint (k) : juce::ValueTree();

    if (!owner.selectedPathPoint.isValid())
    {
        c.setSectionShown (InspectorSection::position, false);
        return;
    }
    header.title = "POINT " + juce::String (k + 1) + " POSITION";
    header.repaint();
    c.setSectionShown (InspectorSection::position, true);
    c.xSlider.setValue ((double) owner.selectedPathPoint.getProperty (TreeKeys::posX, 0.0), juce::dontSendNotification);
    c.ySlider.setValue ((double) owner.selectedPathPoint.getProperty (TreeKeys::posY, 0.0), juce::dontSendNotification);
    c.zSlider.setValue ((double) owner.selectedPathPoint.getProperty (TreeKeys::posZ, 0.0), juce::dontSendNotification);
}

void InspectorFormLoader::loadMidiOutput (const juce::ValueTree& object)
{
    auto& c = owner.content;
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

void InspectorFormLoader::fillDeviceBox (const juce::String& storedDevice)
{
    auto& box = owner.content.deviceBox;
    box.clear (juce::dontSendNotification);
    box.addItem ("None", 1);
    box.addItemList (owner.outputDeviceNames, 2);
    const auto index = owner.outputDeviceNames.indexOf (storedDevice);
    box.setSelectedId (storedDevice.isNotEmpty() && index >= 0 ? index + 2 : 1, juce::dontSendNotification);
}

bool InspectorFormLoader::reloadKeys (const std::set<juce::Identifier>& keys)
{
    // A change of one slider's value (a drag, an undo of it) reloads that
    // slider only; anything else reloads the form.
    std::vector<std::pair<juce::Slider*, const ObjectInspector::SliderBinding*>> toLoad;
    for (auto& key : keys)
    {
        if (key == TreeKeys::posX || key == TreeKeys::posY || key == TreeKeys::posZ)
            if (owner.selectedPathPoint.isValid())
                return false;
        const ObjectInspector::SliderBinding* binding = nullptr;
        juce::Slider* slider = nullptr;
        for (auto& [candidate, candidateBinding] : owner.sliderBindings)
            if (candidateBinding.key == key)
                slider = candidate, binding = &candidateBinding;
        if (slider == nullptr || !slider->isVisible())
            return false;
        toLoad.emplace_back (slider, binding);
    }

    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    for (auto& [slider, binding] : toLoad)
        loadSlider (*slider, owner.shownObject, binding->key, binding->defaultValue);
    return true;
}

void InspectorFormLoader::showMultiSelection()
{
    owner.multiSelection = true;
    owner.spaceFormShown = false;
    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    auto& c = owner.content;

    c.setSpaceFormShown (false);
    for (auto section : { InspectorSection::position, InspectorSection::level, InspectorSection::spatial,
                          InspectorSection::visualization, InspectorSection::midiOutput })
        c.setSectionShown (section, true);
    c.setSectionShown (InspectorSection::audio3d, owner.wants3dAudioSection());
    for (auto section : { InspectorSection::sound, InspectorSection::sequencer, InspectorSection::grainCloud,
                          InspectorSection::pathPoints, InspectorSection::path })
        c.setSectionShown (section, false);
    c.deleteButton.setVisible (true);
    c.setNameRowShown (false);
    c.header (InspectorSection::position).title = "POSITION";
    c.header (InspectorSection::position).repaint();
    c.multiTitle.setVisible (true);

    owner.objectSelector.setSelectedId (0, juce::dontSendNotification);
    // One object's axis bindings must not grey the sliders that edit them all,
    // nor its last LFO or gravity stay drawn on them.
    owner.refreshModulationLabels();
    owner.modulation->getDisplay().clearMarkers();
    setSingleObjectControlsActive (false);
    loadMultiSelection();
    c.setEnabled (true);
    owner.resized();
}

void InspectorFormLoader::loadMultiSelection()
{
    if (!owner.multiSelection)
        return;
    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    auto& c = owner.content;

    c.multiTitle.setText ("(" + juce::String ((int) owner.selection.getSelectedUuids().size()) + " selected)",
                          juce::dontSendNotification);

    const auto trees = owner.getSelectedObjectTrees();
    if (trees.empty())
        return;

    // The sliders that move every object show the mean; the one being
    // dragged is left under the mouse until the drag ends.
    const std::pair<juce::Slider*, juce::Identifier> averaged[] = { { &c.xSlider, TreeKeys::posX },
                                                                    { &c.ySlider, TreeKeys::posY },
                                                                    { &c.zSlider, TreeKeys::posZ },
                                                                    { &c.gainSlider, TreeKeys::gain },
                                                                    { &c.gravitySlider, TreeKeys::gravity } };
    for (auto& [slider, key] : averaged)
    {
        if (owner.edits.isGroupDragging (*slider))
            continue;
        double sum = 0.0;
        for (auto& tree : trees)
            sum += (double) tree.getProperty (key, 0.0);
        slider->setValue (sum / (double) trees.size(), juce::dontSendNotification);
    }

    // A switch is on when it is on for every object; a click sets them all.
    const auto allHave = [&trees] (const juce::Identifier& key)
    { return std::all_of (trees.begin(), trees.end(), [&key] (auto& tree) { return (bool) tree.getProperty (key, false); }); };
    c.muteButton.setToggleState (allHave (TreeKeys::muted), juce::dontSendNotification);
    c.soloButton.setToggleState (allHave (TreeKeys::soloed), juce::dontSendNotification);

    // The swatch shows the colour they share, or a neutral grey.
    const auto colourOf = [] (const juce::ValueTree& tree)
    {
        const auto text = tree.getProperty (TreeKeys::colour).toString();
        return text.isNotEmpty() ? juce::Colour::fromString (text) : juce::Colour (InspectorContent::defaultObjectColour);
    };
    const auto first = colourOf (trees.front());
    const auto shared = std::all_of (trees.begin(), trees.end(), [&] (auto& tree) { return colourOf (tree) == first; });
    c.colourSwatch.setColour (juce::TextButton::buttonColourId, shared ? first : juce::Colour (InspectorContent::mixedColour));
}

void InspectorFormLoader::setSingleObjectControlsActive (bool active)
{
    auto& c = owner.content;
    for (auto* slider :
         { &c.panSlider, &c.filterSlider, &c.volumeSlider, &c.azimuthSlider, &c.elevationSlider, &c.distanceSlider })
    {
        slider->setShowsValue (active);
        if (!active)
            slider->setEnabled (false);
    }
    for (auto* box : { &c.ccXBox, &c.ccYBox, &c.ccZBox, &c.deviceBox })
    {
        box->setEnabled (active);
        if (!active)
            box->setSelectedId (0, juce::dontSendNotification);
    }
}

void InspectorFormLoader::showSpaceForm()
{
    owner.spaceFormShown = true;
    auto& c = owner.content;
    {
        const juce::ScopedValueSetter<bool> loading (owner.updating, true);
        c.setNameRowShown (false);
        for (int i = 0; i < numInspectorSections; ++i)
            c.setSectionShown ((InspectorSection) i, false);
        c.deleteButton.setVisible (false);
        c.setSpaceFormShown (true);
    }
    refreshObjectSelector();

    owner.listenToSpaceTree (false);
    owner.spaceTree = owner.composition.getCurrentSpace();
    if (owner.spaceTree.isValid())
    {
        owner.spaceTree.addListener (&owner);
        if (owner.activeTab == 1)
            owner.effectsPage->setTargetTree (owner.spaceTree);
        refreshSpaceForm();
    }
    c.setEnabled (true);
    owner.resized();
}

void InspectorFormLoader::refreshSpaceForm()
{
    if (!owner.spaceFormShown || !owner.spaceTree.isValid())
        return;
    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    auto& c = owner.content;
    const auto image = owner.spaceTree.getProperty (TreeKeys::backgroundImage).toString();
    c.imageLabel.setText (image.isEmpty() ? juce::String ("No image") : fileNameOf (image), juce::dontSendNotification);
    c.opacitySlider.setValue ((double) owner.spaceTree.getProperty (TreeKeys::backgroundOpacity, 0.5) * 100.0,
                              juce::dontSendNotification);
    c.fitModeBox.setSelectedId ((int) owner.spaceTree.getProperty (TreeKeys::backgroundFitMode, 0) + 1,
                                juce::dontSendNotification);
}
